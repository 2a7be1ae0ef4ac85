/*
 * Holds the caller to 60 frames a second and measures the rate reached, with the system timer at 1
 * ms resolution while the object lives.
 */
#include "app/OUClocker.h"

#include "platform/win32.h"

OUClocker::OUClocker() {
    timeBeginPeriod(1);
    secondStart = 0;
    frameCount = 0;
    frameRate = 0;
    lastTick = 0;
    remainder = 0;
}

OUClocker::~OUClocker() { timeEndPeriod(1); }

uint32_t OUClocker::WaitFrame() {
    for (;;) {
        uint32_t now = timeGetTime();
        // Unsigned 32-bit: the difference stays right across the wrap.
        uint32_t elapsed = (now - lastTick) * 3u + remainder;
        if (elapsed < 50u) {
            Sleep(1);
            continue;
        }
        lastTick = now;
        // One frame is 50 thirds of a millisecond; carrying the rest over gives steps of 17, 17
        // and 16 ms, exactly three frames in 50 ms.
        remainder = elapsed % 50u;
        return elapsed / 50u;
    }
}

void OUClocker::CountFrame() {
    frameCount += 1;
    uint32_t now = timeGetTime();
    if (now - secondStart >= 1000u) {
        secondStart = now;
        frameRate = frameCount;
        frameCount = 0;
    }
}
