// The five tunes, from a small sequencer: sections of bars, each with its
// chords, a lead phrase (or a variation of one), bass and accompaniment
// styles, drum patterns and a mood (level, timbre, a riser). Every voice is
// placed in the stereo field and sends to a room reverb. Looping tunes wrap
// every note's and the room's tail around to their beginning, so the loop has
// no seam. Each tune renders and encodes in a thread of its own, its longer
// runs of sections in threads of their own too.
#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRate = 44100;
const double kPi = 3.14159265358979323846;
// No partial is made above this: nothing folds back from beyond Nyquist.
const double kTop = 0.45 * kRate;

// Where a voice sits: constant-power gains of the two sides, and how much
// of it feeds the room.
struct Place {
    float left, right, send;
};
Place place(double pan, double send) {
    double a = (pan + 1) * kPi / 4;
    return {float(std::cos(a)), float(std::sin(a)), float(send)};
}

// The samples of the mix from `origin` on, each side and the room's send.
struct Mix {
    std::vector<float> left, right, send;
    size_t origin;
    bool loop = false;  // the whole of a looping tune
    Mix(size_t origin, size_t n) : left(n, 0.0f), right(n, 0.0f), send(n, 0.0f), origin(origin) {}
    size_t size() const { return left.size(); }
    void add(double at, size_t i, double v, const Place& p) {
        size_t k = size_t(at * kRate) + i - origin;
        if (k >= left.size()) return;
        left[k] += float(v) * p.left;
        right[k] += float(v) * p.right;
        send[k] += float(v) * p.send;
    }
};

// "C#5" -> MIDI note number; "-" is a rest (-1).
int midi(const std::string& name) {
    if (name.empty() || name[0] == '-') return -1;
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = base[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') n += 1, ++i;
    if (i < name.size() && name[i] == 'b') n -= 1, ++i;
    return n + 12 * (std::stoi(name.substr(i)) + 1);
}

double freq(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Note {
    int note;   // -1: rest
    int steps;  // sixteenths
};
typedef std::vector<Note> Phrase;

Phrase parse(const std::string& text) {
    Phrase out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t colon = tok.find(':');
        out.push_back({midi(tok.substr(0, colon)), std::stoi(tok.substr(colon + 1))});
    }
    return out;
}

int steps(const Phrase& p) {
    int n = 0;
    for (const Note& x : p) n += x.steps;
    return n;
}

// ---- variations of a lead phrase, in the tune's scale

struct Scale {
    int root;      // pitch class
    bool minor;
    bool has(int note) const {
        static const int major[] = {0, 2, 4, 5, 7, 9, 11}, minorScale[] = {0, 2, 3, 5, 7, 8, 10};
        const int* s = minor ? minorScale : major;
        int pc = ((note - root) % 12 + 12) % 12;
        return std::find(s, s + 7, pc) != s + 7;
    }
    // The scale tone `by` degrees above (below when negative) a note.
    int step(int note, int by) const {
        int dir = by > 0 ? 1 : -1;
        for (int k = 0; k != by; k += dir) {
            note += dir;
            while (!has(note)) note += dir;
        }
        return note;
    }
};

Phrase transpose(Phrase p, int semitones) {
    for (Note& n : p)
        if (n.note >= 0) n.note += semitones;
    return p;
}

// Long notes give their last sixteenth to a passing tone into the next note.
Phrase ornament(const Phrase& p, const Scale& s) {
    Phrase out;
    for (size_t i = 0; i < p.size(); ++i) {
        const Note& n = p[i];
        const Note* next = i + 1 < p.size() ? &p[i + 1] : nullptr;
        if (n.note >= 0 && n.steps >= 4 && next && next->note >= 0 && next->note != n.note) {
            int passing = s.step(next->note, next->note > n.note ? -1 : 1);
            if (passing == n.note) passing = s.step(next->note, next->note > n.note ? 1 : -1);
            out.push_back({n.note, n.steps - 1});
            out.push_back({passing, 1});
        } else {
            out.push_back(n);
        }
    }
    return out;
}

// A diatonic third below: the second voice of a harmonised lead.
Phrase thirdBelow(Phrase p, const Scale& s) {
    for (Note& n : p)
        if (n.note >= 0) n.note = s.step(n.note, -2);
    return p;
}

// Every other long note becomes running sixteenths on the chord: the lead
// "solos" over the same changes.
Phrase runs(const Phrase& p, const Scale& s) {
    Phrase out;
    bool odd = false;
    for (const Note& n : p) {
        if (n.note >= 0 && n.steps >= 4 && (odd = !odd)) {
            const int shape[] = {0, 2, 4, 2, 0, -1, 0, 2};
            for (int k = 0; k < n.steps; ++k) out.push_back({s.step(n.note, shape[k % 8]), 1});
        } else {
            out.push_back(n);
        }
    }
    return out;
}

// ---- instruments: additive partials under an envelope

enum Voice { LEAD, SAW, BELL, BASS, ARP, PAD, STAB, PLUCK, SUB };

// The sum of a[k] sin((k + 1) p) over k < n, by the recurrence
// sin((k + 1) p) = 2 cos p sin(k p) - sin((k - 1) p).
double harmonics(double p, const double* a, int n) {
    double c2 = 2 * std::cos(p), prev = 0, cur = std::sin(p), sum = 0;
    for (int k = 0; k < n; ++k) {
        sum += a[k] * cur;
        double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

// A second-order low-pass's gain at f; no filter when the cutoff is 0.
double lowpass(double f, double cutoff) {
    if (cutoff <= 0) return 1;
    double x = f / cutoff;
    return 1 / std::sqrt(1 + x * x * x * x);
}

const int kMaxPartials = 24;

// Plays a note; `cutoff` (Hz, 0 for none) darkens the saw-like voices.
void play(Mix& m, Voice v, double at, double length, int note, double level, const Place& where, double cutoff = 0) {
    const double f = freq(note);
    double tail = v == PAD ? 0.6 : v == BASS ? 0.08 : v == BELL ? 0.9 : v == STAB ? 0.08 : v == SUB ? 0.3 : v == PLUCK ? 0.25 : 0.2;
    // The partials of each voice, each kept only while it stays below kTop at
    // the highest pitch the vibrato reaches.
    double a[kMaxPartials] = {0};
    int count = 0;
    switch (v) {
    case LEAD: {
        const double s[] = {1, 1 / 5.0, 1 / 3.0, 0, 1 / 6.0};
        std::copy(s, s + 5, a), count = 5;
        break;
    }
    case SAW:  // two slightly detuned saws, eight partials each
        for (int k = 0; k < 8; ++k) a[k] = lowpass((k + 1) * f, cutoff) / ((k + 1) * 1.6);
        count = 8;
        break;
    case BASS: a[0] = 1, a[1] = 1 / 3.0, a[2] = 1 / 7.0, count = 3; break;
    case ARP: a[0] = 1, a[1] = 0.3, a[3] = 0.12, count = 4; break;
    case STAB: a[0] = 1, a[1] = 0.5, a[2] = 0.25, count = 3; break;
    case PLUCK:
        for (int k = 0; k < kMaxPartials; ++k) a[k] = lowpass((k + 1) * f, cutoff) / (k + 1);
        count = kMaxPartials;
        break;
    case SUB: a[0] = 1, a[1] = 0.15, count = 2; break;
    case PAD: a[0] = 1, a[1] = 0.2, a[2] = 0.1, count = 3; break;
    case BELL: break;
    }
    const double highest = f * 1.01;  // vibrato and the detuned second saw
    count = std::min(count, int(kTop / highest));
    // The pluck's upper partials die away faster: its tone closes as it fades.
    double decay[kMaxPartials], fade[kMaxPartials];
    if (v == PLUCK)
        for (int k = 0; k < count; ++k) decay[k] = 1, fade[k] = std::exp(-(1 + 0.4 * k) / (0.3 * kRate));
    const bool bell2 = 2 * highest < kTop, bell3 = 3.01 * highest < kTop;

    size_t n = size_t((length + tail) * kRate);
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double gate = t < length ? 1.0 : std::exp(-(t - length) / (tail / 4));
        double env;
        switch (v) {
        case LEAD: env = std::min(1.0, t / 0.01) * (0.65 + 0.35 * std::exp(-t / 0.08)) * gate; break;
        case SAW: env = std::min(1.0, t / 0.006) * (0.7 + 0.3 * std::exp(-t / 0.1)) * gate; break;
        case BELL: env = std::min(1.0, t / 0.002) * std::exp(-t / 0.35); break;
        case BASS: env = std::min(1.0, t / 0.004) * (0.55 + 0.45 * std::exp(-t / 0.12)) * gate; break;
        case ARP: env = std::min(1.0, t / 0.003) * std::exp(-t / 0.11); break;
        case STAB: env = std::min(1.0, t / 0.003) * std::exp(-t / 0.09) * gate; break;
        case PLUCK: env = std::min(1.0, t / 0.002) * std::exp(-t / 0.3) * gate; break;
        case SUB: env = std::min(1.0, t / 0.03) * gate; break;
        default: env = std::min(1.0, t / 0.2) * gate; break;
        }
        if (env < 1e-4 && t > length) break;
        double vib = (v == LEAD || v == SAW) && t > 0.18 ? 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) : 1.0;
        phase += f * vib / kRate;
        phase -= std::floor(phase);
        double p = 2 * kPi * phase, s = 0;
        switch (v) {
        case SAW: {
            phase2 += f * vib * 1.004 / kRate;
            phase2 -= std::floor(phase2);
            s = harmonics(p, a, count) + harmonics(2 * kPi * phase2, a, count);
            break;
        }
        case BELL:
            s = std::sin(p) + (bell2 ? 0.45 * std::sin(2 * p) * std::exp(-t / 0.12) : 0) +
                (bell3 ? 0.25 * std::sin(3.01 * p) * std::exp(-t / 0.06) : 0);
            break;
        case PLUCK: {
            double b[kMaxPartials];
            for (int k = 0; k < count; ++k) b[k] = a[k] * (decay[k] *= fade[k]);
            s = harmonics(p, b, count);
            break;
        }
        default: s = harmonics(p, a, count); break;
        }
        m.add(at, i, level * env * s, where);
    }
}

struct Noise {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 23) - 1.0;
    }
};

// k kick, s snare, r a soft snare of a roll, h closed hat, o open hat, c
// crash (with a kick), t / T low and high tom; the level scales the hit.
void drum(Mix& m, char kind, double at, uint32_t seed, double level) {
    Noise noise{seed};
    double lp = 0, lp2 = 0, phase = 0;
    double length = kind == 'c' ? 1.4 : kind == 'o' ? 0.35 : 0.3;
    // The kit across the field: kick in the middle, hats to the right, crash
    // and low tom to the left; snare and toms ring in the room.
    Place where = kind == 'k' ? place(0, 0.04)
                  : kind == 's' || kind == 'r' ? place(0.08, 0.3)
                  : kind == 'h' || kind == 'o' ? place(0.38, 0.08)
                  : kind == 'c' ? place(-0.3, 0.25)
                  : kind == 't' ? place(-0.45, 0.2)
                                : place(0.45, 0.2);
    if (kind == 'r') level *= 0.55;
    size_t n = size_t(length * kRate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = 0, r = noise.next();
        switch (kind) {
        case 'c':
            lp2 += 0.8 * (r - lp2);
            v = 0.22 * (r - 0.6 * lp2) * std::exp(-t / 0.45) * std::min(1.0, t / 0.0005);
            [[fallthrough]];
        case 'k':
            phase += (48 + 120 * std::exp(-t / 0.028)) / kRate;
            v += 0.9 * std::sin(2 * kPi * phase) * std::exp(-t / 0.11);
            break;
        case 's':
        case 'r':
            lp += 0.5 * (r - lp);
            phase += 190.0 / kRate;
            v = (0.45 * lp + 0.25 * std::sin(2 * kPi * phase)) * std::exp(-t / 0.07);
            break;
        case 'h':
        case 'o':
            lp += 0.7 * (r - lp);
            v = 0.18 * (r - lp) * std::exp(-t / (kind == 'h' ? 0.018 : 0.09)) * std::min(1.0, t / 0.0005);
            break;
        case 't':
        case 'T':
            phase += ((kind == 't' ? 95 : 140) + 60 * std::exp(-t / 0.04)) / kRate;
            v = 0.6 * std::sin(2 * kPi * phase) * std::exp(-t / 0.13);
            break;
        }
        // The last milliseconds close the hit, so no drum stops on a step.
        double left = double(n - i) / kRate;
        if (left < 0.005) v *= left / 0.005;
        m.add(at, i, level * v, where);
    }
}

// Noise through a band-pass sweeping up from 400 Hz to 7 kHz and swelling,
// cut short (in 10 ms) at the end: the rush into a section's downbeat.
void riser(Mix& m, double at, double length, uint32_t seed, double level) {
    Noise noise{seed};
    const Place where = place(0, 0.45);
    double ic1 = 0, ic2 = 0;  // state of a trapezoidal state-variable filter
    size_t n = size_t(length * kRate);
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n), left = double(n - i) / kRate;
        double g = std::tan(kPi * 400 * std::pow(7000.0 / 400, x) / kRate), k = 0.7;
        double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        double v3 = noise.next() - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        m.add(at, i, level * x * x * std::min(1.0, left / 0.01) * v1, where);
    }
}

// ---- the room: the classic network of eight damped feedback combs in
// parallel and four all-passes in series for each side, the right side's
// delays a little longer so the two sides decorrelate.
class Room {
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> line;
        size_t at = 0;
    };
    Comb combs[2][8];
    Allpass passes[2][4];
    float feedback, damp;

public:
    Room(float size, float damping) : feedback(size), damp(damping) {
        const int comb[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, pass[] = {556, 441, 341, 225};
        const int spread = 23;
        for (int side = 0; side < 2; ++side) {
            for (int c = 0; c < 8; ++c) combs[side][c].line.assign(size_t(comb[c] + side * spread), 0.0f);
            for (int a = 0; a < 4; ++a) passes[side][a].line.assign(size_t(pass[a] + side * spread), 0.0f);
        }
    }
    void run(float in, float& left, float& right) {
        float out[2];
        for (int side = 0; side < 2; ++side) {
            float sum = 0;
            for (Comb& c : combs[side]) {
                float y = c.line[c.at];
                c.store = y * (1 - damp) + c.store * damp;
                c.line[c.at] = in + c.store * feedback;
                if (++c.at == c.line.size()) c.at = 0;
                sum += y;
            }
            for (Allpass& a : passes[side]) {
                float y = a.line[a.at];
                a.line[a.at] = sum + y * 0.5f;
                if (++a.at == a.line.size()) a.at = 0;
                sum = y - sum;
            }
            out[side] = sum;
        }
        left = out[0];
        right = out[1];
    }
};

// Adds the room's answer to the send. A looping tune's room first hears the
// loop's last seconds, so the tail of its end rings on into its beginning.
void reverberate(Mix& m, double wet) {
    Room room(0.82f, 0.3f);
    const size_t n = m.size(), pre = size_t(0.012 * kRate);  // the first reflections come late
    const float gain = float(wet * 0.015);
    auto in = [&](size_t k) -> float {
        if (k >= pre) return m.send[k - pre];
        return m.loop ? m.send[k + n - pre] : 0.0f;
    };
    float l, r;
    if (m.loop)
        for (size_t k = n - std::min(n, size_t(4 * kRate)); k < n; ++k) room.run(gain * in(k), l, r);
    for (size_t k = 0; k < n; ++k) {
        room.run(gain * in(k), l, r);
        m.left[k] += l;
        m.right[k] += r;
    }
}

std::vector<int> triad(const std::string& chord) {
    std::string root = chord.substr(0, chord.size() > 1 && (chord[1] == '#' || chord[1] == 'b') ? 2 : 1);
    bool minor = chord.size() > root.size() && chord[root.size()] == 'm';
    int r = midi(root + "3");
    return {r, r + (minor ? 3 : 4), r + 7};
}

// ---- tunes

enum Bass { BASS_NONE, BASS_EIGHTHS, BASS_DRIVE, BASS_LONG, BASS_PULSE, BASS_SUB };
enum Accomp { ACC_NONE, ACC_ARP, ACC_PAD, ACC_STABS, ACC_ARP_PAD };
enum Vary { AS_WRITTEN = 0, ORNAMENT = 1, HARMONY = 2, OCTAVE_UP = 4, BELL_DOUBLE = 8, RUNS = 16, OCTAVE_DOWN = 32 };

// How a section is played beyond its notes: its level (swelling from `from`
// to `to` across the section), the lead's instrument, the arpeggio's
// instrument and the cutoff it opens through, and a riser into the next.
struct Mood {
    double from = 1, to = 1;
    int lead = -1;  // -1: the tune's lead voice
    Voice arp = ARP;
    double cutoff = 0, cutoffTo = 0;
    bool rise = false;

    Mood& level(double a, double b) { return from = a, to = b, *this; }
    Mood& level(double a) { return level(a, a); }
    Mood& leadBy(Voice v) { return lead = v, *this; }
    Mood& arpBy(Voice v, double a, double b) { return arp = v, cutoff = a, cutoffTo = b, *this; }
    Mood& withRiser() { return rise = true, *this; }
    // The level and cutoff at a fraction of the section, on a log scale.
    double levelAt(double x) const { return from * std::pow(to / from, x); }
    double cutoffAt(double x) const { return cutoff > 0 ? cutoff * std::pow(cutoffTo / cutoff, x) : 0; }
};

struct Section {
    int bars;
    std::string chords;  // one per bar; "Am,G" splits a bar in halves, "-" rests
    std::string lead;    // empty: no lead
    int vary;
    Bass bass;
    Accomp accomp;
    std::vector<std::string> drums;  // 16-step patterns, cycled bar by bar
    Mood mood = {};
};

struct Tune {
    const char* file;
    double bpm;
    Scale scale;
    bool loop;
    Voice leadVoice;
    double tail;  // seconds after the last bar (tunes played once), faded out
    std::vector<Section> sections;
    double room = 1.6;  // how loud the room answers
};

std::vector<std::string> words(const std::string& s, char sep = ' ') {
    std::vector<std::string> out;
    std::string w;
    std::istringstream in(s);
    while (std::getline(in, w, sep))
        if (!w.empty()) out.push_back(w);
    return out;
}

void playPhrase(Mix& m, const Phrase& p, double from, double step, Voice v, double level, const Place& where,
                const Mood& mood) {
    const double span = steps(p) * step;
    double at = from;
    for (const Note& n : p) {
        if (n.note >= 0) play(m, v, at, n.steps * step * 0.92, n.note, level * mood.levelAt((at - from) / span), where);
        at += n.steps * step;
    }
}

// Plays one section from `from` (seconds) into the mix; the seeds of its
// drums and riser count up from `seed`.
bool playSection(const Tune& t, const Section& s, double from, uint32_t seed, Mix& m) {
    const double step = 60.0 / t.bpm / 4;
    const Mood& mood = s.mood;
    std::vector<std::string> chords = words(s.chords);
    if (int(chords.size()) != s.bars) {
        fprintf(stderr, "assetgen: %s: a section of %d bars has %zu chords\n", t.file, s.bars, chords.size());
        return false;
    }
    if (!s.lead.empty()) {
        Phrase p = parse(s.lead);
        if (steps(p) != s.bars * 16) {
            fprintf(stderr, "assetgen: %s: a lead of %d sixteenths in %d bars\n", t.file, steps(p), s.bars);
            return false;
        }
        if (s.vary & ORNAMENT) p = ornament(p, t.scale);
        if (s.vary & RUNS) p = runs(p, t.scale);
        if (s.vary & OCTAVE_UP) p = transpose(p, 12);
        if (s.vary & OCTAVE_DOWN) p = transpose(p, -12);
        Voice lead = mood.lead >= 0 ? Voice(mood.lead) : t.leadVoice;
        // The lead a little right of the middle, its harmony to the left,
        // the bells that double it further right.
        playPhrase(m, p, from, step, lead, lead == SAW ? 0.16 : 0.3, place(0.1, 0.22), mood);
        if (s.vary & HARMONY)
            playPhrase(m, thirdBelow(p, t.scale), from, step, lead, lead == SAW ? 0.09 : 0.17, place(-0.35, 0.25), mood);
        if (s.vary & BELL_DOUBLE) playPhrase(m, transpose(p, 12), from, step, BELL, 0.12, place(0.45, 0.45), mood);
    }
    if (mood.rise) riser(m, from, s.bars * 16 * step, seed++, 0.35 * mood.to);
    for (int b = 0; b < s.bars; ++b) {
        const double at = from + b * 16 * step, x = double(b) / s.bars;
        const double g = mood.levelAt(x), cutoff = mood.cutoffAt(x);
        std::vector<std::string> halves = words(chords[size_t(b)], ',');
        for (size_t h = 0; h < halves.size(); ++h) {
            const int len = 16 / int(halves.size());
            const double hat = at + double(h) * len * step;
            if (halves[h] == "-") continue;  // the band rests
            std::vector<int> c = triad(halves[h]);
            const int root = c[0] - 12;
            const Place middle = place(0, 0.03);
            switch (s.bass) {
            case BASS_EIGHTHS: {
                const int pattern[] = {0, 0, 12, 0, 0, 0, 12, 7};
                for (int e = 0; e < len / 2; ++e) play(m, BASS, hat + e * 2 * step, 1.8 * step, root + pattern[e], 0.42 * g, middle);
                break;
            }
            case BASS_DRIVE:
                for (int e = 0; e < len; ++e)
                    play(m, BASS, hat + e * step, 0.85 * step, root + (e % 4 == 2 ? 12 : 0), (e % 4 == 0 ? 0.46 : 0.34) * g, middle);
                break;
            case BASS_PULSE:
                for (int e = 0; e < len / 4; ++e) play(m, BASS, hat + e * 4 * step, 3.5 * step, root + (e % 2 ? 7 : 0), 0.42 * g, middle);
                break;
            case BASS_LONG: play(m, BASS, hat, (len - 0.5) * step, root, 0.42 * g, middle); break;
            case BASS_SUB: play(m, SUB, hat, (len - 0.5) * step, root, 0.5 * g, middle); break;
            case BASS_NONE: break;
            }
            if (s.accomp == ACC_ARP || s.accomp == ACC_ARP_PAD) {
                // Ping-pong between the sides.
                const int order[] = {0, 1, 2, 1};
                for (int k = 0; k < len; ++k) {
                    int note = c[size_t(order[k % 4])] + 12 + ((k + int(h) * len) >= 8 ? 12 : 0);
                    play(m, mood.arp, hat + k * step, step, note, (mood.arp == PLUCK ? 0.085 : 0.095) * g,
                         place(k % 2 ? 0.5 : -0.5, 0.3), cutoff);
                }
            }
            if (s.accomp == ACC_PAD || s.accomp == ACC_ARP_PAD) {
                const double pans[] = {-0.55, 0.1, 0.55};
                for (size_t k = 0; k < c.size(); ++k)
                    play(m, PAD, hat, len * step, c[k] + 12, (s.accomp == ACC_PAD ? 0.09 : 0.05) * g, place(pans[k], 0.6));
            }
            if (s.accomp == ACC_STABS)
                for (int k = 2; k < len; k += 4)
                    for (int note : c) play(m, STAB, hat + k * step, 1.2 * step, note + 12, 0.07 * g, place(-0.25, 0.35));
        }
        if (!s.drums.empty()) {
            const std::string& d = s.drums[size_t(b) % s.drums.size()];
            for (int k = 0; k < 16 && k < int(d.size()); ++k) {
                char kind = d[size_t(k)];
                if (kind == '.') continue;
                double hit = (k % 4 == 0 ? 1.0 : k % 2 ? 0.7 : 0.85) * g;
                drum(m, kind, at + k * step, seed++, hit);
                if (kind == 'r') drum(m, kind, at + (k + 0.5) * step, seed++, hit);  // thirty-seconds
            }
        }
    }
    return true;
}

bool render(const Tune& t, std::vector<float>& left, std::vector<float>& right) {
    const double step = 60.0 / t.bpm / 4;
    int bars = 0;
    for (const Section& s : t.sections) bars += s.bars;
    // A tune played once begins after a moment of silence: the encoder's
    // first block then holds nothing it could smear ahead of the first note.
    const double start = t.loop ? 0 : 0.03, length = bars * 16 * step;
    const size_t total = size_t((start + length + (t.loop ? 0 : t.tail)) * kRate);

    // Runs of sections play in threads of their own, each into a window of
    // the mix that reaches a few seconds past its last bar for the tails;
    // the windows are then summed in order, wrapping around a loop.
    const int groups = std::clamp(bars / 16, 1, 4);
    struct Part {
        size_t first = 0, last = 0;  // sections [first, last)
        double from = 0, to = 0;
        std::unique_ptr<Mix> mix;
        bool ok = false;
    };
    std::vector<Part> parts;
    {
        int bar = 0;
        for (size_t i = 0; i < t.sections.size(); ++i) {
            if (parts.empty() || bar * groups >= int(parts.size()) * bars) {
                if (!parts.empty()) parts.back().last = i, parts.back().to = start + bar * 16 * step;
                parts.push_back(Part());
                parts.back().first = i;
                parts.back().from = start + bar * 16 * step;
            }
            bar += t.sections[i].bars;
        }
        parts.back().last = t.sections.size();
        parts.back().to = start + length;
    }
    std::vector<std::thread> workers;
    for (Part& part : parts)
        workers.emplace_back([&t, &part, start, step] {
            const size_t origin = size_t(part.from * kRate);
            part.mix.reset(new Mix(origin, size_t((part.to + 4.0) * kRate) - origin));
            part.ok = true;
            int bar = 0;
            for (size_t i = 0; i < part.last; ++i) {
                if (i >= part.first)
                    part.ok = playSection(t, t.sections[i], start + bar * 16 * step, uint32_t(1 + 100000 * i), *part.mix) && part.ok;
                bar += t.sections[i].bars;
            }
        });
    for (std::thread& w : workers) w.join();
    Mix m(0, total);
    m.loop = t.loop;
    for (const Part& part : parts) {
        if (!part.ok) return false;
        const Mix& w = *part.mix;
        for (size_t j = 0; j < w.size(); ++j) {
            size_t k = w.origin + j;
            if (k >= total && !t.loop) break;
            k %= total;
            m.left[k] += w.left[j];
            m.right[k] += w.right[j];
            m.send[k] += w.send[j];
        }
    }
    reverberate(m, t.room);
    const size_t end = m.size();
    if (t.loop) {
        // The loop passes through silence at its seam: a 15 ms dip on either
        // side, smooth, so the join stays continuous.
        const size_t dip = size_t(0.015 * kRate);
        for (size_t i = 0; i < dip; ++i) {
            float g = float(std::pow(std::sin(0.5 * kPi * double(i) / double(dip)), 2));
            m.left[i] *= g, m.right[i] *= g;
            m.left[end - 1 - i] *= g, m.right[end - 1 - i] *= g;
        }
    } else {
        // The tail fades out to end in silence.
        const size_t fade = std::min(end, size_t(0.6 * kRate));
        for (size_t i = 0; i < fade; ++i) {
            float g = float(std::cos(0.5 * kPi * double(i) / double(fade - 1)));
            m.left[end - fade + i] *= g, m.right[end - fade + i] *= g;
        }
    }
    left = std::move(m.left);
    right = std::move(m.right);
    return true;
}

// Drum patterns.
const std::string kFour = "k.h.s.h.k.h.s.h.";
const std::string kBeat = "k.h.s.h.k.hks.h.";
const std::string kFill = "k.h.s.h.k.s.sTtt";
const std::string kCrash = "c.h.s.h.k.hks.h.";
const std::string kHalf = "k...h...s...h...";
const std::string kHalfFill = "k...h...s..ss.ss";
const std::string kSparse = "k.h.h.h.k.h.h.h.";
const std::string kDrive = "khhhskhokhhhskhs";
const std::string kDrive2 = "khhkskhokhhhskss";
const std::string kDriveCrash = "chhhskhokhhhskhs";
const std::string kDriveFill = "khhhskhokTTttsss";
const std::string kToms = "k.ht.hT.k.tt.hTh";
const std::string kKicks = "k.......k.......";
const std::string kHalfDrive = "k.hhh.hhs.hhh.hk";
const std::string kHalfDrive2 = "k.hhh.hks.hhs.ss";
// A roll tightening over a build, stopping short of the downbeat.
const std::string kRoll1 = "k...s...k...s...";
const std::string kRoll2 = "k.s.k.s.k.s.k.s.";
const std::string kRoll3 = "ksssksssksssksss";
const std::string kRoll4 = "krrrkrrrkrrrkrrr";
const std::string kRollEnd = "rrrrrrrrrrrr....";

// ---- the game, A minor, 150 bpm: bright and steady; a lift to the relative
// major, a breakdown and a build (96 bars, 153.6 s)
const char* kGameA =
    "E5:2 A5:2 C6:2 B5:2 A5:4 E5:4 "
    "F5:2 A5:2 C6:4 A5:2 G5:2 F5:4 "
    "E5:2 G5:2 C6:2 D6:2 E6:4 D6:2 C6:2 "
    "B5:4 G5:4 D5:4 -:4 "
    "A5:2 C6:2 E6:2 D6:2 C6:4 A5:4 "
    "F5:2 A5:2 C6:2 F6:2 E6:4 C6:4 "
    "G5:2 E5:2 G5:2 C6:2 D6:4 E6:4 "
    "D6:4 B5:4 G5:2 A5:2 B5:4";
const std::string kGameBHead =
    "A5:6 G5:2 F5:4 E5:4 "
    "D5:4 G5:4 B5:6 A5:2 "
    "G5:6 E5:2 B4:4 E5:4 "
    "A5:12 -:4 "
    "F5:4 A5:4 D6:6 C6:2 "
    "B5:4 D6:4 G5:6 A5:2 "
    "G5:4 E5:4 C6:4 E6:4 ";
const std::string kGameB = kGameBHead + "D6:4 B5:4 G#5:4 E5:4";
// The last time, the band stops for two beats before the loop begins again.
const std::string kGameBLast = kGameBHead + "D6:4 B5:4 G#5:2 E5:2 -:4";
const char* kGameBridge =
    "E5:8 G5:8 D5:8 B4:8 C5:8 E5:8 B4:16 "
    "A4:8 C5:8 G4:8 E5:8 F5:8 D5:4 E5:4 G#5:8 B5:8";
// The lift: a second theme over the relative major's changes.
const char* kGameC =
    "E6:4 G6:4 E6:2 D6:2 C6:4 "
    "B5:4 D6:4 G6:6 F6:2 "
    "E6:2 D6:2 C6:2 A5:2 C6:4 E6:4 "
    "F6:6 E6:2 C6:8 "
    "E6:4 G6:4 A6:4 G6:2 E6:2 "
    "D6:6 B5:2 G5:4 B5:4 "
    "A5:2 C6:2 F6:4 E6:2 D6:2 C6:4 "
    "B5:4 D6:4 G#5:4 E5:4";
const char* kGameCalm = "A5:8 F5:8 D5:12 E5:4 F5:8 A5:8 C6:16 G5:8 E5:8 C5:12 D5:4 E5:16 G#5:16";
const char* kGameRise = "-:64 A4:8 C5:8 E5:8 A5:8 B5:8 C6:8 D6:8 E6:4 -:4";
const char* kGameBreak = "-:16 A5:2 -:2 A5:2 C6:2 -:8 -:16 E6:2 D6:2 C6:2 B5:2 G#5:8";

// ---- deep in the shaft, D minor, 168 bpm: faster, darker, denser; a lift
// to the relative major, a breakdown and a build (112 bars, 160 s)
const char* kDeepA =
    "D5:1 F5:1 A5:2 D6:2 A5:2 F5:2 A5:2 D6:4 "
    "D6:2 C6:2 Bb5:2 A5:2 Bb5:4 F5:4 "
    "E5:2 G5:2 C6:2 E6:2 D6:2 C6:2 G5:4 "
    "C#6:4 E6:4 A5:4 -:4 "
    "A5:2 D6:2 F6:2 E6:2 D6:2 A5:2 F5:4 "
    "F5:2 Bb5:2 D6:2 F6:2 E6:2 D6:2 Bb5:4 "
    "C6:2 E6:2 G6:4 F6:2 E6:2 C6:4 "
    "E6:4 C#6:4 A5:4 E5:4";
const char* kDeepB =
    "G5:3 Bb5:3 D6:2 C6:4 Bb5:4 "
    "A5:3 F5:3 D5:2 F5:4 A5:4 "
    "Bb5:3 D6:3 F6:2 E6:4 D6:4 "
    "C#6:6 A5:2 E5:8 "
    "G5:3 Bb5:3 D6:2 G6:4 F6:4 "
    "E6:3 C6:3 G5:2 C6:4 E6:4 "
    "F6:3 E6:3 D6:2 C6:4 A5:4 "
    "A5:4 C#6:4 E6:4 G6:4";
const char* kDeepBridge =
    "F5:8 D5:8 G5:8 E5:8 A5:16 A5:12 -:4 "
    "F5:4 G5:4 Bb5:8 G5:4 A5:4 C6:8 D6:16 E6:8 C#6:8";
const char* kDeepC =
    "D6:4 F6:4 D6:2 C6:2 Bb5:4 "
    "A5:4 C6:4 F6:6 E6:2 "
    "E6:2 D6:2 C6:2 G5:2 C6:4 E6:4 "
    "F6:6 E6:2 D6:8 "
    "D6:4 F6:4 Bb6:4 A6:2 G6:2 "
    "A6:6 F6:2 C6:4 A5:4 "
    "Bb5:2 D6:2 G6:4 F6:2 E6:2 D6:4 "
    "C#6:4 E6:4 A6:8";
const char* kDeepCalm = "D6:8 Bb5:8 G5:12 A5:4 F5:8 Bb5:8 D6:16 C6:8 A5:8 F5:12 G5:4 E5:16 C#6:16";
const char* kDeepRise = "-:64 D5:8 F5:8 A5:8 D6:8 E6:8 F6:8 G6:8 A6:4 -:4";
const char* kDeepBreak = "-:16 D6:2 -:2 D6:2 F6:2 -:8 -:16 A6:2 G6:2 F6:2 E6:2 C#6:8";

// ---- game over, A minor, 90 bpm: a falling line, done in 6.8 s
const char* kOver = "E5:4 D5:4 C5:4 B4:4 A4:4 G#4:4 A4:8";
// ---- game over with a place in the ranking, C major, 140 bpm: a fanfare, done in 6.3 s
const char* kRanked = "G4:2 C5:2 E5:2 G5:2 C6:6 -:2 A5:2 C6:2 A5:2 F5:2 G5:2 B5:2 D6:4 C6:2 E6:2 G6:4 C7:8";
// ---- the opening, F major, 96 bpm: calm, the drums join halfway, a final chord
// as the opening ends, then a calm coda over the title (13 bars, 34.5 s)
const char* kOpening1 = "A5:4 C6:4 F5:8 G5:4 E5:4 C5:8 F5:4 A5:4 D6:4 C6:4 Bb5:8 A5:4 G5:4";
const char* kOpening2 = "A5:2 C6:2 F6:4 E6:4 C6:4 D6:2 C6:2 G5:4 E5:4 G5:4 F5:4 A5:4 D6:4 E6:4 F6:16";
const char* kOpeningCoda = "D6:4 C6:4 Bb5:8 A5:4 C6:4 F5:8 G5:4 Bb5:4 E5:4 G5:4 F5:16";

std::vector<Tune> tunes() {
    const Scale aMinor{9, true}, dMinor{2, true}, cMajor{0, false}, fMajor{5, false};
    const std::string gameChords = "Am F C G Am F C G", gameB = "F G Em Am Dm G C E", gameC = "C G Am F C G F E";
    const std::string deepChords = "Dm Bb C A Dm Bb C A", deepB = "Gm Dm Bb A Gm C F A", deepC = "Bb F C Dm Bb F Gm A";
    return {
        {"c70_1", 150, aMinor, true, LEAD, 0,
         {
             {4, "Am F C G", "", 0, BASS_EIGHTHS, ACC_ARP, {kSparse, kSparse, kSparse, kFill}, Mood().level(0.85, 1.0)},
             {8, gameChords, kGameA, AS_WRITTEN, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kBeat, kBeat, kBeat, kBeat, kFill},
              Mood().level(0.95)},
             {8, gameB, kGameB, AS_WRITTEN, BASS_PULSE, ACC_STABS, {kCrash, kFour, kFour, kFour, kFour, kFour, kFour, kFill},
              Mood().level(0.9)},
             // The lift to the relative major, first in half time.
             {8, gameC, kGameC, AS_WRITTEN, BASS_PULSE, ACC_PAD, {kHalfDrive, kHalfDrive, kHalfDrive, kHalfDrive2},
              Mood().level(0.85)},
             {8, gameChords, kGameA, ORNAMENT | HARMONY, BASS_EIGHTHS, ACC_ARP_PAD, {kCrash, kBeat, kBeat, kFill}, Mood().level(0.9)},
             {8, gameB, kGameB, ORNAMENT | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kFill}, Mood().level(0.9)},
             {8, gameC, kGameC, ORNAMENT | HARMONY, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kFill}, Mood().level(0.9)},
             {8, "C G Am Em F C Dm E", kGameBridge, BELL_DOUBLE | OCTAVE_DOWN, BASS_LONG, ACC_PAD,
              {kHalf, kHalf, kHalf, kHalfFill}, Mood().level(0.8)},
             // The breakdown: no drums, bells over pads and a sub bass.
             {8, "Dm Dm F F C C E E", kGameCalm, AS_WRITTEN, BASS_SUB, ACC_ARP_PAD, {},
              Mood().level(0.4).leadBy(BELL).arpBy(PLUCK, 700, 1200)},
             // The build: a snare roll tightening, the pluck opening, a riser.
             {8, "F G Am Am F G E E", kGameRise, AS_WRITTEN, BASS_PULSE, ACC_ARP,
              {kRoll1, kRoll1, kRoll2, kRoll2, kRoll3, kRoll3, kRoll4, kRollEnd},
              Mood().level(0.55, 1.0).arpBy(PLUCK, 600, 9000).withRiser()},
             {8, gameChords, kGameA, RUNS | HARMONY, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kFill}, Mood().level(0.92)},
             {4, "Am Am F G", kGameBreak, AS_WRITTEN, BASS_EIGHTHS, ACC_NONE, {kToms, kToms, kToms, kFill}},
             {8, "F G Em Am Dm G C E,-", kGameBLast, HARMONY | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP_PAD,
              {kCrash, kBeat, kBeat, kFill, kBeat, kBeat, kBeat, "k.h.s.h.k.s.s..."}, Mood().level(0.88)},
         }},
        {"c70_2", 168, dMinor, true, SAW, 0,
         {
             // It follows the first tune's fade and a gap: the drive starts
             // at once, the pluck opening over it, a riser into the theme.
             {4, "Dm Dm Bb C", "", 0, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDrive},
              Mood().level(1.3).arpBy(PLUCK, 1400, 2500)},
             {4, "Dm Dm Bb C", "", 0, BASS_DRIVE, ACC_ARP, {kDrive, kDrive, kDrive2, kDriveFill},
              Mood().level(1.1, 1.2).arpBy(PLUCK, 2500, 5000).withRiser()},
             {8, deepChords, kDeepA, AS_WRITTEN, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive, kDrive2, kDrive}},
             {8, deepChords, kDeepA, ORNAMENT | HARMONY, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
             {8, deepB, kDeepB, AS_WRITTEN, BASS_DRIVE, ACC_STABS, {kDriveCrash, kDrive, kDrive2, kDrive}},
             // A lift to the relative major in half time, the round lead.
             {8, deepC, kDeepC, AS_WRITTEN, BASS_PULSE, ACC_PAD, {kHalfDrive, kHalfDrive, kHalfDrive, kHalfDrive2},
              Mood().level(0.85).leadBy(LEAD)},
             {8, deepC, kDeepC, ORNAMENT | HARMONY, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
             {8, "Bb C Dm Dm Bb C Gm A", kDeepBridge, BELL_DOUBLE, BASS_PULSE, ACC_PAD, {kHalf, kHalf, kHalf, kHalfFill},
              Mood().level(0.8)},
             // The breakdown: no drums, bells over pads and a sub bass.
             {8, "Gm Gm Bb Bb F F A A", kDeepCalm, AS_WRITTEN, BASS_SUB, ACC_ARP_PAD, {},
              Mood().level(0.42).leadBy(BELL).arpBy(PLUCK, 700, 1200)},
             // The build: a snare roll tightening, the pluck opening, a riser.
             {8, "Bb C Dm Dm Bb C A A", kDeepRise, AS_WRITTEN, BASS_PULSE, ACC_ARP,
              {kRoll1, kRoll1, kRoll2, kRoll2, kRoll3, kRoll3, kRoll4, kRollEnd},
              Mood().level(0.5, 1.1).arpBy(PLUCK, 600, 9000).withRiser()},
             {8, deepChords, kDeepA, OCTAVE_UP | HARMONY, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDriveFill},
              Mood().level(1.3)},
             {8, deepB, kDeepB, RUNS | HARMONY | BELL_DOUBLE, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive, kDrive2, kDriveFill},
              Mood().level(1.25)},
             {8, deepC, kDeepC, OCTAVE_UP | ORNAMENT | HARMONY, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDriveFill},
              Mood().level(1.25)},
             {8, deepChords, kDeepA, RUNS | BELL_DOUBLE, BASS_DRIVE, ACC_STABS, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
             {4, "Dm Dm Bb A", kDeepBreak, AS_WRITTEN, BASS_DRIVE, ACC_NONE, {kToms, kToms, kToms, kDriveFill}},
             // Winding down into the beginning.
             {4, "Dm Bb C A,-", "", 0, BASS_LONG, ACC_PAD, {kSparse, kSparse, kKicks, "k..............."},
              Mood().level(0.75, 0.6)},
         }},
        {"c70_3", 90, aMinor, false, LEAD, 1.45,
         {{2, "Am,Dm E,Am", kOver, AS_WRITTEN, BASS_LONG, ACC_PAD, {}}}},
        {"c70_4", 140, cMajor, false, LEAD, 1.15,
         {{3, "C F,G C", kRanked, HARMONY | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP, {kBeat, kFill, "c..............."}}}},
        {"c70_5", 96, fMajor, false, LEAD, 2.0,
         {{4, "F C Dm Bb", kOpening1, AS_WRITTEN, BASS_PULSE, ACC_ARP, {}},
          {4, "F C Dm F", kOpening2, AS_WRITTEN, BASS_PULSE, ACC_ARP, {"k...h...s...h...", "k...h...s...h.h."}},
          {1, "F", "", 0, BASS_LONG, ACC_PAD, {"c..............."}},
          // The coda plays on over the title until its demo starts.
          {4, "Bb F Gm,C F", kOpeningCoda, AS_WRITTEN, BASS_LONG, ACC_ARP_PAD, {},
           Mood().level(0.85, 0.7).leadBy(BELL).arpBy(PLUCK, 900, 700)}},
         2.2},
    };
}

}  // namespace

bool makeMusic(const std::string& out) {
    std::vector<Tune> list = tunes();
    std::vector<char> ok(list.size(), 0);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < list.size(); ++i)
        workers.emplace_back([&, i] {
            std::vector<float> left, right;
            ok[i] = render(list[i], left, right) &&
                    writeOgg(out + "/snd/" + list[i].file + ".ogg", std::move(left), std::move(right), kRate, kMusicRms);
        });
    for (std::thread& w : workers) w.join();
    return std::all_of(ok.begin(), ok.end(), [](char b) { return b != 0; });
}
