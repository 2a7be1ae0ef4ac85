// The five tunes, from a small sequencer: sections of bars, each with its
// chords, a lead phrase (or a variation of one), bass and accompaniment
// styles and drum patterns. Looping tunes wrap every note's tail around to
// their beginning, so the loop has no seam. Each tune renders and encodes in
// a thread of its own.
#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRate = 44100;
const double kPi = 3.14159265358979323846;

struct Mix {
    std::vector<float> buffer;
    bool loop;
    void add(double at, size_t i, double v) {
        size_t k = size_t(at * kRate) + i;
        if (loop) k %= buffer.size();
        if (k < buffer.size()) buffer[k] += float(v);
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

enum Voice { LEAD, SAW, BELL, BASS, ARP, PAD, STAB };

void play(Mix& m, Voice v, double at, double length, int note, double level) {
    double f = freq(note);
    double tail = v == PAD ? 0.6 : v == BASS ? 0.08 : v == BELL ? 0.9 : v == STAB ? 0.08 : 0.2;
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
        default: env = std::min(1.0, t / 0.2) * gate; break;
        }
        if (env < 1e-4 && t > length) break;
        double vib = (v == LEAD || v == SAW) && t > 0.18 ? 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) : 1.0;
        phase += f * vib / kRate;
        double p = 2 * kPi * phase, s = 0;
        switch (v) {
        case LEAD: s = std::sin(p) + std::sin(3 * p) / 3 + std::sin(5 * p) / 6 + std::sin(2 * p) / 5; break;
        case SAW: {  // two slightly detuned saws, band-limited to six partials
            phase2 += f * vib * 1.004 / kRate;
            double q = 2 * kPi * phase2;
            for (int k = 1; k <= 6; ++k) s += (std::sin(k * p) + std::sin(k * q)) / (k * 1.6);
            break;
        }
        case BELL: s = std::sin(p) + 0.45 * std::sin(2 * p) * std::exp(-t / 0.12) + 0.25 * std::sin(3.01 * p) * std::exp(-t / 0.06); break;
        case BASS: s = std::sin(p) + std::sin(2 * p) / 3 + std::sin(3 * p) / 7; break;
        case ARP: s = std::sin(p) + 0.3 * std::sin(2 * p) + 0.12 * std::sin(4 * p); break;
        case STAB: s = std::sin(p) + 0.5 * std::sin(2 * p) + 0.25 * std::sin(3 * p); break;
        default: s = std::sin(p) + 0.2 * std::sin(2 * p) + 0.1 * std::sin(3 * p); break;
        }
        m.add(at, i, level * env * s);
    }
}

struct Noise {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 23) - 1.0;
    }
};

// k kick, s snare, h closed hat, o open hat, c crash (with a kick), t / T low
// and high tom; the level scales the hit.
void drum(Mix& m, char kind, double at, uint32_t seed, double level) {
    Noise noise{seed};
    double lp = 0, lp2 = 0, phase = 0;
    double length = kind == 'c' ? 1.4 : kind == 'o' ? 0.35 : 0.3;
    size_t n = size_t(length * kRate);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = 0, r = noise.next();
        switch (kind) {
        case 'c':
            lp2 += 0.8 * (r - lp2);
            v = 0.22 * (r - 0.6 * lp2) * std::exp(-t / 0.45);
            [[fallthrough]];
        case 'k':
            phase += (48 + 120 * std::exp(-t / 0.028)) / kRate;
            v += 0.9 * std::sin(2 * kPi * phase) * std::exp(-t / 0.11);
            break;
        case 's':
            lp += 0.5 * (r - lp);
            phase += 190.0 / kRate;
            v = (0.45 * lp + 0.25 * std::sin(2 * kPi * phase)) * std::exp(-t / 0.07);
            break;
        case 'h':
        case 'o':
            lp += 0.7 * (r - lp);
            v = 0.18 * (r - lp) * std::exp(-t / (kind == 'h' ? 0.018 : 0.09));
            break;
        case 't':
        case 'T':
            phase += ((kind == 't' ? 95 : 140) + 60 * std::exp(-t / 0.04)) / kRate;
            v = 0.6 * std::sin(2 * kPi * phase) * std::exp(-t / 0.13);
            break;
        }
        m.add(at, i, level * v);
    }
}

std::vector<int> triad(const std::string& chord) {
    std::string root = chord.substr(0, chord.size() > 1 && (chord[1] == '#' || chord[1] == 'b') ? 2 : 1);
    bool minor = chord.size() > root.size() && chord[root.size()] == 'm';
    int r = midi(root + "3");
    return {r, r + (minor ? 3 : 4), r + 7};
}

// ---- tunes

enum Bass { BASS_NONE, BASS_EIGHTHS, BASS_DRIVE, BASS_LONG, BASS_PULSE };
enum Accomp { ACC_NONE, ACC_ARP, ACC_PAD, ACC_STABS, ACC_ARP_PAD };
enum Vary { AS_WRITTEN = 0, ORNAMENT = 1, HARMONY = 2, OCTAVE_UP = 4, BELL_DOUBLE = 8, RUNS = 16, OCTAVE_DOWN = 32 };

struct Section {
    int bars;
    std::string chords;  // one per bar; "Am,G" splits a bar in halves
    std::string lead;    // empty: no lead
    int vary;
    Bass bass;
    Accomp accomp;
    std::vector<std::string> drums;  // 16-step patterns, cycled bar by bar
};

struct Tune {
    const char* file;
    double bpm;
    Scale scale;
    bool loop;
    Voice leadVoice;
    double tail;  // seconds after the last bar (tunes played once), faded out
    std::vector<Section> sections;
};

std::vector<std::string> words(const std::string& s, char sep = ' ') {
    std::vector<std::string> out;
    std::string w;
    std::istringstream in(s);
    while (std::getline(in, w, sep))
        if (!w.empty()) out.push_back(w);
    return out;
}

void playPhrase(Mix& m, const Phrase& p, double from, double step, Voice v, double level) {
    double at = from;
    for (const Note& n : p) {
        if (n.note >= 0) play(m, v, at, n.steps * step * 0.92, n.note, level);
        at += n.steps * step;
    }
}

bool render(const Tune& t, std::vector<float>& out) {
    const double step = 60.0 / t.bpm / 4;
    int bars = 0;
    for (const Section& s : t.sections) bars += s.bars;
    const double length = bars * 16 * step;
    Mix m{std::vector<float>(size_t((length + (t.loop ? 0 : t.tail)) * kRate), 0.0f), t.loop};

    uint32_t seed = 1;
    int bar = 0;
    for (const Section& s : t.sections) {
        const double from = bar * 16 * step;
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
            playPhrase(m, p, from, step, t.leadVoice, t.leadVoice == SAW ? 0.16 : 0.3);
            if (s.vary & HARMONY) playPhrase(m, thirdBelow(p, t.scale), from, step, t.leadVoice, t.leadVoice == SAW ? 0.09 : 0.17);
            if (s.vary & BELL_DOUBLE) playPhrase(m, transpose(p, 12), from, step, BELL, 0.12);
        }
        for (int b = 0; b < s.bars; ++b) {
            const double at = from + b * 16 * step;
            std::vector<std::string> halves = words(chords[size_t(b)], ',');
            for (size_t h = 0; h < halves.size(); ++h) {
                const int len = 16 / int(halves.size());
                const double hat = at + double(h) * len * step;
                std::vector<int> c = triad(halves[h]);
                const int root = c[0] - 12;
                switch (s.bass) {
                case BASS_EIGHTHS: {
                    const int pattern[] = {0, 0, 12, 0, 0, 0, 12, 7};
                    for (int e = 0; e < len / 2; ++e) play(m, BASS, hat + e * 2 * step, 1.8 * step, root + pattern[e], 0.42);
                    break;
                }
                case BASS_DRIVE:
                    for (int e = 0; e < len; ++e)
                        play(m, BASS, hat + e * step, 0.85 * step, root + (e % 4 == 2 ? 12 : 0), e % 4 == 0 ? 0.46 : 0.34);
                    break;
                case BASS_PULSE:
                    for (int e = 0; e < len / 4; ++e) play(m, BASS, hat + e * 4 * step, 3.5 * step, root + (e % 2 ? 7 : 0), 0.42);
                    break;
                case BASS_LONG: play(m, BASS, hat, (len - 0.5) * step, root, 0.42); break;
                case BASS_NONE: break;
                }
                if (s.accomp == ACC_ARP || s.accomp == ACC_ARP_PAD) {
                    const int order[] = {0, 1, 2, 1};
                    for (int k = 0; k < len; ++k) {
                        int note = c[size_t(order[k % 4])] + 12 + ((k + int(h) * len) >= 8 ? 12 : 0);
                        play(m, ARP, hat + k * step, step, note, 0.095);
                    }
                }
                if (s.accomp == ACC_PAD || s.accomp == ACC_ARP_PAD)
                    for (int note : c) play(m, PAD, hat, len * step, note + 12, s.accomp == ACC_PAD ? 0.09 : 0.05);
                if (s.accomp == ACC_STABS)
                    for (int k = 2; k < len; k += 4)
                        for (int note : c) play(m, STAB, hat + k * step, 1.2 * step, note + 12, 0.07);
            }
            if (!s.drums.empty()) {
                const std::string& d = s.drums[size_t(b) % s.drums.size()];
                for (int k = 0; k < 16 && k < int(d.size()); ++k)
                    if (d[size_t(k)] != '.') drum(m, d[size_t(k)], at + k * step, seed++, k % 4 == 0 ? 1.0 : k % 2 ? 0.7 : 0.85);
            }
        }
        bar += s.bars;
    }
    if (!t.loop) {  // the tail fades out, so the file ends in silence
        size_t end = m.buffer.size(), fade = std::min(end, size_t(0.6 * kRate));
        for (size_t i = 0; i < fade; ++i) m.buffer[end - fade + i] *= float(std::cos(0.5 * kPi * double(i) / double(fade)));
    }
    out = std::move(m.buffer);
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

// ---- the game, A minor, 150 bpm: bright and steady (64 bars, 102.4 s)
const char* kGameA =
    "E5:2 A5:2 C6:2 B5:2 A5:4 E5:4 "
    "F5:2 A5:2 C6:4 A5:2 G5:2 F5:4 "
    "E5:2 G5:2 C6:2 D6:2 E6:4 D6:2 C6:2 "
    "B5:4 G5:4 D5:4 -:4 "
    "A5:2 C6:2 E6:2 D6:2 C6:4 A5:4 "
    "F5:2 A5:2 C6:2 F6:2 E6:4 C6:4 "
    "G5:2 E5:2 G5:2 C6:2 D6:4 E6:4 "
    "D6:4 B5:4 G5:2 A5:2 B5:4";
const char* kGameB =
    "A5:6 G5:2 F5:4 E5:4 "
    "D5:4 G5:4 B5:6 A5:2 "
    "G5:6 E5:2 B4:4 E5:4 "
    "A5:12 -:4 "
    "F5:4 A5:4 D6:6 C6:2 "
    "B5:4 D6:4 G5:6 A5:2 "
    "G5:4 E5:4 C6:4 E6:4 "
    "D6:4 B5:4 G#5:4 E5:4";
const char* kGameBridge =
    "E5:8 G5:8 D5:8 B4:8 C5:8 E5:8 B4:16 "
    "A4:8 C5:8 G4:8 E5:8 F5:8 D5:4 E5:4 G#5:8 B5:8";
const char* kGameBreak = "-:16 A5:2 -:2 A5:2 C6:2 -:8 -:16 E6:2 D6:2 C6:2 B5:2 G#5:8";

// ---- deep in the shaft, D minor, 168 bpm: faster, darker, denser (64 bars, 91.4 s)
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
const char* kDeepBreak = "-:16 D6:2 -:2 D6:2 F6:2 -:8 -:16 A6:2 G6:2 F6:2 E6:2 C#6:8";

// ---- game over, A minor, 90 bpm: a falling line, done in 6.8 s
const char* kOver = "E5:4 D5:4 C5:4 B4:4 A4:4 G#4:4 A4:8";
// ---- game over with a place in the ranking, C major, 140 bpm: a fanfare, done in 6.3 s
const char* kRanked = "G4:2 C5:2 E5:2 G5:2 C6:6 -:2 A5:2 C6:2 A5:2 F5:2 G5:2 B5:2 D6:4 C6:2 E6:2 G6:4 C7:8";
// ---- the opening, F major, 96 bpm: calm, the drums join halfway, a final chord
const char* kOpening1 = "A5:4 C6:4 F5:8 G5:4 E5:4 C5:8 F5:4 A5:4 D6:4 C6:4 Bb5:8 A5:4 G5:4";
const char* kOpening2 = "A5:2 C6:2 F6:4 E6:4 C6:4 D6:2 C6:2 G5:4 E5:4 G5:4 F5:4 A5:4 D6:4 E6:4 F6:16";

std::vector<Tune> tunes() {
    const Scale aMinor{9, true}, dMinor{2, true}, cMajor{0, false}, fMajor{5, false};
    const std::string gameChords = "Am F C G Am F C G", gameB = "F G Em Am Dm G C E";
    const std::string deepChords = "Dm Bb C A Dm Bb C A", deepB = "Gm Dm Bb A Gm C F A";
    return {
        {"c70_1", 150, aMinor, true, LEAD, 0,
         {
             {4, "Am F C G", "", 0, BASS_EIGHTHS, ACC_ARP, {kSparse, kSparse, kSparse, kFill}},
             {8, gameChords, kGameA, AS_WRITTEN, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kBeat, kBeat, kBeat, kBeat, kFill}},
             {8, gameChords, kGameA, ORNAMENT | HARMONY, BASS_EIGHTHS, ACC_ARP_PAD, {kCrash, kBeat, kBeat, kFill}},
             {8, gameB, kGameB, AS_WRITTEN, BASS_PULSE, ACC_STABS, {kCrash, kFour, kFour, kFour, kFour, kFour, kFour, kFill}},
             {8, gameB, kGameB, ORNAMENT | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kFill}},
             {8, "C G Am Em F C Dm E", kGameBridge, BELL_DOUBLE | OCTAVE_DOWN, BASS_LONG, ACC_PAD,
              {kHalf, kHalf, kHalf, kHalfFill}},
             {4, "Am Am F G", kGameBreak, AS_WRITTEN, BASS_EIGHTHS, ACC_NONE, {kToms, kToms, kToms, kFill}},
             {8, gameChords, kGameA, RUNS | HARMONY, BASS_EIGHTHS, ACC_ARP, {kCrash, kBeat, kBeat, kFill}},
             {8, gameB, kGameB, HARMONY | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP_PAD, {kCrash, kBeat, kBeat, kFill}},
         }},
        {"c70_2", 168, dMinor, true, SAW, 0,
         {
             {4, "Dm Dm Bb C", "", 0, BASS_DRIVE, ACC_ARP, {kDrive, kDrive, kDrive, kDriveFill}},
             {8, deepChords, kDeepA, AS_WRITTEN, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive, kDrive2, kDrive}},
             {8, deepChords, kDeepA, ORNAMENT | HARMONY, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
             {8, deepB, kDeepB, AS_WRITTEN, BASS_DRIVE, ACC_STABS, {kDriveCrash, kDrive, kDrive2, kDrive}},
             {8, deepChords, kDeepA, RUNS | HARMONY, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive2, kDrive2, kDriveFill}},
             {8, "Bb C Dm Dm Bb C Gm A", kDeepBridge, BELL_DOUBLE, BASS_PULSE, ACC_PAD, {kHalf, kHalf, kHalf, kHalfFill}},
             {4, "Dm Dm Bb A", kDeepBreak, AS_WRITTEN, BASS_DRIVE, ACC_NONE, {kToms, kToms, kToms, kDriveFill}},
             {8, deepChords, kDeepA, OCTAVE_UP | HARMONY, BASS_DRIVE, ACC_ARP_PAD, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
             {8, deepB, kDeepB, ORNAMENT | HARMONY | BELL_DOUBLE, BASS_DRIVE, ACC_ARP, {kDriveCrash, kDrive, kDrive2, kDriveFill}},
         }},
        {"c70_3", 90, aMinor, false, LEAD, 1.45,
         {{2, "Am,Dm E,Am", kOver, AS_WRITTEN, BASS_LONG, ACC_PAD, {}}}},
        {"c70_4", 140, cMajor, false, LEAD, 1.15,
         {{3, "C F,G C", kRanked, HARMONY | BELL_DOUBLE, BASS_EIGHTHS, ACC_ARP, {kBeat, kFill, "c..............."}}}},
        {"c70_5", 96, fMajor, false, LEAD, 2.0,
         {{4, "F C Dm Bb", kOpening1, AS_WRITTEN, BASS_PULSE, ACC_ARP, {}},
          {4, "F C Dm F", kOpening2, AS_WRITTEN, BASS_PULSE, ACC_ARP, {"k...h...s...h...", "k...h...s...h.h."}},
          {1, "F", "", 0, BASS_LONG, ACC_PAD, {"c..............."}}}},
    };
}

}  // namespace

bool makeMusic(const std::string& out) {
    std::vector<Tune> list = tunes();
    std::vector<char> ok(list.size(), 0);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < list.size(); ++i)
        workers.emplace_back([&, i] {
            std::vector<float> samples;
            ok[i] = render(list[i], samples) && writeOgg(out + "/snd/" + list[i].file + ".ogg", samples, kRate, kMusicRms);
        });
    for (std::thread& w : workers) w.join();
    return std::all_of(ok.begin(), ok.end(), [](char b) { return b != 0; });
}
