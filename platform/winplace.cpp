// Top-level window enumeration and placement over Xlib.
#include "platform/hooks.h"
#include "platform/sdl_internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Errors on windows that closed meanwhile are expected; they only make the
// call fail.
bool xFailed = false;
int ignoreErrors(Display*, XErrorEvent*) {
    xFailed = true;
    return 0;
}

class Trap {
public:
    explicit Trap(Display* d) : d_(d) {
        XSync(d_, False);
        xFailed = false;
        old_ = XSetErrorHandler(ignoreErrors);
    }
    ~Trap() {
        XSync(d_, False);
        XSetErrorHandler(old_);
    }

private:
    Display* d_;
    int (*old_)(Display*, XErrorEvent*);
};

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
        // A desktop manager lists the client windows; without one the
        // root's children are the windows.
        if (!property(root, atom("_NET_CLIENT_LIST"), XA_WINDOW, &ids)) {
            Window r, parent, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(d_, root, &r, &parent, &children, &n)) ids.assign(children, children + n);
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
        return XGetWindowAttributes(d_, window->xid, &a) && !xFailed && a.map_state == IsViewable;
    }

    bool exists(HWND window) override {
        if (window && window->sdl) return true;  // one of ours
        if (!connect() || !window || !window->xid) return false;
        Trap trap(d_);
        XWindowAttributes a;
        return XGetWindowAttributes(d_, window->xid, &a) && !xFailed;
    }

    bool get(HWND window, WINDOWPLACEMENT* p) override {
        if (!connect() || !window || !window->xid || !p || p->length != sizeof *p) return false;
        Trap trap(d_);
        Window w = window->xid, child;
        XWindowAttributes a;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(d_, w, &a) || xFailed) return false;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        if (xFailed) return false;
        p->flags = 0;
        p->showCmd = iconic(w) ? SW_SHOWMINIMIZED : maximized(w) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        p->ptMinPosition = {-1, -1};
        p->ptMaxPosition = {-1, -1};
        p->rcNormalPosition = {x, y, x + a.width, y + a.height};
        return true;
    }

    // Only what differs from the window's present placement is asked for,
    // so that windows already in place are not moved by frame offsets.
    bool set(HWND window, const WINDOWPLACEMENT& want) override {
        WINDOWPLACEMENT now{};
        now.length = sizeof now;
        if (!get(window, &now)) return false;
        Trap trap(d_);
        Window w = window->xid;
        bool wantMin = want.showCmd == SW_SHOWMINIMIZED || want.showCmd == SW_MINIMIZE;
        bool wantMax = want.showCmd == SW_SHOWMAXIMIZED;
        bool isMin = now.showCmd == SW_SHOWMINIMIZED, isMax = now.showCmd == SW_SHOWMAXIMIZED;
        if (isMin && !wantMin) XMapRaised(d_, w);
        if (isMax != wantMax) setMaximized(w, wantMax);
        const RECT& r = want.rcNormalPosition;
        const RECT& c = now.rcNormalPosition;
        if (!wantMax && !isMax && memcmp(&r, &c, sizeof r) != 0 && r.right > r.left && r.bottom > r.top) {
            // The position asked for is the frame's; keep the frame's offset.
            XWindowAttributes a;
            XGetWindowAttributes(d_, w, &a);
            XMoveResizeWindow(d_, w, r.left - (c.left - a.x), r.top - (c.top - a.y), unsigned(r.right - r.left),
                              unsigned(r.bottom - r.top));
        }
        if (wantMin && !isMin) XIconifyWindow(d_, w, DefaultScreen(d_));
        XFlush(d_);
        return !xFailed;
    }

private:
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
        Atom actual;
        int format;
        unsigned long n = 0, rest = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, name, 0, 4096, False, type, &actual, &format, &n, &rest, &data) != Success ||
            xFailed || actual == None || format != 32) {
            if (data) XFree(data);
            return false;
        }
        auto* items = reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
        out->assign(items, items + n);
        XFree(data);
        return true;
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

plat::Desktop* desktop() {
    static XDesktop real;
    return current ? current : &real;
}

}  // namespace

namespace plat {
void setDesktop(Desktop* d) { current = d; }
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
