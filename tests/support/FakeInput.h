// A fake "dinput8.dll" for tests: a keyboard, a mouse and any number of
// pads whose states and answers the test sets. Install() puts it into the
// module table; the destructor puts the built-in module back.
#pragma once

#include "platform/dinput8.h"
#include "platform/hooks.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

// These fakes answer from public fields that the test sets, and they count or store what the code
// under test does to them. Constructing a FakeDirectInput makes it the current one and registers
// create() as DirectInput8Create. create() hands out that same object, CreateDevice picks one of
// its devices by GUID, and the device then answers from its own fields. current() is a single
// static pointer, so only one FakeDirectInput can be in use at a time. Reference counts are plain
// numbers: reaching zero deletes nothing.
struct FakeDevice : IDirectInputDevice8A {
    explicit FakeDevice(int kind) : kind(kind) {
        memset(keys, 0, sizeof keys);
        memset(&mouse, 0, sizeof mouse);
        memset(&pad, 0, sizeof pad);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs > 0 ? --refs : 0; }

    HRESULT GetCapabilities(DIDEVCAPS*) override { return capsResult; }
    // Offers axis instances 0 to axes - 1, so the default 2 gives instances 0 and 1. An early
    // DIENUM_STOP ends the loop but does not change the result.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD) override {
        for (int i = 0; i < axes; ++i) {
            DIDEVICEOBJECTINSTANCEA o{};
            o.dwSize = sizeof o;
            o.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i);
            if (callback(&o, context) == DIENUM_STOP) break;
        }
        return enumObjectsResult;
    }
    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        if (property == DIPROP_RANGE) {
            auto* r = reinterpret_cast<const DIPROPRANGE*>(header);
            // Stored before the result is chosen, so a range the fake refuses is still on record.
            ranges.push_back({header->dwObj, r->lMin, r->lMax});
            return rangeResult;
        }
        // The 100 marks a header that does not address the whole device: value 0 set with
        // DIPH_DEVICE leaves axisMode 0, with any other dwHow 100. It stays -1 until the property
        // is set.
        if (property == DIPROP_AXISMODE)
            axisMode = int(reinterpret_cast<const DIPROPDWORD*>(header)->dwData) + (header->dwHow == DIPH_DEVICE ? 0 : 100);
        return axisModeResult;
    }
    HRESULT Acquire() override {
        ++acquires;
        if (acquireResults.empty()) return DI_OK;
        HRESULT hr = acquireResults.front();
        // With results A, B queued the calls answer A, B, DI_OK; with acquireRepeatsLast they
        // answer A, B, B and so on, because the last entry is never popped.
        if (acquireResults.size() > 1 || !acquireRepeatsLast) acquireResults.pop_front();
        return hr;
    }
    HRESULT Unacquire() override {
        ++unacquires;
        return DI_OK;
    }
    // The size has to match the device's kind for anything to be copied; otherwise the caller's
    // buffer keeps its contents and the answer is still DI_OK.
    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        if (FAILED(readResult)) return readResult;
        if (kind == 1 && size == 256) memcpy(data, keys, 256);
        if (kind == 2 && size == sizeof mouse) memcpy(data, &mouse, sizeof mouse);
        if (kind == 3 && size == sizeof pad) memcpy(data, &pad, sizeof pad);
        return DI_OK;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* f) override {
        format = f;
        return formatResult;
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD flags) override {
        window = w;
        coop = flags;
        return coopResult;
    }
    HRESULT Poll() override {
        ++polls;
        return pollResult;
    }

    struct Range {
        DWORD obj;
        LONG min, max;
    };
    int kind;  // 1 keyboard, 2 mouse, 3 pad
    uint32_t refs = 1;
    BYTE keys[256];
    DIMOUSESTATE mouse;
    DIJOYSTATE pad;
    int axes = 2;
    HRESULT readResult = DI_OK, pollResult = DI_OK, capsResult = DI_OK, formatResult = DI_OK, coopResult = DI_OK,
            enumObjectsResult = DI_OK, rangeResult = DI_OK, axisModeResult = DI_OK;
    std::deque<HRESULT> acquireResults;  // answered in turn, then DI_OK
    bool acquireRepeatsLast = false;     // keep answering the last one
    int acquires = 0, unacquires = 0, polls = 0, axisMode = -1;
    std::vector<Range> ranges;
    const DIDATAFORMAT* format = nullptr;
    HWND window = nullptr;
    DWORD coop = 0;
};

struct FakeDirectInput : IDirectInput8A {
    FakeDirectInput() : keyboard(1), mouse(2) {
        // create() uses current() without a null check, so the pointer is set before the module
        // can be found.
        current() = this;
        plat::registerModule("dinput8.dll", {{"DirectInput8Create", reinterpret_cast<FARPROC>(&create)}});
    }
    ~FakeDirectInput() override {
        // The reverse of the constructor: the module entry goes first, then the pointer that
        // create() relies on.
        plat::restoreModules();
        current() = nullptr;
        for (FakeDevice* p : pads) delete p;
    }
    // The pad stays owned by this object and dies with it. Its index in `pads` decides the GUID it
    // is enumerated and created under.
    FakeDevice* addPad() {
        pads.push_back(new FakeDevice(3));
        return pads.back();
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs > 0 ? --refs : 0; }
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown*) override {
        *device = nullptr;
        FakeDevice* d = nullptr;
        // A device told to fail leaves d null, just as an unknown GUID does, and both end in
        // DIERR_DEVICENOTREG.
        if (guid == GUID_SysKeyboard) d = keyboardFails ? nullptr : &keyboard;
        if (guid == GUID_SysMouse) d = mouseFails ? nullptr : &mouse;
        // Only Data1 is compared, and it must follow the same formula as in EnumDevices: the third
        // pad, index 2, is 0xFA4E0002.
        for (size_t i = 0; i < pads.size(); ++i)
            if (guid.Data1 == 0xFA4E0000u + i && !padCreateFails[i]) d = pads[i];
        if (d == nullptr) return DIERR_DEVICENOTREG;
        *device = d;
        return DI_OK;
    }
    // Reports pads only, whatever device class or flags are asked for. enumCallbacks includes the
    // call that answered DIENUM_STOP.
    HRESULT EnumDevices(DWORD, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override {
        for (size_t i = 0; i < pads.size(); ++i) {
            ++enumCallbacks;
            DIDEVICEINSTANCEA d{};
            d.dwSize = sizeof d;
            d.guidInstance.Data1 = 0xFA4E0000u + uint32_t(i);
            if (callback(&d, context) == DIENUM_STOP) break;
        }
        return enumResult;
    }

    // Returns a reference so that the constructor and destructor can assign through it.
    static FakeDirectInput*& current() {
        static FakeDirectInput* c = nullptr;
        return c;
    }
    static HRESULT create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown*) {
        FakeDirectInput* f = current();
        // Noted before the result is checked, so a test can see the requested version even when
        // creation fails.
        f->createdWith = version;
        if (FAILED(f->createResult) || iid != IID_IDirectInput8A) return f->createResult;
        *out = static_cast<IDirectInput8A*>(f);
        return DI_OK;
    }

    FakeDevice keyboard, mouse;
    std::vector<FakeDevice*> pads;
    bool padCreateFails[4] = {false, false, false, false};
    bool keyboardFails = false, mouseFails = false;
    HRESULT createResult = DI_OK, enumResult = DI_OK;
    DWORD createdWith = 0;
    int enumCallbacks = 0;
    uint32_t refs = 1;
};
