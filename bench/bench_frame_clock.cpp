// Frame clock: mean period, jitter and processor share over 600 frames of
// the real clock (no drawing, nothing but the wait).
#include "app/OUClocker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

// Times back-to-back waits of one clock, then reduces the stored periods to a mean, jitter
// percentiles and a processor share.
int main() {
    const int frames = 600;
    OUClocker clock;
    // One wait before the timers start keeps the clock's first call out of the samples.
    clock.WaitFrame();
    std::vector<double> periods;
    periods.reserve(frames);
    auto wall0 = std::chrono::steady_clock::now();
    std::clock_t cpu0 = std::clock();
    auto last = wall0;
    for (int i = 0; i < frames; ++i) {
        clock.WaitFrame();
        clock.CountFrame();
        auto t = std::chrono::steady_clock::now();
        periods.push_back(std::chrono::duration<double, std::milli>(t - last).count());
        last = t;
    }
    double wall = std::chrono::duration<double>(last - wall0).count();
    // This counts processor time, so a wait that sleeps adds almost nothing, while one that spins
    // adds its full length.
    double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    double mean = wall * 1000.0 / frames;
    std::vector<double> jitter;
    // Early and late frames count alike: 15.667 ms and 17.667 ms both give 1 ms.
    for (double p : periods) jitter.push_back(std::fabs(p - 1000.0 / 60.0));
    std::sort(jitter.begin(), jitter.end());
    // Relies on the sort above; the index is truncated, so 0.99 * 599 = 593.01 picks element 593.
    auto pct = [&](double q) { return jitter[size_t(q * (jitter.size() - 1))]; };
    printf("frames            %d\n", frames);
    printf("mean period       %.3f ms (target 16.667)\n", mean);
    printf("frames per second %.2f\n", frames / wall);
    printf("jitter p50        %.3f ms\n", pct(0.50));
    printf("jitter p99        %.3f ms\n", pct(0.99));
    printf("jitter max        %.3f ms\n", jitter.back());
    printf("cpu share         %.2f %%\n", 100.0 * cpu / wall);
    return 0;
}
