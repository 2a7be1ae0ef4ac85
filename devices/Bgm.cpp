/*
 * Drives one music player through the function table of a library loaded at run time.
 * bgmInitialize must come first; without a player, or with music disabled, play, stop and fade do
 * nothing. The volume is held here and handed over at each play.
 */
#include "devices/Bgm.h"

HMODULE bgmModule = nullptr;
Vox* bgmPlayer = nullptr;
bool bgmEnabled = false;
float bgmVolume = 1.0f;

void bgmInitialize(bool enabled) {
    bgmModule = LoadLibraryA("Vox.dll");
    auto create = reinterpret_cast<CreateVoxProc>(GetProcAddress(bgmModule, "CreateVox"));
    bgmPlayer = create ? create() : nullptr;
    bgmEnabled = enabled;
    bgmVolume = 1.0f;
}

void bgmDispose() {
    // Without a player the music was off for the whole run.
    if (bgmPlayer == nullptr) return;
    // bgmEnabled is not asked, as the player exists even when music is disabled. The library goes
    // last because the table's functions live in it.
    bgmPlayer->table->stop(bgmPlayer);
    bgmPlayer->table->release(bgmPlayer);
    bgmPlayer = nullptr;
    FreeLibrary(bgmModule);
    bgmModule = nullptr;
}

void bgmPlay(const char* fileName, bool loop) {
    if (!bgmEnabled || bgmPlayer == nullptr) return;
    const VoxTable* t = bgmPlayer->table;
    t->stop(bgmPlayer);
    t->load(bgmPlayer, fileName);
    t->setLoop(bgmPlayer, loop ? VOX_LOOP_FOREVER : 0);
    t->setVolume(bgmPlayer, bgmVolume);
    t->play(bgmPlayer);
}

void bgmStop() {
    if (bgmEnabled && bgmPlayer) bgmPlayer->table->stop(bgmPlayer);
}

void bgmSetVolume(float volume) { bgmVolume = volume; }

void bgmFadeOut(int time) {
    if (!bgmEnabled || bgmPlayer == nullptr) return;
    // Starting from the player's own volume avoids a jump. bgmVolume keeps its value, so the next
    // bgmPlay is not silent.
    float volume = bgmPlayer->table->getVolume(bgmPlayer);
    bgmPlayer->table->fade(bgmPlayer, volume, 0, time);
}
