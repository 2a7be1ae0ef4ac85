// Reads the grid text back out of a recording fake device's draws: every
// 8-by-8 font glyph quad becomes a character at its column and row.
#pragma once

#include "support/FakeD3D8.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

struct GridChar {
    char c;
    uint32_t color;
};

// (scale, row, column) -> character, from the draws since `from`.
inline std::map<std::tuple<int, int, int>, GridChar> readGrid(const fake::Device& device, size_t from = 0) {
    std::map<std::tuple<int, int, int>, GridChar> grid;
    for (size_t d = from; d < device.draws.size(); ++d) {
        const auto& v = device.draws[d].vertices;
        for (size_t q = 0; q + 6 <= v.size(); q += 6) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, u0 = 1e9f, u1 = -1e9f, v0 = 1e9f;
            for (size_t i = q; i < q + 6; ++i) {
                x0 = std::min(x0, v[i].x);
                x1 = std::max(x1, v[i].x);
                y0 = std::min(y0, v[i].y);
                u0 = std::min(u0, v[i].u);
                u1 = std::max(u1, v[i].u);
                v0 = std::min(v0, v[i].v);
            }
            int size = int(std::lround(x1 - x0));
            if ((size != 16 && size != 24) || std::fabs((u1 - u0) - 1.0f / 16.0f) > 1e-5f) continue;
            int scale = size / 8;
            int col = int(std::lround(u0 * 16.0f)), line = int(std::lround(v0 * 16.0f));
            char c = char(32 + col + 16 * line);
            int column = int(std::lround(x0)) / size, row = int(std::lround(y0)) / size;
            grid[{scale, row, column}] = GridChar{c, v[q].color};
        }
    }
    return grid;
}

// The text at (scale, row), from `column` on, `length` characters; blanks where nothing was drawn.
inline std::string textAt(const std::map<std::tuple<int, int, int>, GridChar>& grid, int scale, int row, int column,
                          int length) {
    std::string s;
    for (int c = column; c < column + length; ++c) {
        auto it = grid.find({scale, row, c});
        s += it == grid.end() ? ' ' : it->second.c;
    }
    return s;
}
