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

// Free disk space as the file writes see it: once this many more bytes are
// written, every write fails as on a full disk. Negative (the start) is no limit.
void setDiskSpace(long long bytes);

// The steps of a replacing write (replaceFile) as they happen, for tests
// that count them or stop the process at one: the temporary file made and
// written in full, renamed over the target, or the target written in place.
enum class FileStep { TemporaryWritten, Renamed, WrittenInPlace };
typedef std::function<void(FileStep step, const char* target)> FileStepHook;
void setFileStepHook(FileStepHook hook);

// One step of a replacing write made to fail with this error number, as a
// full disk or inode table or an odd file system fails it; 0 lets the step
// run for real again. Making the temporary file, giving it the old file's
// mode, writing it, and bringing the renamed folder entry to the disk.
enum class FileFault { CreateTemporary, ChangeMode, WriteTemporary, SyncFolder };
void setFileFault(FileFault step, int error);

// Message boxes: tests capture them instead of opening a dialog.
typedef std::function<int(const char* text, const char* caption)> MessageBoxHook;
void setMessageBoxHook(MessageBoxHook hook);

// Wakes the application's message loop from any thread, as a window
// message would, without doing anything else.
void wakeMessageLoop();

// Cursor display count as ShowCursor keeps it.
int cursorCount();

// Virtual game controllers, attached in this order after any real ones.
// attachVirtualPad answers the pad's number, or -1 when SDL has none.
int attachVirtualPad(int axes, int buttons);
// Axis values -32768..32767 and button states, from axis or button 0 on.
void setVirtualPad(int pad, const std::vector<int>& axes, const std::vector<bool>& buttons);
// Unplugs every virtual controller.
void detachVirtualPads();

// The 3D device's pixel centres lie on whole numbers, OpenGL's half a pixel
// further on: pre-transformed vertices shifted by this cover and sample the
// same pixels. It is 1/256 short of a half, the rasteriser's own step, so
// that a sample landing exactly on a texel edge or a quad edge on a whole
// number takes the texel and the pixel right of and below it, as the device
// does, instead of whichever way the interpolation rounds.
const float kPixelCentreShift = 0.5f - 1.0f / 256;

// The sound output's format: 16-bit signed samples at this rate and channel
// count. The game's effects are stored in it, so loading them converts nothing.
const int kMixRate = 44100;
const int kMixChannels = 2;

// The effects join the music through a soft limiter: a sum up to the
// threshold (of full scale) passes unchanged, above it the excess bends
// smoothly toward the ceiling, which it never passes.
const float kLimitThreshold = 0.8f;
const float kLimitCeiling = 0.98f;
int16_t limitSample(float sum);

// The effects' room (on from the start); tests of exact levels turn it off.
void setEffectsRoom(bool on);

// The loudest sample of the mixed sound output since the previous call (the
// first call starts the watch and answers 0).
int takeSoundPeak();
// Whether the music player's output is playing (also while it fades).
bool musicPlaying();
// Waits until every music player has started, or given up, the tune of its
// last play: a play returns at once and its file is read on a thread of
// the player's own.
void waitForMusicStart();

// The mixer-channel calls through which the sound effects start and stop,
// for tests of their order. SDL_mixer mixes on its own thread between any
// two of them and drops a channel's effects whenever the channel halts,
// ends or starts again. Members left empty are the real mixer's.
struct EffectChannelCalls {
    std::function<bool(int channel)> playing;
    std::function<void(int channel)> halt;
    std::function<void(int channel)> attachToBus;  // the effects' bus becomes the channel's one effect
    std::function<bool(int channel, int loops)> play;  // the channel's effect sound, from its start
};
void setEffectChannelCalls(EffectChannelCalls calls);

// The desktop's top-level windows as the window-placement calls see them
// (over Xlib when SDL runs on X11, none otherwise). Tests stand a fake list
// in; null puts the real desktop back. The caller keeps ownership.
struct Desktop {
    virtual ~Desktop() = default;
    virtual std::vector<HWND> windows() = 0;
    virtual bool visible(HWND window) = 0;
    virtual bool exists(HWND window) = 0;
    virtual bool get(HWND window, WINDOWPLACEMENT* placement) = 0;
    virtual bool set(HWND window, const WINDOWPLACEMENT& placement) = 0;
};
void setDesktop(Desktop* desktop);

// The 3D device: the module's registration, and for tests the back buffer
// read as 0xAARRGGBB rows and the name of the SDL renderer behind a device
// (both only for devices of ours).
void registerD3D8();
// The frame being drawn, or once presented the frame the window shows. A
// frame drawn straight into the window is gone after the present unless the
// devices keep a copy of each one they present (tests turn that on).
bool readBackBuffer(IDirect3DDevice8* device, int& width, int& height, std::vector<uint32_t>& pixels);
void keepPresentedFrames(bool keep);
// Whether this frame is drawn straight into the window (shown at 1:1), not
// through a render texture that the present scales.
bool drawsStraightIntoWindow(IDirect3DDevice8* device);
std::string rendererName(IDirect3DDevice8* device);
// Writes 0xAARRGGBB pixels as a PNG file.
bool savePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace plat
