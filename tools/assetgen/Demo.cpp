#include "tools/assetgen/Demo.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const uint32_t kButton1 = 0x1;
const uint32_t kLeft = 0x400;
const uint32_t kRight = 0x800;

}  // namespace

bool writeDemo(const std::string& out) {
    // About a minute of play: steer across the shaft and back, firing
    // button 1 in short taps along the way.
    std::vector<uint32_t> words;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        uint32_t w = 0;
        int phase = frame % 240;
        if (phase < 90) w |= kLeft;
        else if (phase >= 120 && phase < 210) w |= kRight;
        if (frame % 45 < 4) w |= kButton1;
        words.push_back(w);
    }
    std::string path = out + "/rep/demo.rep";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    for (uint32_t w : words) {
        unsigned char b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        ok = fwrite(b, 1, 4, f) == 4 && ok;
    }
    return fclose(f) == 0 && ok;
}
