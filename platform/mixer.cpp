// The SDL_mixer output shared by the sound effects and the music player.
#include "platform/mixer_internal.h"

#include "platform/hooks.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

int users = 0;
std::atomic<int> peak{0};
bool listening = false;

void listen(void*, Uint8* stream, int len) {
    auto* s = reinterpret_cast<const Sint16*>(stream);
    int loudest = 0;
    for (int i = 0; i < len / 2; ++i) loudest = std::max(loudest, std::abs(int(s[i])));
    int seen = peak.load();
    while (loudest > seen && !peak.compare_exchange_weak(seen, loudest)) {
    }
}

}  // namespace

namespace plat {

bool openMixer() {
    if (users > 0) {
        ++users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // 16-bit stereo: the effects' gain works on 16-bit samples.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (listening) Mix_SetPostMix(listen, nullptr);
    users = 1;
    return true;
}

void closeMixer() {
    if (users == 0 || --users > 0) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int takeSoundPeak() {
    if (!listening) {
        listening = true;
        if (users > 0) Mix_SetPostMix(listen, nullptr);
    }
    return peak.exchange(0);
}

bool musicPlaying() { return users > 0 && Mix_PlayingMusic() != 0; }

}  // namespace plat
