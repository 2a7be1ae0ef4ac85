// Shared between the platform modules only: full screen where no window
// manager carries it out.
#pragma once

#include <SDL.h>

namespace plat {

// Full screen in the desktop's mode is a request to the window manager; with
// none, SDL takes the window for display-sized while on the X server it keeps
// its old place and size, and a picture scaled for the display would show
// cropped. Such a window (one that no window manager framed) is made to
// cover its display; `before` gets its old place the first time. Nothing
// happens to a framed window, or off X11.
void coverDisplay(SDL_Window* window, SDL_Rect& before);

}  // namespace plat
