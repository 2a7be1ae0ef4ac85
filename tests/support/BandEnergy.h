// Where the energy of a sound lies in frequency: enough for the audio report
// and the tests of the generated sounds, at the mixer's rate.
#pragma once

#include "platform/hooks.h"

#include <cmath>
#include <complex>
#include <vector>

namespace audio {

// Energy per frequency bin (0 to half the rate in kBlock steps), summing to
// the energy of `x`: Hann-windowed blocks overlapping by three quarters,
// whose squared windows add up to the constant 3/2 over every sample.
const size_t kBlock = 4096;

inline void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

inline std::vector<double> spectrum(const std::vector<float>& x) {
    std::vector<double> e(kBlock / 2 + 1, 0.0), window(kBlock);
    for (size_t i = 0; i < kBlock; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(kBlock));
    const long hop = long(kBlock / 4), n = long(x.size());
    std::vector<std::complex<double>> a(kBlock);
    for (long at = hop - long(kBlock); at < n; at += hop) {
        for (long i = 0; i < long(kBlock); ++i) {
            long k = at + i;
            a[size_t(i)] = k >= 0 && k < n ? double(x[size_t(k)]) * window[size_t(i)] : 0.0;
        }
        fft(a);
        for (size_t k = 0; k <= kBlock / 2; ++k)
            e[k] += std::norm(a[k]) * (k == 0 || k == kBlock / 2 ? 1 : 2) / (1.5 * double(kBlock));
    }
    return e;
}

// The energy of the bins from `lo` up to `hi` Hz.
inline double bandEnergy(const std::vector<double>& e, double lo, double hi) {
    double sum = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        double f = double(k) * plat::kMixRate / double(kBlock);
        if (f >= lo && f < hi) sum += e[k];
    }
    return sum;
}

// The energy-weighted mean frequency, in Hz.
inline double centroid(const std::vector<double>& e) {
    double sum = 0, weighted = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        sum += e[k];
        weighted += e[k] * double(k) * plat::kMixRate / double(kBlock);
    }
    return sum > 0 ? weighted / sum : 0;
}

}  // namespace audio
