// The program's X error handler.
#include "platform/x11_internal.h"

#include <X11/Xproto.h>

#include <cstdio>

namespace {

int (*previous)(Display*, XErrorEvent*) = nullptr;
bool installed = false;
int trapDepth = 0;
// The serial of the latest request that failed inside the open traps; none
// while nothing failed. Errors arrive in the order of their requests.
bool anyFailed = false;
unsigned long lastFailed = 0;

// Requests on our window, or on windows we only look at, that fail when a
// window manager takes a window over, gives it up or restarts in between:
// the window is not viewable for a moment, or a frame went away.
const char* racing(const XErrorEvent& e) {
    if (e.error_code != BadWindow && e.error_code != BadMatch && e.error_code != BadDrawable) return nullptr;
    switch (e.request_code) {
    case X_SetInputFocus: return "SetInputFocus";
    case X_ConfigureWindow: return "ConfigureWindow";
    case X_MapWindow: return "MapWindow";
    case X_UnmapWindow: return "UnmapWindow";
    case X_ReparentWindow: return "ReparentWindow";
    case X_ChangeWindowAttributes: return "ChangeWindowAttributes";
    case X_GetWindowAttributes: return "GetWindowAttributes";
    case X_GetGeometry: return "GetGeometry";
    case X_QueryTree: return "QueryTree";
    case X_TranslateCoords: return "TranslateCoords";
    case X_GetProperty: return "GetProperty";
    case X_ChangeProperty: return "ChangeProperty";
    case X_DeleteProperty: return "DeleteProperty";
    case X_SendEvent: return "SendEvent";
    default: return nullptr;
    }
}

}  // namespace

namespace plat {

int handleXError(Display* display, XErrorEvent* error) {
    if (error == nullptr) return 0;
    if (trapDepth > 0) {
        anyFailed = true;
        lastFailed = error->serial;
        return 0;
    }
    if (const char* request = racing(*error)) {
        char text[128] = "";
        if (display) XGetErrorText(display, error->error_code, text, sizeof text);
        fprintf(stderr, "Mirokane: X error ignored: %s (%d) on %s, window 0x%lx (a window manager acted meanwhile)\n",
                text, int(error->error_code), request, static_cast<unsigned long>(error->resourceid));
        return 0;
    }
    return previous ? previous(display, error) : 0;
}

void installXErrorHandler() {
    if (installed) return;
    previous = XSetErrorHandler(handleXError);
    installed = true;
}

void removeXErrorHandler() {
    if (!installed) return;
    XSetErrorHandler(previous);
    previous = nullptr;
    installed = false;
}

XTrap::XTrap(Display* display) : display_(display), first_(0) {
    // What went before is not ours: its errors meet the handler's own rules
    // (or, inside an outer trap, count there).
    if (display_) {
        XSync(display_, False);
        first_ = NextRequest(display_);
    }
    ++trapDepth;
}

XTrap::~XTrap() {
    if (display_) XSync(display_, False);
    if (--trapDepth == 0) anyFailed = false;
}

bool XTrap::failedSince(Display* display, unsigned long first) {
    // The answers to requests not yet processed may still be on the way.
    if (display && LastKnownRequestProcessed(display) + 1 < NextRequest(display)) XSync(display, False);
    return trapDepth > 0 && anyFailed && lastFailed >= first;
}

bool XTrap::failed() const { return failedSince(display_, first_); }

}  // namespace plat
