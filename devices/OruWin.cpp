/*
 * Records where the visible top-level windows stand and later moves them back. Saving creates one
 * node per window, which links itself into the shared list; restoring looks each window up by
 * handle, applies its placement and deletes the node. Nodes of windows closed meanwhile remain
 * until DeleteWindowList.
 */
#include "devices/OruWin.h"

OruWin* OruWin::listHead = nullptr;

OruWin::OruWin(HWND window) : wnd(window), placement{}, prev(nullptr), next(listHead) {
    if (listHead) listHead->prev = this;
    listHead = this;
    // GetWindowPlacement requires the length to be set beforehand.
    placement.length = sizeof placement;
    GetWindowPlacement(wnd, &placement);
}

OruWin::~OruWin() {
    if (prev)
        prev->next = next;
    else
        listHead = next;
    if (next) next->prev = prev;
}

// Forgets the nodes without deleting them, unlike DeleteAll.
void OruWin::ClearWindowList() { listHead = nullptr; }

void OruWin::SaveWindowPlacements() { EnumWindows(EnumProc, 1); }

void OruWin::RestoreWindowPlacements() { EnumWindows(EnumProc, 0); }

void OruWin::DeleteWindowList() { DeleteAll(); }

void OruWin::DeleteAll() {
    while (listHead) delete listHead;
}

OruWin* OruWin::Find(HWND window) {
    for (OruWin* n = listHead; n; n = n->next)
        if (n->wnd == window) return n;
    return nullptr;
}

void OruWin::Restore(OruWin* node) {
    if (IsWindow(node->wnd)) SetWindowPlacement(node->wnd, &node->placement);
}

BOOL OruWin::EnumProc(HWND window, LPARAM value) {
    if (value == 1) {
        if (IsWindowVisible(window)) new OruWin(window);
    } else if (OruWin* node = Find(window)) {
        Restore(node);
        delete node;
    }
    return TRUE;
}
