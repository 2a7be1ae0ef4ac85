// Fuzzes the texture loader as the start-up uses it: each input is an image
// file, stored scrambled as the generator stores the game's, read from disk,
// descrambled and decoded into a texture on the real device. The corpus
// beside this file holds one small image of each format the loader takes
// and the damaged images that once broke the decoder.
#include "ScratchFile.h"
#include "devices/OruX.h"
#include "platform/vcl.h"
#include "tools/assetgen/Scramble.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Keep the graphics libraries loaded so the leak checker can name (and
    // skip) what they keep for the process's life.
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0",
                            "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    fuzz::makeScratchFile("image.dat");
    static TForm form(nullptr, "Mirokane", 640, 480);
    OruX::oxInitializeX(form.Handle(), true, true, 640, 480, false, 0, 60);
    if (OruX::oxmDev8 == nullptr || !OruX::oxInitializeTexture(1)) {
        fprintf(stderr, "no device to load textures on\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> stored(data, data + size);
    scrambleImage(stored);
    fuzz::writeScratchFile(stored.data(), size);
    IDirect3DTexture8* texture = OruX::oxLoadTextureP(fuzz::scratchPath().c_str(), 0, 0);
    if (texture) {
        texture->Release();
        OruX::oxmTexArray[0] = nullptr;
    }
    return 0;
}
