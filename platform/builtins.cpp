// Every built-in module and COM class of the platform layer.
#include "platform/hooks.h"

namespace plat {

void registerBuiltins() {
    registerD3D8();
}

}  // namespace plat
