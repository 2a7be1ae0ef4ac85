// Sound and music files of the game, synthesised.
#pragma once

#include <string>
#include <vector>

// The tunes' loudness, as an RMS of full scale: low enough that the effects,
// which the game plays 3 dB above full level, sound over them unclipped.
const float kMusicRms = 0.1f;

// Writes mono samples as a 16-bit PCM WAV file in the sound output's format
// (its rate, every channel the same), scaled so that the loudest sample
// reaches `peak` (of full scale).
bool writeWav(const std::string& path, std::vector<float> samples, float peak);
// Encodes samples as Ogg Vorbis, scaled to an RMS of `rms` of full scale
// (over both channels of a stereo pair); the rare peaks above half of full
// scale are softly limited.
bool writeOgg(const std::string& path, std::vector<float> samples, int rate, float rms);
bool writeOgg(const std::string& path, std::vector<float> left, std::vector<float> right, int rate, float rms);
// Mono, with these "NAME=value" entries among its comments.
bool writeOgg(const std::string& path, std::vector<float> samples, int rate, float rms,
              const std::vector<std::string>& comments);

// "snd/SE_*.wav" and "snd/c70_1.ogg" .. "snd/c70_5.ogg" under `out`.
bool makeSounds(const std::string& out);
bool makeMusic(const std::string& out);
