// The tables behind run-time loading and object creation, and the few hooks
// through which tests stand fakes in for real devices, clocks and dialogs.
#pragma once

#include "platform/win32.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct IDirect3DDevice8;

namespace plat {

// A built-in module: its name as LoadLibraryA takes it and its exports.
struct ModuleExport {
    const char* name;
    FARPROC proc;
};

// Registers (or replaces) a module; names compare case-insensitively.
void registerModule(const std::string& name, std::vector<ModuleExport> exports);
// Removes a module so that LoadLibraryA fails for it.
void removeModule(const std::string& name);
// Puts every module back as the program registered it.
void restoreModules();

// A built-in COM class: a factory that makes the object for an interface.
typedef std::function<HRESULT(REFIID iid, void** object)> ClassFactory;
void registerClass(const CLSID& clsid, ClassFactory factory);
void removeClass(const CLSID& clsid);
void restoreClasses();

// The program's own modules and classes, put into the tables on first use
// (builtins.cpp lists them; each platform module adds its register call).
void registerBuiltins();

// Time source for timeGetTime and Sleep; tests drive a fake clock through it.
struct Clock {
    std::function<DWORD()> now;
    std::function<void(DWORD)> sleep;
};
void setClock(Clock clock);
void resetClock();

// Message boxes: tests capture them instead of opening a dialog.
typedef std::function<int(const char* text, const char* caption)> MessageBoxHook;
void setMessageBoxHook(MessageBoxHook hook);

// Cursor display count as ShowCursor keeps it.
int cursorCount();

// Escape on the keyboard while our window has focus. A stand-in until the
// input word exists; tests force it with setEscapeOverride (-1 = real key).
bool escapeHeld();
void setEscapeOverride(int held);

// The 3D device: the module's registration, and for tests the back buffer
// read as 0xAARRGGBB rows and the name of the SDL renderer behind a device
// (both only for devices of ours).
void registerD3D8();
bool readBackBuffer(IDirect3DDevice8* device, int& width, int& height, std::vector<uint32_t>& pixels);
std::string rendererName(IDirect3DDevice8* device);

}  // namespace plat
