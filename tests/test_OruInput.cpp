/*
 * Drives the input service through fake DirectInput devices and checks the one button word that it
 * builds from keyboard, pad and mouse. A test fills in the state of the fakes, start() creates the
 * global gOruInput, and frame() runs one update and returns the current word. Pads have to be
 * added before start(), because the service looks for them only while it is being set up. The
 * later tests cover the ring of recorded words, the set-up log, and devices that fail, get lost or
 * are released.
 */
#include "devices/OruInput.h"

#include "engine/DebugLog.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"

namespace {

class OruInputTest : public ::testing::Test {
protected:
    void start() { oiInitializeOruInput(nullptr, nullptr); }
    // This also runs after a test that has already disposed of the service, so a second dispose
    // with gOruInput at null has to be harmless.
    void TearDown() override { oiDisposeOruInput(); }
    // Runs exactly one update, so the trigger word and the ring position move on by one step per
    // call. The result is the live word or the played-back one, depending on oimUseReplay.
    uint32_t frame() {
        gOruInput->oiUpdate();
        return gOruInput->oiGetButton();
    }
    // As a member it exists before start() and outlives TearDown(), so the devices are still there
    // when the service releases them.
    FakeDirectInput fake;
};

TEST_F(OruInputTest, StickAtHalfDeflectionOrMoreGivesADirection) {
    FakeDevice* pad = fake.addPad();
    start();
    // The axes run from -1000 to 1000, so 500 is half deflection and already counts, while 499
    // does not. Negative Y is up, and a diagonal sets two bits.
    const struct {
        LONG x, y;
        uint32_t bits;
    } cases[] = {
        {499, 0, 0},         {500, 0, OI_RIGHT}, {-499, 0, 0},          {-500, 0, OI_LEFT},
        {0, 499, 0},         {0, 500, OI_DOWN},  {0, -500, OI_UP},      {0, -499, 0},
        {1000, -1000, OI_RIGHT | OI_UP},
    };
    for (auto c : cases) {
        pad->pad.lX = c.x;
        pad->pad.lY = c.y;
        EXPECT_EQ(frame(), c.bits) << c.x << ", " << c.y;
    }
    pad->pad.lX = pad->pad.lY = 0;
    // Ten buttons are down but 0xFF has eight bits, so indexes 8 and 9 must add nothing. The stick
    // was centred first to keep direction bits out.
    for (int b = 0; b < 10; ++b) pad->pad.rgbButtons[b] = 0x80;
    EXPECT_EQ(frame(), 0xFFu);  // buttons 1 to 8 only
}

TEST_F(OruInputTest, HeldButtonTriggersOnceAndSourcesCombine) {
    start();
    fake.keyboard.keys[DIK_Z] = 0x80;
    EXPECT_EQ(frame(), OI_BUTTON1);
    // The trigger holds the bits that are set now and were clear in the frame before, so it drops
    // to 0 from the second frame on although Z stays down.
    EXPECT_EQ(gOruInput->oiGetTrigger(), OI_BUTTON1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame(), OI_BUTTON1);
        EXPECT_EQ(gOruInput->oiGetTrigger(), 0u);
    }
    // The left mouse button with Z held is the same bit: still no new press.
    fake.mouse.mouse.rgbButtons[0] = 0x80;
    EXPECT_EQ(frame(), OI_BUTTON1);
    EXPECT_EQ(gOruInput->oiGetTrigger(), 0u);
    // Both sources of button 1 are let go in the same frame in which button 2 goes down, so only
    // the new bit may trigger.
    fake.keyboard.keys[DIK_Z] = 0;
    fake.mouse.mouse.rgbButtons[0] = 0;
    fake.mouse.mouse.rgbButtons[1] = 0x80;
    EXPECT_EQ(frame(), OI_BUTTON2);
    EXPECT_EQ(gOruInput->oiGetTrigger(), OI_BUTTON2);
    fake.mouse.mouse.rgbButtons[1] = 0;
    // Every key of the table, and only those (the keypad arrows are not read).
    const int keys[] = {DIK_Z, DIK_X, DIK_C, DIK_V, DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_ESCAPE, DIK_TAB};
    for (int k : keys) fake.keyboard.keys[k] = 0x80;
    // 0x48 and 0x4B are the scan codes of keypad 8 and keypad 4, which are different keys from
    // DIK_UP and DIK_LEFT.
    fake.keyboard.keys[0x48] = fake.keyboard.keys[0x4B] = 0x80;
    // Ten keys give ten bits: 0x000F for Z, X, C and V, and 0x3F00 for the arrows, Escape and Tab.
    EXPECT_EQ(frame(), 0x3F0Fu);
    fake.keyboard.keys[DIK_Z] = 0x7F;  // only bit 0x80 counts
    EXPECT_EQ(frame(), 0x3F0Eu);
}

TEST_F(OruInputTest, LeftKeyAndStickRightGiveBothBits) {
    FakeDevice* pad = fake.addPad();
    start();
    fake.keyboard.keys[DIK_LEFT] = 0x80;
    pad->pad.lX = 800;
    // Opposite directions from two sources are simply combined; neither cancels the other.
    EXPECT_EQ(frame(), OI_LEFT | OI_RIGHT);
}

// The ring reads as zeros from the start, yet only the pages a game writes
// take memory: a fresh ring adds far less than its 1 MiB to what is resident.
TEST_F(OruInputTest, TheRingStartsZeroedWithoutTakingItsMemoryAtOnce) {
    size_t before = residentBytes();
    start();
    size_t after = residentBytes();
    // OI_RING_SIZE counts four-byte words, so times 4 is the size in bytes and the division leaves
    // a quarter of it, 256 KiB.
    EXPECT_LT(after, before + OI_RING_SIZE * 4 / 4) << before << " -> " << after;  // a quarter of it
    gOruInput->oimRingPos = 0;
    gOruInput->oimRecord = false;
    uint32_t seen = 0;
    // A step of 997 words is 3988 bytes, less than a 4 KiB page, so the walk reads from all such
    // pages of the ring. It has to come after the memory was measured, since it touches those
    // pages.
    for (uint32_t i = 0; i < OI_RING_SIZE; i += 997) seen |= gOruInput->oimRing[i];
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(gOruInput->oimRing[OI_RING_SIZE - 1], 0u);
}

TEST_F(OruInputTest, RecordingStoresEveryFrameAndWrapsAtTheEnd) {
    start();
    EXPECT_FALSE(gOruInput->oimRecord);  // playback until a live game starts
    gOruInput->oimRecord = true;
    // Starting on the last slot makes the very first recorded frame wrap the position to 0.
    gOruInput->oimRingPos = OI_RING_SIZE - 1;
    fake.keyboard.keys[DIK_X] = 0x80;
    frame();
    EXPECT_EQ(gOruInput->oimRing[OI_RING_SIZE - 1], OI_BUTTON2);
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
    fake.keyboard.keys[DIK_C] = 0x80;
    frame();
    // X is still down, so the stored word is the full held state and not just the newly pressed
    // button.
    EXPECT_EQ(gOruInput->oimRing[0], OI_BUTTON2 | OI_BUTTON3);
    EXPECT_EQ(gOruInput->oimRingPos, 1u);
    EXPECT_EQ(gOruInput->oimReplay, 0u);  // nothing is played back while recording
}

TEST_F(OruInputTest, PlaybackAdvancesEveryFrameAndTheSwitchChoosesTheWords) {
    start();
    // Played in order, these words should trigger button 1, then nothing, then only up. V is held
    // as the live key because its bit is in none of them, which shows where a word came from.
    gOruInput->oimRing[0] = OI_BUTTON1;
    gOruInput->oimRing[1] = OI_BUTTON1;
    gOruInput->oimRing[2] = OI_BUTTON1 | OI_UP;
    fake.keyboard.keys[DIK_V] = 0x80;
    frame();
    EXPECT_EQ(gOruInput->oimRingPos, 1u);
    EXPECT_EQ(gOruInput->oiGetButton(), OI_BUTTON4);  // live word while the switch is off
    // The switch takes effect in the getters, without another update: the played-back word was
    // already fetched by the frame above.
    gOruInput->oimUseReplay = true;
    EXPECT_EQ(gOruInput->oiGetButton(), OI_BUTTON1);
    EXPECT_EQ(gOruInput->oiGetTrigger(), OI_BUTTON1);
    frame();
    EXPECT_EQ(gOruInput->oiGetButton(), OI_BUTTON1);
    EXPECT_EQ(gOruInput->oiGetTrigger(), 0u);
    frame();
    EXPECT_EQ(gOruInput->oiGetTrigger(), OI_UP);
    EXPECT_EQ(gOruInput->oimReplayOld, OI_BUTTON1);
    gOruInput->oimUseReplay = false;
    EXPECT_EQ(gOruInput->oiGetButton(), OI_BUTTON4);
    EXPECT_EQ(gOruInput->oimRing[0], OI_BUTTON1);  // playback never writes
    gOruInput->oimRingPos = OI_RING_SIZE - 1;
    frame();
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
}

TEST_F(OruInputTest, NoControllerIsLoggedAndTheOtherDevicesStillCount) {
    TempDir dir;
    OpenDebugLog("log.txt");
    start();
    CloseDebugLog();
    std::string log = readFile("log.txt");
    // The log is searched piece by piece because the module handle printed after "hInstDI8 =" is
    // not a fixed value.
    EXPECT_NE(log.find("<OruInput::OruInput>\r\n<OruInput::CreateInterface>\r\n <Load dinput8.dll>\r\n  hInstDI8 ="),
              std::string::npos);
    EXPECT_NE(log.find(" <DirectInput8Create>\r\n [OK]\r\n<OruInput::CreateKeyDevice>\r\n <CreateDevice>\r\n [OK]\r\n"
                       " <SetDataFormat>\r\n [OK]\r\n <SetCooperativeLevel>\r\n [OK]\r\n"),
              std::string::npos);
    // With no pad added the enumeration finds nothing and logs [NG], yet set-up continues with the
    // mouse.
    EXPECT_NE(log.find("<OruInput::oiCreatePadDevice>\r\n <EnumDevices>\r\n [NG]\r\n<OruInput::CreateMouseDevice>"),
              std::string::npos);
    EXPECT_EQ(fake.createdWith, 0x0800u);
    EXPECT_EQ(gOruInput->oimPad, nullptr);
    EXPECT_EQ(fake.keyboard.format, &c_dfDIKeyboard);
    EXPECT_EQ(fake.mouse.coop, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(fake.keyboard.acquires, 1);
    fake.keyboard.keys[DIK_Z] = 0x80;
    fake.mouse.mouse.rgbButtons[1] = 0x80;
    EXPECT_EQ(frame(), OI_BUTTON1 | OI_BUTTON2);
}

TEST_F(OruInputTest, PadSetUpTakesTheFirstThatAnswersAndSetsTheAxes) {
    FakeDevice* broken = fake.addPad();
    broken->capsResult = E_FAIL;
    FakeDevice* pad = fake.addPad();
    pad->axes = 3;
    fake.addPad();
    start();
    EXPECT_EQ(gOruInput->oimPad, pad);
    EXPECT_EQ(broken->refs, 0u);  // released again
    // The first pad fails its capabilities query and the second is accepted, which ends the
    // enumeration before the third is offered.
    EXPECT_EQ(fake.enumCallbacks, 2);
    ASSERT_EQ(pad->ranges.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(pad->ranges[i].obj, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i));
        EXPECT_EQ(pad->ranges[i].min, -1000);
        EXPECT_EQ(pad->ranges[i].max, 1000);
    }
    EXPECT_EQ(pad->axisMode, int(DIPROPAXISMODE_ABS));  // for the whole device
    EXPECT_EQ(pad->format, &c_dfDIJoystick);
    EXPECT_EQ(pad->acquires, 0);  // the first frame acquires it
    // A poll that reports a device not yet acquired is what makes the frame call Acquire.
    pad->pollResult = DIERR_NOTACQUIRED;
    frame();
    EXPECT_EQ(pad->acquires, 1);
}

TEST_F(OruInputTest, AFailedRangeStopsTheAxisWalkAndALostPadGivesNothing) {
    FakeDevice* pad = fake.addPad();
    pad->axes = 4;
    pad->rangeResult = E_FAIL;
    start();
    // The fake notes the failed attempt too: one entry for four axes means that the walk ended at
    // the first.
    EXPECT_EQ(pad->ranges.size(), 1u);
    EXPECT_EQ(gOruInput->oimPad, pad);  // still used
    // Unplugged: every Acquire reports lost input; the frame gives up and goes on.
    pad->pollResult = DIERR_INPUTLOST;
    pad->acquireResults = {DIERR_INPUTLOST};
    pad->acquireRepeatsLast = true;
    pad->readResult = DIERR_INPUTLOST;
    pad->pad.rgbButtons[0] = 0x80;
    fake.keyboard.keys[DIK_TAB] = 0x80;
    EXPECT_EQ(frame(), OI_TAB);
    // The pad is retried more than once within a frame, but the retries must be bounded or frame()
    // would not return.
    EXPECT_GT(pad->acquires, 1);
    // Plugged in again: Acquire succeeds, the read works.
    pad->acquireResults.clear();
    pad->pollResult = pad->readResult = DI_OK;
    EXPECT_EQ(frame(), OI_TAB | OI_BUTTON1);
}

TEST_F(OruInputTest, WithoutFocusReadsFailAndAreAcquiredAgainEachFrame) {
    start();
    fake.keyboard.readResult = fake.mouse.readResult = DIERR_INPUTLOST;
    fake.keyboard.keys[DIK_Z] = 0x80;
    fake.mouse.mouse.rgbButtons[0] = 0x80;
    int before = fake.keyboard.acquires;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), 0u);
    // Keyboard and mouse get one Acquire per failed frame, with no retry loop like the pad's. The
    // count is relative because set-up has already acquired them once.
    EXPECT_EQ(fake.keyboard.acquires, before + 3);
    EXPECT_EQ(fake.mouse.acquires, before + 3);
    fake.keyboard.readResult = fake.mouse.readResult = DI_OK;
    EXPECT_EQ(frame(), OI_BUTTON1);
}

TEST_F(OruInputTest, WithoutTheInterfaceNoDeviceExistsAndTheWordIsZero) {
    fake.createResult = E_FAIL;
    fake.addPad();
    start();
    EXPECT_EQ(gOruInput->oimI8, nullptr);
    EXPECT_EQ(gOruInput->oimKey, nullptr);
    EXPECT_EQ(gOruInput->oimPad, nullptr);
    EXPECT_EQ(gOruInput->oimMouse, nullptr);
    fake.keyboard.keys[DIK_ESCAPE] = 0x80;
    EXPECT_EQ(frame(), 0u);
    oiDisposeOruInput();
    // The second start covers the other way to have no interface: the library itself cannot be
    // loaded.
    plat::removeModule("dinput8.dll");
    start();
    EXPECT_EQ(gOruInput->oimI8, nullptr);
}

TEST_F(OruInputTest, AFailedSetUpStepKeepsTheDeviceInUse) {
    fake.keyboard.coopResult = DIERR_INVALIDPARAM;
    fake.mouseFails = true;
    start();
    EXPECT_EQ(gOruInput->oimKey, &fake.keyboard);
    EXPECT_EQ(gOruInput->oimMouse, nullptr);
    // Set-up stops at the failed cooperative level, before its Acquire, but keeps the device
    // pointer, so later frames still read the keyboard.
    EXPECT_EQ(fake.keyboard.acquires, 0);  // not acquired by the failed set-up
    fake.keyboard.keys[DIK_C] = 0x80;
    EXPECT_EQ(frame(), OI_BUTTON3);
}

TEST_F(OruInputTest, DisposeUnacquiresOnceAndReleasesEverythingToZero) {
    FakeDevice* pad = fake.addPad();
    start();
    // Extra references are added after set-up, so a single Release per object would leave the
    // counts above zero.
    pad->refs = fake.keyboard.refs = 3;
    fake.refs = 4;
    oiDisposeOruInput();
    for (FakeDevice* d : {pad, &fake.keyboard, &fake.mouse}) {
        EXPECT_EQ(d->unacquires, 1);
        EXPECT_EQ(d->refs, 0u);
    }
    EXPECT_EQ(fake.refs, 0u);
    EXPECT_EQ(gOruInput, nullptr);
}

}  // namespace
