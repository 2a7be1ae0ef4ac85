// Every built-in module and COM class of the platform layer.
#include "platform/hooks.h"

namespace plat {

void registerInputModule();   // dinput8.cpp
void registerSoundModules();  // dmusic.cpp, vox.cpp

void registerBuiltins() {
    registerInputModule();
    registerSoundModules();
    registerD3D8();
}

}  // namespace plat
