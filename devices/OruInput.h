// The per-frame input word from the game controller, the keyboard and the
// mouse, and the ring of input words that replays are saved from and demos
// are played back from.
#pragma once

#include "platform/dinput8.h"

#include <cstdint>

#define OI_BUTTON1 0x0001u
#define OI_BUTTON2 0x0002u
#define OI_BUTTON3 0x0004u
#define OI_BUTTON4 0x0008u
#define OI_BUTTON5 0x0010u
#define OI_BUTTON6 0x0020u
#define OI_BUTTON7 0x0040u
#define OI_BUTTON8 0x0080u
#define OI_UP 0x0100u
#define OI_DOWN 0x0200u
#define OI_LEFT 0x0400u
#define OI_RIGHT 0x0800u
#define OI_ESCAPE 0x1000u
#define OI_TAB 0x2000u

// 72.8 minutes at 60 frames per second.
#define OI_RING_SIZE 0x40000u

class OruInput {
public:
    explicit OruInput(HWND window);
    ~OruInput();
    OruInput(const OruInput&) = delete;
    OruInput& operator=(const OruInput&) = delete;

    bool CreateInterface(HINSTANCE instance);
    bool CreateKeyDevice(HWND window);
    bool oiCreatePadDevice(HWND window);
    bool CreateMouseDevice(HWND window);
    void oiClearRing();

    // Once per frame: reads the devices into the live word, then records it
    // into the ring or plays the next ring word back.
    void oiUpdate();
    // The word the game sees, and the bits newly set in it this frame.
    uint32_t oiGetButton() const;
    uint32_t oiGetTrigger() const;

    HWND oimWnd;
    IDirectInput8A* oimI8;
    IDirectInputDevice8A* oimPad;
    IDirectInputDevice8A* oimKey;
    IDirectInputDevice8A* oimMouse;
    uint32_t oimButton;
    uint32_t oimButtonOld;
    uint32_t oimReplay;
    uint32_t oimReplayOld;
    bool oimUseReplay;
    bool oimRecord;
    uint32_t oimRingPos;
    uint32_t* oimRing;

private:
    bool CreateSysDevice(HWND window, bool keyboard);
    uint32_t ReadPad();
    uint32_t ReadKeys();
    uint32_t ReadMouse();
};

extern OruInput* gOruInput;

void oiInitializeOruInput(HWND window, HINSTANCE instance);
void oiDisposeOruInput();

BOOL oigEnumJoyCallBack(const DIDEVICEINSTANCEA* instance, LPVOID context);
BOOL oigEnumAxesCallback(const DIDEVICEOBJECTINSTANCEA* object, LPVOID context);
