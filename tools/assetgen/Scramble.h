// The stored form of an image file: each byte plus the game's table entry
// at its offset modulo 256 (the reader subtracts it again).
#pragma once

#include "devices/OruX.h"

#include <vector>

inline void scrambleImage(std::vector<unsigned char>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(bytes[i] + OruX::oxmScrambleTable[i % 256]);
}
