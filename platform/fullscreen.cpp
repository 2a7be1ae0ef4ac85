// Full screen where no window manager carries it out, over Xlib.
#include "platform/fullscreen.h"

#include "platform/sdl_internal.h"
#include "platform/x11_internal.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>

namespace plat {

namespace {

Window parentOf(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
}

// Whether a window manager runs: it redirects what happens on the root.
bool managerRuns(Display* d) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, DefaultRootWindow(d), &a) &&
           (a.all_event_masks & SubstructureRedirectMask) != 0;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Whether the keys go to no other program's window: the focus is on
// nothing, our own window or its frame, or a window manager's own window (a
// top-level window with no client window at or below it). With the focus
// on the root, or following the pointer, the keys go to the top-level window
// under the pointer.
bool focusIsFree(Display* d, Window ours, Window focus) {
    Window root = DefaultRootWindow(d);
    if (focus == None) return true;
    auto topOf = [&](Window w) {
        for (Window p; w != 0 && (p = parentOf(d, w)) != root; w = p) {
        }
        return w;
    };
    Window top = 0;
    if (focus == PointerRoot || focus == root) {
        Window r, child = None;
        int rx, ry, x, y;
        unsigned mask;
        if (!XQueryPointer(d, root, &r, &child, &rx, &ry, &x, &y, &mask)) return false;
        if (child == None) return true;
        top = child;
    } else {
        top = topOf(focus);
    }
    if (top == 0 || top == topOf(ours)) return true;
    return clientWindowIn(d, top) == None;
}

// Asks the server until `done` holds, a second at most (a window manager
// acts in its own time).
template <class F>
bool await(F done) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) return false;
        SDL_Delay(5);
    }
    return true;
}

// SDL would take our unmapping and mapping for the window being hidden and
// shown, and leave full screen and enter it again on its way: these events
// are ours, and are taken out of its queue.
void forgetMapping(Display* d, Window w) {
    XSync(d, False);
    XEvent e;
    while (XCheckTypedWindowEvent(d, w, UnmapNotify, &e) || XCheckTypedWindowEvent(d, w, MapNotify, &e) ||
           XCheckTypedWindowEvent(d, w, ReparentNotify, &e)) {
    }
}

void setOverrideRedirect(Display* d, Window w, bool on) {
    XSetWindowAttributes s{};
    s.override_redirect = on ? True : False;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &s);
}

// Asks the window manager to make the window full screen, as SDL did when
// none was there to hear it.
void askFullScreen(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace

void coverDisplay(SDL_Window* window, Covered& covered) {
    Display* d;
    Window w;
    if (covered.unmanaged || !x11Window(window, &d, &w)) return;
    XTrap trap(d);
    SDL_Rect r;
    XWindowAttributes a;
    Window root = DefaultRootWindow(d), parent = parentOf(d, w);
    if (parent == 0 || SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &r) != 0 ||
        !XGetWindowAttributes(d, w, &a))
        return;
    if (parent == root && !managerRuns(d)) {
        // Nothing manages it: moved and sized to cover the display.
        if (a.x == r.x && a.y == r.y && a.width == r.w && a.height == r.h) return;
        if (covered.before.w == 0) covered.before = SDL_Rect{a.x, a.y, a.width, a.height};
        XMoveResizeWindow(d, w, r.x, r.y, unsigned(r.w), unsigned(r.h));
        XRaiseWindow(d, w);
        XFlush(d);
        return;
    }
    if (managerDoesFullScreen(d)) return;  // its own full screen, in its own time
    // A window manager that cannot make it full screen: it is taken back
    // from that manager and shown over everything, at the display's size,
    // without the border some managers give the window itself instead of
    // a frame.
    int x = 0, y = 0;
    if (!frameOrigin(window, x, y)) return;
    covered.frame = SDL_Rect{x, y, a.width, a.height};
    covered.framed = parent != root;
    XWithdrawWindow(d, w, DefaultScreen(d));
    await([&] { return parentOf(d, w) == root && !viewable(d, w); });
    if (parentOf(d, w) != root) XReparentWindow(d, w, root, r.x, r.y);  // one that keeps its frame
    setOverrideRedirect(d, w, true);
    XWindowChanges c{};
    c.x = r.x;
    c.y = r.y;
    c.width = r.w;
    c.height = r.h;
    c.border_width = 0;
    XConfigureWindow(d, w, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
    XMapRaised(d, w);
    await([&] { return viewable(d, w); });
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    forgetMapping(d, w);
    covered.unmanaged = true;
}

void uncoverDisplay(SDL_Window* window, Covered& covered) {
    if (covered.before.w != 0) {  // back where it was, and SDL knows it
        SDL_SetWindowSize(window, covered.before.w, covered.before.h);
        SDL_SetWindowPosition(window, covered.before.x, covered.before.y);
        covered.before = SDL_Rect{0, 0, 0, 0};
    }
    Display* d;
    Window w;
    if (!covered.unmanaged || !x11Window(window, &d, &w)) return;
    covered.unmanaged = false;
    {
        XTrap trap(d);
        Window root = DefaultRootWindow(d);
        XUnmapWindow(d, w);
        await([&] { return !viewable(d, w); });
        setOverrideRedirect(d, w, false);
        // Placed by its corner, the window manager puts the frame's corner there.
        const SDL_Rect& f = covered.frame;
        XMoveResizeWindow(d, w, f.x, f.y, unsigned(f.w), unsigned(f.h));
        XMapWindow(d, w);
        await([&] { return viewable(d, w) && (!covered.framed || parentOf(d, w) != root); });
        forgetMapping(d, w);
    }
    keepFrameAt(window, covered.frame.x, covered.frame.y);
}

void watchWindow(SDL_Window* window, Watched& watched, Covered& covered, bool fullScreen) {
    Uint64 now = SDL_GetTicks64();
    if (now < watched.next) return;
    watched.next = now + 250;
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) return;
    Window parent, focus = 0;
    bool shown;
    {
        XTrap trap(d);
        int revert;
        parent = parentOf(d, w);
        shown = viewable(d, w);
        XGetInputFocus(d, &focus, &revert);
        if (parent == 0) return;
    }
    if (shown && watched.claimFrom == 0) {
        watched.claimFrom = now + 500;
        watched.claimUntil = now + 3000;
    }
    bool moved = watched.parent != 0 && parent != watched.parent;
    watched.parent = parent;
    if (moved && watched.focusedAt != 0 && now - watched.focusedAt <= 1000) {
        watched.askFrom = now + 500;
        watched.askUntil = now + 3000;
    }
    if (moved && fullScreen && !covered.unmanaged) {
        XTrap trap(d);
        if (parent != DefaultRootWindow(d) && managerDoesFullScreen(d))
            askFullScreen(d, w);
        else
            coverDisplay(window, covered);
    }
    if (covered.unmanaged && !shown) {
        // Out of every window manager's hands, nothing but us maps it
        // again; one that still counted it among its own may have hidden it.
        XMapRaised(d, w);
        XFlush(d);
        return;
    }
    bool focused = focus == w;
    bool ask = now >= watched.askFrom && now < watched.askUntil;
    bool claim = now >= watched.claimFrom && now < watched.claimUntil;
    if (!focused && shown && (covered.unmanaged || ask || claim)) {
        XTrap trap(d);
        if (covered.unmanaged || ask || focusIsFree(d, w, focus)) {
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            watched.askUntil = 0;
            watched.claimUntil = 0;
            focused = !trap.failed();
        }
    }
    if (focused) {
        watched.focusedAt = now;
        watched.claimUntil = 0;  // given by its window manager, or taken
    }
}

}  // namespace plat
