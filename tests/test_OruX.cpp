/*
 * Exercises the Direct3D 8 layer in three settings: descrambling on plain buffers, start-up and
 * state calls against a fake Direct3D that records what it is asked, and texture loading and
 * presenting on a real device. OruX keeps its Direct3D object, device and texture slots in static
 * members, so whatever a test creates has to be disposed of before the next one starts. Many
 * checks compare the debug log, which logOf captures by running one piece of work between opening
 * and closing the log file.
 */
#include "devices/OruX.h"
#include "engine/VNMain.h"

#include "engine/DebugLog.h"
#include "devices/VNAssets.h"
#include "support/FakeD3D8.h"
#include "support/RealDevice.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The debug log of one piece of work, CR LF turned back into "\n".
template <class F>
std::string logOf(F work) {
    // The log goes to the current folder under a fixed name, so calls to logOf must not be nested:
    // an inner one would close the outer one's log.
    OpenDebugLog("log.txt");
    work();
    CloseDebugLog();
    std::string raw = readFile("log.txt"), out;
    for (char c : raw)
        if (c != '\r') out += c;
    // Closing the log appends these 13 characters. They are cut off by length, so the expected
    // texts in the tests hold only what the work itself wrote.
    const std::string trailer = "\nEnd of Log.\n";
    return out.substr(0, out.size() - trailer.size());
}

// Goes through LogHandle, as a pointer may be wider than the unsigned int that "%x" prints; the
// expected text then shows the reduced value, as the log does.
std::string hexOf(const void* p) {
    char b[32];
    snprintf(b, sizeof b, "%x", LogHandle(p));
    return b;
}

TEST(OruXDescramble, SubtractsTheTableEntryOfTheOffsetModulo256AndWraps) {
    const unsigned char* t = OruX::oxmScrambleTable;
    int big = 0;  // an entry larger than 1, so that a stored 1 wraps below zero
    while (t[big] < 2) ++big;
    // 600 bytes run through the 256-entry table twice and into a third pass, so offsets 256 and
    // 512 both test the wrap of the index.
    std::vector<char> buf(600, 0);
    buf[big] = 1;
    buf[256 + big] = 1;
    // A stored byte equal to its table entry must come out as zero; offset 512 uses entry 0 again.
    buf[512] = char(t[0]);
    OruX::oxDescramble(buf.data(), unsigned(buf.size()));
    // The stored 1 minus entry e is 1 - e, which modulo 256 equals 257 - e. With e = 5 that is -4,
    // stored as 252.
    EXPECT_EQ((unsigned char)buf[big], (unsigned char)(257 - t[big]));
    EXPECT_EQ(buf[256 + big], buf[big]);  // byte 256 + i uses entry i
    EXPECT_EQ(buf[512], 0);
    EXPECT_EQ((unsigned char)buf[300], (unsigned char)(256 - t[300 % 256]) % 256);
}

TEST(OruXDescramble, UndoesTheGeneratorsScrambling) {
    std::vector<unsigned char> plain(1000);
    // The pattern steps by 7 and wraps at 256, so neighbouring bytes differ and a shifted table
    // index would show up in the comparison.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = (unsigned char)(i * 7 + 3);
    std::vector<unsigned char> stored = plain;
    scrambleImage(stored);
    // Without this check the round trip would also pass if both directions did nothing.
    EXPECT_NE(stored, plain);
    OruX::oxDescramble(reinterpret_cast<char*>(stored.data()), unsigned(stored.size()));
    EXPECT_EQ(stored, plain);
}

// Runs OruX on a fake Direct3D. Tear-down releases the textures first, then the device and the
// Direct3D object, and only then removes the fake: OruX's static pointers lead into d3d, which is
// still alive at that point.
class OruXFake : public ::testing::Test {
protected:
    void SetUp() override { fake::install(&d3d); }
    void TearDown() override {
        OruX::oxDisposeTexture();
        OruX::oxDisposeX();
        fake::restore();
    }
    TempDir dir;
    fake::Direct3D d3d;
};

TEST_F(OruXFake, WindowedStartLogsEachStepAndAsksForTheWindowsSize) {
    HWND window = reinterpret_cast<HWND>(0x1234);
    std::string log = logOf([&] { OruX::oxInitializeX(window, true, true, 640, 480, false, 0, 60); });
    EXPECT_EQ(OruX::oxmI8, &d3d);
    EXPECT_EQ(OruX::oxmDev8, &d3d.device);
    // The whole log is compared, so wording, spacing and order all count, including the spelling
    // "refrash". The display mode is the fake adapter's; format 22 is D3DFMT_X8R8G8B8, which the
    // back buffer is checked for below.
    EXPECT_EQ(log, "<OruX::oxInitializeX>\n <Load d3d8.dll>\n  hInstD3D8 =" + hexOf(LoadLibraryA("d3d8.dll")) +
                       "\n <GetProcAddress>\n  Direct3DCreate8 =" + hexOf(reinterpret_cast<void*>(&fake::create)) +
                       "\n <Direct3DCreate8>\n  oxmI8 =" + hexOf(&d3d) +
                       "\n <GetAdapterDisplayMode>\n  width        =1024\n  height       =768\n"
                       "  refrash rate =75\n  format       =22\n <CreateDevice>\n  [OK]\n  oxmDev8 =" +
                       hexOf(&d3d.device) + "\n");
    const D3DPRESENT_PARAMETERS& p = d3d.params;
    EXPECT_EQ(d3d.adapterSeen, D3DADAPTER_DEFAULT);
    EXPECT_EQ(d3d.typeSeen, D3DDEVTYPE_HAL);
    EXPECT_EQ(d3d.focusSeen, window);
    // 0x20 is D3DCREATE_SOFTWARE_VERTEXPROCESSING.
    EXPECT_EQ(d3d.flagsSeen, 0x20u);
    // In windowed mode a size of zero makes Direct3D take the window's client area, so the 640 by
    // 480 passed in must not appear here. The 60 Hz is dropped likewise, since a windowed device
    // has to ask for rate 0.
    EXPECT_EQ(p.BackBufferWidth, 0u);
    EXPECT_EQ(p.BackBufferHeight, 0u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, nullptr);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.EnableAutoDepthStencil, FALSE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
}

// Each case pairs the present interval with a depth buffer choice. The kind picks the depth
// format: 0 gives D16, 1 gives D24X8 and 2 gives D32. The format is filled in even when depth is
// off, as the first case shows.
TEST_F(OruXFake, FullScreenAsksForTheSizeAndRateAndPresentsAtOnce) {
    struct Case {
        bool immediate, depth;
        uint8_t kind;
        UINT interval;
        D3DFORMAT format;
        DWORD clearFlags;
    };
    for (const Case& c : {Case{true, false, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DFMT_D16, 1},
                          Case{false, true, 1, D3DPRESENT_INTERVAL_ONE, D3DFMT_D24X8, 3},
                          Case{true, true, 2, D3DPRESENT_INTERVAL_IMMEDIATE, D3DFMT_D32, 3}}) {
        OruX::oxInitializeX(nullptr, false, c.immediate, 640, 480, c.depth, c.kind, 60);
        const D3DPRESENT_PARAMETERS& p = d3d.params;
        EXPECT_EQ(p.BackBufferWidth, 640u);
        EXPECT_EQ(p.BackBufferHeight, 480u);
        EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
        EXPECT_EQ(p.Windowed, FALSE);
        EXPECT_EQ(p.FullScreen_RefreshRateInHz, 60u);
        EXPECT_EQ(p.FullScreen_PresentationInterval, c.interval);
        EXPECT_EQ(p.EnableAutoDepthStencil, c.depth ? TRUE : FALSE);
        EXPECT_EQ(p.AutoDepthStencilFormat, c.format);
        // Drops the calls recorded so far, so that the one left is the clear.
        d3d.device.calls.clear();
        OruX::oxClear(0x00123456);
        ASSERT_EQ(d3d.device.calls.size(), 1u);
        // Flag 1 clears the colour target and 2 the depth buffer, so a device with depth gets 3.
        // Clearing depth without having a depth buffer would make the real call fail, hence the
        // plain 1 in the first case. The colour is recorded in hex, followed by depth 1.0 and
        // stencil 0.
        EXPECT_EQ(d3d.device.calls[0], "Clear 0 " + std::to_string(c.clearFlags) + " 123456 1.000000 0");
        // The next case creates its own device, so this one has to go first.
        OruX::oxDisposeX();
    }
}

TEST_F(OruXFake, AFailedDeviceIsLoggedAndLeftNull) {
    d3d.createResult = D3DERR_NOTAVAILABLE;
    std::string log = logOf([] { OruX::oxInitializeX(nullptr, true, true, 640, 480, false, 0, 60); });
    EXPECT_EQ(OruX::oxmDev8, nullptr);
    EXPECT_NE(log.find(" <CreateDevice>\n  [NG]\n  oxmDev8 =0\n"), std::string::npos) << log;
    // The Direct3D object was created although the device was not, so disposal has to cope with a
    // null device and still clear oxmI8.
    std::string disposed = logOf([] { OruX::oxDisposeX(); });
    EXPECT_EQ(disposed, "<OruX::oxDisposeX>\n");
    EXPECT_EQ(OruX::oxmI8, nullptr);
}

TEST_F(OruXFake, AMissingModuleGivesNoObjectAndNoDevice) {
    // One failure runs down the whole chain: no module gives no entry point, that gives no
    // Direct3D object, and start-up must then log [NG] instead of calling through a null pointer.
    plat::removeModule("d3d8.dll");
    std::string log = logOf([] { OruX::oxInitializeX(nullptr, true, true, 640, 480, false, 0, 60); });
    EXPECT_EQ(OruX::oxmI8, nullptr);
    EXPECT_EQ(OruX::oxmDev8, nullptr);
    EXPECT_NE(log.find("  hInstD3D8 =0\n <GetProcAddress>\n  Direct3DCreate8 =0\n <Direct3DCreate8>\n  oxmI8 =0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  [NG]\n  oxmDev8 =0\n"), std::string::npos) << log;
}

TEST_F(OruXFake, RenderStatesAreSetInTheirGroupsAndOrder) {
    OruX::oxInitializeX(nullptr, true, true, 640, 480, false, 0, 60);
    // Start-up may have made device calls of its own; only those of SetRenderStates are to be
    // compared.
    d3d.device.calls.clear();
    VNMain::SetRenderStates();
    auto tss = [](int t, unsigned v) { return "SetTextureStageState 0 " + std::to_string(t) + " " + std::to_string(v); };
    auto rs = [](int s, unsigned v) { return "SetRenderState " + std::to_string(s) + " " + std::to_string(v); };
    // Alpha and colour are both texture times diffuse, blended over the target by source alpha,
    // with culling, lighting and depth turned off. The vectors are compared whole, so an added,
    // missing or reordered call fails the test.
    std::vector<std::string> want = {
        tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE),  tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
        tss(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),  tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
        tss(D3DTSS_COLORARG1, D3DTA_TEXTURE),  tss(D3DTSS_COLORARG2, D3DTA_DIFFUSE),
        rs(D3DRS_ALPHABLENDENABLE, TRUE),      rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), rs(D3DRS_CULLMODE, D3DCULL_NONE),
        rs(D3DRS_LIGHTING, FALSE),             rs(D3DRS_ZENABLE, D3DZB_FALSE),
        rs(D3DRS_ZWRITEENABLE, FALSE)};
    EXPECT_EQ(d3d.device.calls, want);
}

TEST_F(OruXFake, SlotTableOfNoSlotsIsRefused) {
    // A refusal logs only the heading line; the [OK] line appears once a table is really made.
    std::string log = logOf([] { EXPECT_FALSE(OruX::oxInitializeTexture(0)); });
    EXPECT_EQ(log, "<OruX::oxInitializeTexture>\n");
    log = logOf([] { EXPECT_TRUE(OruX::oxInitializeTexture(5)); });
    EXPECT_EQ(log, "<OruX::oxInitializeTexture>\n [OK]\n");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(OruX::oxmTexArray[i], nullptr);
}

// Texture loading needs the real device: the decoder makes SDL textures.
class OruXSlots : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests below can rely on a
    // working device and five empty slots, 0 to 4.
    void SetUp() override {
        ASSERT_TRUE(gfx.ok());
        ASSERT_TRUE(OruX::oxInitializeTexture(5));
    }
    TempDir dir;
    RealDevice gfx;
};

TEST_F(OruXSlots, EveryImageFileOfTheGeneratorLoadsWithItsSize) {
    // Indexed by slot: the first four images are 512 pixels square, the fifth 128.
    const UINT size[TEX_COUNT] = {512, 512, 512, 512, 128};
    for (int slot = 0; slot < TEX_COUNT; ++slot) {
        std::string path = std::string(RUN_DIR) + "/" + VNTextureFile[slot];
        IDirect3DTexture8* t = OruX::oxLoadTextureP(path.c_str(), 0, slot);
        ASSERT_NE(t, nullptr) << path;
        EXPECT_EQ(OruX::oxmTexArray[slot], t);
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(0, &d), D3D_OK);
        EXPECT_EQ(d.Width, size[slot]) << path;
        EXPECT_EQ(d.Height, size[slot]) << path;
    }
}

TEST_F(OruXSlots, AFilledSlotRefusesASecondLoadAndKeepsItsTexture) {
    std::string path = std::string(RUN_DIR) + "/pixel/sys.dat";
    IDirect3DTexture8* first = OruX::oxLoadTextureP(path.c_str(), 0, 3);
    ASSERT_NE(first, nullptr);
    // The log holds no line about opening a file, so the slot is checked before anything is read.
    // A null result here means the slot was taken, not that it is empty.
    std::string log = logOf([&] { EXPECT_EQ(OruX::oxLoadTextureP(path.c_str(), 0, 3), nullptr); });
    EXPECT_EQ(log, "<OruX::oxLoadTextureP>\n [ERR] TexArray used =3\n");
    EXPECT_EQ(OruX::oxmTexArray[3], first);
}

TEST_F(OruXSlots, AMissingFileLeavesTheSlotEmpty) {
    std::string log = logOf([] { EXPECT_EQ(OruX::oxLoadTextureP("pixel/none.dat", 0, 2), nullptr); });
    // rfind with position 0 tests for a prefix: the log has to begin with these two lines.
    EXPECT_EQ(log.rfind("<OruX::oxLoadTextureP>\n<OFFile::OFFile>\n", 0), 0u) << log;
    EXPECT_EQ(log.find("D3DX"), std::string::npos) << log;
    // The [OK] line is written even though nothing was loaded. Only the zero handle in the log, or
    // the null result, tells of the failure.
    EXPECT_NE(log.find("<OFFile::~OFFile>\n [OK] TexArray  =2\n      TexHandle =0\n"), std::string::npos) << log;
    EXPECT_EQ(OruX::oxmTexArray[2], nullptr);
}

TEST_F(OruXSlots, AnImageTheDecoderRejectsLeavesTheSlotEmpty) {
    // An empty file takes the same path as a garbage one: it reaches the decoder and is turned
    // down there, whereas a missing file never gets that far. Both rounds use slot 1, which works
    // because a failed load leaves it free.
    for (const std::string& bytes : {std::string("not an image at all"), std::string()}) {
        writeFile("bad.dat", bytes);
        std::string log = logOf([] { EXPECT_EQ(OruX::oxLoadTextureP("bad.dat", 0, 1), nullptr); });
        EXPECT_NE(log.find(" D3DXCreateTextureFromFileInMemoryEx [ERR]\n"), std::string::npos) << log;
        EXPECT_NE(log.find(" [OK] TexArray  =1\n      TexHandle =0\n"), std::string::npos) << log;
        EXPECT_EQ(OruX::oxmTexArray[1], nullptr);
    }
}

TEST_F(OruXSlots, AnUnscrambledImageIsRejectedToo) {
    // The stored bytes are descrambled first, so a plain PNG no longer decodes.
    std::string path = std::string(RUN_DIR) + "/pixel/sys.dat";
    std::string stored = readFile(path);
    // The loader will run the same subtraction again over these bytes, which turns the readable
    // image into noise.
    OruX::oxDescramble(&stored[0], unsigned(stored.size()));
    writeFile("plain.dat", stored);
    EXPECT_EQ(OruX::oxLoadTextureP("plain.dat", 0, 0), nullptr);
}

TEST(OruXDevice, WindowedDeviceDrawsThroughOpenGLStraightIntoTheWindow) {
    RealDevice gfx;
    ASSERT_TRUE(gfx.ok());
    EXPECT_EQ(plat::rendererName(OruX::oxmDev8), "opengl");
    // The clear starts the frame, so the question of how it is drawn is asked after it.
    OruX::oxClear(0x00204060);
    EXPECT_TRUE(plat::drawsStraightIntoWindow(OruX::oxmDev8));
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x204060u);
    // The last of the 640 * 480 = 307200 pixels, at index 307199. Checking both corners shows that
    // the clear covered the whole buffer; the mask leaves out the top byte.
    EXPECT_EQ(px[479 * 640 + 639] & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Once shown, the frame is read from the copy kept at the present...
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    EXPECT_EQ(px[240 * 640 + 320] & 0xFFFFFF, 0x204060u);
    // ...until the next frame starts; without the copy there is nothing to read.
    OruX::oxClear(0x00FF8000);
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    EXPECT_EQ(px[240 * 640 + 320] & 0xFFFFFF, 0xFF8000u);
    plat::keepPresentedFrames(false);
    EXPECT_EQ(OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    // The setting is global to the platform layer, so it is put back for the tests that follow.
    plat::keepPresentedFrames(true);
}

// Whether a frame goes straight into the window is decided as it starts, by
// the window's size then; a window that grows during a frame still reads back
// the back buffer only.
TEST(OruXDevice, AWindowOfAnotherSizeGetsItsFramesThroughATextureFromTheNextFrameOn) {
    TForm form(nullptr, "Mirokane", 640, 480);
    OruX::oxInitializeX(form.Handle(), true, true, 640, 480, false, 0, 60);
    ASSERT_NE(OruX::oxmDev8, nullptr);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // An empty frame of one colour. The clear comes first because it starts the frame and so
    // settles which way it is drawn.
    auto frame = [&](D3DCOLOR colour) {
        OruX::oxClear(colour);
        EXPECT_EQ(OruX::oxmDev8->BeginScene(), D3D_OK);
        EXPECT_EQ(OruX::oxmDev8->EndScene(), D3D_OK);
    };
    // A failed ASSERT leaves only this lambda, not the test around it.
    auto presented = [&](uint32_t colour) {
        EXPECT_EQ(OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
        ASSERT_EQ(px.size(), size_t(640 * 480));
        EXPECT_EQ(px[0] & 0xFFFFFF, colour);
        EXPECT_EQ(px[479 * 640 + 639] & 0xFFFFFF, colour);
    };
    frame(0x00102030);
    EXPECT_TRUE(plat::drawsStraightIntoWindow(OruX::oxmDev8));
    // The window grows between the end of the scene and the present, so the frame in progress
    // keeps the way chosen at its clear.
    form.SetClientWidth(800);
    form.SetClientHeight(600);
    // This frame shows unscaled in the grown window; read are its 640 by 480 pixels.
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(px.size(), size_t(640 * 480));
    EXPECT_EQ(OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    EXPECT_EQ(px.size(), size_t(640 * 480));
    frame(0x00405060);
    // The window is now 800 by 600 against a back buffer of 640 by 480, so this frame goes through
    // a texture, yet it still reads back at 640 by 480.
    EXPECT_FALSE(plat::drawsStraightIntoWindow(OruX::oxmDev8));
    presented(0x405060);
    form.SetClientWidth(640);
    form.SetClientHeight(480);
    frame(0x00708090);
    EXPECT_TRUE(plat::drawsStraightIntoWindow(OruX::oxmDev8));
    presented(0x708090);
    // No fixture cleans up here, and the device must go while the form whose window it draws into
    // still exists.
    OruX::oxDisposeX();
}

TEST(OruXDevice, FullScreenWithoutTheModeDrawsThroughATextureAndStillPresents) {
    TForm form(nullptr, "Mirokane", 640, 480);
    OruX::oxInitializeX(form.Handle(), false, true, 640, 480, false, 0, 61);  // no display offers 61 Hz here
    ASSERT_NE(OruX::oxmDev8, nullptr);
    form.Show();  // full screen takes effect: the window now has the display's size
    OruX::oxClear(0x00FF0000);
    EXPECT_FALSE(plat::drawsStraightIntoWindow(OruX::oxmDev8));
    EXPECT_EQ(OruX::oxmDev8->BeginScene(), D3D_OK);
    EXPECT_EQ(OruX::oxmDev8->EndScene(), D3D_OK);
    EXPECT_EQ(OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    plat::keepPresentedFrames(false);  // the texture holds the frame anyway
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Succeeds with the copies turned off, unlike the same read after a present in the windowed
    // test.
    ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    plat::keepPresentedFrames(true);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(px[479 * 640 + 639] & 0xFFFFFF, 0xFF0000u);
    OruX::oxDisposeX();
}

}  // namespace
