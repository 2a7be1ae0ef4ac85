// The platform's input devices over SDL2, through the built-in "dinput8.dll".
#include "platform/dinput8.h"

#include "platform/hooks.h"
#include "platform/vcl.h"

#include <gtest/gtest.h>

namespace {

// Carries the interface into the enumeration callback and the results out. The caller owns the
// reference in pad and must release it; pad stays null when no device could be opened.
struct Found {
    IDirectInput8A* di;
    IDirectInputDevice8A* pad = nullptr;
    int seen = 0;
};

// Counts a device before trying to open it, so seen also includes those that failed. Enumeration
// stops at the first one that opens.
BOOL takeFirst(const DIDEVICEINSTANCEA* d, LPVOID context) {
    auto* f = static_cast<Found*>(context);
    ++f->seen;
    return SUCCEEDED(f->di->CreateDevice(d->guidInstance, &f->pad, nullptr)) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// The context is the device itself. Each axis is addressed by its own id, so the range is set axis
// by axis rather than for the whole device.
BOOL rangeEach(const DIDEVICEOBJECTINSTANCEA* o, LPVOID context) {
    DIPROPRANGE r{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), o->dwType, DIPH_BYID}, -1000, 1000};
    static_cast<IDirectInputDevice8A*>(context)->SetProperty(DIPROP_RANGE, &r.diph);
    return DIENUM_CONTINUE;
}

class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        HMODULE m = LoadLibraryA("dinput8.dll");
        auto create = reinterpret_cast<DirectInput8CreateProc>(GetProcAddress(m, "DirectInput8Create"));
        ASSERT_NE(create, nullptr);
        void* out = nullptr;
        EXPECT_EQ(create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
        ASSERT_EQ(create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        di = static_cast<IDirectInput8A*>(out);
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The count must reach 0
    // here, so a test that keeps a reference to the interface fails.
    void TearDown() override {
        plat::detachVirtualPads();
        if (di) {
            EXPECT_EQ(di->Release(), 0u);
        }
    }
    IDirectInput8A* di = nullptr;
};

TEST_F(DirectInputTest, KeyboardAndMouseReadOnlyWhileOurWindowHasFocus) {
    TApplication app;
    app.Initialize();
    TForm form(&app, "t", 64, 64);  // never focused under the headless driver
    for (const GUID* g : {&GUID_SysKeyboard, &GUID_SysMouse}) {
        IDirectInputDevice8A* d = nullptr;
        ASSERT_EQ(di->CreateDevice(*g, &d, nullptr), DI_OK);
        // Compares addresses, not GUID contents, which works because the loop walks pointers to
        // these same two objects.
        bool keyboard = g == &GUID_SysKeyboard;
        EXPECT_EQ(d->SetDataFormat(keyboard ? &c_dfDIMouse : &c_dfDIKeyboard), DIERR_INVALIDPARAM);
        ASSERT_EQ(d->SetDataFormat(keyboard ? &c_dfDIKeyboard : &c_dfDIMouse), DI_OK);
        EXPECT_EQ(d->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
        ASSERT_EQ(d->SetCooperativeLevel(form.Handle(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(d->Acquire(), DIERR_OTHERAPPHASPRIO);
        BYTE state[256];
        DWORD size = keyboard ? 256 : sizeof(DIMOUSESTATE);
        EXPECT_TRUE(FAILED(d->GetDeviceState(size, state)));
        // In the background the same device reads (nothing is pressed here).
        ASSERT_EQ(d->SetCooperativeLevel(form.Handle(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(d->Acquire(), DI_OK);
        // The fill makes a zero meaningful: a byte the call left unwritten would still read 0xAA.
        memset(state, 0xAA, sizeof state);
        ASSERT_EQ(d->GetDeviceState(size, state), DI_OK);
        for (DWORD i = 0; i < size; ++i) EXPECT_EQ(state[i], 0) << i;
        // For the keyboard this is 257 bytes, one more than state holds, so the size must be
        // refused before anything is written.
        EXPECT_EQ(d->GetDeviceState(size + 1, state), DIERR_INVALIDPARAM);
        EXPECT_EQ(d->Release(), 0u);
    }
}

TEST_F(DirectInputTest, TheFirstPadsAxesSpanTheRangeAndItsButtonsRead) {
    // Looks for real controllers before attaching the virtual one, since takeFirst could otherwise
    // open a real pad whose axes and buttons the test cannot set.
    Found none{di};
    ASSERT_EQ(di->EnumDevices(DI8DEVCLASS_GAMECTRL, takeFirst, &none, DIEDFL_ATTACHEDONLY), DI_OK);
    int real = none.seen;
    // Released before the possible skip, because TearDown still expects the interface's last
    // reference.
    if (none.pad) none.pad->Release();
    if (real > 0) GTEST_SKIP() << "a real controller comes first";
    int v = plat::attachVirtualPad(2, 10);
    if (v < 0) GTEST_SKIP() << "no virtual controllers in this SDL";
    Found f{di};
    di->EnumDevices(DI8DEVCLASS_GAMECTRL, takeFirst, &f, DIEDFL_ATTACHEDONLY);
    ASSERT_NE(f.pad, nullptr);
    IDirectInputDevice8A* pad = f.pad;
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(pad->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 2u);
    EXPECT_EQ(caps.dwButtons, 10u);
    ASSERT_EQ(pad->SetDataFormat(&c_dfDIJoystick), DI_OK);
    // A background device accepts a null window, unlike the foreground request in the test above.
    ASSERT_EQ(pad->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(pad->EnumObjects(rangeEach, pad, DIDFT_AXIS), DI_OK);
    DIPROPDWORD mode{{sizeof mode, sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAXISMODE_ABS};
    EXPECT_EQ(pad->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
    EXPECT_EQ(pad->Poll(), DIERR_NOTACQUIRED);
    ASSERT_EQ(pad->Acquire(), DI_OK);

    // Raw values are scaled to the nearest integer, not truncated: 16383 * 1000 / 32767 is 499.98
    // and gives 500, while 16350 comes to 498.98 and gives 499.
    const struct {
        int raw;
        LONG value;
    } cases[] = {{-32768, -1000}, {32767, 1000}, {0, 0}, {-16384, -500}, {16383, 500}, {16350, 499}};
    for (auto c : cases) {
        // The second axis gets the opposite value, so mixing up the axes shows in lX for every
        // case but 0. Button 1 stays up between two pressed ones to catch a shifted index.
        plat::setVirtualPad(v, {c.raw, -c.raw}, {true, false, true});
        ASSERT_EQ(pad->Poll(), DI_OK);
        DIJOYSTATE s;
        ASSERT_EQ(pad->GetDeviceState(sizeof s, &s), DI_OK);
        EXPECT_EQ(s.lX, c.value) << c.raw;
        EXPECT_EQ(s.rgbButtons[0], 0x80);
        EXPECT_EQ(s.rgbButtons[1], 0);
        EXPECT_EQ(s.rgbButtons[2], 0x80);
    }
    // Unplugged: reads fail and Acquire cannot bring it back.
    plat::detachVirtualPads();
    EXPECT_TRUE(FAILED(pad->Poll()));
    EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
    DIJOYSTATE s;
    EXPECT_TRUE(FAILED(pad->GetDeviceState(sizeof s, &s)));
    // Plugged in again: a new instance of the same kind, reopened by Acquire.
    int again = plat::attachVirtualPad(2, 10);
    ASSERT_GE(again, 0);
    // Full deflection reading 1000 below shows that the range set before the unplugging still
    // holds, as neither the data format nor the range is set again. Button 1, up in the earlier
    // cases, proves the state comes from the new instance.
    plat::setVirtualPad(again, {32767, 0}, {false, true});
    EXPECT_EQ(pad->Acquire(), DI_OK);
    ASSERT_EQ(pad->Poll(), DI_OK);
    ASSERT_EQ(pad->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 1000);
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    EXPECT_EQ(pad->Release(), 0u);
}

}  // namespace
