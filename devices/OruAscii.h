// Grid text: one sprite per character on a fixed grid, through the sprite
// service. Callers set the fields, then Print or PrintValue.
#pragma once

#include <cstdint>

class OruAscii {
public:
    explicit OruAscii(int firstCell);
    ~OruAscii();

    // Bytes 32 to 127 have glyphs; any other byte leaves its square empty.
    void Print(const char* text);
    // Formats into 32 bytes; a longer result is cut to 31 characters.
    void PrintValue(int value, const char* format);

    int firstCell;
    int column;
    int row;
    int size;
    int scale;
    uint32_t color;
};

extern OruAscii* gOruAscii;

void InitializeOruAscii(int firstCell);
void DisposeOruAscii();
