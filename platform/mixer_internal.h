// Shared between the platform's sound modules only: the one SDL_mixer
// output that the sound effects and the music player share.
#pragma once

#include <cstdint>

namespace plat {
// Opens the audio device on first use; false when there is none. Every
// successful open is matched by a closeMixer.
bool openMixer();
void closeMixer();
// For a channel effect, inside the mixer's callback: adds the channel's
// samples, times `gain`, to the effects' bus and silences them in the
// mixer's own sum. The bus joins the output through limitSample.
void sendToEffectsBus(int channel, int16_t* samples, int count, float gain);
// For the same effect, as the mixer drops it, with its lock held: when the
// channel was halted while it sounded, the frame it last played fades out on
// the bus over the next few milliseconds instead of stopping at once.
void leaveEffectsBus(int channel);
class RoomReverb;
// After each mix: the bus's `count` interleaved stereo samples through the
// room (when given), then added to the mixer's output through limitSample;
// the bus is left empty.
void joinEffectsBus(float* bus, int16_t* out, int count, RoomReverb* room);
}  // namespace plat
