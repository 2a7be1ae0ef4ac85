// A fake "Vox.dll" whose player records every operation of its table.
#pragma once

#include "platform/hooks.h"
#include "platform/vox.h"

#include <string>
#include <vector>

// A player that records every operation of the table.
struct FakeVox : Vox {
    // A test may set this to null while the module stays registered; create() then returns no
    // player.
    static FakeVox*& current() {
        static FakeVox* c = nullptr;
        return c;
    }
    static void note(Vox* v, const std::string& s) {
        // Valid only because each Vox that reaches the table is a FakeVox.
        auto* f = static_cast<FakeVox*>(v);
        // The frame number is read at the moment of the call: "play" during frame 12 is noted as
        // "12 play".
        f->calls.push_back(f->frameTag ? std::to_string(*f->frameTag) + " " + s : s);
    }
    static Vox* create() { return current(); }
    FakeVox() {
        // The entries are positional, so their order must match VoxTable. One static table serves
        // all instances, which works because the lambdas capture nothing and find their object
        // through v.
        static const VoxTable t = {
            [](Vox* v, const char* f) { note(v, std::string("load ") + f); },
            [](Vox* v) { note(v, "play"); },
            [](Vox* v) { note(v, "entry 3"); },
            [](Vox* v) { note(v, "stop"); },
            [](Vox* v, int32_t n) { note(v, "loop " + std::to_string(n)); },
            [](Vox* v) { note(v, "entry 6"); },
            [](Vox* v, float x) {
                // std::to_string prints six decimals, so 0.25 is noted as "volume 0.250000".
                note(v, "volume " + std::to_string(x));
                static_cast<FakeVox*>(v)->volume = x;
            },
            [](Vox* v) {
                note(v, "get volume");
                return static_cast<FakeVox*>(v)->volume;
            },
            [](Vox* v, float from, int32_t to, int32_t ms) {
                note(v, "fade " + std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(ms));
            },
            [](Vox* v) { note(v, "release"); },
        };
        table = &t;
        current() = this;
        plat::registerModule("Vox.dll", {{"CreateVox", reinterpret_cast<FARPROC>(&create)}});
    }
    ~FakeVox() { plat::restoreModules(); }
    std::vector<std::string> calls;
    float volume = 0.5f;
    // Not owned; the number must outlive the calls made on the player.
    const int* frameTag = nullptr;  // when set, every call is noted with this frame number
};

