#include "devices/OruAscii.h"

#include "devices/OruSprite.h"

#include <cstdio>

OruAscii* gOruAscii = nullptr;

void InitializeOruAscii(int firstCell) { gOruAscii = new OruAscii(firstCell); }

void DisposeOruAscii() {
    delete gOruAscii;
    gOruAscii = nullptr;
}

OruAscii::OruAscii(int firstCell_)
    : firstCell(firstCell_), column(0), row(0), size(8), scale(2), color(0xFFFFFFFFu) {}

OruAscii::~OruAscii() {}

void OruAscii::Print(const char* text) {
    int startColumn = column;
    for (const char* p = text; *p != 0; ++p) {
        signed char b = static_cast<signed char>(*p);
        // Outside the font the cell would be some other sprite's, or none at all.
        if (b >= 32) {  // read as signed, bytes of 128 and above are negative
            float x = float(column * size * scale + (size / 2) * scale);
            float y = float(row * size * scale + (size / 2) * scale);
            gOruSprite->Put2D(firstCell + b - 32, x, y, 0.0f, float(scale), float(scale), color);
        }
        column += 1;
    }
    column = startColumn;
    row += 1;
}

void OruAscii::PrintValue(int value, const char* format) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, format, value);
    Print(buffer);
}
