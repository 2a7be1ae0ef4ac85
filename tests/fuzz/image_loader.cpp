// Fuzzes the texture loader as the start-up uses it: each input is an image
// file, stored scrambled as the generator stores the game's, read from disk,
// descrambled and decoded into a texture on the real device. The corpus
// beside this file holds one small image of each format the loader takes
// and the damaged images that once broke the decoder.
#include "devices/OruX.h"
#include "platform/vcl.h"
#include "tools/assetgen/Scramble.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string gFolder;
std::string gPath;

void removeFolder() {
    unlink(gPath.c_str());
    rmdir(gFolder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Keep the graphics libraries loaded so the leak checker can name (and
    // skip) what they keep for the process's life.
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0",
                            "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    char folder[] = "/tmp/mirokane-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    gFolder = folder;
    gPath = gFolder + "/image.dat";
    atexit(removeFolder);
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
    FILE* f = fopen(gPath.c_str(), "wb");
    if (f == nullptr) abort();
    if (size && fwrite(stored.data(), size, 1, f) != 1) abort();
    fclose(f);
    IDirect3DTexture8* texture = OruX::oxLoadTextureP(gPath.c_str(), 0, 0);
    if (texture) {
        texture->Release();
        OruX::oxmTexArray[0] = nullptr;
    }
    return 0;
}
