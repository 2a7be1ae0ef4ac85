#include "platform/imagefile.h"

#include "platform/bytes.h"

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The target device's textures had no side above this (the game's are 128 to 512).
const int kLargestSide = 4096;

uint32_t crc32(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Every chunk whole, named in letters and with its CRC right, IHDR first,
// some IDAT, up to IEND: the decoder then never reads past the end (its
// reader would go on with stale bytes for ever).
std::string checkPng(const uint8_t* p, size_t size, ImageHeader& header) {
    bool idat = false;
    for (size_t pos = 8;;) {
        if (size - pos < 12) return "PNG cut short";
        uint32_t length = be32(p + pos);
        if (length > 0x7FFFFFFFu) return "PNG chunk length out of range";
        if (length > size - pos - 12) return "PNG cut short";
        const uint8_t* type = p + pos + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return "PNG chunk type damaged";
        if (crc32(type, 4 + size_t(length)) != be32(type + 4 + length)) return "PNG chunk CRC wrong";
        bool first = pos == 8;
        if (first != (memcmp(type, "IHDR", 4) == 0)) return "PNG does not begin with IHDR";
        if (first) {
            if (length != 13) return "PNG header damaged";
            header.width = long(be32(type + 4));
            header.height = long(be32(type + 8));
        }
        if (memcmp(type, "IDAT", 4) == 0) idat = true;
        if (memcmp(type, "IEND", 4) == 0) break;
        pos += 12 + size_t(length);
    }
    if (!idat) return "PNG holds no image data";
    return "";
}

// The markers up to the first frame header, which states the size.
std::string checkJpeg(const uint8_t* p, size_t size, ImageHeader& header) {
    for (size_t pos = 2;;) {
        if (pos >= size) return "JPEG cut short";
        if (p[pos] != 0xFF) return "JPEG marker damaged";
        while (pos < size && p[pos] == 0xFF) ++pos;
        if (pos >= size) return "JPEG cut short";
        uint8_t marker = p[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return "JPEG has no frame header";
        if (size - pos < 2) return "JPEG cut short";
        uint32_t length = be16(p + pos);
        if (length < 2) return "JPEG segment damaged";
        if (length > size - pos) return "JPEG cut short";
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8) return "JPEG frame header damaged";
            header.height = long(be16(p + pos + 3));
            header.width = long(be16(p + pos + 5));
            return "";
        }
        pos += length;
    }
}

// The file header and the info header; uncompressed pixels must fit in the file.
std::string checkBmp(const uint8_t* p, size_t size, ImageHeader& header) {
    if (size < 26) return "BMP cut short";
    uint32_t infoSize = le32(p + 14);
    long width, height;
    uint32_t planes, bits, compression = 0;
    if (infoSize == 12) {
        width = long(le16(p + 18));
        height = long(le16(p + 20));
        planes = le16(p + 22);
        bits = le16(p + 24);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
               infoSize == 124) {
        // 64 is the OS/2 2.x header: the same fields first, then its own.
        if (size < 14 + 40) return "BMP cut short";
        width = long(int32_t(le32(p + 18)));
        height = long(int32_t(le32(p + 22)));
        if (height < 0) height = -height;  // top-down rows
        planes = le16(p + 26);
        bits = le16(p + 28);
        compression = le32(p + 30);
    } else {
        return "BMP header of unknown size";
    }
    if (planes != 1) return "BMP header damaged";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return "BMP depth unknown";
    // OS/2 numbers its Huffman coding 3, which no decoder here reads.
    if (compression > (infoSize == 64 ? 2u : 3u)) return "BMP compression unknown";
    header.width = width;
    header.height = height;
    if (compression == 0 || compression == 3) {
        // Larger sizes are refused anyway (checkImage bounds every side).
        if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return "";
        uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
        if (uint64_t(le32(p + 10)) + row * uint64_t(height) > size) return "BMP cut short";
    }
    return "";
}

// A TGA file has no signature: it is taken for one only when nothing else
// matched and every header field holds a value the format defines (and our
// decoder reads), and the file is long enough for the pixels it states.
std::string checkTga(const uint8_t* p, size_t size, ImageHeader& header) {
    if (size < 18) return "unknown image format";
    uint32_t idLength = p[0], mapType = p[1], type = p[2];
    uint32_t mapFirst = le16(p + 3), mapLength = le16(p + 5), mapBits = p[7];
    uint32_t bits = p[16], descriptor = p[17];
    bool indexed = type == 1 || type == 9, grey = type == 3 || type == 11, rgb = type == 2 || type == 10;
    bool ok = (indexed || grey || rgb) && mapType <= 1 && (descriptor & 0xC0) == 0;
    if (indexed) ok = ok && mapType == 1 && bits == 8 && mapFirst + mapLength <= 256;
    if (grey) ok = ok && bits == 8;
    if (rgb) ok = ok && (bits == 15 || bits == 16 || bits == 24 || bits == 32);
    if (mapType == 1) ok = ok && mapLength > 0 && (mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
    if (mapType == 0) ok = ok && mapLength == 0;
    if (!ok) return "unknown image format";
    header.format = ImageFormat::Tga;
    header.width = long(le16(p + 12));
    header.height = long(le16(p + 14));
    uint64_t bytes = (bits + 7) / 8;
    uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    // Run-length packets hold at most 128 pixels and take a byte beside their pixel.
    uint64_t least = type >= 9 ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes;
    uint64_t map = mapType == 1 ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
    if (18 + idLength + map + least > size) return "TGA cut short";
    return "";
}

}  // namespace

std::string checkImage(const void* data, size_t size, int maxSide, ImageHeader& header) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    header = ImageHeader();
    std::string why;
    if (maxSide > kLargestSide) maxSide = kLargestSide;
    if (p == nullptr || size == 0) return "empty file";
    if (size >= 8 && memcmp(p, kPngSignature, 8) == 0) {
        header.format = ImageFormat::Png;
        why = checkPng(p, size, header);
    } else if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        header.format = ImageFormat::Jpeg;
        why = checkJpeg(p, size, header);
    } else if (size >= 2 && p[0] == 'B' && p[1] == 'M') {
        header.format = ImageFormat::Bmp;
        why = checkBmp(p, size, header);
    } else if (size >= 4 && memcmp(p, "DDS ", 4) == 0) {
        header.format = ImageFormat::Dds;
        if (size < 128 || le32(p + 4) != 124) return "DDS header damaged";
        header.height = long(le32(p + 12));
        header.width = long(le32(p + 16));
    } else {
        why = checkTga(p, size, header);
    }
    if (!why.empty()) return why;
    if (header.width < 1 || header.height < 1) return "image of no size";
    if (header.width > maxSide || header.height > maxSide) return "image larger than the largest texture";
    return "";
}

SDL_Surface* decodeImage(const void* data, size_t size, int maxSide) {
    ImageHeader header;
    std::string why = checkImage(data, size, maxSide, header);
    if (why.empty() && size > size_t(INT32_MAX)) why = "image file too large";
    if (why.empty() && header.format == ImageFormat::Dds) why = "DDS images are not decoded";
    if (!why.empty()) {
        SDL_SetError("%s", why.c_str());
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    if (source == nullptr) return nullptr;
    SDL_Surface* surface = nullptr;
    switch (header.format) {
        case ImageFormat::Png: surface = IMG_LoadPNG_RW(source); break;
        case ImageFormat::Jpeg: surface = IMG_LoadJPG_RW(source); break;
        case ImageFormat::Bmp: surface = IMG_LoadBMP_RW(source); break;
        case ImageFormat::Tga: surface = IMG_LoadTGA_RW(source); break;
        default: break;
    }
    SDL_RWclose(source);
    return surface;
}

int maxTextureSide(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return 0;
    int side = info.max_texture_width;
    if (info.max_texture_height > 0 && (side <= 0 || info.max_texture_height < side)) side = info.max_texture_height;
    // A renderer that names no limit gets the size the game's textures were made for.
    return side > 0 ? side : 4096;
}

namespace {
// SDL's own functions, kept once before the watch is put in front of them.
SDL_malloc_func gMalloc;
SDL_calloc_func gCalloc;
SDL_realloc_func gRealloc;
SDL_free_func gFree;
std::once_flag gInstalled;
// The watch is the calling thread's own: the audio thread and any other
// allocate through the same functions untouched, uncounted.
thread_local bool tWatching = false;
thread_local size_t tRefuseAbove = 0;
thread_local size_t tLargest = 0;

bool allowed(size_t size) {
    if (!tWatching) return true;
    if (size > tLargest) tLargest = size;
    return tRefuseAbove == 0 || size <= tRefuseAbove;
}
void* watchedMalloc(size_t size) { return allowed(size) ? gMalloc(size) : nullptr; }
void* watchedCalloc(size_t count, size_t size) {
    size_t total = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    return allowed(total) ? gCalloc(count, size) : nullptr;
}
void* watchedRealloc(void* block, size_t size) { return allowed(size) ? gRealloc(block, size) : nullptr; }
void watchedFree(void* block) { gFree(block); }
}  // namespace

void watchAllocations(size_t refuseAbove) {
    // Put in once and never taken out: the wrappers hand every block to
    // SDL's own functions, so blocks from before and after mix safely.
    std::call_once(gInstalled, [] {
        SDL_GetMemoryFunctions(&gMalloc, &gCalloc, &gRealloc, &gFree);
        SDL_SetMemoryFunctions(watchedMalloc, watchedCalloc, watchedRealloc, watchedFree);
    });
    tWatching = true;
    tRefuseAbove = refuseAbove;
    tLargest = 0;
}

size_t largestAllocation() {
    size_t largest = tLargest;
    tLargest = 0;
    return largest;
}

}  // namespace plat
