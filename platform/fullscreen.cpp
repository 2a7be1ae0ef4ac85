// Full screen without a window manager, over Xlib.
#include "platform/fullscreen.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace plat {

void coverDisplay(SDL_Window* window, SDL_Rect& before) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    ::Window xw = info.info.x11.window, root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, xw, &root, &parent, &children, &count)) return;
    if (children) XFree(children);
    SDL_Rect r;
    XWindowAttributes a;
    if (parent != root || SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &r) != 0 ||
        !XGetWindowAttributes(display, xw, &a))
        return;
    if (a.x == r.x && a.y == r.y && a.width == r.w && a.height == r.h) return;
    if (before.w == 0) before = SDL_Rect{a.x, a.y, a.width, a.height};
    XMoveResizeWindow(display, xw, r.x, r.y, unsigned(r.w), unsigned(r.h));
    XRaiseWindow(display, xw);
    XFlush(display);
}

}  // namespace plat
