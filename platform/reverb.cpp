#include "platform/reverb.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// Delay lengths in samples at 44.1 kHz; the right side's are longer by a
// small spread, which decorrelates the two tails.
const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpasses[4] = {556, 441, 341, 225};
const int kSpread = 23;
const float kFeedback = 0.77f;    // a short room: about 0.8 s to fall by 60 dB
const float kDamp = 0.3f;         // highs die faster than lows, as on soft walls
const float kAllpassGain = 0.5f;
const float kHighPassHz = 200.0f;
// Input and output gain in one, set so that the tail of a click holds
// kRoomLevelDb of the click's energy.
const float kGain = 0.0085f;

}  // namespace

RoomReverb::RoomReverb(int rate) {
    const double scale = rate / 44100.0;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 8; ++i)
            combs_[side][i].buffer.assign(size_t(std::lround((kCombs[i] + side * kSpread) * scale)), 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses_[side][i].buffer.assign(size_t(std::lround((kAllpasses[i] + side * kSpread) * scale)), 0.0f);
    }
    hpPole_ = float(std::exp(-2 * M_PI * kHighPassHz / rate));
    tail_ = 2 * rate;
    quiet_ = tail_;
}

void RoomReverb::clear() {
    for (auto& side : combs_)
        for (Line& l : side) {
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
            l.store = 0;
        }
    for (auto& side : allpasses_)
        for (Line& l : side) std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
    hpIn_ = hpOut_ = 0;
    quiet_ = tail_;
}

inline float RoomReverb::comb(Line& l, float in) {
    float out = l.buffer[l.at];
    l.store = out * (1 - kDamp) + l.store * kDamp;
    l.buffer[l.at] = in + l.store * kFeedback;
    if (++l.at == l.buffer.size()) l.at = 0;
    return out;
}

inline float RoomReverb::allpass(Line& l, float in) {
    float delayed = l.buffer[l.at];
    l.buffer[l.at] = in + delayed * kAllpassGain;
    if (++l.at == l.buffer.size()) l.at = 0;
    return delayed - in;
}

void RoomReverb::process(float* samples, int frames) {
    for (int f = 0; f < frames; ++f) {
        float* s = samples + 2 * f;
        float mono = (s[0] + s[1]) * 0.5f;
        if (mono != 0)
            quiet_ = 0;
        else if (quiet_ < tail_ && ++quiet_ == tail_) {
            // Long fallen below a step of the output: end it exactly.
            clear();
            continue;
        }
        if (quiet_ >= tail_) continue;
        // One-pole high-pass.
        hpOut_ = hpPole_ * (hpOut_ + mono - hpIn_);
        hpIn_ = mono;
        const float in = hpOut_ * kGain;
        for (int side = 0; side < 2; ++side) {
            float wet = 0;
            for (Line& c : combs_[side]) wet += comb(c, in);
            for (Line& a : allpasses_[side]) wet = allpass(a, wet);
            s[side] += wet;
        }
    }
}

}  // namespace plat
