// The fifteen sound effects, synthesised into 16-bit WAV files in the sound
// output's own format.
//
// Every tone is built from its partials, each left out above the top of the
// audible band, so nothing folds back below the output's Nyquist frequency;
// noise goes through proper low-pass filters. Every effect fades in and out
// over a few milliseconds, so it starts and ends at silence. Levels are set
// by loudness as the ear weighs it while the effect sounds, against the
// music's: the frequent ones (the gun, its hits, the items) well below the
// music and mostly out of the melody's band (0.8 to 2.5 kHz), the rare big
// ones a little above it. Each has a body above 250 Hz, so that it carries
// on a laptop's or a phone's small speakers as well.
#include "Audio.h"

#include "platform/hooks.h"
#include "tests/support/BandEnergy.h"  // the loudness weighting, as the tests and the audio report weigh

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRate = plat::kMixRate;
const double kPi = 3.14159265358979323846;
// Partials fade out between these, well below the Nyquist frequency.
const double kTopFrom = 15000, kTop = 17500;

// Our own small noise source, so that every build writes the same files.
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 23) - 1.0;
    }
};

typedef std::vector<double> Wave;
typedef std::function<double(double)> Curve;  // of the time in seconds

Wave silence(double seconds) { return Wave(size_t(seconds * kRate), 0.0); }

// Harmonic amplitudes of the classic shapes (the fundamental 1).
double sine(int k) { return k == 1 ? 1 : 0; }
double square(int k) { return k % 2 ? 1.0 / k : 0; }
double triangle(int k) { return k % 2 ? (k % 4 == 1 ? 1.0 : -1.0) / (double(k) * k) : 0; }
// A soft bell: the fundamental, a quieter octave and a faint twelfth.
double bell(int k) { return k == 1 ? 1 : k == 2 ? 0.25 : k == 3 ? 0.12 : 0; }

// A band-limited tone whose frequency follows freq(t) and level env(t):
// harmonic k of `shape`, softened by 12 dB an octave above `dull` Hz, and
// faded out toward the top of the band, so a sweep never folds over.
void tone(Wave& w, double start, double length, const Curve& freq, const Curve& env, double (*shape)(int),
          double dull = 1e9) {
    double phase = 0;
    size_t from = size_t(start * kRate), n = size_t(length * kRate);
    for (size_t i = 0; i < n && from + i < w.size(); ++i) {
        double t = double(i) / kRate, f = freq(t);
        phase += f / kRate;
        phase -= std::floor(phase);
        double theta = 2 * kPi * phase, twoCos = 2 * std::cos(theta);
        double s0 = 0, s1 = std::sin(theta), sum = 0;  // sin((k-1)θ), sin(kθ)
        for (int k = 1; f > 0 && k * f < kTop; ++k) {
            double a = shape(k), fk = k * f;
            if (a != 0) {
                double soft = 1 / (1 + (fk / dull) * (fk / dull));
                double top = fk < kTopFrom ? 1 : 0.5 + 0.5 * std::cos(kPi * (fk - kTopFrom) / (kTop - kTopFrom));
                sum += a * soft * top * s1;
            }
            double s2 = twoCos * s1 - s0;
            s0 = s1;
            s1 = s2;
            if (shape == sine) break;
        }
        w[from + i] += env(t) * sum;
    }
}

// A two-pole filter (the audio cookbook's low-pass, band-pass with 0 dB at
// its centre, high-pass).
struct Biquad : audio::Section {
    enum Kind { LOW, BAND, HIGH };
    Biquad(Kind kind, double hz, double q) {
        double w0 = 2 * kPi * hz / kRate, alpha = std::sin(w0) / (2 * q), c = std::cos(w0), a0 = 1 + alpha;
        if (kind == LOW) b0 = b2 = (1 - c) / 2 / a0, b1 = (1 - c) / a0;
        if (kind == HIGH) b0 = b2 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0;
        if (kind == BAND) b0 = alpha / a0, b1 = 0, b2 = -alpha / a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
};

// Noise through a chain of filters, at level env(t).
void noise(Wave& w, double start, double length, std::vector<Biquad> filters, const Curve& env, uint32_t seed) {
    Noise n;
    n.state = seed;
    size_t from = size_t(start * kRate), count = size_t(length * kRate);
    for (size_t i = 0; i < count && from + i < w.size(); ++i) {
        double v = n.next();
        for (Biquad& f : filters) v = f.run(v);
        w[from + i] += env(double(i) / kRate) * v;
    }
}
std::vector<Biquad> lowPass(double hz) { return {Biquad(Biquad::LOW, hz, 0.6), Biquad(Biquad::LOW, hz, 0.6)}; }
std::vector<Biquad> bandPass(double hz, double q) { return {Biquad(Biquad::BAND, hz, q), Biquad(Biquad::BAND, hz, q)}; }

// Envelopes: an exponential decay after a short rise, and a held level.
Curve decay(double level, double time, double rise = 0.001) {
    return [=](double t) { return level * std::exp(-t / time) * std::min(1.0, t / rise); };
}
Curve held(double level, double length, double rise = 0.003, double fall = 0.015) {
    return [=](double t) { return level * std::min({1.0, t / rise, std::max(0.0, length - t) / fall}); };
}
Curve fixed(double f) {
    return [=](double) { return f; };
}
Curve sweep(double from, double to, double length) {
    return [=](double t) { return from * std::pow(to / from, std::min(t / length, 1.0)); };
}

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Raised-cosine fades over the first and last stretch, so that the effect
// starts and ends at silence whatever its parts do there.
void fadeEnds(Wave& w, double in, double out) {
    size_t a = std::min(w.size(), size_t(in * kRate)), b = std::min(w.size(), size_t(out * kRate));
    for (size_t i = 0; i < a; ++i) w[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(a));
    for (size_t i = 0; i < b; ++i) w[w.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(b));
}

Wave start() {  // a rising chime of bells
    Wave w = silence(1.2);
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i)
        tone(w, i * 0.08, 1.2 - i * 0.08, fixed(note(notes[i])), decay(0.35, 0.22, 0.004), bell);
    fadeEnds(w, 0.002, 0.1);
    return w;
}

Wave bound() {  // a springy boing on the companion's head
    Wave w = silence(0.32);
    tone(w, 0, 0.32, [](double t) { return 220 + 160 * std::sin(t * 40) * std::exp(-t * 6) - 90 * t; },
         decay(0.8, 0.09, 0.003), triangle, 2500);
    fadeEnds(w, 0.002, 0.04);
    return w;
}

// A push off the wall: a thump with the slap of a sole, which small speakers
// keep when they lose the thump.
Wave kick() {
    Wave w = silence(0.2);
    tone(w, 0, 0.2, sweep(180, 45, 0.12), decay(0.95, 0.05, 0.002), sine);
    tone(w, 0, 0.2, sweep(480, 280, 0.04), decay(0.9, 0.02, 0.001), triangle, 1500);
    noise(w, 0, 0.03, bandPass(600, 1), decay(3.6, 0.008, 0.002), 7);
    fadeEnds(w, 0.001, 0.03);
    return w;
}

Wave shoot() {  // the wire leaving: a quick rising zip
    Wave w = silence(0.2);
    tone(w, 0, 0.2, sweep(300, 1600, 0.18), held(0.35, 0.2, 0.005, 0.06), square, 2500);
    noise(w, 0, 0.2, bandPass(2000, 1.2), held(0.25, 0.2, 0.005, 0.06), 11);
    fadeEnds(w, 0.002, 0.01);
    return w;
}

// The hook biting: a short metallic clank, its ringing partials (not
// harmonics of one another) above the melody's band.
Wave fix() {
    Wave w = silence(0.3);
    tone(w, 0, 0.3, fixed(2550), decay(0.4, 0.06), sine);
    tone(w, 0, 0.3, fixed(3390), decay(0.3, 0.045), sine);
    tone(w, 0, 0.3, fixed(4420), decay(0.12, 0.03), sine);
    tone(w, 0, 0.3, fixed(620), decay(0.3, 0.03), square, 2000);
    noise(w, 0, 0.03, bandPass(3000, 1.5), decay(0.8, 0.006), 13);
    fadeEnds(w, 0.001, 0.03);
    return w;
}

// The gun fires every fourth frame: a dry, short click on a small puff,
// above the low thumps of the kick, the blasts and the game over and below
// the ear's most sensitive band. It is over within two of the mixer's
// periods (46 ms), the least time between two shots once the mixer's
// periods have rounded their starts, so that no shot is cut off (which
// would click).
Wave shot() {
    Wave w = silence(0.045);
    tone(w, 0, 0.045, sweep(520, 220, 0.03), decay(0.4, 0.006, 0.0008), sine);
    noise(w, 0, 0.045, lowPass(500), decay(0.3, 0.008, 0.001), 17);
    noise(w, 0, 0.02, bandPass(700, 1), decay(1.4, 0.004, 0.0005), 18);
    fadeEnds(w, 0.001, 0.01);
    return w;
}

Wave damage() {  // hurt: a buzzing, wobbling fall
    Wave w = silence(0.36);
    tone(w, 0, 0.36, [](double t) { return 520 - 900 * t + 50 * std::sin(t * 180); },
         [](double t) { return 0.5 * (0.6 + 0.4 * std::sin(t * 140)) * std::min(1.0, t / 0.004); }, square, 1600);
    noise(w, 0, 0.1, lowPass(1500), decay(0.4, 0.03, 0.002), 19);
    fadeEnds(w, 0.002, 0.04);
    return w;
}

Wave dead() {  // the last fall: a long buzzing dive into the deep
    Wave w = silence(1.0);
    auto fade = [](double t) { return std::min({1.0, t / 0.005, (1.0 - t) * 4}); };
    tone(w, 0, 1.0, sweep(900, 70, 0.95), [=](double t) { return 0.5 * fade(t); }, square, 2000);
    tone(w, 0, 1.0, sweep(450, 35, 0.95), [=](double t) { return 0.4 * fade(t); }, triangle);
    fadeEnds(w, 0.002, 0.02);
    return w;
}

// A shot striking: a short woody knock that falls in pitch, below the
// melody, with a dry click on top; as short as the gun's shot, whose pace
// it follows.
Wave hit() {
    Wave w = silence(0.045);
    tone(w, 0, 0.045, sweep(580, 240, 0.035), decay(0.8, 0.011, 0.001), triangle, 1500);
    noise(w, 0, 0.015, bandPass(2900, 3), decay(0.4, 0.003, 0.0005), 23);
    fadeEnds(w, 0.001, 0.01);
    return w;
}

// An enemy blown up: a sharp crack in the middle of the range over a low
// rumble.
Wave bomb() {
    Wave w = silence(0.6);
    noise(w, 0, 0.6, lowPass(700), decay(0.55, 0.13, 0.002), 29);
    noise(w, 0, 0.15, bandPass(560, 0.9), decay(8.0, 0.04, 0.002), 30);
    tone(w, 0, 0.6, sweep(110, 40, 0.5), decay(0.6, 0.15, 0.002), sine);
    fadeEnds(w, 0.001, 0.08);
    return w;
}

// The boss: a deeper blast followed by a second, rolling one, each opening
// with a crack.
Wave bomb2() {
    Wave w = silence(1.5);
    noise(w, 0, 1.5, lowPass(450), decay(1.0, 0.4, 0.03), 31);
    noise(w, 0, 0.2, bandPass(650, 0.8), decay(2.4, 0.07, 0.004), 32);
    tone(w, 0, 1.5, sweep(80, 28, 1.2), decay(0.7, 0.4, 0.03), sine);
    noise(w, 0.25, 1.25, lowPass(800), decay(0.7, 0.3, 0.01), 37);
    noise(w, 0.25, 0.2, bandPass(900, 0.8), decay(1.6, 0.04, 0.002), 38);
    fadeEnds(w, 0.002, 0.25);
    return w;
}

Wave pi() {  // the beep: a short square C6, its upper partials softened
    Wave w = silence(0.12);
    tone(w, 0, 0.12, fixed(note(12 + 3)), held(0.4, 0.12, 0.003, 0.02), square, 3000);
    fadeEnds(w, 0.002, 0.01);
    return w;
}

// An extra life: a quick rising arpeggio of soft, hollow notes, two octaves
// from C6, each ringing on: steps up where the item glides.
Wave oneUp() {
    Wave w = silence(0.65);
    const int notes[] = {15, 19, 22, 27, 31, 34};  // C6 E6 G6 C7 E7 G7
    for (int i = 0; i < 6; ++i)
        tone(w, i * 0.06, 0.65 - i * 0.06, fixed(note(notes[i])), decay(0.25, 0.1, 0.002), triangle, 6000);
    fadeEnds(w, 0.002, 0.05);
    return w;
}

// An EX item: a round, quick upward bell, below the extra life's register
// and soft where the ear is most sensitive, since deep in the game items
// come many times a second. Over before the next one may start three frames
// later (two mixer periods, as the gun).
Wave item() {
    Wave w = silence(0.044);
    tone(w, 0, 0.044, sweep(630, 900, 0.032), decay(0.6, 0.013, 0.003), bell);
    fadeEnds(w, 0.002, 0.01);
    return w;
}

// One per letter of GAME OVER, every fifth of a second, over either game-over
// tune: a low stamp on A, a note both tunes share, that has died away
// before the next letter.
Wave gover() {
    Wave w = silence(0.45);
    tone(w, 0, 0.45, fixed(note(-24)), decay(0.5, 0.09, 0.002), triangle);  // A2
    tone(w, 0, 0.45, fixed(note(-12)), decay(0.35, 0.06, 0.002), triangle);  // A3
    tone(w, 0, 0.45, fixed(note(-5)), decay(0.17, 0.04, 0.002), square, 2000);  // E4
    noise(w, 0, 0.05, lowPass(1500), decay(0.4, 0.012), 41);
    fadeEnds(w, 0.001, 0.05);
    return w;
}

// The RMS over the twentieths of a second that sound (within 30 dB of the
// loudest), weighted as the ear hears loudness (the bass counts less than
// in a plain RMS, the highs more): the effect's loudness while the player
// hears it.
double loudness(Wave w) {
    std::vector<audio::Section> weighting = audio::kWeighting();
    for (double& v : w)
        for (audio::Section& s : weighting) v = s.run(v);
    const size_t window = kRate / 20;
    std::vector<double> sums;
    double loudest = 0;
    for (size_t at = 0; at < w.size(); at += window) {
        double s = 0;
        size_t e = std::min(w.size(), at + window);
        for (size_t i = at; i < e; ++i) s += w[i] * w[i];
        sums.push_back(s / double(e - at));
        loudest = std::max(loudest, sums.back());
    }
    double sum = 0;
    size_t count = 0;
    for (double s : sums)
        if (s >= loudest / 1000) sum += s, ++count;
    return count ? std::sqrt(sum / double(count)) : 0;
}

}  // namespace

bool makeSounds(const std::string& out) {
    // Weighted loudness while sounding, in dB against the music's RMS, as the
    // player hears it (with the game's +3 dB on the effects): the gun, its
    // hits and the items, which play many times a second, far below; the
    // player's mishaps and the boss's end above.
    const struct {
        const char* name;
        Wave (*make)();
        double overMusic;
    } effects[] = {
        {"SE_start", start, -1.5}, {"SE_bound", bound, -3},     {"SE_kick", kick, -3},       {"SE_shoot", shoot, -10},
        {"SE_fix", fix, -9},       {"SE_shot", shot, -10.5},    {"SE_damage", damage, -0.5}, {"SE_dead", dead, 2},
        {"SE_hit", hit, -10.5},    {"SE_bomb", bomb, -6},       {"SE_bomb2", bomb2, 0.5},    {"SE_pi", pi, -1.5},
        {"SE_1up", oneUp, -1.5},   {"SE_item", item, -11},      {"SE_gover", gover, 0},
    };
    bool ok = true;
    for (const auto& e : effects) {
        Wave w = e.make();
        double gain = kMusicRms * std::pow(10.0, (e.overMusic - 3) / 20) / loudness(w);
        std::vector<float> samples;
        float peak = 0;
        for (double v : w) {
            samples.push_back(float(v * gain));
            peak = std::max(peak, std::fabs(samples.back()));
        }
        ok = writeWav(out + "/snd/" + e.name + ".wav", samples, peak) && ok;
    }
    return ok;
}
