// The music player over SDL2_mixer music.
#include "platform/vox.h"

#include "platform/hooks.h"
#include "platform/mixer_internal.h"
#include "platform/soundfile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Player : Vox {
    bool output = false;  // the mixer opened for us
    Mix_Music* music = nullptr;
    std::string file;  // the loaded file's bytes, which the music plays from
    int loops = 0;
    float volume = 1.0f;
};

Player* self(Vox* v) { return static_cast<Player*>(v); }

void applyVolume(float v) { Mix_VolumeMusic(int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME))); }

// Halting first keeps freeing from waiting for a fade to end.
void freeMusic(Player* p) {
    if (p->music == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(p->music);
    p->music = nullptr;
    p->file.clear();
}

void load(Vox* v, const char* fileName) {
    Player* p = self(v);
    freeMusic(p);
    // A file that cannot be read, or that the gate refuses, plays nothing.
    if (!p->output || fileName == nullptr || !plat::readSoundFile(fileName, p->file)) return;
    if (plat::checkOgg(p->file.data(), p->file.size()).empty())
        p->music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(p->file.data(), int(p->file.size())), MUS_OGG, 1);
    if (p->music == nullptr) p->file.clear();
}

void play(Vox* v) {
    Player* p = self(v);
    if (p->music == nullptr) return;
    applyVolume(p->volume);
    Mix_PlayMusic(p->music, p->loops);
}

void unused(Vox*) {}

void stop(Vox* v) {
    if (self(v)->output) Mix_HaltMusic();
}

void setLoop(Vox* v, int32_t count) { self(v)->loops = count == VOX_LOOP_FOREVER ? -1 : std::max(count, 0); }

void setVolume(Vox* v, float volume) {
    Player* p = self(v);
    p->volume = volume;
    if (p->output) applyVolume(volume);
}

float getVolume(Vox* v) { return self(v)->volume; }

void fade(Vox* v, float from, int32_t, int32_t time) {
    Player* p = self(v);
    if (!p->output || !Mix_PlayingMusic()) return;
    applyVolume(from);
    if (time <= 0)
        Mix_HaltMusic();
    else
        Mix_FadeOutMusic(int(std::min<int64_t>(int64_t(time) * VOX_FADE_UNIT_MS, INT32_MAX)));
}

void release(Vox* v) {
    Player* p = self(v);
    freeMusic(p);
    if (p->output) plat::closeMixer();
    delete p;
}

const VoxTable kTable = {load, play, unused, stop, setLoop, unused, setVolume, getVolume, fade, release};

Vox* CreateVox() {
    auto* p = new Player();
    p->table = &kTable;
    p->output = plat::openMixer();  // without a sound device the player stays silent
    return p;
}

}  // namespace

namespace plat {
void registerVoxModule() { registerModule("Vox.dll", {{"CreateVox", reinterpret_cast<FARPROC>(&CreateVox)}}); }
}  // namespace plat
