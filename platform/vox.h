// The music player behind "Vox.dll" and its export "CreateVox": an object
// whose first word points to a table of ten operations, each taking the
// object first. Implemented over SDL2_mixer music (vox.cpp); every
// operation returns at once, playback and fading run on the mixer's thread.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct Vox;

struct VoxTable {
    void (*load)(Vox* vox, const char* fileName);  // relative to the current directory
    void (*play)(Vox* vox);                        // from the beginning of the loaded file
    void (*unused3)(Vox* vox);
    void (*stop)(Vox* vox);
    void (*setLoop)(Vox* vox, int32_t count);      // VOX_LOOP_FOREVER, or how often to repeat
    void (*unused6)(Vox* vox);
    void (*setVolume)(Vox* vox, float volume);     // 1.0 = full
    float (*getVolume)(Vox* vox);
    void (*fade)(Vox* vox, float from, int32_t to, int32_t time);  // to silence, in VOX_FADE_UNIT_MS; `to` is unused
    void (*release)(Vox* vox);
};

struct Vox {
    const VoxTable* table;
};

#define VOX_LOOP_FOREVER 0xFFFF

// Milliseconds in a unit of the fade time: the game fades its first tune
// with 2500 and starts the next 300 frames (5 s) later, so the fade spans
// the whole gap and the next tune comes in as the first dies away.
#define VOX_FADE_UNIT_MS 2

typedef Vox* (*CreateVoxProc)();
