/*
 * Checks the sprite service in two ways: by the calls and vertices that reach a recording device,
 * and by pixels read back from a real renderer. In both, cells are defined first, Put2D queues
 * sprites, Flush2D draws the queue grouped by texture slot, and Clear2D empties it. The queue
 * survives a flush, so a test that draws repeatedly has to clear it in between. Texture slots live
 * in the shared array OruX::oxmTexArray, which the fixtures fill before drawing.
 */
#include "devices/OruSprite.h"

#include "devices/OruX.h"
#include "engine/DebugLog.h"
#include "platform/d3dx8.h"
#include "support/FakeD3D8.h"
#include "support/RealDevice.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;

// The sprite service over the recording device, two textures' worth of cells.
class SpriteFake : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake has to be installed before oxInitializeX, which then creates its device from
        // it.
        fake::install(&d3d);
        OruX::oxInitializeX(nullptr, true, true, 640, 480, false, 0, 60);
        OruX::oxInitializeTexture(5);
        for (int i = 0; i < 5; ++i) OruX::oxmTexArray[i] = &textures[i];
        // The arguments are the number of cells, the sizes for 2D, 3D and 3DQ sprites, the number
        // of textures, and an offset in texels that is added to the texture coordinates.
        InitializeOruSprite(238, 4096, 4096, 0, 5, 0.0);
        // After the cell number come the texture slot, the texture's side length, then left, top,
        // width and height in texels. This cell runs from 64 / 512 to 96 / 512 across.
        gOruSprite->SetCell(1, 3, 512, 64, 0, 32, 32);        // 32 by 32 on texture 3
        gOruSprite->SetCellMirror(2, 3, 512, 64, 0, 32, 32);  // its mirror image
        gOruSprite->SetCell(3, 0, 512, 0, 0, 16, 8);          // texture 0
        gOruSprite->SetCell(4, 2, 256, 0, 0, 8, 8);           // texture 2, slot left empty below
        // A cell stores the slot number and not the texture, so emptying the slot after SetCell
        // still affects what Flush2D binds.
        OruX::oxmTexArray[2] = nullptr;
        // Drops what set-up sent to the device, so the tests can compare the complete list of
        // calls.
        d3d.device.calls.clear();
    }
    void TearDown() override {
        DisposeOruSprite();
        // The textures are members of this fixture, so the slots are emptied before the texture
        // array is disposed of.
        for (int i = 0; i < 5; ++i) OruX::oxmTexArray[i] = nullptr;
        OruX::oxDisposeTexture();
        OruX::oxDisposeX();
        fake::restore();
    }
    // For tests that expect a single draw. The count check does not stop the test, but at(0)
    // throws if nothing was drawn. The reference points into the fake's list and is good only
    // while that list is unchanged.
    const std::vector<OruSprite::Vertex>& only() {
        EXPECT_EQ(d3d.device.draws.size(), 1u);
        return d3d.device.draws.at(0).vertices;
    }
    fake::Direct3D d3d;
    fake::Texture textures[5];
};

// The parameter t is the vertical texture coordinate, as v is taken by the vertex. Depth and rhw
// are 1 because the positions are already in screen space.
void expectCorner(const OruSprite::Vertex& v, float x, float y, float u, float t, uint32_t color = kWhite) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.color, color);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, t);
}

TEST(OruSpriteCells, CoordinatesAreTheRectangleOverTheTextureSizePlusTheOffset) {
    OruSprite s(10, 4, 4, 0, 5, 0.5);
    // With the offset of 0.5, left is (8 + 0.5) / 128 and right is (8 + 8 + 0.5) / 128; top and
    // bottom start from 16 in the same way.
    s.SetCell(0, 4, 128, 8, 16, 8, 8);
    EXPECT_EQ(s.cell[0].texture, 4);
    EXPECT_EQ(s.cell[0].left, float(8.5 / 128));
    EXPECT_EQ(s.cell[0].top, float(16.5 / 128));
    EXPECT_EQ(s.cell[0].right, float(16.5 / 128));
    EXPECT_EQ(s.cell[0].bottom, float(24.5 / 128));
    EXPECT_EQ(s.cell[0].width, 8.0f);
    EXPECT_EQ(s.cell[0].height, 8.0f);
    // The final 1 asks for mirroring: left becomes (320 + 32 + 0.5) / 512 and right (320 + 0.5) /
    // 512. The width stays positive, so only the texture is flipped and not the quad.
    OruSprite::CellDef mirrored{1, 3, 512, 320, 64, 32, 32, 1};
    s.DefineCell(&mirrored);
    EXPECT_EQ(s.cell[1].left, float(352.5 / 512));
    EXPECT_EQ(s.cell[1].right, float(320.5 / 512));
    EXPECT_EQ(s.cell[1].width, 32.0f);
}

TEST(OruSpriteCells, ConstructionAndDestructionAreLogged) {
    TempDir dir;
    OpenDebugLog("log.txt");
    InitializeOruSprite(238, 4096, 4096, 0, 5, 0.0);
    DisposeOruSprite();
    CloseDebugLog();
    EXPECT_EQ(gOruSprite, nullptr);
    // The whole file is compared, so an extra or missing line fails too. The last lines come from
    // closing the log.
    EXPECT_EQ(readFile("log.txt"),
              "<OruSprite::OruSprite>\r\n cellNum    =238\r\n sprite2d   =4096\r\n sprite3d   =4096\r\n"
              " sprite3dQ  =0\r\n tex max    =5\r\n<OruSprite::~OruSprite>\r\n\r\nEnd of Log.\r\n");
}

TEST_F(SpriteFake, UnturnedSpriteSpansItsCellAroundTheCentreInVertexOrder) {
    gOruSprite->Put2D(1, 100, 50, 0, 1, 1, 0x80FF0000u);
    gOruSprite->Flush2D();
    // 144 is the vertex format in hex: transformed position (4), diffuse colour (40) and one
    // texture coordinate set (100). The draw is a triangle list (4) of 2 triangles with 28 bytes
    // per vertex, which is seven four-byte fields.
    EXPECT_EQ(d3d.device.calls, (std::vector<std::string>{"SetVertexShader 144", "SetTexture 0",
                                                           "DrawPrimitiveUP 4 2 28"}));
    EXPECT_EQ(d3d.device.draws[0].texture, &textures[3]);
    const auto& v = only();
    ASSERT_EQ(v.size(), 6u);
    float l = 64 / 512.0f, r = 96 / 512.0f, t = 0, b = 32 / 512.0f;
    // The 32 by 32 cell at scale 1 reaches 16 to either side of (100, 50), giving 84 to 116 and 34
    // to 66. The two triangles share the edge from bottom left to top right, so those corners
    // appear twice.
    expectCorner(v[0], 84, 34, l, t, 0x80FF0000u);  // TL
    expectCorner(v[1], 116, 34, r, t, 0x80FF0000u);  // TR
    expectCorner(v[2], 84, 66, l, b, 0x80FF0000u);  // BL
    expectCorner(v[3], 84, 66, l, b, 0x80FF0000u);  // BL
    expectCorner(v[4], 116, 34, r, t, 0x80FF0000u);  // TR
    expectCorner(v[5], 116, 66, r, b, 0x80FF0000u);  // BR
}

TEST_F(SpriteFake, AQuarterTurnTurnsTheImageClockwise) {
    gOruSprite->Put2D(3, 200, 100, float(M_PI / 2), 2, 3, kWhite);  // hw 16, hh 12
    gOruSprite->Flush2D();
    const auto& v = only();
    float c = std::cos(float(M_PI / 2)), s = std::sin(float(M_PI / 2));
    // (rx, ry) is the turned half width and (dx, dy) the turned half height; a corner is the
    // centre plus or minus both. The float cosine of this angle is tiny but not 0, so the expected
    // values are computed with it too.
    float rx = c * 16, ry = s * 16, dx = -(s * 12), dy = c * 12;
    expectCorner(v[0], 200 - rx - dx, 100 - ry - dy, 0, 0);
    expectCorner(v[5], 200 + rx + dx, 100 + ry + dy, 16 / 512.0f, 8 / 512.0f);
    // With cos taken as 0 and sin as 1: TL at P + (hh, -hw), BR at P + (-hh, hw).
    EXPECT_NEAR(v[0].x, 212, 1e-4);
    EXPECT_NEAR(v[0].y, 84, 1e-4);
    EXPECT_NEAR(v[5].x, 188, 1e-4);
    EXPECT_NEAR(v[5].y, 116, 1e-4);
}

TEST_F(SpriteFake, ANaNAngleIsDrawnUnturned) {
    gOruSprite->Put2D(1, 100, 50, std::numeric_limits<float>::quiet_NaN(), 1, 1, kWhite);
    gOruSprite->Put2D(1, 100, 50, 0, 1, 1, kWhite);
    gOruSprite->Flush2D();
    const auto& v = only();
    ASSERT_EQ(v.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        // A NaN is unequal even to itself, so this also fails if the angle leaked into both sets
        // of corners.
        EXPECT_EQ(v[i].x, v[6 + i].x);
        EXPECT_EQ(v[i].y, v[6 + i].y);
    }
}

TEST_F(SpriteFake, AMirroredCellSwapsLeftAndRightOnly) {
    gOruSprite->Put2D(2, 100, 50, 0, 1, 1, kWhite);
    gOruSprite->Flush2D();
    const auto& v = only();
    float l = 64 / 512.0f, r = 96 / 512.0f;
    // The positions match those of the plain cell; only the u values trade places, and v is
    // untouched.
    expectCorner(v[0], 84, 34, r, 0);
    expectCorner(v[5], 116, 66, l, 32 / 512.0f);
}

TEST_F(SpriteFake, AFlushDrawsTextureByTextureInSlotOrderAndSubmissionOrderWithin) {
    // The colours 1 to 4 serve as tags for the order of submission, so the vertices show which
    // sprite ended up where.
    gOruSprite->Put2D(1, 10, 10, 0, 1, 1, 1);  // texture 3
    gOruSprite->Put2D(3, 20, 20, 0, 1, 1, 2);  // texture 0
    gOruSprite->Put2D(4, 30, 30, 0, 1, 1, 3);  // texture 2, an empty slot
    gOruSprite->Put2D(1, 40, 40, 0, 1, 1, 4);  // texture 3
    gOruSprite->Flush2D();
    const auto& d = d3d.device.draws;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].texture, &textures[0]);
    EXPECT_EQ(d[1].texture, nullptr);  // drawn with no texture bound
    EXPECT_EQ(d[2].texture, &textures[3]);
    // Two sprites of two triangles share this draw. Each has six vertices, so vertex 6 is the
    // first one of the second sprite.
    EXPECT_EQ(d[2].primitives, 4u);
    EXPECT_EQ(d[0].vertices[0].color, 2u);
    EXPECT_EQ(d[1].vertices[0].color, 3u);
    EXPECT_EQ(d[2].vertices[0].color, 1u);
    EXPECT_EQ(d[2].vertices[6].color, 4u);
    // The queue stays until cleared.
    EXPECT_EQ(gOruSprite->count2d, 4);
    gOruSprite->Clear2D();
    EXPECT_EQ(gOruSprite->count2d, 0);
    // The counts per texture must be reset along with the total, or the next flush would still see
    // sprites in those slots.
    for (int t = 0; t < 5; ++t) EXPECT_EQ(gOruSprite->texCount2d[t], 0);
}

TEST_F(SpriteFake, TheQueueKeeps4096SpritesAndDropsTheRest) {
    // The colour carries the index, so the last vertex tells which sprite was kept last: 4095,
    // while number 4096 was dropped.
    for (int i = 0; i < 4097; ++i) gOruSprite->Put2D(1, float(i), 0, 0, 1, 1, uint32_t(i));
    EXPECT_EQ(gOruSprite->count2d, 4096);
    EXPECT_EQ(gOruSprite->texCount2d[3], 4096);
    gOruSprite->Flush2D();
    const auto& v = only();
    ASSERT_EQ(v.size(), 6u * 4096);
    EXPECT_EQ(v.back().color, 4095u);
}

TEST_F(SpriteFake, AnEmptyFlushMakesNoDeviceCall) {
    gOruSprite->Flush2D();
    // Not even the vertex format is set when there is nothing to draw.
    EXPECT_TRUE(d3d.device.calls.empty());
}

// Real pixels through the OpenGL renderer: a 4 by 4 texture of four colour
// bands, scaled up, modulated by the vertex colour and blended.
class SpritePixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gfx.ok());
        ASSERT_TRUE(OruX::oxInitializeTexture(5));
        // A 4 by 4 BMP: columns red, green, blue, white; the bottom row half transparent.
        std::string bmp = makeBmp();
        // Width and height 0 take the size from the file, and a colour key of 0 switches keying
        // off, so the red column stays visible here.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(OruX::oxmDev8, bmp.data(), UINT(bmp.size()), 0, 0, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &OruX::oxmTexArray[1]),
                  D3D_OK);
        InitializeOruSprite(8, 4096, 0, 0, 5, 0.0);
        gOruSprite->SetCell(0, 1, 4, 0, 0, 4, 4);
        gOruSprite->SetCellMirror(1, 1, 4, 0, 0, 4, 4);
        gOruSprite->SetCell(2, 0, 4, 0, 0, 4, 4);  // slot 0 is empty: plain vertex colour
    }
    void TearDown() override { DisposeOruSprite(); }
    static std::string makeBmp() {
        const uint32_t cols[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        std::string b;
        // The bytes are appended as they lie in memory, which gives the little-endian fields of a
        // BMP only on a little-endian machine.
        auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
        b += "BM";
        // The file is a 14-byte file header, a 108-byte version 4 info header and 64 bytes of
        // pixels, which begin after both headers.
        u32(14 + 108 + 64), u32(0), u32(14 + 108);
        // The negative height makes the rows run from top to bottom, so y == 3 below really is the
        // bottom row. Compression 3 means that the channel masks follow.
        u32(108), u32(4), u32(uint32_t(-4)), u16(1), u16(32), u32(3), u32(64), u32(2835), u32(2835), u32(0), u32(0);
        u32(0x00FF0000), u32(0x0000FF00), u32(0x000000FF), u32(0xFF000000);  // channel masks
        u32(0x73524742);  // sRGB
        // Twelve zero words fill the rest of the header: 40 bytes of basic fields, 16 of masks, 4
        // for the colour space and these 48 make 108.
        for (int i = 0; i < 12; ++i) u32(0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) u32(y == 3 ? (cols[x] & 0x00FFFFFF) | 0x80000000u : cols[x]);
        return b;
    }
    void draw() {
        OruX::oxClear(0x00000000);
        OruX::oxmDev8->BeginScene();
        gOruSprite->Flush2D();
        // Flush2D leaves the queue as it is, so without this the next draw() would show the
        // earlier sprites again.
        gOruSprite->Clear2D();
        OruX::oxmDev8->EndScene();
        gfx.invalidate();
    }
    TempDir dir;
    RealDevice gfx;
};

TEST_F(SpritePixels, TexelsLandOnTheirPixelsExactly) {
    gOruSprite->Put2D(0, 100, 50, 0, 8, 8, kWhite);  // 32 by 32 from (84, 34)
    draw();
    EXPECT_EQ(gfx.pixel(83, 40), 0x000000u);
    // At scale 8 a texel covers 8 pixels, so the columns start at 84, 92, 100 and 108, and 116 is
    // already outside.
    EXPECT_EQ(gfx.pixel(84, 34), 0xFF0000u);
    EXPECT_EQ(gfx.pixel(91, 40), 0xFF0000u);
    EXPECT_EQ(gfx.pixel(92, 40), 0x00FF00u);
    EXPECT_EQ(gfx.pixel(100, 40), 0x0000FFu);
    // Row 57 is the last one of the third texel row, (57 - 34) / 8 = 2.875; the half-transparent
    // row starts at 58.
    EXPECT_EQ(gfx.pixel(115, 57), 0xFFFFFFu);
    EXPECT_EQ(gfx.pixel(116, 40), 0x000000u);
    EXPECT_EQ(gfx.pixel(100, 66), 0x000000u);
    EXPECT_EQ(gfx.pixel(100, 33), 0x000000u);
}

// The four bands as an 8-bit RGBA PNG (stored, unfiltered) and as a
// bottom-up 24-bit BMP.
std::string bandsPng(const uint32_t (&cols)[4]) {
    // PNG stores its numbers with the highest byte first.
    auto be32 = [](std::string& b, uint32_t v) {
        for (int i = 3; i >= 0; --i) b += char((v >> (8 * i)) & 0xFF);
    };
    // The CRC-32 that ends a chunk covers the type and the body but not the length, hence the
    // starting position.
    auto crc = [](const std::string& b, size_t from) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = from; i < b.size(); ++i) {
            c ^= uint8_t(b[i]);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto chunk = [&](std::string& png, const char* type, const std::string& body) {
        be32(png, uint32_t(body.size()));
        size_t from = png.size();
        png += type;
        png += body;
        be32(png, crc(png, from));
    };
    std::string raw;
    for (int y = 0; y < 4; ++y) {
        raw += '\0';  // no filter
        for (uint32_t v : cols) raw += {char(v >> 16), char(v >> 8), char(v), char(v >> 24)};
    }
    // Adler-32 over the uncompressed bytes, which zlib expects after the data.
    uint32_t a = 1, b = 0;
    for (char ch : raw) {
        a = (a + uint8_t(ch)) % 65521;
        b = (b + a) % 65521;
    }
    // A two-byte zlib header, then one stored block marked as the last, with its length and the
    // complement of the length, low byte first. The raw data is 4 rows of 1 + 16 bytes, 68 in all.
    std::string z = {'\x78', '\x01', '\x01', char(raw.size()), char(raw.size() >> 8), char(~raw.size()),
                     char(~raw.size() >> 8)};
    z += raw;
    be32(z, b << 16 | a);
    std::string ihdr;
    be32(ihdr, 4);
    be32(ihdr, 4);
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    ihdr += {'\x08', '\x06', '\0', '\0', '\0'};
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

std::string bandsBmp24(const uint32_t (&cols)[4]) {
    std::string b = "BM";
    auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    // The 48 bytes of pixels are 4 rows of 12. As 12 is a multiple of four, the rows need no
    // padding.
    u32(14 + 40 + 48), u32(0), u32(14 + 40);
    u32(40), u32(4), u32(4), u16(1), u16(24), u32(0), u32(48), u32(2835), u32(2835), u32(0), u32(0);
    // All rows are equal, so the bottom-up order makes no difference. The bytes of a pixel go
    // blue, green, red.
    for (int y = 0; y < 4; ++y)
        for (uint32_t v : cols) b += {char(v), char(v >> 8), char(v >> 16)};
    return b;
}

// A PNG (decoded in byte order, which goes up as it is) and a 24-bit BMP
// (converted first) show their colours, and the colour key, red, makes its
// texels transparent in either (and not blue, red's mirror in byte order).
TEST_F(SpritePixels, PngAndBmpTexturesShowTheirColoursAndLoseTheKeyColour) {
    const uint32_t cols[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const std::pair<const char*, std::string> files[] = {{"png", bandsPng(cols)}, {"bmp", bandsBmp24(cols)}};
    for (const auto& [name, file] : files) {
        // A reference to the slot itself, so the loader fills it and the end of the loop can
        // release and empty it for the next file.
        IDirect3DTexture8*& slot = OruX::oxmTexArray[2];
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(OruX::oxmDev8, file.data(), UINT(file.size()), 0, 0, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0xFFFF0000u, nullptr, nullptr, &slot),
                  D3D_OK)
            << name;
        gOruSprite->SetCell(3, 2, 4, 0, 0, 4, 4);
        gOruSprite->Put2D(3, 100, 50, 0, 8, 8, kWhite);  // 32 by 32 from (84, 34)
        draw();
        EXPECT_EQ(gfx.pixel(86, 40), 0x000000u) << name;  // the key colour: nothing drawn
        EXPECT_EQ(gfx.pixel(94, 40), 0x00FF00u) << name;
        EXPECT_EQ(gfx.pixel(102, 40), 0x0000FFu) << name;
        EXPECT_EQ(gfx.pixel(110, 40), 0xFFFFFFu) << name;
        slot->Release();
        slot = nullptr;
    }
}

// The device puts pixel centres on whole numbers: a quad from left to right
// covers pixel i when left <= i < right, and pixel i shows the texel under
// its centre, (i - left) / texel size (counted from the right when
// mirrored). Checked along the row and the column through the sprite, at
// whole and fractional positions and at three scales.
TEST_F(SpritePixels, CoverageAndTexelsFollowWholeNumberPixelCentres) {
    const uint32_t column[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};
    struct Case {
        float x, y, scale;
        int cell;  // 1 is the mirrored cell
    } cases[] = {{100, 50, 8, 0},        {100.25f, 50.25f, 8, 0},  {100.5f, 50.5f, 8, 0}, {100.75f, 50.75f, 8, 0},
                 {300.5f, 50, 8, 0},     {300, 50.75f, 8, 0},      {500.25f, 50.5f, 8, 0}, {100.5f, 200.5f, 1, 0},
                 {200.25f, 200.75f, 1, 0}, {300.75f, 200.25f, 1, 0}, {400, 200, 1, 0},     {500.5f, 200.25f, 3, 0},
                 {100, 350, 8, 1},       {300.5f, 350.25f, 8, 1},  {500.25f, 350, 1, 1}};
    // Here size is the number of pixels per texel. With from = 84.25 and size 8, pixel 84 is
    // outside, 85 gives texel 0 and 116 still gives texel 3, as 31.75 / 8 rounds down to 3.
    auto texel = [](int i, float from, float size) {  // -1 outside the quad
        return i >= from && i < from + 4 * size ? int(std::floor((i - from) / size)) : -1;
    };
    // Blending and rounding to 8 bits may shift a channel slightly, so a difference of up to 2 is
    // accepted.
    auto near = [](uint32_t px, uint32_t want) {
        for (int sh : {0, 8, 16})
            if (std::abs(int((px >> sh) & 255) - int((want >> sh) & 255)) > 2) return false;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite " << c.cell << " at " << c.x << ", " << c.y << " scale "
                                        << c.scale);
        gOruSprite->Put2D(c.cell, c.x, c.y, 0, c.scale, c.scale, kWhite);
        draw();
        // The cell is 4 texels wide and high, so its edges lie 2 texels times the scale from the
        // centre.
        float left = c.x - 2 * c.scale, top = c.y - 2 * c.scale;
        int row = int(std::ceil(top)), col = int(std::ceil(left));  // the first row and column drawn
        // The range goes past both edges, so a quad that covers a pixel too many is noticed as
        // well.
        for (int i = int(left) - 2; i <= int(left + 4 * c.scale) + 2; ++i) {
            int t = texel(i, left, c.scale);
            if (t >= 0 && c.cell == 1) t = 3 - t;
            // The comparison can be exact here: this row shows the top texel row, which is opaque,
            // so nothing is blended with the background.
            EXPECT_EQ(gfx.pixel(i, row), t < 0 ? 0u : column[t]) << "column " << i;
        }
        // The bottom texel row has alpha 0x80: half the first column's colour over black.
        uint32_t first = column[c.cell == 1 ? 3 : 0], half = c.cell == 1 ? 0x808080u : 0x800000u;
        for (int j = int(top) - 2; j <= int(top + 4 * c.scale) + 2; ++j) {
            int t = texel(j, top, c.scale);
            uint32_t want = t < 0 ? 0u : t == 3 ? half : first;
            EXPECT_PRED2(near, gfx.pixel(col, j), want) << "row " << j;
        }
    }
}

TEST_F(SpritePixels, MirroredTurnedModulatedAndBlended) {
    gOruSprite->Put2D(1, 100, 50, 0, 8, 8, kWhite);                 // mirrored: white column on the left
    gOruSprite->Put2D(0, 300, 50, float(M_PI), 8, 8, kWhite);       // half turn: red ends up right
    gOruSprite->Put2D(0, 500, 50, 0, 8, 8, 0xFF808080u);            // vertex colour halves the texel
    gOruSprite->Put2D(0, 100, 200, 0, 8, 8, 0x80FFFFFFu);           // alpha halves it over black
    draw();
    EXPECT_EQ(gfx.pixel(86, 40), 0xFFFFFFu);
    EXPECT_EQ(gfx.pixel(113, 40), 0xFF0000u);
    // The sprite covers rows 34 to 65, and after the half turn row 55 shows the second texel row,
    // which is opaque.
    EXPECT_EQ(gfx.pixel(313, 55), 0xFF0000u);  // the half-transparent row is now on top
    EXPECT_EQ(gfx.pixel(286, 55), 0xFFFFFFu);
    EXPECT_EQ(gfx.pixel(313, 36), 0x800000u);
    auto near = [](uint32_t px, uint32_t want) {
        for (int sh : {0, 8, 16}) {
            int a = (px >> sh) & 255, b = (want >> sh) & 255;
            if (std::abs(a - b) > 2) return false;
        }
        return true;
    };
    EXPECT_PRED2(near, gfx.pixel(486, 40), 0x800000u);
    // Pixel 500 lies in the blue column, which starts at 484 + 16; 0xFF times 0x80 / 0xFF leaves
    // 0x80.
    EXPECT_PRED2(near, gfx.pixel(500, 40), 0x000080u);
    EXPECT_PRED2(near, gfx.pixel(86, 190), 0x800000u);
    // The bottom texel row has alpha 0x80, times vertex alpha 0x80: a quarter.
    EXPECT_PRED2(near, gfx.pixel(110, 212), 0x404040u);
}

TEST_F(SpritePixels, WithoutATextureTheVertexColourIsDrawnAndBlended) {
    // The test does its own scene instead of calling draw(), because draw() clears to black and
    // the blend needs a blue background to show through.
    OruX::oxClear(0x000000FF);
    OruX::oxmDev8->BeginScene();
    gOruSprite->Put2D(2, 50, 50, 0, 4, 4, 0xFF00FF00u);
    gOruSprite->Put2D(2, 150, 50, 0, 4, 4, 0x80FF0000u);
    gOruSprite->Flush2D();
    OruX::oxmDev8->EndScene();
    gfx.invalidate();
    EXPECT_EQ(gfx.pixel(50, 50), 0x00FF00u);
    // With alpha 0x80 the red is 255 * 128 / 255 = 128, and 127 / 255 of the blue background
    // remains, which is 0x7F.
    uint32_t p = gfx.pixel(150, 50);
    EXPECT_NEAR(int(p >> 16), 0x80, 2);
    EXPECT_NEAR(int(p & 255), 0x7F, 2);
}

}  // namespace
