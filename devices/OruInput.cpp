/*
 * Merges the controller, the keyboard and the mouse into one word of button bits per frame, and
 * writes that word to a ring or reads an earlier one back. The DirectInput interface is created
 * first, then the devices from it; one that cannot be created stays null and is skipped. oiUpdate
 * moves everything on by one frame, and the two getters then answer from the live pair of words or
 * the replay pair, as oimUseReplay says.
 */
#include "devices/OruInput.h"

#include "engine/DebugLog.h"

#include <cstdlib>
#include <cstring>
#include <new>

OruInput* gOruInput = nullptr;

namespace {

// A pad that keeps reporting lost input gets this many Acquire calls a
// frame; the next frame tries again.
const int kMaxAcquireRetries = 16;

struct KeyBit {
    int dik;
    uint32_t bit;
};
// Z, X, C and V share the bits of the pad's first four buttons, so the game cannot tell the
// devices apart. Buttons 5 to 8 have no key.
const KeyBit kKeyBits[] = {
    {DIK_Z, OI_BUTTON1},  {DIK_X, OI_BUTTON2},     {DIK_C, OI_BUTTON3},   {DIK_V, OI_BUTTON4},
    {DIK_UP, OI_UP},      {DIK_DOWN, OI_DOWN},     {DIK_LEFT, OI_LEFT},   {DIK_RIGHT, OI_RIGHT},
    {DIK_ESCAPE, OI_ESCAPE}, {DIK_TAB, OI_TAB},
};

// Unacquire once, then drop every reference the device still holds.
void releaseDevice(IDirectInputDevice8A*& device) {
    if (device == nullptr) return;
    device->Unacquire();
    while (device->Release() != 0) {
    }
    device = nullptr;
}

}  // namespace

void oiInitializeOruInput(HWND window, HINSTANCE instance) {
    // The global must be set before the pad is created, because the enumeration callbacks reach
    // the object through it. The results below are ignored: input works with whichever devices
    // came up.
    gOruInput = new OruInput(window);
    gOruInput->CreateInterface(instance);
    gOruInput->CreateKeyDevice(window);
    gOruInput->oiCreatePadDevice(window);
    gOruInput->CreateMouseDevice(window);
}

void oiDisposeOruInput() {
    delete gOruInput;
    gOruInput = nullptr;
}

OruInput::OruInput(HWND window)
    : oimWnd(window),
      oimI8(nullptr),
      oimPad(nullptr),
      oimKey(nullptr),
      oimMouse(nullptr),
      oimButton(0),
      oimButtonOld(0),
      oimReplay(0),
      oimReplayOld(0),
      oimUseReplay(false),
      oimRecord(false),
      oimRingPos(0),
      oimRing(nullptr) {
    LogText("<OruInput::OruInput>\n");
    // Zeroed by the system page by page as it is first written: a game fills
    // the ring a word a frame, so what it never reaches takes no memory.
    oimRing = static_cast<uint32_t*>(calloc(OI_RING_SIZE, sizeof(uint32_t)));
    if (oimRing == nullptr) throw std::bad_alloc();
}

OruInput::~OruInput() {
    LogText("<OruInput::~OruInput>\n");
    free(oimRing);
    oimRing = nullptr;
    // The devices go before the interface that created them.
    releaseDevice(oimPad);
    releaseDevice(oimKey);
    releaseDevice(oimMouse);
    if (oimI8) {
        while (oimI8->Release() != 0) {
        }
        oimI8 = nullptr;
    }
}

// Leaves oimRingPos where it is. Writing all 0x40000 words of 4 bytes also makes the whole 1 MiB
// take memory, including pages no game has reached.
void OruInput::oiClearRing() { memset(oimRing, 0, OI_RING_SIZE * sizeof(uint32_t)); }

bool OruInput::CreateInterface(HINSTANCE instance) {
    LogText("<OruInput::CreateInterface>\n");
    LogText(" <Load dinput8.dll>\n");
    HMODULE module = LoadLibraryA("dinput8.dll");
    LogHex("  hInstDI8 =", LogHandle(module));
    LogText(" <GetProcAddress>\n");
    auto create = reinterpret_cast<DirectInput8CreateProc>(GetProcAddress(module, "DirectInput8Create"));
    LogHex("  DirectInput8Create =", LogHandle(reinterpret_cast<const void*>(create)));
    LogText(" <DirectInput8Create>\n");
    HRESULT hr = E_FAIL;
    if (create) {
        void* out = nullptr;
        hr = create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr);
        // Kept only on success; otherwise oimI8 stays null, which the device functions test before
        // they use it.
        if (hr == DI_OK) oimI8 = static_cast<IDirectInput8A*>(out);
    }
    if (hr != DI_OK) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    return true;
}

bool OruInput::CreateKeyDevice(HWND window) { return CreateSysDevice(window, true); }

bool OruInput::CreateMouseDevice(HWND window) { return CreateSysDevice(window, false); }

bool OruInput::CreateSysDevice(HWND window, bool keyboard) {
    LogText(keyboard ? "<OruInput::CreateKeyDevice>\n" : "<OruInput::CreateMouseDevice>\n");
    LogText(" <CreateDevice>\n");
    // A reference to the member itself, so that CreateDevice fills in oimKey or oimMouse directly.
    IDirectInputDevice8A*& device = keyboard ? oimKey : oimMouse;
    if (oimI8 == nullptr || FAILED(oimI8->CreateDevice(keyboard ? GUID_SysKeyboard : GUID_SysMouse, &device,
                                                         nullptr))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <SetDataFormat>\n");
    if (FAILED(device->SetDataFormat(keyboard ? &c_dfDIKeyboard : &c_dfDIMouse))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <SetCooperativeLevel>\n");
    // Foreground access is lost whenever the window is not in front, so the read functions must be
    // ready to acquire again.
    if (FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    // A failure here does no lasting harm: ReadKeys and ReadMouse acquire again after a failed
    // read.
    device->Acquire();
    return true;
}

// Called by EnumDevices for each attached controller. The first that can be created and reports
// its capabilities is kept in oimPad and ends the search; one that fails is dropped and the next
// is tried.
BOOL oigEnumJoyCallBack(const DIDEVICEINSTANCEA* instance, LPVOID) {
    LogText("  <oigEnumJoyCallBack>\n");
    OruInput* in = gOruInput;
    if (FAILED(in->oimI8->CreateDevice(instance->guidInstance, &in->oimPad, nullptr))) {
        in->oimPad = nullptr;
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    if (SUCCEEDED(in->oimPad->GetCapabilities(&caps))) return DIENUM_STOP;
    in->oimPad->Release();
    in->oimPad = nullptr;
    return DIENUM_CONTINUE;
}

// Called for each axis of the pad. With DIPH_BYID the range applies to that axis alone, and -1000
// to 1000 puts the 500 that ReadPad compares with at half deflection.
BOOL oigEnumAxesCallback(const DIDEVICEOBJECTINSTANCEA* object, LPVOID) {
    LogText("  <oigEnumAxesCallback>\n");
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -1000;
    range.lMax = 1000;
    return SUCCEEDED(gOruInput->oimPad->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE : DIENUM_STOP;
}

bool OruInput::oiCreatePadDevice(HWND window) {
    LogText("<OruInput::oiCreatePadDevice>\n");
    LogText(" <EnumDevices>\n");
    HRESULT hr = E_FAIL;
    if (oimI8) hr = oimI8->EnumDevices(DI8DEVCLASS_GAMECTRL, oigEnumJoyCallBack, nullptr, DIEDFL_ATTACHEDONLY);
    // The enumeration also succeeds when it finds no controller, so the pointer has to be tested
    // as well as the result.
    if (oimPad == nullptr || FAILED(hr)) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <SetDataFormat>\n");
    if (FAILED(oimPad->SetDataFormat(&c_dfDIJoystick))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <SetCooperativeLevel>\n");
    if (FAILED(oimPad->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <EnumObjects>\n");
    if (FAILED(oimPad->EnumObjects(oigEnumAxesCallback, nullptr, DIDFT_AXIS))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    LogText(" <SetProperty>\n");
    DIPROPDWORD mode{};
    mode.diph.dwSize = sizeof mode;
    mode.diph.dwHeaderSize = sizeof mode.diph;
    mode.diph.dwObj = 0;
    mode.diph.dwHow = DIPH_DEVICE;
    // Absolute axes report the stick's position, not its change since the last read, so a stick
    // held over keeps its direction bit set.
    mode.dwData = DIPROPAXISMODE_ABS;
    if (FAILED(oimPad->SetProperty(DIPROP_AXISMODE, &mode.diph))) {
        LogText(" [NG]\n");
        return false;
    }
    LogText(" [OK]\n");
    return true;
}

uint32_t OruInput::ReadPad() {
    // Poll fails while the pad is not acquired, as on the first frame, since oiCreatePadDevice
    // does not acquire it. Only DIERR_INPUTLOST is worth repeating at once; any other result ends
    // the loop.
    if (FAILED(oimPad->Poll())) {
        HRESULT hr = oimPad->Acquire();
        for (int i = 0; hr == DIERR_INPUTLOST && i < kMaxAcquireRetries; ++i) hr = oimPad->Acquire();
    }
    DIJOYSTATE s;
    // An unreadable pad counts as nothing held, so no button sticks when it is lost.
    if (FAILED(oimPad->GetDeviceState(sizeof s, &s))) return 0;
    uint32_t word = 0;
    // The button bits are consecutive from bit 0: i = 2 gives 0x0004, OI_BUTTON3.
    for (int i = 0; i < 8; ++i)
        if (s.rgbButtons[i] != 0) word |= OI_BUTTON1 << i;
    // At 499 the stick is still centred, at 500 it is right. The axes are tested separately, so a
    // diagonal sets two bits.
    if (s.lX >= 500) word |= OI_RIGHT;
    if (s.lX <= -500) word |= OI_LEFT;
    if (s.lY >= 500) word |= OI_DOWN;
    if (s.lY <= -500) word |= OI_UP;
    return word;
}

uint32_t OruInput::ReadKeys() {
    BYTE keys[256];
    if (FAILED(oimKey->GetDeviceState(sizeof keys, keys))) {
        // Prepares the next frame's read; this frame reports no keys.
        oimKey->Acquire();
        return 0;
    }
    uint32_t word = 0;
    // DirectInput marks a held key by the high bit of its byte.
    for (const KeyBit& k : kKeyBits)
        if (keys[k.dik] & 0x80) word |= k.bit;
    return word;
}

uint32_t OruInput::ReadMouse() {
    DIMOUSESTATE m;
    if (FAILED(oimMouse->GetDeviceState(sizeof m, &m))) {
        oimMouse->Acquire();
        return 0;
    }
    uint32_t word = 0;
    // Only the first two buttons count; movement is ignored.
    if (m.rgbButtons[0] != 0) word |= OI_BUTTON1;
    if (m.rgbButtons[1] != 0) word |= OI_BUTTON2;
    return word;
}

void OruInput::oiUpdate() {
    // The old word must be saved before the new one is built, or oiGetTrigger would find no
    // change.
    oimButtonOld = oimButton;
    oimButton = 0;
    if (oimPad) oimButton |= ReadPad();
    if (oimKey) oimButton |= ReadKeys();
    if (oimMouse) oimButton |= ReadMouse();
    if (oimRecord) {
        // While recording, the replay pair stands still; otherwise it follows the ring even when
        // oimUseReplay is off.
        oimRing[oimRingPos] = oimButton;
    } else {
        oimReplayOld = oimReplay;
        oimReplay = oimRing[oimRingPos];
    }
    // Recording and playback share this position, so a replay matches only if it starts at the
    // position its recording started from.
    oimRingPos += 1;
    if (oimRingPos >= OI_RING_SIZE) oimRingPos = 0;
}

uint32_t OruInput::oiGetButton() const { return oimUseReplay ? oimReplay : oimButton; }

uint32_t OruInput::oiGetTrigger() const {
    uint32_t now = oimUseReplay ? oimReplay : oimButton;
    uint32_t old = oimUseReplay ? oimReplayOld : oimButtonOld;
    // Keeps the bits that changed and are now set. From 0x0101 to 0x0102 the changed bits are
    // 0x0003 and the result is 0x0002: the new press counts, the release and the held direction do
    // not.
    return (old ^ now) & now;
}
