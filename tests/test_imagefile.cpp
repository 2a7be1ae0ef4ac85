// What may reach the image decoder: the six formats by signature, a stated
// size within the largest texture, a PNG whole with right CRCs.
#include "platform/imagefile.h"

#include "devices/OruX.h"
#include "support/RealDevice.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    long width = 16, height = 16;
};
const Seed kSeeds[] = {{"16x16.png", ImageFormat::Png},
                       {"16x16.jpg", ImageFormat::Jpeg},
                       {"16x16.bmp", ImageFormat::Bmp},
                       {"bmp-os2v2-64byte-header.bmp", ImageFormat::Bmp, 8, 4},  // OS/2 2.x
                       {"16x16.tga", ImageFormat::Tga},
                       {"16x16-rle.tga", ImageFormat::Tga},
                       {"16x16.dds", ImageFormat::Dds}};

// The 16 by 16 PNG stating another size, whole and with a right CRC.
std::string pngOfSize(uint32_t width, uint32_t height) {
    std::string png = seed("16x16.png");
    putBe32(png, 16, width);
    putBe32(png, 20, height);
    putBe32(png, 29, crcOf(png, 12, 17));
    return png;
}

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
        EXPECT_EQ(h.width, s.width) << s.file;
        EXPECT_EQ(h.height, s.height) << s.file;
    }
}

TEST(ImageFile, AStatedSizeAboveTheLargestTextureIsRefusedInEveryFormat) {
    for (const Seed& s : kSeeds) {
        long side = std::max(s.width, s.height);
        EXPECT_EQ(check(seed(s.file), int(side)), "") << s.file;
        EXPECT_EQ(check(seed(s.file), int(side) - 1), "image larger than the largest texture") << s.file;
    }
    // Whatever the device takes, no side above 4096.
    struct Case {
        uint32_t width, height;
        int maxSide;
        const char* why;
    };
    const Case cases[] = {
        {4096, 4096, 16384, ""},
        {4097, 16, 16384, "image larger than the largest texture"},
        {16, 4097, 16384, "image larger than the largest texture"},
        {16384, 16384, 16384, "image larger than the largest texture"},
        {65535, 65535, 1 << 30, "image larger than the largest texture"},
        {65536, 16, 1 << 30, "image larger than the largest texture"},
        {2048, 2048, 1024, "image larger than the largest texture"},
        {0, 16, 16384, "image of no size"},
    };
    for (const Case& c : cases) {
        ImageHeader h;
        EXPECT_EQ(check(pngOfSize(c.width, c.height), c.maxSide, &h), c.why) << c.width << " by " << c.height;
        EXPECT_EQ(h.width, long(c.width));
    }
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
    std::string os2 = seed("bmp-os2v2-64byte-header.bmp");
    EXPECT_EQ(check(os2.substr(0, os2.size() - 1)), "BMP cut short");
    os2[30] = 3;  // OS/2's Huffman coding
    EXPECT_EQ(check(os2), "BMP compression unknown");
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
    IDirect3DTexture8* load(const std::string& name) { return loadImage(seed(name)); }
    IDirect3DTexture8* loadImage(const std::string& image) {
        if (OruX::oxmTexArray[0]) OruX::oxmTexArray[0]->Release();
        OruX::oxmTexArray[0] = nullptr;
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
        EXPECT_EQ(d.Width, UINT(s.width)) << s.file;
        EXPECT_EQ(d.Height, UINT(s.height)) << s.file;
    }
    // Refused before the decoder asks for a block of their stated size.
    const std::string damaged[] = {seed("gif-lzw-cycle.gif"), seed("gif-65535x65535.gif"), seed("title-cut-42.png"),
                                   pngOfSize(16384, 16384)};
    plat::watchAllocations(256u << 20);
    for (const std::string& image : damaged) {
        EXPECT_EQ(loadImage(image), nullptr) << image.substr(0, 4);
        EXPECT_LT(plat::largestAllocation(), size_t(1) << 20) << image.substr(0, 4);
    }
    plat::watchAllocations(0);
}

}  // namespace
