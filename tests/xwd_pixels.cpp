// Reads a window dump (xwd, 24- or 32-bit TrueColor) and prints the colour
// of each pixel asked for as RRGGBB, one per line: xwd_pixels FILE X,Y ...
// Used by the real-window check to see what the game's window showed.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xwd_pixels FILE X,Y ...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return 1;
    // Header fields, each a big-endian 32-bit word.
    uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28),
             bitsPerPixel = be32(b, 44), bytesPerLine = be32(b, 48), colours = be32(b, 76);
    size_t data = headerSize + size_t(colours) * 12;
    if (bitsPerPixel != 32 && bitsPerPixel != 24) return 1;
    for (int i = 2; i < argc; ++i) {
        unsigned x, y;
        if (sscanf(argv[i], "%u,%u", &x, &y) != 2 || x >= width || y >= height) return 1;
        size_t at = data + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
        if (at + bitsPerPixel / 8 > b.size()) return 1;
        uint32_t v = 0;
        for (unsigned k = 0; k < bitsPerPixel / 8; ++k)
            v |= uint32_t(b[at + k]) << (byteOrder == 0 ? 8 * k : 8 * (bitsPerPixel / 8 - 1 - k));
        printf("%06x\n", v & 0xFFFFFFu);
    }
    return 0;
}
