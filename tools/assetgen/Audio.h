// Sound and music files of the game, synthesised.
#pragma once

#include <string>
#include <vector>

// Writes mono samples as a 16-bit PCM WAV file, scaled so that the loudest
// sample reaches `peak` (of full scale).
bool writeWav(const std::string& path, std::vector<float> samples, int rate, float peak);
// Encodes mono samples as Ogg Vorbis, scaled like writeWav.
bool writeOgg(const std::string& path, std::vector<float> samples, int rate, float peak);

// "snd/SE_*.wav" and "snd/c70_1.ogg" .. "snd/c70_5.ogg" under `out`.
bool makeSounds(const std::string& out);
bool makeMusic(const std::string& out);
