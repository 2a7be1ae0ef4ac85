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

// A channel halted while it sounds would drop from its last sample to
// silence in one step, a click; instead that last frame goes on, on the
// bus, fading to nothing over this many frames (3 ms): a raised cosine,
// so the fade starts as flat as the sound it replaces.
const int kDeclickFrames = 132;
float declickCurve[kDeclickFrames];

// An effect channel as the bus sees it.
struct BusChannel {
    int at = 0;                       // samples it has added to this mix
    float mixEnd[2] = {0, 0};         // its last frame so far in this mix
    float end[2] = {0, 0};            // its last frame, if it sounded to the end of the latest mix
    float fadeFrom[2] = {0, 0};       // the frame it was cut off on
    int fadeAt = kDeclickFrames;      // frames of that fade already mixed
};

// Touched only with the mixer's lock held (the mixer's callback, and the
// halts that end a channel's effect): the sum of the effect channels of
// this mix, and the channels.
std::vector<float> bus;
std::vector<BusChannel> busChannels;
bool busUsed = false;
bool endsHeld = false;  // some channel's `end` is not silence
int fading = 0;         // channels whose cut-off frame is still fading
std::unique_ptr<plat::RoomReverb> room;

// The mix just made: each channel's last frame, where it sounded to the
// mix's end, is what a halt before the next mix cuts off.
void noteChannelEnds(int count) {
    endsHeld = false;
    for (BusChannel& c : busChannels) {
        for (int side = 0; side < 2; ++side) {
            c.end[side] = c.at == count ? c.mixEnd[side] : 0;
            endsHeld = endsHeld || c.end[side] != 0;
        }
        c.at = 0;
    }
}

// The cut-off frames' fades, from the first frame of the mix on.
void addFades(int frames) {
    for (BusChannel& c : busChannels) {
        if (c.fadeAt >= kDeclickFrames) continue;
        const int n = std::min(frames, kDeclickFrames - c.fadeAt);
        for (int i = 0; i < n; ++i) {
            const float w = declickCurve[c.fadeAt + i];
            bus[size_t(2 * i)] += c.fadeFrom[0] * w;
            bus[size_t(2 * i + 1)] += c.fadeFrom[1] * w;
        }
        c.fadeAt += n;
        if (c.fadeAt == kDeclickFrames) --fading;
    }
}

void afterMix(void*, Uint8* stream, int len) {
    auto* s = reinterpret_cast<Sint16*>(stream);
    const int count = len / 2;
    plat::RoomReverb* r = roomOn.load() ? room.get() : nullptr;
    // The room's tail goes on sounding after the last effect has ended.
    if (busUsed || fading > 0 || (r && r->ringing())) {
        if (bus.size() < size_t(count)) bus.resize(size_t(count), 0);
        if (busUsed || endsHeld) noteChannelEnds(count);
        if (fading > 0) addFades(count / 2);
        plat::joinEffectsBus(bus.data(), s, count, r);
        busUsed = false;
    } else if (endsHeld) {
        noteChannelEnds(count);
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
    busChannels.assign(64, BusChannel());
    busUsed = endsHeld = false;
    fading = 0;
    for (int i = 0; i < kDeclickFrames; ++i)
        declickCurve[i] = float(0.5 + 0.5 * std::cos(M_PI * (i + 1) / (kDeclickFrames + 1)));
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
    if (channel < 0 || count < kMixChannels) return;
    if (size_t(channel) >= busChannels.size()) busChannels.resize(size_t(channel) + 1);
    BusChannel& c = busChannels[size_t(channel)];
    if (bus.size() < size_t(c.at + count)) bus.resize(size_t(c.at + count), 0);
    c.mixEnd[0] = samples[count - 2] * gain;
    c.mixEnd[1] = samples[count - 1] * gain;
    for (int i = 0; i < count; ++i) {
        bus[size_t(c.at + i)] += samples[i] * gain;
        samples[i] = 0;
    }
    c.at += count;
    busUsed = true;
}

void leaveEffectsBus(int channel) {
    if (channel < 0 || size_t(channel) >= busChannels.size()) return;
    BusChannel& c = busChannels[size_t(channel)];
    // Within a mix the channel has played its sound out: nothing is cut.
    if (c.at > 0 || (c.end[0] == 0 && c.end[1] == 0)) return;
    // Cut again while its last cut still fades: the fade goes on from
    // where it has come, with this frame added.
    const float still = c.fadeAt >= kDeclickFrames ? 0 : c.fadeAt == 0 ? 1 : declickCurve[c.fadeAt - 1];
    for (int side = 0; side < 2; ++side) {
        c.fadeFrom[side] = c.fadeFrom[side] * still + c.end[side];
        c.end[side] = 0;
    }
    if (c.fadeAt >= kDeclickFrames) ++fading;
    c.fadeAt = 0;
}

int takeSoundPeak() {
    listening = true;
    return peak.exchange(0);
}

bool musicPlaying() { return users > 0 && Mix_PlayingMusic() != 0; }

}  // namespace plat
