// Keyboard, mouse and game controllers over SDL2.
#include "platform/dinput8.h"

#include "platform/com_internal.h"
#include "platform/hooks.h"
#include "platform/sdl_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Serves the keyboard, mouse and controllers that SDL2 sees through DirectInput-style objects. The
// registered export creates an Input, which lists the controllers and makes a Device for a GUID. A
// Device needs a data format before Acquire, and must be acquired before its state can be read;
// losing focus or the controller ends the acquisition until Acquire succeeds again. Input holds
// SDL's joystick subsystem open and every Device holds a reference to its Input, so the subsystem
// outlasts the opened pads. The functions at the end attach simulated pads that come up through
// the same SDL list as real ones.
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID DIPROP_RANGE = {0x4D524F50, 0x0004, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DIPROP_AXISMODE = {0x4D524F50, 0x0002, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The second value is the buffer size GetDeviceState insists on, the third the device kind that
// SetDataFormat compares with kind_.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256, 1};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE), 2};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE), 3};

namespace {

const GUID IID_IDirectInputDevice8A = {0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};
// Instance ids of controllers carry this tag and the SDL instance id.
const uint32_t kPadTag = 0x50414431;  // "PAD1"

struct KeyMap {
    int dik;
    SDL_Scancode sdl;
};
// This table is the whole keyboard as far as readKeys is concerned: a key missing here reads as
// up. Scancodes name physical positions, so the player's keyboard layout does not matter.
const KeyMap kKeys[] = {
    {DIK_ESCAPE, SDL_SCANCODE_ESCAPE}, {DIK_TAB, SDL_SCANCODE_TAB},   {DIK_Z, SDL_SCANCODE_Z},
    {DIK_X, SDL_SCANCODE_X},           {DIK_C, SDL_SCANCODE_C},       {DIK_V, SDL_SCANCODE_V},
    {DIK_UP, SDL_SCANCODE_UP},         {DIK_LEFT, SDL_SCANCODE_LEFT}, {DIK_RIGHT, SDL_SCANCODE_RIGHT},
    {DIK_DOWN, SDL_SCANCODE_DOWN},
};

// Bounds range_ and the pointer table in readPad; the three places that ask SDL for an axis count
// clamp it to this.
const int kAxes = 8;  // X, Y, Z, Rx, Ry, Rz, two sliders

// False for a handle with no SDL window behind it and while SDL video is not running, so
// foreground devices cannot be acquired then.
bool hasFocus(HWND window) {
    SDL_Window* w = plat::sdlWindow(window);
    return w != nullptr && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetKeyboardFocus() == w;
}

class Input;

// One class covers all three kinds, with kind_ choosing the branch. The pad members and range_
// matter for kind 3 alone.
class Device : public plat::RefCounted<IDirectInputDevice8A> {
public:
    Device(Input* owner, int kind);

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (caps == nullptr) return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = DWORD(kind_);
        caps->dwAxes = caps->dwButtons = caps->dwPOVs = 0;
        if (kind_ == 2) caps->dwButtons = 3;
        if (kind_ == 3) {
            if (!attached()) return DIERR_UNPLUGGED;
            // Clamped to what readPad can deliver: a pad with 10 axes and 40 buttons is reported
            // as 8 and 32.
            caps->dwAxes = DWORD(std::min(SDL_JoystickNumAxes(pad_), kAxes));
            caps->dwButtons = DWORD(std::min(SDL_JoystickNumButtons(pad_), 32));
        }
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD flags) override {
        if (callback == nullptr) return DIERR_INVALIDPARAM;
        // Only the axes of a controller are offered.
        if (kind_ != 3 || !(flags & DIDFT_AXIS) || !attached()) return DI_OK;
        int n = std::min(SDL_JoystickNumAxes(pad_), kAxes);
        for (int i = 0; i < n; ++i) {
            DIDEVICEOBJECTINSTANCEA o{};
            o.dwSize = sizeof o;
            // Axis i is the i-th LONG of the state, the same order as the pointer table in
            // readPad. The instance number put into dwType is what SetProperty takes back to set
            // the range of a single axis.
            o.dwOfs = DWORD(i * sizeof(LONG));
            o.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i);
            snprintf(o.tszName, sizeof o.tszName, "Axis %d", i);
            if (callback(&o, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        if (property == DIPROP_AXISMODE) {
            if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
            // The cast relies on the dwSize check above, which establishes that the header begins
            // a DIPROPDWORD.
            DWORD mode = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            // Only absolute axes are delivered.
            return mode == DIPROPAXISMODE_ABS ? DI_OK : DIERR_INVALIDPARAM;
        }
        if (property == DIPROP_RANGE) {
            if (kind_ != 3 || header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
            auto* r = reinterpret_cast<const DIPROPRANGE*>(header);
            // Refusing empty and reversed ranges keeps the span in readPad positive.
            if (r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
            if (header->dwHow == DIPH_DEVICE) {
                for (auto& a : range_) a = {r->lMin, r->lMax};
                return DI_OK;
            }
            if (header->dwHow != DIPH_BYID) return DIERR_INVALIDPARAM;
            int axis = DIDFT_GETINSTANCE(header->dwObj);
            // Must come before range_ is indexed, since the axis number comes straight from the
            // caller.
            if (!(header->dwObj & DIDFT_AXIS) || axis >= kAxes) return DIERR_INVALIDPARAM;
            range_[axis] = {r->lMin, r->lMax};
            return DI_OK;
        }
        return DIERR_INVALIDPARAM;
    }

    // The format, focus and controller checks come before the test for an existing acquisition, so
    // a repeated call can still fail; S_FALSE means the device was already acquired and remains
    // usable. An unplugged controller is looked for again here, which makes Acquire the way back
    // after a lost one.
    HRESULT Acquire() override {
        if (format_ == nullptr) return DIERR_INVALIDPARAM;
        if ((coop_ & DISCL_FOREGROUND) && !hasFocus(window_)) return DIERR_OTHERAPPHASPRIO;
        if (kind_ == 3 && !attached() && !reopen()) return DIERR_UNPLUGGED;
        if (acquired_) return S_FALSE;
        acquired_ = true;
        if (kind_ == 2) SDL_GetRelativeMouseState(nullptr, nullptr);  // motion counts from here
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!acquired_) return S_FALSE;
        acquired_ = false;
        return DI_OK;
    }

    // GetDeviceState does not refresh SDL's joystick data itself, so a controller should be polled
    // before it is read. The check runs before the update, so an unplugging first noticed by this
    // update is reported by the next call.
    HRESULT Poll() override {
        if (kind_ != 3) return S_FALSE;  // nothing to poll: the state is always current
        HRESULT hr = usable();
        if (FAILED(hr)) return hr;
        SDL_JoystickUpdate();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        // The size match is what lets the readers below fill the caller's buffer without further
        // checks, for instance 256 bytes for the keyboard.
        if (data == nullptr || format_ == nullptr || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
        HRESULT hr = usable();
        if (FAILED(hr)) return hr;
        if (kind_ == 1) readKeys(static_cast<BYTE*>(data));
        if (kind_ == 2) readMouse(static_cast<DIMOUSESTATE*>(data));
        if (kind_ == 3) readPad(static_cast<DIJOYSTATE*>(data));
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (format == nullptr || format->dwSize != sizeof(DIDATAFORMAT) || DWORD(kind_) != format->kind)
            return DIERR_INVALIDPARAM;
        // The pointer is kept, not a copy, so the format must outlive the device.
        format_ = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        bool exclusive = flags & DISCL_EXCLUSIVE, nonexclusive = flags & DISCL_NONEXCLUSIVE;
        bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair must be given; both or neither is refused. Afterwards only
        // DISCL_FOREGROUND influences behaviour.
        if (exclusive == nonexclusive || foreground == background) return DIERR_INVALIDPARAM;
        // Foreground cooperation follows one of our own windows.
        if (foreground && plat::sdlWindow(window) == nullptr) return DIERR_INVALIDPARAM;
        window_ = window;
        coop_ = flags;
        return DI_OK;
    }

    // SDL opens by list index, which shifts as controllers come and go, so the lasting instance id
    // is looked up first. The GUID is remembered for reopen, which cannot use the id because a
    // replugged pad gets a new one.
    bool openPad(SDL_JoystickID id) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
            pad_ = SDL_JoystickOpen(i);
            if (pad_) guid_ = SDL_JoystickGetGUID(pad_);
            return pad_ != nullptr;
        }
        return false;
    }

protected:
    ~Device() override;

private:
    bool attached() const { return pad_ != nullptr && SDL_JoystickGetAttached(pad_); }

    // A controller that was unplugged and plugged in again comes back as a
    // new SDL instance of the same kind.
    bool reopen() {
        // Brings SDL's list up to date, so that a pad plugged in since the last update can be
        // found.
        SDL_JoystickUpdate();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
            if (memcmp(&g, &guid_, sizeof g) != 0) continue;
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (j == nullptr) continue;
            // The old handle is closed after the new one has opened, so a failed attempt leaves
            // pad_ as it was.
            if (pad_) SDL_JoystickClose(pad_);
            pad_ = j;
            return true;
        }
        return false;
    }

    // Reads fail once the device lost its window's focus or its controller.
    HRESULT usable() {
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (((coop_ & DISCL_FOREGROUND) && !hasFocus(window_)) || (kind_ == 3 && !attached())) {
            // The loss is reported once as DIERR_INPUTLOST; later reads give DIERR_NOTACQUIRED
            // until Acquire succeeds.
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    void readKeys(BYTE* keys) {
        memset(keys, 0, 256);
        // Without SDL video the buffer stays zeroed, so all keys read as up and the call still
        // succeeds.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        for (const KeyMap& k : kKeys)
            if (state[k.sdl]) keys[k.dik] = 0x80;
    }

    void readMouse(DIMOUSESTATE* m) {
        memset(m, 0, sizeof *m);
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        int dx = 0, dy = 0;
        // Reading resets SDL's running total, so the result is the motion since the previous read.
        // The total is shared by all mouse devices: two of them would split the motion between
        // them.
        Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
        m->lX = dx;
        m->lY = dy;
        // SDL numbers the right button 3; the state's second byte is the right button.
        if (buttons & SDL_BUTTON_LMASK) m->rgbButtons[0] = 0x80;
        if (buttons & SDL_BUTTON_RMASK) m->rgbButtons[1] = 0x80;
        if (buttons & SDL_BUTTON_MMASK) m->rgbButtons[2] = 0x80;
    }

    void readPad(DIJOYSTATE* s) {
        memset(s, 0, sizeof *s);
        for (DWORD& pov : s->rgdwPOV) pov = 0xFFFFFFFFu;  // centred
        LONG* axes[kAxes] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz, &s->rglSlider[0], &s->rglSlider[1]};
        int n = std::min(SDL_JoystickNumAxes(pad_), kAxes);
        for (int i = 0; i < n; ++i) {
            // Maps SDL's -32768..32767 linearly onto the axis range, rounding to nearest. With a
            // range of -1000..1000 the span is 2000: a centred stick gives raw 32768, the division
            // yields 1000 and the result is 0, while raw 0 and 65535 land exactly on -1000 and
            // 1000. The 64-bit types keep the product from overflowing with wide ranges.
            int64_t raw = int64_t(SDL_JoystickGetAxis(pad_, i)) + 32768;  // 0 .. 65535
            int64_t span = int64_t(range_[i].max) - range_[i].min;
            *axes[i] = LONG(range_[i].min + (raw * span * 2 + 65535) / (2 * 65535));
        }
        int buttons = std::min(SDL_JoystickNumButtons(pad_), 32);
        for (int i = 0; i < buttons; ++i) s->rgbButtons[i] = SDL_JoystickGetButton(pad_, i) ? 0x80 : 0;
    }

    struct Range {
        LONG min, max;
    };
    Input* owner_;
    int kind_;  // 1 keyboard, 2 mouse, 3 controller
    const DIDATAFORMAT* format_ = nullptr;
    HWND window_ = nullptr;
    // The default lets a device be acquired without SetCooperativeLevel and without regard to
    // focus.
    DWORD coop_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool acquired_ = false;
    SDL_Joystick* pad_ = nullptr;
    SDL_JoystickGUID guid_{};
    Range range_[kAxes] = {{0, 65535}, {0, 65535}, {0, 65535}, {0, 65535},
                           {0, 65535}, {0, 65535}, {0, 65535}, {0, 65535}};
};

class Input : public plat::RefCounted<IDirectInput8A> {
public:
    Input() : plat::RefCounted<IDirectInput8A>(IID_IDirectInput8A) {
        // A failure here is not fatal: keyboard and mouse devices can still be created, and
        // controllers are simply not offered.
        joysticks_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }

    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown*) override {
        if (device == nullptr) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (guid == GUID_SysKeyboard) {
            *device = new Device(this, 1);
            return DI_OK;
        }
        if (guid == GUID_SysMouse) {
            *device = new Device(this, 2);
            return DI_OK;
        }
        if (guid.Data1 == kPadTag && joysticks_) {
            auto* d = new Device(this, 3);
            // Rebuilds the id that EnumDevices split into two halves: 0x00012345 travels as Data2
            // = 0x0001 and Data3 = 0x2345.
            if (!d->openPad(SDL_JoystickID(uint32_t(guid.Data2) << 16 | guid.Data3))) {
                d->Release();
                return DIERR_DEVICENOTREG;
            }
            *device = d;
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override {
        if (callback == nullptr) return DIERR_INVALIDPARAM;
        // Any other device class succeeds without a callback, so the keyboard and mouse are not
        // listed; they are created by their fixed GUIDs.
        if (devType != DI8DEVCLASS_GAMECTRL || !joysticks_) return DI_OK;
        SDL_JoystickUpdate();
        // Collect first: a callback may open devices, which changes nothing
        // in SDL's list, but keeps the walk independent of it.
        std::vector<DIDEVICEINSTANCEA> found;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            DIDEVICEINSTANCEA d{};
            d.dwSize = sizeof d;
            uint32_t id = uint32_t(SDL_JoystickGetDeviceInstanceID(i));
            d.guidInstance = {kPadTag, uint16_t(id >> 16), uint16_t(id), {0, 0, 0, 0, 0, 0, 0, 0}};
            SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
            // SDL's GUID describes the model rather than the single unit, so two identical pads
            // share a product GUID and differ in guidInstance.
            memcpy(&d.guidProduct, g.data, sizeof d.guidProduct);
            d.dwDevType = DI8DEVCLASS_GAMECTRL;
            const char* name = SDL_JoystickNameForIndex(i);
            snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name ? name : "");
            snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name ? name : "");
            found.push_back(d);
        }
        for (const auto& d : found)
            if (callback(&d, context) == DIENUM_STOP) break;
        return DI_OK;
    }

protected:
    ~Input() override {
        // SDL counts subsystem starts, so this gives back just the one taken in the constructor,
        // and nothing if that failed.
        if (joysticks_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

private:
    bool joysticks_;
};

Device::Device(Input* owner, int kind)
    : plat::RefCounted<IDirectInputDevice8A>(IID_IDirectInputDevice8A), owner_(owner), kind_(kind) {
    owner_->AddRef();  // devices keep the joystick subsystem alive
}

// The pad is closed before the owner is released, because that release may be the last and shut
// the joystick subsystem down.
Device::~Device() {
    if (pad_) SDL_JoystickClose(pad_);
    owner_->Release();
}

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown*) {
    if (out == nullptr) return DIERR_INVALIDPARAM;
    *out = nullptr;
    // Just the exact version passes; the two errors tell the caller on which side it missed.
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A) return DIERR_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new Input());
    return DI_OK;
}

}  // namespace

namespace plat {

void registerInputModule() {
    // The function has internal linkage, so this table entry is how it is reached from outside.
    registerModule("dinput8.dll", {{"DirectInput8Create", reinterpret_cast<FARPROC>(&DirectInput8Create)}});
}

// ---- virtual controllers for tests

namespace {
// A pad's position in this list is the number handed to the caller, so entries are not removed
// singly.
std::vector<SDL_Joystick*>& virtualPads() {
    static std::vector<SDL_Joystick*> pads;
    return pads;
}
}  // namespace

// Returns the pad's number, or -1 on failure. Each attached pad keeps one start of the joystick
// subsystem, which detachVirtualPads gives back.
int attachVirtualPad(int axes, int buttons) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    SDL_Joystick* j = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (j == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return -1;
    }
    virtualPads().push_back(j);
    return int(virtualPads().size()) - 1;
}

// Axis values are in SDL's range of -32768..32767, and inputs beyond the given vectors keep their
// values. An unknown pad number throws from at(). The closing update is what makes the new values
// visible to readers.
void setVirtualPad(int pad, const std::vector<int>& axes, const std::vector<bool>& buttons) {
    SDL_Joystick* j = virtualPads().at(size_t(pad));
    for (size_t i = 0; i < axes.size(); ++i) SDL_JoystickSetVirtualAxis(j, int(i), Sint16(axes[i]));
    for (size_t i = 0; i < buttons.size(); ++i) SDL_JoystickSetVirtualButton(j, int(i), buttons[i] ? 1 : 0);
    SDL_JoystickUpdate();
}

void detachVirtualPads() {
    for (SDL_Joystick* j : virtualPads()) {
        // The id has to be read while the handle is open; it then finds the pad's current list
        // index, which detaching requires.
        SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Numbering starts again at 0, so pad numbers handed out earlier are no longer valid.
    virtualPads().clear();
    SDL_JoystickUpdate();
}

}  // namespace plat
