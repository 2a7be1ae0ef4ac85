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
    bool framed = false;          // that manager had put it in a frame
};

// What a window manager did to the window since it was last looked at.
struct Watched {
    unsigned long parent = 0;  // the X window it was in, 0 before the first look
    Uint64 focusedAt = 0;      // when it was last seen with the keyboard focus
    Uint64 askFrom = 0;        // it asks for the focus once between these times,
    Uint64 askUntil = 0;       // when it can
    Uint64 claimFrom = 0;      // once shown, it takes a focus that no other
    Uint64 claimUntil = 0;     // window holds once between these times
    Uint64 next = 0;           // when to look again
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
// Looked at while frames are drawn, four times a second at most. A window
// manager that starts, restarts or ends takes the window over, or gives it
// up, each time into another parent window: a window that had the focus
// just before (a starting manager may take it first) asks for it once more,
// once the manager had time to settle, as such a manager need not give it
// back; and a window covering the display covers it again, unframed. A
// newly shown window that its window manager leaves without the focus (one
// that refuses a program's own request to be activated) takes it, once,
// where no other program's window holds it. A
// window taken from its window manager to cover the display is shown again
// when hidden and takes the focus back whenever it loses it, as nothing else
// would give either back. Nothing happens off X11.
void watchWindow(SDL_Window* window, Watched& watched, Covered& covered, bool fullScreen);

}  // namespace plat
