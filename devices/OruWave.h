// Sound effects: 32 slots of segments loaded from WAV files, each played as
// a secondary segment, so different effects overlap while one effect
// started again starts over.
#pragma once

#include "platform/dmusic.h"

#define OW_SLOTS 32

// The game's effects, slot by slot.
enum {
    SE_START = 0,
    SE_BOUND = 1,
    SE_KICK = 2,
    SE_SHOOT = 3,
    SE_FIX = 4,
    SE_SHOT = 5,
    SE_DAMAGE = 6,
    SE_DEAD = 7,
    SE_HIT = 8,
    SE_BOMB = 9,
    SE_BOMB2 = 10,
    SE_PI = 11,
    SE_1UP = 12,
    SE_ITEM = 13,
    SE_GOVER = 14,
};

class OruWave {
public:
    static bool owInitialize(HWND window);
    static bool CreatePerformance(HWND window);
    static bool owLoadSegment(int index, const char* path, bool loop);
    static void owPlay(int id);
    static void owStopAll();
    static void owDispose();

    static bool owmInitialized;
    static IDirectMusicPerformance8* owmPerformance;
    static IDirectMusicAudioPath8* owmAudioPath;
    static IDirectMusicLoader8* owmLoader;
    static IDirectMusicSegment8* owmSegment[OW_SLOTS];
};
