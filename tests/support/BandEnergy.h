// Where the energy of a sound lies in frequency: enough for the audio report
// and the tests of the generated sounds, at the mixer's rate.
#pragma once

#include "platform/hooks.h"

#include <cmath>
#include <complex>
#include <initializer_list>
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

// A two-pole filter section, run sample by sample.
struct Section {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

inline Section highPass(double hz, double q) {
    double w0 = 2 * M_PI * hz / plat::kMixRate, alpha = std::sin(w0) / (2 * q), c = std::cos(w0), a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// What a laptop's or a phone's small speakers leave of a sound: nothing
// much below 250 Hz (a fourth-order Butterworth high-pass, 24 dB an octave).
inline std::vector<Section> smallSpeaker() { return {highPass(250, 0.5411961), highPass(250, 1.3065630)}; }

// The loudness weighting of ITU-R BS.1770 (K-weighting): a shelf of +4 dB
// above about 1.5 kHz, where the ear is more sensitive, and a high-pass
// below 38 Hz, designed for the mixer's rate from the standard's analogue
// parameters.
inline std::vector<Section> kWeighting() {
    const double rate = plat::kMixRate;
    double k = std::tan(M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416), a0 = 1 + k / q + k * k;
    Section shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate), q = 0.5003270373238773, a0 = 1 + k / q + k * k;
    Section low{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, low};
}

// `x` through the chains, one after another.
inline std::vector<float> filtered(std::vector<float> x, std::initializer_list<std::vector<Section>> chains) {
    for (std::vector<Section> chain : chains)
        for (float& v : x) {
            double y = v;
            for (Section& s : chain) y = s.run(y);
            v = float(y);
        }
    return x;
}

}  // namespace audio
