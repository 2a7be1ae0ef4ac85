// Fuzzes the sound effects' loader as the start-up uses it: each input is a
// WAV file, read from disk into a slot, downloaded to the performance (where
// the mixer decodes it) and played. corpus-wav beside this file holds small
// files of each encoding the mixer reads and the damaged ones that once
// broke the loader.
#include "devices/OruWave.h"
#include "platform/win32.h"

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
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char folder[] = "/tmp/mirokane-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    gFolder = folder;
    gPath = gFolder + "/effect.wav";
    atexit(removeFolder);
    CoInitialize(nullptr);
    if (!OruWave::owInitialize(nullptr)) {
        fprintf(stderr, "no sound device to load effects on\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(gPath.c_str(), "wb");
    if (f == nullptr) abort();
    if (size && fwrite(data, size, 1, f) != 1) abort();
    fclose(f);
    if (OruWave::owLoadSegment(0, gPath.c_str(), false)) OruWave::owPlay(0);
    IDirectMusicSegment8*& segment = OruWave::owmSegment[0];
    if (segment) {
        segment->Unload(OruWave::owmPerformance);
        segment->Release();
        segment = nullptr;
    }
    return 0;
}
