// Writes a picture as PNG, for the headless tests' screenshots.
#include "platform/hooks.h"

#include <SDL.h>
#include <SDL_image.h>

namespace plat {

bool savePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    // Widened to size_t before multiplying, so a large area does not overflow int; surplus pixels
    // are ignored.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return false;
    // The surface borrows the caller's pixels without copying; a width of 3 puts rows 12 bytes
    // apart.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    // Frees the surface alone; the vector keeps its pixels.
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace plat
