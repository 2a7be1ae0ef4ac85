// Shared between the platform's sound modules only: the one SDL_mixer
// output that the sound effects and the music player share.
#pragma once

namespace plat {
// Opens the audio device on first use; false when there is none. Every
// successful open is matched by a closeMixer.
bool openMixer();
void closeMixer();
}  // namespace plat
