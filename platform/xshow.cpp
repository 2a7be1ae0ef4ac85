// Showing our window on X11 without waiting for ever, ending the program on a
// signal even while it starts, and keeping SDL's idea of the window's size
// true.
#include "platform/sdl_internal.h"
#include "platform/x11_internal.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>

namespace plat {

namespace {

volatile sig_atomic_t endAsked = 0;
struct sigaction chained[2];
const int kEndSignals[2] = {SIGINT, SIGTERM};

// SDL turns the signal into its quit event the next time events are read;
// the mark lets a wait that reads no events end on it as well.
void noteEnd(int signal) {
    endAsked = 1;
    for (int i = 0; i < 2; ++i)
        if (kEndSignals[i] == signal && chained[i].sa_handler != SIG_DFL && chained[i].sa_handler != SIG_IGN)
            chained[i].sa_handler(signal);
}

bool mapped(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped;
}

}  // namespace

void watchEndSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int i = 0; i < 2; ++i) {
        struct sigaction now;
        if (sigaction(kEndSignals[i], nullptr, &now) != 0) continue;
        // Only over SDL's own handler: one the user set to ignore stays so.
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) continue;
        chained[i] = now;
        struct sigaction ours = now;
        ours.sa_handler = noteEnd;
        sigaction(kEndSignals[i], &ours, nullptr);
    }
}

bool endSignalled() { return endAsked != 0; }

bool showWindow(SDL_Window* window) {
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) {
        SDL_ShowWindow(window);
        return true;
    }
    // SDL maps the window and then waits for it to be mapped, without end. A
    // window manager that starts at that moment can leave the request
    // unanswered until something else reaches it; asking again is such a
    // thing. Once the window is mapped SDL only takes note of it. After five
    // seconds the game goes on: SDL learns of the mapping from its events.
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now(), asked = start;
    XMapRaised(d, w);
    XFlush(d);
    while (!mapped(d, w)) {
        auto now = Clock::now();
        if (endSignalled() || now - start >= std::chrono::seconds(5)) return false;
        if (now - asked >= std::chrono::milliseconds(250)) {
            XMapRaised(d, w);
            XFlush(d);
            asked = now;
        }
        SDL_Delay(5);
    }
    SDL_ShowWindow(window);
    return true;
}

bool correctWindowSize(SDL_Window* window) {
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) return false;
    Window root, child;
    int x, y;
    unsigned width, height, border, depth;
    {
        XTrap trap(d);
        if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) ||
            !XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child))
            return false;
    }
    int sdlWidth, sdlHeight;
    SDL_GetWindowSize(window, &sdlWidth, &sdlHeight);
    if (int(width) == sdlWidth && int(height) == sdlHeight) return false;
    // Told as the window manager told it, in an event only this program gets.
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = x;
    e.xconfigure.y = y;
    e.xconfigure.width = int(width);
    e.xconfigure.height = int(height);
    e.xconfigure.border_width = int(border);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    return true;
}

}  // namespace plat
