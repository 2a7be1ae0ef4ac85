// The game generator seen from the tests: how many draws lie between two
// states, and how to make the next draw a chosen value.
#pragma once

#include "game/GameRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Sets the generator so that the value after the next `skip` ones is r.
inline void primeAfter(int skip, int r) {
    primeNext(r);
    const uint32_t a = 22695477u;
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2 - a * inverse;
    for (int i = 0; i < skip; ++i) GameRandom::state = (GameRandom::state - 1u) * inverse;
}

// The next n values of a generator in `state`, stepped here rather than by the
// game's generator, so that a test can say which value feeds which field.
inline std::vector<int> drawsFrom(uint32_t state, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
        state = state * 22695477u + 1u;
        v.push_back(int((state >> 16) & 0x7FFFu));
    }
    return v;
}

// The values a step of the game is expected to draw, taken in order.
struct DrawTable {
    explicit DrawTable(uint32_t state, int n = 4096) : values(drawsFrom(state, n)), start(state) {}
    int next() { return values.at(taken++); }
    // The generator's state once every value taken so far has been drawn.
    uint32_t stateAfter() const {
        uint32_t s = start;
        for (std::size_t i = 0; i < taken; ++i) s = s * 22695477u + 1u;
        return s;
    }
    std::vector<int> values;
    uint32_t start;
    std::size_t taken = 0;
};
