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
std::atomic<uint64_t> framesMixed{0};
SDL_AudioDeviceID device = 0;
int holds = 0;

void afterMix(void*, Uint8* stream, int len) {
    auto* s = reinterpret_cast<const Sint16*>(stream);
    int loudest = 0;
    for (int i = 0; i < len / 2; ++i) loudest = std::max(loudest, std::abs(int(s[i])));
    int seen = peak.load();
    while (loudest > seen && !peak.compare_exchange_weak(seen, loudest)) {
    }
    framesMixed += uint64_t(len / 2 / plat::kMixChannels);
}

// SDL_mixer does not say which device it opened; it is the one that runs.
SDL_AudioDeviceID openedDevice() {
    for (SDL_AudioDeviceID id = 1; id < 64; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
    return 0;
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
    if (Mix_OpenAudio(plat::kMixRate, AUDIO_S16SYS, plat::kMixChannels, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    framesMixed = 0;
    Mix_SetPostMix(afterMix, nullptr);
    device = openedDevice();
    users = 1;
    return true;
}

void closeMixer() {
    if (users == 0 || --users > 0) return;
    while (holds > 0) holdSound(false);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int takeSoundPeak() { return peak.exchange(0); }

uint64_t soundFramesMixed() { return framesMixed.load(); }

void holdSound(bool held) {
    if (users == 0 || device == 0) return;
    if (held) {
        SDL_LockAudioDevice(device);
        ++holds;
    } else if (holds > 0) {
        --holds;
        SDL_UnlockAudioDevice(device);
    }
}

bool musicPlaying() { return users > 0 && Mix_PlayingMusic() != 0; }

}  // namespace plat
