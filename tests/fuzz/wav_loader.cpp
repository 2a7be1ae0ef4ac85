// Fuzzes the sound effects' loader as the start-up uses it: each input is a
// WAV file, read from disk into a slot, downloaded to the performance (where
// the mixer decodes it) and played. corpus-wav beside this file holds small
// files of each encoding the mixer reads and the damaged ones that once
// broke the loader.
#include "ScratchFile.h"
#include "devices/OruWave.h"
#include "platform/win32.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fuzz::makeScratchFile("effect.wav");
    CoInitialize(nullptr);
    if (!OruWave::owInitialize(nullptr)) {
        fprintf(stderr, "no sound device to load effects on\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeScratchFile(data, size);
    if (OruWave::owLoadSegment(0, fuzz::scratchPath().c_str(), false)) OruWave::owPlay(0);
    IDirectMusicSegment8*& segment = OruWave::owmSegment[0];
    if (segment) {
        segment->Unload(OruWave::owmPerformance);
        segment->Release();
        segment = nullptr;
    }
    return 0;
}
