// The SDL_mixer output shared by the sound effects and the music player.
// SDL_mixer adds each channel to the music with a hard clamp; the effects
// instead meet on a bus of their own (see sendToEffectsBus), which after
// each mix passes through a light stereo room and joins the music through a
// soft limiter, so a pile-up of effects bends smoothly instead of clipping.
#include "platform/mixer_internal.h"

#include "platform/hooks.h"
#include "platform/reverb.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

int users = 0;
std::atomic<int> peak{0};
std::atomic<bool> listening{false};  // the peak is kept only once asked for
std::atomic<bool> roomOn{true};

// Touched only on the audio thread, inside the mixer's callback: the sum of
// the effect channels of this mix, and how far each channel has come in it.
std::vector<float> bus;
std::vector<int> busAt;
bool busUsed = false;
std::unique_ptr<plat::RoomReverb> room;

void afterMix(void*, Uint8* stream, int len) {
    auto* s = reinterpret_cast<Sint16*>(stream);
    const int count = len / 2;
    plat::RoomReverb* r = roomOn.load() ? room.get() : nullptr;
    // The room's tail goes on sounding after the last effect has ended.
    if (busUsed || (r && r->ringing())) {
        if (bus.size() < size_t(count)) bus.resize(size_t(count), 0);
        plat::joinEffectsBus(bus.data(), s, count, r);
        std::fill(busAt.begin(), busAt.end(), 0);
        busUsed = false;
    }
    if (!listening.load()) return;
    int loudest = 0;
    for (int i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(int(s[i])));
    int seen = peak.load();
    while (loudest > seen && !peak.compare_exchange_weak(seen, loudest)) {
    }
}

// The game runs on silent; the user learns why, once for each new reason
// since the output last opened.
std::string told;
bool noSound() {
    std::string why = SDL_GetError();
    if (why != told) fprintf(stderr, "Mirokane: no sound: %s\n", why.c_str());
    told = why;
    return false;
}

}  // namespace

namespace plat {

bool openMixer() {
    if (users > 0) {
        ++users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return noSound();
    bus.assign(4096 * size_t(kMixChannels), 0);
    busAt.assign(64, 0);
    busUsed = false;
    room = std::make_unique<RoomReverb>(kMixRate);
    // Always this format (SDL converts for a device that differs), so that
    // the effects, stored in it, load unconverted; 16-bit, as the effects'
    // gain works on 16-bit samples.
    if (Mix_OpenAudioDevice(kMixRate, AUDIO_S16SYS, kMixChannels, 1024, nullptr, 0) != 0) {
        noSound();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_SetPostMix(afterMix, nullptr);
    users = 1;
    told.clear();
    return true;
}

void closeMixer() {
    if (users == 0 || --users > 0) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    room.reset();
}

int16_t limitSample(float v) {
    const float threshold = kLimitThreshold * 32768, ceiling = kLimitCeiling * 32768;
    float a = std::fabs(v);
    if (a <= threshold) return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
    a = threshold + (ceiling - threshold) * std::tanh((a - threshold) / (ceiling - threshold));
    return int16_t(std::lround(std::copysign(a, v)));
}

void joinEffectsBus(float* samples, int16_t* out, int count, RoomReverb* reverb) {
    if (reverb) reverb->process(samples, count / 2);
    for (int i = 0; i < count; ++i) {
        out[i] = limitSample(float(out[i]) + samples[i]);
        samples[i] = 0;
    }
}

void setEffectsRoom(bool on) { roomOn = on; }

void sendToEffectsBus(int channel, int16_t* samples, int count, float gain) {
    if (channel < 0) return;
    if (size_t(channel) >= busAt.size()) busAt.resize(size_t(channel) + 1, 0);
    int& at = busAt[size_t(channel)];
    if (bus.size() < size_t(at + count)) bus.resize(size_t(at + count), 0);
    for (int i = 0; i < count; ++i) {
        bus[size_t(at + i)] += samples[i] * gain;
        samples[i] = 0;
    }
    at += count;
    busUsed = true;
}

int takeSoundPeak() {
    listening = true;
    return peak.exchange(0);
}

bool musicPlaying() { return users > 0 && Mix_PlayingMusic() != 0; }

}  // namespace plat
