// Top-level window enumeration and placement over Xlib, and what the window
// manager is told and asked about our own window.
#include "platform/hooks.h"
#include "platform/sdl_internal.h"
#include "platform/x11_internal.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Errors on windows that closed meanwhile are expected; they only make the
// request fail. One that waits for its reply tells by its result.
using Trap = plat::XTrap;

// Where a top-level window lies, in root coordinates: the outer rectangle of
// the frame a window manager put around it (of the window itself, border
// included, when nothing frames it) and the window's own inside. Placements
// are the outer rectangle, as the user sees the window on the screen.
struct Where {
    RECT outer;
    RECT inside;
    int border;
};

// A property of 32-bit items (which arrive as longs).
template <class T>
bool readProperty(Display* d, Window w, Atom name, Atom type, std::vector<T>* out) {
    Atom actual;
    int format;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &n, &rest, &data) != Success ||
        actual == None || format != 32) {
        if (data) XFree(data);
        return false;
    }
    auto* items = reinterpret_cast<unsigned long*>(data);
    out->assign(items, items + n);
    XFree(data);
    return true;
}

bool locate(Display* d, Window w, Where* out) {
    Window root = DefaultRootWindow(d), top = w;
    // The frame is the window's ancestor just below the root.
    for (int depth = 0; depth < 32; ++depth) {
        Window r, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, top, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        root = r;
        if (parent == r || parent == None) break;
        top = parent;
    }
    Window r, child;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(d, top, &r, &x, &y, &width, &height, &border, &depth)) return false;
    out->outer = {x, y, x + int(width + 2 * border), y + int(height + 2 * border)};
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) return false;
    out->inside = {x, y, x + a.width, y + a.height};
    out->border = a.border_width;
    // A frame window may be larger than the frame the user sees (invisible
    // borders to resize by, a shadow); a window manager that says how far its
    // frame reaches around the window is believed.
    std::vector<long> extents;  // left, right, top, bottom
    if (top != w && readProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, &extents) &&
        extents.size() == 4) {
        int b = a.border_width;
        out->outer = {x - b - int(extents[0]), y - b - int(extents[2]), x + a.width + b + int(extents[1]),
                      y + a.height + b + int(extents[3])};
    }
    return true;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class XDesktop : public plat::Desktop {
public:
    ~XDesktop() override {
        if (d_) XCloseDisplay(d_);
    }

    std::vector<HWND> windows() override {
        std::vector<HWND> out;
        if (!connect()) return out;
        Trap trap(d_);
        Window root = DefaultRootWindow(d_);
        std::vector<Window> ids;
        // A desktop manager lists the client windows. Without one the root's
        // children are the windows, or, under a window manager, the frames
        // that hold them.
        if (!property(root, atom("_NET_CLIENT_LIST"), XA_WINDOW, &ids)) {
            Window r, parent, *children = nullptr;
            unsigned n = 0;
            bool managed = managerRunning();
            if (XQueryTree(d_, root, &r, &parent, &children, &n))
                for (unsigned i = 0; i < n; ++i) {
                    Window w = managed ? plat::clientWindowIn(d_, children[i]) : children[i];
                    if (w != None) ids.push_back(w);
                }
            if (children) XFree(children);
        }
        for (Window w : ids) out.push_back(handle(w));
        return out;
    }

    bool visible(HWND window) override {
        if (!connect() || !window || !window->xid) return false;
        Trap trap(d_);
        std::vector<long> state;
        if (property(window->xid, atom("WM_STATE"), atom("WM_STATE"), &state) && !state.empty())
            return state[0] == NormalState || state[0] == IconicState;
        XWindowAttributes a;
        return XGetWindowAttributes(d_, window->xid, &a) && a.map_state == IsViewable;
    }

    bool exists(HWND window) override {
        if (window && window->sdl) return true;  // one of ours
        if (!connect() || !window || !window->xid) return false;
        Trap trap(d_);
        XWindowAttributes a;
        return XGetWindowAttributes(d_, window->xid, &a);
    }

    bool get(HWND window, WINDOWPLACEMENT* p) override {
        if (!connect() || !window || !window->xid || !p || p->length != sizeof *p) return false;
        Trap trap(d_);
        Window w = window->xid;
        Where at;
        if (!locate(d_, w, &at)) return false;
        p->flags = 0;
        p->showCmd = iconic(w) ? SW_SHOWMINIMIZED : maximized(w) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        p->ptMinPosition = {-1, -1};
        p->ptMaxPosition = {-1, -1};
        p->rcNormalPosition = at.outer;
        return true;
    }

    // Only what differs from the window's present placement is asked for.
    // A maximized window keeps the normal place its window manager knows.
    bool set(HWND window, const WINDOWPLACEMENT& want) override {
        WINDOWPLACEMENT now{};
        now.length = sizeof now;
        if (!get(window, &now)) return false;
        Trap trap(d_);
        Window w = window->xid;
        bool wantMin = want.showCmd == SW_SHOWMINIMIZED || want.showCmd == SW_MINIMIZE;
        bool wantMax = want.showCmd == SW_SHOWMAXIMIZED;
        bool isMin = now.showCmd == SW_SHOWMINIMIZED, isMax = now.showCmd == SW_SHOWMAXIMIZED;
        // A window manager acts on these requests in its own time; the
        // window's configure events tell when it has.
        XSelectInput(d_, w, StructureNotifyMask);
        if (isMin && !wantMin) {
            XMapWindow(d_, w);
            shown(w);
        }
        if (isMax && !wantMax) {
            setMaximized(w, false);
            settle(w);
        }
        if (!wantMax) place(w, want.rcNormalPosition);
        if (wantMax && !isMax) setMaximized(w, true);
        if (wantMin && !isMin) XIconifyWindow(d_, w, DefaultScreen(d_));
        XSelectInput(d_, w, NoEventMask);
        XFlush(d_);
        return !trap.failed();
    }

    // Puts the outer corner of a window's frame at x, y, its size kept, or
    // just as near as keeps the frame on the screen: where it is larger than
    // the screen, its top and left edges show.
    bool moveFrame(Window w, int x, int y, const SDL_Rect& screen) {
        if (!connect()) return false;
        Trap trap(d_);
        Where at;
        if (!locate(d_, w, &at)) return false;
        x = std::max(screen.x, std::min(x, screen.x + screen.w - int(at.outer.right - at.outer.left)));
        y = std::max(screen.y, std::min(y, screen.y + screen.h - int(at.outer.bottom - at.outer.top)));
        if (at.outer.left == x && at.outer.top == y) return true;
        XSelectInput(d_, w, StructureNotifyMask);
        place(w, {x, y, x + (at.outer.right - at.outer.left), y + (at.outer.bottom - at.outer.top)});
        XSelectInput(d_, w, NoEventMask);
        XFlush(d_);
        return !trap.failed();
    }

private:
    // Puts the window's outer rectangle at r, the frame keeping its own
    // size around the window.
    void place(Window w, const RECT& r) {
        Where at;
        if (r.right <= r.left || r.bottom <= r.top || !locate(d_, w, &at) || same(at.outer, r)) return;
        int width = (r.right - r.left) - ((at.outer.right - at.outer.left) - (at.inside.right - at.inside.left));
        int height = (r.bottom - r.top) - ((at.outer.bottom - at.outer.top) - (at.inside.bottom - at.inside.top));
        if (width < 1 || height < 1) return;
        int x, y;
        reference(w, at, r, width, height, &x, &y);
        configure(w, x, y, width, height);
        // Some window managers put the frame off by its border width from
        // where the rules have it: ask once more, by what was missed.
        Where got;
        if (!locate(d_, w, &got) || same(got.outer, at.outer)) return;
        int dx = r.left - got.outer.left, dy = r.top - got.outer.top;
        if (dx != 0 || dy != 0) configure(w, x + dx, y + dy, width, height);
    }

    // The position to ask for so that a window manager that follows the
    // window's gravity puts the frame at r; with no frame it is r's corner.
    void reference(Window w, const Where& at, const RECT& r, int width, int height, int* x, int* y) {
        int gravity = NorthWestGravity;
        XSizeHints hints{};
        long supplied = 0;
        if (XGetWMNormalHints(d_, w, &hints, &supplied) && (hints.flags & PWinGravity)) gravity = hints.win_gravity;
        if (gravity == StaticGravity) {
            *x = r.left + (at.inside.left - at.outer.left) - at.border;
            *y = r.top + (at.inside.top - at.outer.top) - at.border;
            return;
        }
        if (gravity < NorthWestGravity || gravity > SouthEastGravity) gravity = NorthWestGravity;
        int column = (gravity - 1) % 3, row = (gravity - 1) / 3;
        int ownWidth = width + 2 * at.border, ownHeight = height + 2 * at.border;
        *x = column == 0 ? r.left : column == 1 ? r.left + (r.right - r.left - ownWidth) / 2 : r.right - ownWidth;
        *y = row == 0 ? r.top : row == 1 ? r.top + (r.bottom - r.top - ownHeight) / 2 : r.bottom - ownHeight;
    }

    void configure(Window w, int x, int y, int width, int height) {
        XWindowChanges c{};
        c.x = x;
        c.y = y;
        c.width = width;
        c.height = height;
        XConfigureWindow(d_, w, CWX | CWY | CWWidth | CWHeight, &c);
        settle(w);
    }

    // Waits for the window's first configure event and then until no more
    // come for a moment, half a second at most.
    void settle(Window w) {
        using Clock = std::chrono::steady_clock;
        XSync(d_, False);
        auto start = Clock::now(), last = start;
        bool seen = false;
        for (;;) {
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == ConfigureNotify && e.xconfigure.window == w) {
                    seen = true;
                    last = Clock::now();
                }
            }
            auto now = Clock::now();
            if (now - start >= std::chrono::milliseconds(500)) return;
            if (seen && now - last >= std::chrono::milliseconds(20)) return;
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            poll(&p, 1, 5);
        }
    }

    // Waits until the window is shown and its frame has stopped moving
    // (a window manager may animate it out of its icon), a second at most.
    void shown(Window w) {
        using Clock = std::chrono::steady_clock;
        XSync(d_, False);
        auto start = Clock::now(), still = start;
        RECT last{};
        while (Clock::now() - start < std::chrono::seconds(1)) {
            XWindowAttributes a;
            Where at;
            if (!XGetWindowAttributes(d_, w, &a) || !locate(d_, w, &at)) return;
            auto now = Clock::now();
            if (a.map_state != IsViewable || !same(at.outer, last)) {
                last = at.outer;
                still = now;
            } else if (now - still >= std::chrono::milliseconds(50)) {
                return;
            }
            SDL_Delay(5);
        }
    }

    bool managerRunning() {
        XWindowAttributes a;
        return XGetWindowAttributes(d_, DefaultRootWindow(d_), &a) &&
               (a.all_event_masks & SubstructureRedirectMask) != 0;
    }

    bool connect() {
        if (d_) return true;
        if (tried_) return false;
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        if (driver == nullptr || strcmp(driver, "x11") != 0) return false;
        tried_ = true;
        d_ = XOpenDisplay(nullptr);
        return d_ != nullptr;
    }

    Atom atom(const char* name) { return XInternAtom(d_, name, False); }

    template <class T>
    bool property(Window w, Atom name, Atom type, std::vector<T>* out) {
        return readProperty(d_, w, name, type, out);
    }

    bool iconic(Window w) {
        std::vector<long> state;
        return property(w, atom("WM_STATE"), atom("WM_STATE"), &state) && !state.empty() && state[0] == IconicState;
    }

    bool maximized(Window w) {
        std::vector<Atom> states;
        if (!property(w, atom("_NET_WM_STATE"), XA_ATOM, &states)) return false;
        Atom v = atom("_NET_WM_STATE_MAXIMIZED_VERT"), h = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        bool hasV = false, hasH = false;
        for (Atom a : states) {
            hasV = hasV || a == v;
            hasH = hasH || a == h;
        }
        return hasV && hasH;
    }

    void setMaximized(Window w, bool on) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("_NET_WM_STATE");
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;  // add or remove
        e.xclient.data.l[1] = long(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
        e.xclient.data.l[2] = long(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        e.xclient.data.l[3] = 1;
        XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }

    // One handle per X window for the program's life, so that handles stay
    // comparable between the save and the restore pass.
    HWND handle(Window w) {
        auto& h = handles_[w];
        if (!h) h.reset(new HWND__{nullptr, nullptr, w});
        return h.get();
    }

    Display* d_ = nullptr;
    bool tried_ = false;
    std::map<Window, std::unique_ptr<HWND__>> handles_;
};

plat::Desktop* current = nullptr;

XDesktop& realDesktop() {
    static XDesktop real;
    return real;
}

plat::Desktop* desktop() { return current ? current : &realDesktop(); }

}  // namespace

namespace plat {
void setDesktop(Desktop* d) { current = d; }

bool x11Window(SDL_Window* window, Display** d, Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *d = info.info.x11.display;
    *w = info.info.x11.window;
    return true;
}

void keepXErrorsNonFatal() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && strcmp(driver, "x11") == 0) installXErrorHandler();
}

Window clientWindowIn(Display* d, Window w, int depth) {
    std::vector<long> state;
    if (readProperty(d, w, XInternAtom(d, "WM_STATE", False), XInternAtom(d, "WM_STATE", False), &state)) return w;
    if (depth == 3) return None;
    Window r, parent, *children = nullptr, found = None;
    unsigned n = 0;
    if (XQueryTree(d, w, &r, &parent, &children, &n))
        for (unsigned i = 0; i < n && found == None; ++i) found = clientWindowIn(d, children[i], depth + 1);
    if (children) XFree(children);
    return found;
}

bool managerDoesFullScreen(Display* d) {
    Trap trap(d);
    Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    std::vector<Window> own, again;
    if (!readProperty(d, root, check, XA_WINDOW, &own) || own.empty() ||
        !readProperty(d, own[0], check, XA_WINDOW, &again) || again.empty() || again[0] != own[0])
        return false;
    std::vector<Atom> supported;
    if (!readProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, &supported)) return false;
    Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    for (Atom a : supported)
        if (a == fullScreen) return true;
    return false;
}

bool keepFrameAt(SDL_Window* window, int x, int y) {
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) return false;
    // A full-screen window is the window manager's to place, where it can.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) && managerDoesFullScreen(d)) return true;
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &screen) != 0) return false;
    return realDesktop().moveFrame(w, x, y, screen);
}

bool frameOrigin(SDL_Window* window, int& x, int& y) {
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) return false;
    Trap trap(d);
    Where at;
    if (!locate(d, w, &at)) return false;
    x = at.outer.left;
    y = at.outer.top;
    return true;
}

void setDialogFrame(SDL_Window* window) {
    Display* d;
    Window w;
    if (!x11Window(window, &d, &w)) return;
    // The Motif hints: functions and decorations, each a set of bits.
    enum : unsigned long { kFunctions = 1, kDecorations = 2 };
    enum : unsigned long { kMove = 4, kClose = 32 };
    enum : unsigned long { kBorder = 2, kTitle = 8, kMenu = 16 };
    long hints[5] = {long(kFunctions | kDecorations), long(kMove | kClose), long(kBorder | kTitle | kMenu), 0, 0};
    Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(d);
}
}  // namespace plat

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (callback == nullptr) return FALSE;
    for (HWND w : desktop()->windows())
        if (!callback(w, param)) break;
    return TRUE;
}

BOOL IsWindowVisible(HWND window) { return desktop()->visible(window) ? TRUE : FALSE; }
BOOL IsWindow(HWND window) { return desktop()->exists(window) ? TRUE : FALSE; }

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    return desktop()->get(window, placement) ? TRUE : FALSE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (placement == nullptr || placement->length != sizeof *placement) return FALSE;
    return desktop()->set(window, *placement) ? TRUE : FALSE;
}
