// A light stereo room for the sound effects' bus: the classic network of
// eight damped feedback combs in parallel and four all-passes in series for
// each side, tuned a little apart left and right so that the tail is wide,
// fed from a high-passed mono sum so that low rumble does not boom. Short
// and mostly dry: the tail's energy lies kRoomLevelDb below the dry sound.
#pragma once

#include <cstddef>
#include <vector>

namespace plat {

// The tail's energy against the dry sound's, for a single click.
const float kRoomLevelDb = -16.0f;

class RoomReverb {
public:
    explicit RoomReverb(int rate);
    // Adds the room's answer to `frames` interleaved stereo frames, in place.
    void process(float* samples, int frames);
    // Whether a tail may still sound: some input came within the last two
    // seconds. After that the room holds exactly nothing.
    bool ringing() const { return quiet_ < tail_; }
    void clear();

private:
    struct Line {
        std::vector<float> buffer;
        size_t at = 0;
        float store = 0;  // the comb's damping filter
    };
    float comb(Line& l, float in);
    float allpass(Line& l, float in);

    Line combs_[2][8], allpasses_[2][4];
    float hpIn_ = 0, hpOut_ = 0, hpPole_;
    int quiet_, tail_;
};

}  // namespace plat
