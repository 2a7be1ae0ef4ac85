// The game's one pseudo-random generator. Replays depend on the exact
// sequence, so every random decision draws from here, in a fixed order.
#pragma once

#include <cstdint>

class GameRandom {
public:
    // 0 to 32767.
    static int next() {
        state = state * 22695477u + 1u;
        return int((state >> 16) & 0x7FFFu);
    }
    // Sets the state, then discards one value.
    static void seed(uint32_t s) {
        state = s;
        next();
    }
    static uint32_t state;  // 1 at program start
};
