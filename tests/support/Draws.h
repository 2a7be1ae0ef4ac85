// The game generator seen from the tests: how many draws lie between two
// states, and how to make the next draw a chosen value.
#pragma once

#include "game/GameRandom.h"

#include <cstdint>

// Draws that take the generator from `from` to `to`; -1 beyond `limit`.
inline int drawsBetween(uint32_t from, uint32_t to, int limit = 100000) {
    for (int n = 0; n <= limit; ++n) {
        if (from == to) return n;
        from = from * 22695477u + 1u;
    }
    return -1;
}

// Sets the generator so that its next value is r.
inline void primeNext(int r) {
    // state' = state * a + 1, value = (state' >> 16) & 0x7FFF: pick state' and go one step back.
    const uint32_t a = 22695477u;
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2 - a * inverse;  // Newton's iteration modulo 2^32
    uint32_t wanted = uint32_t(r) << 16;
    GameRandom::state = (wanted - 1u) * inverse;
}
