// The fifteen sound effects, synthesised into 16-bit WAV files in the sound
// output's own format.
#include "Audio.h"

#include "platform/hooks.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRate = plat::kMixRate;
const double kPi = 3.14159265358979323846;

// Our own small noise source, so that every build writes the same files.
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 23) - 1.0;
    }
};

typedef std::vector<double> Wave;

Wave silence(double seconds) { return Wave(size_t(seconds * kRate), 0.0); }

// A tone whose frequency follows f(t) and whose level follows env(t).
void tone(Wave& w, double start, double length, const std::function<double(double)>& freq,
          const std::function<double(double)>& env, const std::function<double(double)>& shape) {
    double phase = 0;
    size_t from = size_t(start * kRate), n = size_t(length * kRate);
    for (size_t i = 0; i < n && from + i < w.size(); ++i) {
        double t = double(i) / kRate;
        phase += freq(t) / kRate;
        w[from + i] += env(t) * shape(phase - std::floor(phase));
    }
}

double sine(double p) { return std::sin(2 * kPi * p); }
double square(double p) { return p < 0.5 ? 0.6 : -0.6; }
double triangle(double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; }
// A bell: the fundamental with a quieter, faster-fading fifth harmonic.
double bell(double p) { return std::sin(2 * kPi * p) + 0.3 * std::sin(2 * kPi * 3 * p); }

std::function<double(double)> decay(double level, double time) {
    return [=](double t) { return level * std::exp(-t / time) * std::min(1.0, t * 2000); };
}
std::function<double(double)> held(double level, double length) {
    return [=](double t) { return level * std::min(1.0, t * 400) * std::min(1.0, (length - t) * 60); };
}
std::function<double(double)> fixed(double f) {
    return [=](double) { return f; };
}
std::function<double(double)> sweep(double from, double to, double length) {
    return [=](double t) { return from * std::pow(to / from, std::min(t / length, 1.0)); };
}

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Noise through a one-pole low-pass; `bright` 0..1 sets the cut-off.
void noise(Wave& w, double start, double length, double bright, const std::function<double(double)>& env,
           uint32_t seed) {
    Noise n;
    n.state = seed;
    double lp = 0;
    size_t from = size_t(start * kRate), count = size_t(length * kRate);
    for (size_t i = 0; i < count && from + i < w.size(); ++i) {
        double t = double(i) / kRate;
        lp += bright * (n.next() - lp);
        w[from + i] += env(t) * lp;
    }
}

Wave start() {
    Wave w = silence(0.9);
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) tone(w, i * 0.08, 0.9 - i * 0.08, fixed(note(notes[i])), decay(0.35, 0.25), bell);
    return w;
}

Wave bound() {
    Wave w = silence(0.3);
    tone(w, 0, 0.3, [](double t) { return 220 + 160 * std::sin(t * 40) * std::exp(-t * 6) - 90 * t; },
         decay(0.8, 0.12), triangle);
    return w;
}

Wave kick() {
    Wave w = silence(0.2);
    tone(w, 0, 0.2, sweep(180, 45, 0.12), decay(0.95, 0.06), sine);
    noise(w, 0, 0.02, 0.6, decay(0.5, 0.006), 7);
    return w;
}

Wave shoot() {  // the wire leaving: a quick rising zip
    Wave w = silence(0.2);
    tone(w, 0, 0.2, sweep(300, 1800, 0.18), held(0.35, 0.2), square);
    noise(w, 0, 0.2, 0.9, held(0.12, 0.2), 11);
    return w;
}

Wave fix() {  // the hook biting: a metallic clank
    Wave w = silence(0.3);
    tone(w, 0, 0.3, fixed(1250), decay(0.4, 0.06), sine);
    tone(w, 0, 0.3, fixed(1873), decay(0.3, 0.045), sine);
    tone(w, 0, 0.3, fixed(620), decay(0.3, 0.03), square);
    noise(w, 0, 0.03, 0.8, decay(0.6, 0.008), 13);
    return w;
}

Wave shot() {  // the gun: a sharp crack over a short thump
    Wave w = silence(0.16);
    noise(w, 0, 0.16, 0.7, decay(0.8, 0.03), 17);
    tone(w, 0, 0.1, sweep(300, 90, 0.08), decay(0.5, 0.03), sine);
    return w;
}

Wave damage() {
    Wave w = silence(0.35);
    tone(w, 0, 0.35, [](double t) { return 620 - 1100 * t + 60 * std::sin(t * 180); },
         [](double t) { return 0.5 * (0.6 + 0.4 * std::sin(t * 140)) * std::min(1.0, (0.35 - t) * 30); }, square);
    noise(w, 0, 0.1, 0.5, decay(0.3, 0.03), 19);
    return w;
}

Wave dead() {
    Wave w = silence(1.0);
    tone(w, 0, 1.0, sweep(900, 70, 0.95), [](double t) { return 0.5 * std::min(1.0, (1.0 - t) * 4); }, square);
    tone(w, 0, 1.0, sweep(450, 35, 0.95), [](double t) { return 0.3 * std::min(1.0, (1.0 - t) * 4); }, triangle);
    return w;
}

Wave hit() {
    Wave w = silence(0.07);
    tone(w, 0, 0.07, fixed(1600), decay(0.5, 0.02), square);
    noise(w, 0, 0.02, 0.9, decay(0.3, 0.005), 23);
    return w;
}

Wave bomb() {
    Wave w = silence(0.6);
    noise(w, 0, 0.6, 0.25, decay(1.0, 0.15), 29);
    tone(w, 0, 0.6, sweep(110, 40, 0.5), decay(0.6, 0.15), sine);
    return w;
}

Wave bomb2() {  // the boss: a deeper blast followed by a second, rolling one
    Wave w = silence(1.5);
    noise(w, 0, 1.5, 0.15, decay(1.0, 0.4), 31);
    tone(w, 0, 1.5, sweep(80, 28, 1.2), decay(0.7, 0.4), sine);
    noise(w, 0.25, 1.25, 0.3, decay(0.7, 0.3), 37);
    return w;
}

Wave pi() {
    Wave w = silence(0.12);
    tone(w, 0, 0.12, fixed(note(12 + 3)), held(0.4, 0.12), square);  // C6
    return w;
}

Wave oneUp() {
    Wave w = silence(0.6);
    const int notes[] = {15, 19, 22, 27, 31, 34};  // C6 E6 G6 C7 E7 G7
    for (int i = 0; i < 6; ++i) tone(w, i * 0.06, 0.6 - i * 0.06, fixed(note(notes[i])), decay(0.25, 0.12), square);
    return w;
}

Wave item() {
    Wave w = silence(0.12);
    tone(w, 0, 0.05, fixed(note(19)), held(0.35, 0.05), square);     // E6
    tone(w, 0.05, 0.07, fixed(note(26)), decay(0.35, 0.04), square);  // B6
    return w;
}

// One per letter of GAME OVER, every fifth of a second, over either game-over
// tune: a low stamp on A, a note both tunes share, that has died away
// before the next letter.
Wave gover() {
    Wave w = silence(0.45);
    tone(w, 0, 0.45, fixed(note(-24)), decay(0.5, 0.09), triangle);  // A2
    tone(w, 0, 0.45, fixed(note(-12)), decay(0.35, 0.06), triangle);  // A3
    tone(w, 0, 0.45, fixed(note(-5)), decay(0.12, 0.04), square);     // E4
    noise(w, 0, 0.05, 0.4, decay(0.4, 0.012), 41);
    return w;
}

}  // namespace

bool makeSounds(const std::string& out) {
    // Peaks before the game's +3 dB: the busy ones (the gun, its hits, the
    // wire) lowest, so that a stream of them sits over the music without
    // burying it; explosions and the player's own mishaps highest.
    const struct {
        const char* name;
        Wave (*make)();
        float peak;
    } effects[] = {
        {"SE_start", start, 0.32f}, {"SE_bound", bound, 0.30f},   {"SE_kick", kick, 0.30f}, {"SE_shoot", shoot, 0.17f},
        {"SE_fix", fix, 0.28f},     {"SE_shot", shot, 0.15f},     {"SE_damage", damage, 0.36f}, {"SE_dead", dead, 0.38f},
        {"SE_hit", hit, 0.18f},     {"SE_bomb", bomb, 0.36f},     {"SE_bomb2", bomb2, 0.42f}, {"SE_pi", pi, 0.20f},
        {"SE_1up", oneUp, 0.24f},   {"SE_item", item, 0.16f},     {"SE_gover", gover, 0.32f},
    };
    bool ok = true;
    for (const auto& e : effects) {
        std::vector<float> samples;
        for (double v : e.make()) samples.push_back(float(v));
        ok = writeWav(out + "/snd/" + e.name + ".wav", samples, e.peak) && ok;
    }
    return ok;
}
