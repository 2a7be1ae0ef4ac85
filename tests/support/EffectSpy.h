// A spy in place of the sound-effect service's performance and slots.
#pragma once

#include "tools/assetgen/SoundLog.h"

#include <utility>
#include <vector>

// Records every effect the service plays, with the frame it played in.
struct EffectSpy {
    // Puts the spy in place of the service's performance and slots.
    void install(const int* frameCounter) {
        frame = frameCounter;
        tap.played = [this](int id) { played.push_back({*frame, id}); };
        tap.install();
    }
    void uninstall() { tap.uninstall(); }
    // Frames in which effect `id` played.
    std::vector<int> framesOf(int id) const {
        std::vector<int> f;
        for (auto& p : played)
            if (p.second == id) f.push_back(p.first);
        return f;
    }

    std::vector<std::pair<int, int>> played;  // (frame, effect id)
    const int* frame = nullptr;
    EffectTap tap;
};
