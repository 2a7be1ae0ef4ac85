// Shared between the platform modules only: full screen where no window
// manager carries it out.
#pragma once

#include <SDL.h>

namespace plat {

// How a window was made to cover its display, to be undone.
struct Covered {
    SDL_Rect before{0, 0, 0, 0};  // an unframed window's old place, once it was moved
    SDL_Rect frame{0, 0, 0, 0};   // a framed window's frame corner and own size before
    bool unmanaged = false;       // taken from its window manager
};

// Full screen in the desktop's mode is a request to the window manager. With
// none, SDL takes the window for display-sized while on the X server it keeps
// its old place and size, and a picture scaled for the display would show
// cropped; a window manager without the desktop hints' full screen (twm, for
// one) keeps it in its frame at its old size. Either way the window is made
// to cover its display: moved and sized where nothing frames it, else taken
// from the window manager and shown over everything. Nothing happens under a
// window manager that does full screen itself, or off X11.
void coverDisplay(SDL_Window* window, Covered& covered);
// Puts the window back as it was: in its frame again, the frame's corner
// where it was.
void uncoverDisplay(SDL_Window* window, Covered& covered);

}  // namespace plat
