#include "game/GameRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(GameRandom, FirstValuesAfterTheGameSeed) {
    // Worked out apart from the code: state = state * 22695477 + 1 mod 2^32,
    // bits 16 to 30, the first value after the seed thrown away.
    GameRandom::seed(920);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(GameRandom::next());
    EXPECT_EQ(got, (std::vector<int>{31314, 22382, 20070, 22303, 30036}));
    GameRandom::seed(920);  // a second seeding starts the same sequence
    EXPECT_EQ(GameRandom::next(), 31314);
}

TEST(GameRandom, StaysWithinFifteenBits) {
    GameRandom::seed(1);
    int lo = 32767, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = GameRandom::next();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
}
