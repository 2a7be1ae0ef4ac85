// Test entry: headless video and audio unless the caller chose otherwise.
#include "platform/hooks.h"
#include "platform/imagefile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The system's GL, EGL and D-Bus libraries keep allocations they never
    // free; keep them loaded so the leak checker can name (and skip) them
    // instead of reporting an unknown module after they were unloaded.
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0",
                            "libglapi.so.0", "libdbus-1.so.3", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    plat::watchAllocations(0);  // put in front of SDL's allocator before SDL starts any thread
    plat::keepPresentedFrames(true);  // screenshots are read after the present
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
