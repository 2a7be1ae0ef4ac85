// Shared between the platform modules only: what stands behind a window handle.
#pragma once

#include "platform/win32.h"

#include <SDL.h>

class TForm;

struct HWND__ {
    SDL_Window* sdl;     // our own window, or null for a desktop window of another program
    TForm* form;         // the form that owns it, when it is ours
    unsigned long xid;   // the X11 window id of a desktop window, 0 for ours
};

namespace plat {
// The SDL window behind a handle, null when the handle is not one of ours.
SDL_Window* sdlWindow(HWND window);
// Starts SDL's video and event subsystems once; false when there is no display.
bool initVideo();
// The outer top-left corner of our window on the screen, its window
// manager's frame included; false when the window system cannot tell.
bool frameOrigin(SDL_Window* window, int& x, int& y);
// Some window managers place a new window where they like, whatever it asked
// for: once it shows, the frame's outer corner is put at x, y when it lies
// elsewhere (a full-screen window only where the window manager cannot make
// it full screen). Where the frame would then reach past the edges of its
// display, it is moved just enough to lie on it; one larger than the display
// has its top-left corner on it. False when the window system cannot tell.
bool keepFrameAt(SDL_Window* window, int x, int y);
// From the start of the video system on X11, X errors of requests that race a
// window manager are reported on standard error instead of ending the program.
void keepXErrorsNonFatal();
// Tells the window manager that the window has a caption, a system menu and
// a close box, and can be moved but neither resized, minimised nor maximised.
void setDialogFrame(SDL_Window* window);
// Shows the window, returning once it is mapped (in its frame, if it has
// one); false when it is not mapped after some seconds, or when a signal
// asked the program to end meanwhile.
bool showWindow(SDL_Window* window);
// From the start of the video system, SIGINT and SIGTERM are also noted for
// waits that read no events (SDL's own handler still runs).
void watchEndSignals();
// Whether SIGINT or SIGTERM arrived since watchEndSignals.
bool endSignalled();
// SDL takes the size in a window manager's synthetic configure event at its
// word, and a tiling manager may answer a request with a size the window
// does not have. Where the X server says otherwise, SDL is told the real
// size (it takes note as it next reads events); true when it was.
bool correctWindowSize(SDL_Window* window);
}  // namespace plat
