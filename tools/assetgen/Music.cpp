// The five tunes: melody, bass, chord arpeggios and drums from a small
// sequencer, encoded as Ogg Vorbis. Looping tunes wrap every note's tail
// around to their beginning, so the loop has no seam.
#include "Audio.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kRate = 32000;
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

double freq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Note {
    int note;
    int steps;  // sixteenths
};

std::vector<Note> parse(const std::string& text) {
    std::vector<Note> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t colon = tok.find(':');
        out.push_back({midi(tok.substr(0, colon)), std::stoi(tok.substr(colon + 1))});
    }
    return out;
}

enum Voice { LEAD, BASS, ARP, PAD };

// One note of an instrument: additive partials under an envelope.
void play(Mix& m, Voice v, double at, double length, int note, double level) {
    double f = freq(note);
    double tail = v == PAD ? 0.6 : v == BASS ? 0.12 : 0.25;
    size_t n = size_t((length + tail) * kRate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env;
        double gate = t < length ? 1.0 : std::exp(-(t - length) / (tail / 4));
        switch (v) {
        case LEAD: env = std::min(1.0, t / 0.01) * (0.65 + 0.35 * std::exp(-t / 0.08)) * gate; break;
        case BASS: env = std::min(1.0, t / 0.005) * (0.5 + 0.5 * std::exp(-t / 0.15)) * gate; break;
        case ARP: env = std::min(1.0, t / 0.003) * std::exp(-t / 0.12); break;
        default: env = std::min(1.0, t / 0.15) * gate; break;
        }
        double vib = v == LEAD && t > 0.15 ? 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) : 1.0;
        phase += f * vib / kRate;
        double p = 2 * kPi * phase, s = 0;
        switch (v) {
        case LEAD: s = std::sin(p) + std::sin(3 * p) / 3 + std::sin(5 * p) / 6 + std::sin(2 * p) / 5; break;
        case BASS: s = std::sin(p) + std::sin(2 * p) / 4 + std::sin(3 * p) / 9; break;
        case ARP: s = std::sin(p) + 0.3 * std::sin(2 * p); break;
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

void drum(Mix& m, char kind, double at, uint32_t seed) {
    Noise noise{seed};
    double lp = 0;
    size_t n = size_t(0.3 * kRate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = 0, r = noise.next();
        if (kind == 'k') {
            phase += (50 + 110 * std::exp(-t / 0.03)) / kRate;
            v = 0.9 * std::sin(2 * kPi * phase) * std::exp(-t / 0.12);
        } else if (kind == 's') {
            lp += 0.5 * (r - lp);
            phase += 190.0 / kRate;
            v = (0.45 * lp + 0.25 * std::sin(2 * kPi * phase)) * std::exp(-t / 0.07);
        } else if (kind == 'h') {
            lp += 0.7 * (r - lp);
            v = 0.18 * (r - lp) * std::exp(-t / 0.018);
        }
        m.add(at, i, v);
    }
}

std::vector<int> triad(const std::string& chord) {
    std::string root = chord.substr(0, chord.size() > 1 && (chord[1] == '#' || chord[1] == 'b') ? 2 : 1);
    bool minor = chord.size() > root.size() && chord[root.size()] == 'm';
    int r = midi(root + "3");
    return {r, r + (minor ? 3 : 4), r + 7};
}

struct Tune {
    const char* file;
    double bpm;
    bool loop;
    std::vector<std::string> chords;  // one per bar
    std::string melody;
    std::vector<std::string> drums;   // one 16-step pattern per bar, cycled; empty for none
    bool arpeggio;                    // sixteenth arpeggios, else held chords
    int drumsFromBar;
};

std::vector<float> render(const Tune& t) {
    double step = 60.0 / t.bpm / 4;
    size_t bars = t.chords.size();
    double length = bars * 16 * step;
    Mix m{std::vector<float>(size_t((length + (t.loop ? 0 : 2.0)) * kRate), 0.0f), t.loop};

    double at = 0;
    for (const Note& n : parse(t.melody)) {
        if (n.note >= 0) play(m, LEAD, at, n.steps * step * 0.92, n.note, 0.32);
        at += n.steps * step;
    }
    uint32_t seed = 1;
    for (size_t b = 0; b < bars; ++b) {
        double bar = b * 16 * step;
        std::vector<int> c = triad(t.chords[b]);
        // Bass in eighths: root, root, octave, root, root, root, octave, fifth.
        const int pattern[] = {0, 0, 12, 0, 0, 0, 12, 7};
        for (int e = 0; e < 8; ++e) play(m, BASS, bar + e * 2 * step, 1.8 * step, c[0] - 12 + pattern[e], 0.42);
        if (t.arpeggio) {
            const int order[] = {0, 1, 2, 1};
            for (int s = 0; s < 16; ++s) {
                int note = c[size_t(order[s % 4])] + 12 + (s >= 8 ? 12 : 0);
                play(m, ARP, bar + s * step, step, note, 0.10);
            }
        } else {
            for (int note : c) play(m, PAD, bar, 16 * step, note + 12, 0.09);
        }
        if (!t.drums.empty() && int(b) >= t.drumsFromBar) {
            const std::string& d = t.drums[b % t.drums.size()];
            for (int s = 0; s < 16 && s < int(d.size()); ++s)
                if (d[size_t(s)] != '.') drum(m, d[size_t(s)], bar + s * step, seed++);
        }
    }
    return m.buffer;
}

const std::string kBeat = "k.h.s.h.k.hks.h.";
const std::string kBeatFill = "k.h.s.h.k.s.sss.";
const std::string kDrive = "khhhskhhkhhhskhs";

}  // namespace

bool makeMusic(const std::string& out) {
    const Tune tunes[] = {
        // The game: bright and steady, A minor.
        {"c70_1", 150, true, {"Am", "F", "C", "G", "Am", "F", "C", "G"},
         "E5:2 A5:2 C6:2 B5:2 A5:4 E5:4 "
         "F5:2 A5:2 C6:4 A5:2 G5:2 F5:4 "
         "E5:2 G5:2 C6:2 D6:2 E6:4 D6:2 C6:2 "
         "B5:4 G5:4 D5:4 -:4 "
         "A5:2 C6:2 E6:2 D6:2 C6:4 A5:4 "
         "F5:2 A5:2 C6:2 F6:2 E6:4 C6:4 "
         "G5:2 E5:2 G5:2 C6:2 D6:4 E6:4 "
         "D6:4 B5:4 G5:2 A5:2 B5:4",
         {kBeat, kBeat, kBeat, kBeatFill}, true, 0},
        // Deep in the shaft: faster and darker, D minor.
        {"c70_2", 168, true, {"Dm", "Bb", "C", "A", "Dm", "Bb", "C", "A"},
         "D5:1 F5:1 A5:2 D6:2 A5:2 F5:2 A5:2 D6:4 "
         "D6:2 C6:2 Bb5:2 A5:2 Bb5:4 F5:4 "
         "E5:2 G5:2 C6:2 E6:2 D6:2 C6:2 G5:4 "
         "C#6:4 E6:4 A5:4 -:4 "
         "A5:2 D6:2 F6:2 E6:2 D6:2 A5:2 F5:4 "
         "F5:2 Bb5:2 D6:2 F6:2 E6:2 D6:2 Bb5:4 "
         "C6:2 E6:2 G6:4 F6:2 E6:2 C6:4 "
         "E6:4 C#6:4 A5:4 E5:4",
         {kDrive, kDrive, kDrive, kBeatFill}, true, 0},
        // Game over: slow and falling.
        {"c70_3", 84, false, {"Am", "Dm", "E", "Am"},
         "E5:4 D5:4 C5:4 B4:4 A4:6 C5:2 D5:4 F5:4 E5:8 G#4:8 A4:16", {}, false, 0},
        // Game over with a ranking score: a fanfare.
        {"c70_4", 132, false, {"C", "F", "G", "C"},
         "G4:2 C5:2 E5:2 G5:2 C6:6 -:2 A5:2 C6:2 A5:2 F5:2 G5:4 A5:4 "
         "B5:2 D6:2 B5:2 G5:2 D6:4 F6:4 E6:4 C6:4 C6:8",
         {kBeat, kBeat, kBeatFill, "k.......s......."}, false, 0},
        // The opening: calm, F major, the drums join halfway.
        {"c70_5", 96, false, {"F", "C", "Dm", "Bb", "F", "C", "Dm", "F"},
         "A5:4 C6:4 F5:8 G5:4 E5:4 C5:8 F5:4 A5:4 D6:4 C6:4 Bb5:8 A5:4 G5:4 "
         "A5:2 C6:2 F6:4 E6:4 C6:4 D6:2 C6:2 G5:4 E5:4 G5:4 F5:4 A5:4 D6:4 E6:4 F6:16",
         {"k...h...s...h...", "k...h...s...h.h."}, true, 4},
    };
    bool ok = true;
    for (const Tune& t : tunes) ok = writeOgg(out + "/snd/" + t.file + ".ogg", render(t), kRate, 0.8f) && ok;
    return ok;
}
