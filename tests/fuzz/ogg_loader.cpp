// Fuzzes the music player as the scenes use it: each input is an Ogg file,
// read from disk, loaded and played once to its end. The mixer writes to
// SDL's disk output without pauses, so the decoder runs through a tune as
// fast as it can. corpus-ogg beside this file holds short tunes and the
// damaged file that once crashed the decoder. Every whole page's CRC is
// mended first, so that mutations reach past the CRC check to the rest of
// the gate and to the decoder.
#include "ScratchFile.h"
#include "devices/Bgm.h"
#include "platform/hooks.h"
#include "platform/soundfile.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    fuzz::makeScratchFile("tune.ogg");
    bgmInitialize(true);
    bgmSetVolume(1.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    for (size_t pos = 0; size - pos >= 27 && memcmp(&file[pos], "OggS", 4) == 0;) {
        size_t length = 27 + file[pos + 26];
        if (length > size - pos) break;
        for (size_t i = 0; i < file[pos + 26]; ++i) length += file[pos + 27 + i];
        if (length > size - pos) break;
        uint32_t crc = plat::oggPageCrc(&file[pos], length);
        for (int i = 0; i < 4; ++i) file[pos + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
        pos += length;
    }
    fuzz::writeScratchFile(file.data(), size);
    bgmPlay(fuzz::scratchPath().c_str(), false);
    plat::waitForMusicStart();
    // Decoded to its end; a tune that lasts longer is cut off.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (plat::musicPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    bgmStop();
    return 0;
}
