// Paces frames at 60 per second in thirds of a millisecond.
#pragma once

#include <cstdint>

class OUClocker {
public:
    OUClocker();
    ~OUClocker();
    // Waits for the next frame tick; returns the whole frame periods that had passed.
    uint32_t WaitFrame();
    void CountFrame();

    uint32_t secondStart;
    uint32_t frameCount;
    uint32_t frameRate;
    uint32_t lastTick;
    uint32_t remainder;
};
