// What the texture loader lets through to the image library: only BMP (also
// named DIB), DDS, JPEG, PNG and TGA, known by their signatures, with a
// stated size the device can hold and, for PNG, every chunk whole and its
// CRC right. The library's other decoders, and its format guessing, are
// never reached: on damaged files they crash, loop or ask for gigabytes.
#pragma once

#include <cstddef>
#include <string>

struct SDL_Renderer;
struct SDL_Surface;

namespace plat {

enum class ImageFormat { Unknown, Bmp, Dds, Jpeg, Png, Tga };

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    long width = 0;
    long height = 0;
};

// Reads the format and the picture's stated size into `header`; answers ""
// when the file may go to its decoder, otherwise why it may not.
// `maxSide` bounds width and height alike, and never above 4096 (the
// target device's era had no larger textures).
std::string checkImage(const void* data, size_t size, int maxSide, ImageHeader& header);

// checkImage, then the decoder of that one format. Null, with SDL's error
// set, for a file refused here or by its decoder (and for DDS, which the
// image library does not decode).
SDL_Surface* decodeImage(const void* data, size_t size, int maxSide);

// The largest texture side the renderer takes.
int maxTextureSide(SDL_Renderer* renderer);

// For tests: from now on SDL refuses every single block over `refuseAbove`
// bytes (0: none) and notes the largest block asked for, which
// largestAllocation answers and starts again from 0; both on the calling
// thread only. The first call puts the watch in front of SDL's allocator:
// make it before SDL starts threads of its own.
void watchAllocations(size_t refuseAbove);
size_t largestAllocation();

}  // namespace plat
