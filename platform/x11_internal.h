// Shared between the platform modules that speak Xlib: the program's X error
// handler, and the questions several of them ask the window manager.
#pragma once

#include <X11/Xlib.h>

struct SDL_Window;

namespace plat {

// Xlib's own handler ends the process on any error. Ours stays for the whole
// run, from the start of the video system: an error of a request that races
// a window manager (one that starts, restarts or lets a window go while we
// show, focus, move or look at ours) is written on standard error and
// ignored; any other error goes on to the handler that was there before.
// Installing twice does nothing.
void installXErrorHandler();
// The handler itself, for tests; Xlib calls it with each error.
int handleXError(Display* display, XErrorEvent* error);
// Puts the handler found at installation back (tests).
void removeXErrorHandler();

// While a trap exists, every X error is expected: it is only noted, with
// the serial of the request that failed, and nothing is written. Each
// request is judged by itself: a request that waits for its reply tells by
// its result whether it failed; about the others, ask from the serial
// (NextRequest) taken just before them. An error inside a trap says nothing
// about the requests that follow it. Traps nest: what failed in an inner one
// counts as failed in the outer one too, and nothing before a trap counts in
// it. The constructor and the destructor wait for the server (unless the
// display is null), so that the errors of the requests made in between land
// in this trap.
class XTrap {
public:
    explicit XTrap(Display* display);
    ~XTrap();
    XTrap(const XTrap&) = delete;
    XTrap& operator=(const XTrap&) = delete;
    // Whether one of the requests from serial `first` on failed inside the
    // traps open; waits for the server when their answers may still be on
    // the way (not with a null display).
    static bool failedSince(Display* display, unsigned long first);
    // Whether one of the requests made since this trap began failed.
    bool failed() const;

private:
    Display* display_;
    unsigned long first_;  // the serial of the trap's first request
};

// The X display and window behind an SDL window; false off X11.
bool x11Window(SDL_Window* window, Display** display, Window* xwindow);

// The client window at or below `w`, three levels down at most: the one
// that carries the window manager's state property (a frame holds it);
// None where there is none.
Window clientWindowIn(Display* display, Window w, int depth = 0);

// Whether a window manager runs that says (through the desktop hints) it can
// make a window full screen; the window manager's own check window is
// looked at, so that hints a departed one left behind do not count.
bool managerDoesFullScreen(Display* display);

}  // namespace plat
