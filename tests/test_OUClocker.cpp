#include "app/OUClocker.h"

#include "platform/hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fake millisecond clock that Sleep advances.
struct FakeClock {
    uint32_t now = 0;
    int sleeps = 0;
    void install() {
        plat::setClock({[this] { return now; },
                        [this](DWORD ms) {
                            now += ms;
                            ++sleeps;
                        }});
    }
};

class OUClockerTest : public ::testing::Test {
protected:
    void TearDown() override { plat::resetClock(); }
    FakeClock fake;
};

TEST_F(OUClockerTest, FirstCallReturnsAtOnce) {
    fake.now = 123456;
    fake.install();
    OUClocker c;
    EXPECT_GE(c.WaitFrame(), 1u);
    EXPECT_EQ(fake.sleeps, 0);
}

TEST_F(OUClockerTest, ThreeFramesTakeFiftyMilliseconds) {
    fake.now = 1000;
    fake.install();
    OUClocker c;
    c.WaitFrame();
    uint32_t start = fake.now;
    std::vector<uint32_t> ends;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.WaitFrame(), 1u);
        ends.push_back(fake.now - start);
    }
    // 16.667 ms a frame in whole milliseconds, the thirds carried along.
    EXPECT_EQ(ends, (std::vector<uint32_t>{17, 34, 50, 67, 84, 100}));
}

TEST_F(OUClockerTest, ALateFrameIsNotMadeUp) {
    fake.now = 5000;
    fake.install();
    OUClocker c;
    c.WaitFrame();
    fake.now += 100;  // a frame that took 100 ms
    int sleepsBefore = fake.sleeps;
    EXPECT_EQ(c.WaitFrame(), 6u);        // six periods passed...
    EXPECT_EQ(fake.sleeps, sleepsBefore);  // ...and the next frame follows at once
    uint32_t t = fake.now;
    EXPECT_EQ(c.WaitFrame(), 1u);  // then the pace is normal again, no burst
    EXPECT_GE(fake.now - t, 16u);
    EXPECT_LE(fake.now - t, 17u);
}

TEST_F(OUClockerTest, CorrectAcrossTheWrap) {
    // Start where the first call leaves no thirds over, just before the wrap.
    fake.now = 0xFFFFFFC0u;
    while (uint32_t(fake.now * 3u) % 50u != 0) ++fake.now;
    fake.install();
    OUClocker c;
    c.WaitFrame();
    uint32_t start = fake.now;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.WaitFrame(), 1u);
    EXPECT_EQ(uint32_t(fake.now - start), 50u);
    EXPECT_LT(fake.now, 0x100u);  // the clock did wrap
}

TEST_F(OUClockerTest, CountFrameMeasuresTheRateOverASecond) {
    fake.now = 2000;
    fake.install();
    OUClocker c;
    c.WaitFrame();
    c.CountFrame();  // the window began at 0: the first count closes it
    EXPECT_EQ(c.frameRate, 1u);
    for (int i = 0; i < 60; ++i) {
        c.WaitFrame();
        c.CountFrame();
    }
    EXPECT_EQ(c.frameRate, 60u);
}

}  // namespace
