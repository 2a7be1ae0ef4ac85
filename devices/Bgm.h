// The music player: Ogg files through the player library "Vox.dll".
#pragma once

#include "platform/vox.h"

extern HMODULE bgmModule;
extern Vox* bgmPlayer;
extern bool bgmEnabled;
extern float bgmVolume;

void bgmInitialize(bool enabled);
void bgmDispose();
// Stops what plays, then starts the file from its beginning, repeating when loop is set.
void bgmPlay(const char* fileName, bool loop);
void bgmStop();
// Takes effect at the next bgmPlay.
void bgmSetVolume(float volume);
void bgmFadeOut(int time);
