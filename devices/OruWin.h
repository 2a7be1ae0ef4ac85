// The placements of the desktop's visible top-level windows, saved before
// the graphics device exists and put back after it is gone.
#pragma once

#include "platform/win32.h"

class OruWin {
public:
    explicit OruWin(HWND window);
    virtual ~OruWin();
    OruWin(const OruWin&) = delete;
    OruWin& operator=(const OruWin&) = delete;

    static void ClearWindowList();
    static void SaveWindowPlacements();
    static void RestoreWindowPlacements();
    static void DeleteWindowList();
    static void DeleteAll();
    static OruWin* Find(HWND window);
    static void Restore(OruWin* node);
    // Application value 1 saves, anything else restores.
    static BOOL EnumProc(HWND window, LPARAM value);

    HWND wnd;
    WINDOWPLACEMENT placement;
    OruWin* prev;
    OruWin* next;

    static OruWin* listHead;
};
