// The 20 best games, best first; "score.dat" is read at start and written at exit.
#pragma once

#include <cstdint>

class VNScoreTable {
public:
    struct Entry {
        uint32_t score;
        uint32_t depth;
    };

    VNScoreTable();
    ~VNScoreTable();
    VNScoreTable(const VNScoreTable&) = delete;
    VNScoreTable& operator=(const VNScoreTable&) = delete;

    // Index 0 to 19 of the new entry, or -1 when the score does not rank.
    int Insert(uint32_t score, uint32_t depth);

    int count;
    Entry* entries;
};
