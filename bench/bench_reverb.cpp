// The effects' bus's cost: a minute of stereo effects joined to the output a
// mixer period (1024 frames) at a time, once through the room and the
// limiter as the mixer runs it, once through the limiter alone, at 44.1 and
// 48 kHz. Prints the time each takes as a share of the minute it stands for
// (one core), the median of five runs. The bus is never quiet, so the room
// works in every frame: the most it can cost.
//
// usage: bench_reverb
#include "platform/mixer_internal.h"
#include "platform/reverb.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

double secondsFor(int rate, bool withRoom, const std::vector<float>& effects) {
    plat::RoomReverb room(rate);
    std::vector<float> bus(2048);
    std::vector<int16_t> out(2048);
    const size_t total = size_t(rate) * 60 * 2;
    auto t0 = std::chrono::steady_clock::now();
    for (size_t at = 0; at < total; at += bus.size()) {
        // The effects as the channels leave them on the bus; music under them.
        for (size_t i = 0; i < bus.size(); ++i) {
            bus[i] = effects[(at + i) % effects.size()];
            out[i] = int16_t(i * 7);
        }
        plat::joinEffectsBus(bus.data(), out.data(), int(bus.size()), withRoom ? &room : nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-12000, 12000);
    std::vector<float> effects(1 << 16);
    for (float& v : effects) v = noise(random);
    for (int rate : {44100, 48000}) {
        double share[2];
        for (int room = 0; room < 2; ++room) {
            std::vector<double> runs;
            for (int i = 0; i < 5; ++i) runs.push_back(secondsFor(rate, room == 1, effects));
            std::sort(runs.begin(), runs.end());
            share[room] = runs[2] / 60;
        }
        std::printf("%d Hz stereo, 60 s: limiter alone %.3f %% of a core, room and limiter %.3f %% (the room %.3f %%)\n",
                    rate, 100 * share[0], 100 * share[1], 100 * (share[1] - share[0]));
    }
    return 0;
}
