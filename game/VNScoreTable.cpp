#include "game/VNScoreTable.h"

#include "engine/OFFile.h"

#include <vector>

namespace {

const char* const kScoreFile = "score.dat";

// Records are little-endian on disk whatever the machine.
void putWord(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t getWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

VNScoreTable::VNScoreTable() {
    count = 20;
    entries = new Entry[count];
    // Entries a short or unreadable file does not supply keep the default table's values.
    for (int i = 0; i < count; ++i) entries[i] = Entry{uint32_t(20 - i) * 1000u, uint32_t(20 - i)};
    if (!ofFileExist(kScoreFile)) return;
    OFFile* f = new OFFile(kScoreFile, OFFILE_READ);
    if (f->ofIsOpen()) {
        for (int i = 0; i < count; ++i) {
            unsigned char rec[8];
            if (f->ofRead(rec, 8) != 8) break;  // only whole records count
            entries[i] = Entry{getWord(rec), getWord(rec + 4)};
        }
    }
    delete f;
}

VNScoreTable::~VNScoreTable() {
    // All 20 records in one replacing write: a full disk or a crash midway
    // keeps the previous table instead of a cut one.
    std::vector<unsigned char> file(size_t(count) * 8);
    for (int i = 0; i < count; ++i) {
        putWord(&file[size_t(i) * 8], entries[i].score);
        putWord(&file[size_t(i) * 8 + 4], entries[i].depth);
    }
    ofReplaceFile(kScoreFile, file.data(), int(file.size()));
    delete[] entries;
}

int VNScoreTable::Insert(uint32_t score, uint32_t depth) {
    int i = 0;
    while (i < count && entries[i].score > score) ++i;
    if (i == count) return -1;
    for (int j = count - 1; j > i; --j) entries[j] = entries[j - 1];
    entries[i] = Entry{score, depth};
    return i;
}
