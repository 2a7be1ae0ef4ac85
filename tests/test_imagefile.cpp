// What may reach the image decoder: the six formats by signature, a stated
// size within the largest texture, a PNG whole with right CRCs.
#include "platform/imagefile.h"

#include "devices/OruX.h"
#include "support/RealDevice.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::ImageFormat;
using plat::ImageHeader;

const int kMax = 4096;

// A stored (scrambled) image file as the loader sees it after descrambling.
std::string plain(const std::string& path) {
    std::string s = readFile(path);
    if (!s.empty()) OruX::oxDescramble(&s[0], unsigned(s.size()));
    return s;
}
// An image of the fuzzer's corpus.
std::string seed(const std::string& name) { return readFile(std::string(SOURCE_DIR) + "/tests/fuzz/corpus/" + name); }

std::string check(const std::string& bytes, int maxSide = kMax, ImageHeader* out = nullptr) {
    ImageHeader h;
    std::string why = plat::checkImage(bytes.data(), bytes.size(), maxSide, h);
    if (out) *out = h;
    return why;
}

void putBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}
uint32_t crcOf(const std::string& s, size_t from, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < from + n; ++i) {
        c ^= (unsigned char)s[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

struct Seed {
    const char* file;
    ImageFormat format;
};
const Seed kSeeds[] = {{"16x16.png", ImageFormat::Png}, {"16x16.jpg", ImageFormat::Jpeg},
                       {"16x16.bmp", ImageFormat::Bmp}, {"16x16.tga", ImageFormat::Tga},
                       {"16x16-rle.tga", ImageFormat::Tga}, {"16x16.dds", ImageFormat::Dds}};

TEST(ImageFile, TheGeneratorsImagesAndASeedOfEachFormatPassWithTheirStatedSize) {
    const char* files[] = {"bg", "op", "tit", "chr", "sys"};
    const long sides[] = {512, 512, 512, 512, 128};
    for (int i = 0; i < 5; ++i) {
        ImageHeader h;
        EXPECT_EQ(check(plain(std::string(RUN_DIR) + "/pixel/" + files[i] + ".dat"), kMax, &h), "") << files[i];
        EXPECT_EQ(int(h.format), int(ImageFormat::Png)) << files[i];
        EXPECT_EQ(h.width, sides[i]);
        EXPECT_EQ(h.height, sides[i]);
    }
    for (const Seed& s : kSeeds) {
        ImageHeader h;
        EXPECT_EQ(check(seed(s.file), kMax, &h), "") << s.file;
        EXPECT_EQ(int(h.format), int(s.format)) << s.file;
        EXPECT_EQ(h.width, 16) << s.file;
        EXPECT_EQ(h.height, 16) << s.file;
    }
}

TEST(ImageFile, AStatedSizeAboveTheLargestTextureIsRefusedInEveryFormat) {
    for (const Seed& s : kSeeds) {
        EXPECT_EQ(check(seed(s.file), 16), "") << s.file;
        EXPECT_EQ(check(seed(s.file), 15), "image larger than the largest texture") << s.file;
    }
    // A PNG stating 65535 by 65535, whole and with a right CRC.
    std::string png = seed("16x16.png");
    putBe32(png, 16, 65535);
    putBe32(png, 20, 65535);
    putBe32(png, 29, crcOf(png, 12, 17));
    ImageHeader h;
    EXPECT_EQ(check(png, 16384, &h), "image larger than the largest texture");
    EXPECT_EQ(h.width, 65535);
    // No format here states more than 65535, whatever the device says.
    putBe32(png, 16, 65536);
    putBe32(png, 29, crcOf(png, 12, 17));
    EXPECT_EQ(check(png, 1 << 30), "image larger than the largest texture");
    putBe32(png, 16, 0);
    putBe32(png, 29, crcOf(png, 12, 17));
    EXPECT_EQ(check(png), "image of no size");
}

TEST(ImageFile, EveryCutOfAPngIsRefused) {
    std::string png = plain(std::string(RUN_DIR) + "/pixel/sys.dat");
    ASSERT_EQ(check(png), "");
    for (size_t n = 0; n < png.size(); ++n) EXPECT_NE(check(png.substr(0, n)), "") << n;
    // The title picture cut where an interrupted copy left it.
    std::string title = plain(std::string(RUN_DIR) + "/pixel/tit.dat");
    for (size_t n = 41; n <= 45; ++n) EXPECT_EQ(check(title.substr(0, n)), "PNG cut short") << n;
    EXPECT_EQ(check(seed("title-cut-42.png")), "PNG cut short");
}

TEST(ImageFile, AnyChangedByteAfterThePngSignatureIsRefused) {
    // Every byte lies in a chunk's length, type, data or CRC.
    std::string png = seed("16x16.png");
    for (size_t i = 8; i < png.size(); ++i)
        for (int bit : {0x01, 0x80}) {
            std::string bad = png;
            bad[i] = char(bad[i] ^ bit);
            EXPECT_NE(check(bad), "") << "byte " << i << " bit " << bit;
        }
    // Whole and with right CRCs, but no IDAT, or something other than IHDR first.
    std::string noData = png.substr(0, 33) + png.substr(png.size() - 12);
    EXPECT_EQ(check(noData), "PNG holds no image data");
    std::string noHeader = png.substr(0, 8) + png.substr(33);
    EXPECT_EQ(check(noHeader), "PNG does not begin with IHDR");
}

TEST(ImageFile, NothingElseIsTakenForAnImage) {
    std::string random(5000, '\0');
    uint32_t x = 12345;
    for (char& c : random) c = char((x = x * 1103515245u + 12345u) >> 24);
    const std::string others[] = {
        seed("gif-lzw-cycle.gif"),
        seed("gif-65535x65535.gif"),
        std::string("GIF89a\x10\0\x10\0\0\0\0;", 14),
        std::string("II*\0\x08\0\0\0", 8),                                 // TIFF
        std::string("RIFF\x20\0\0\0WEBPVP8 ", 16),                        // WebP
        std::string("\x0a\x05\x01\x08\0\0\0\0\x0f\0\x0f\0", 12) + std::string(200, '\0'),  // PCX
        "not an image at all",
        random,
        "",
    };
    for (const std::string& bytes : others) {
        ImageHeader h;
        EXPECT_NE(check(bytes, kMax, &h), "") << bytes.substr(0, 16);
    }
    EXPECT_EQ(check(seed("gif-lzw-cycle.gif")), "unknown image format");
}

TEST(ImageFile, ATgaIsTakenForOneOnlyWhenItsWholeHeaderHoldsTogether) {
    std::string tga = seed("16x16.tga"), rle = seed("16x16-rle.tga");
    ASSERT_EQ(check(tga), "");
    ASSERT_EQ(check(rle), "");
    struct Change {
        size_t at;
        char value;
    };
    const Change changes[] = {
        {1, 2},     // colour map type
        {1, 1},     // a colour map with no entries
        {2, 4},     // image type
        {2, 1},     // colour-mapped without a map
        {2, 3},     // grey at 32 bits
        {5, 1},     // map entries without a map
        {16, 7},    // pixel depth
        {16, 8},    // 8 bits are not true colour
        {17, 0x68}, // interleaved rows
    };
    for (const Change& c : changes) {
        std::string bad = tga;
        bad[c.at] = c.value;
        EXPECT_EQ(check(bad), "unknown image format") << c.at << " = " << int(c.value);
    }
    EXPECT_EQ(check(tga.substr(0, tga.size() - 1)), "TGA cut short");
    EXPECT_EQ(check(rle.substr(0, 18 + 3)), "TGA cut short");
    EXPECT_EQ(check(tga.substr(0, 17)), "unknown image format");
}

TEST(ImageFile, ABmpOrJpegCutBeforeItsPixelsOrFrameIsRefused) {
    std::string bmp = seed("16x16.bmp"), jpeg = seed("16x16.jpg");
    EXPECT_EQ(check(bmp.substr(0, bmp.size() - 1)), "BMP cut short");
    EXPECT_EQ(check(bmp.substr(0, 30)), "BMP cut short");
    std::string odd = bmp;
    odd[14] = 20;  // an info header size no version has
    EXPECT_EQ(check(odd), "BMP header of unknown size");
    EXPECT_EQ(check(jpeg.substr(0, 4)), "JPEG cut short");
    EXPECT_EQ(check(std::string("\xff\xd8\xff\xda\0\x02", 6)), "JPEG has no frame header");
}

// Through the game's loader on the real device: the file read, descrambled
// and decoded by its own format's decoder.
class ImageFileLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gfx.ok());
        ASSERT_TRUE(OruX::oxInitializeTexture(1));
    }
    // Stores the image as the generator stores the game's, then loads it.
    IDirect3DTexture8* load(const std::string& name) {
        if (OruX::oxmTexArray[0]) OruX::oxmTexArray[0]->Release();
        OruX::oxmTexArray[0] = nullptr;
        std::string image = seed(name);
        std::vector<unsigned char> stored(image.begin(), image.end());
        scrambleImage(stored);
        writeFile("image.dat", std::string(stored.begin(), stored.end()));
        return OruX::oxLoadTextureP("image.dat", 0, 0);
    }
    TempDir dir;
    RealDevice gfx;
};

TEST_F(ImageFileLoad, EachFormatDecodesAtItsSizeAndNothingDamagedBecomesATexture) {
    for (const Seed& s : kSeeds) {
        IDirect3DTexture8* t = load(s.file);
        if (s.format == ImageFormat::Dds) {
            EXPECT_EQ(t, nullptr);  // the image library has no DDS decoder
            continue;
        }
        ASSERT_NE(t, nullptr) << s.file;
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(0, &d), D3D_OK);
        EXPECT_EQ(d.Width, 16u) << s.file;
        EXPECT_EQ(d.Height, 16u) << s.file;
    }
    plat::watchAllocations(256u << 20);
    for (const char* file : {"gif-lzw-cycle.gif", "gif-65535x65535.gif", "title-cut-42.png"})
        EXPECT_EQ(load(file), nullptr) << file;
    EXPECT_LT(plat::largestAllocation(), size_t(1) << 20);
    plat::watchAllocations(0);
}

}  // namespace
