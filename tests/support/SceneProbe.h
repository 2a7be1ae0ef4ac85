// A scene factory whose scenes record what the frame step calls on them.
#pragma once

#include "engine/OruEngine.h"

#include <functional>
#include <string>
#include <vector>

// Scenes made by ProbeCreator append "<id> <operation>" to one shared SceneLog, in call order, and
// then run its hook. The log is not owned and must outlive the scenes, since their destructors
// write to it too.
struct SceneLog {
    std::vector<std::string> calls;
    std::function<void(int id, const std::string& op)> hook;  // runs inside each call
};

class ProbeScene : public OruEngine {
public:
    ProbeScene(int id, SceneLog* log) : id(id), log(log) { note("ctor"); }
    ~ProbeScene() override { note("dtor"); }
    void Update() override { note("Update"); }
    void PostUpdate() override { note("PostUpdate"); }
    void Collide() override { note("Collide"); }
    void Draw() override { note("Draw"); }
    int id;
    SceneLog* log;

private:
    void note(const std::string& op) {
        log->calls.push_back(std::to_string(id) + " " + op);
        // Runs after the entry is added, so the hook already finds its own call last in the log.
        if (log->hook) log->hook(id, op);
    }
};

class ProbeCreator : public OECreator {
public:
    explicit ProbeCreator(SceneLog* log) : log(log) {}
    // Ids outside 0 to 2 give null, which lets a test ask for a scene that does not exist.
    OruEngine* Create(int id) override { return id >= 0 && id <= 2 ? new ProbeScene(id, log) : nullptr; }
    SceneLog* log;
};
