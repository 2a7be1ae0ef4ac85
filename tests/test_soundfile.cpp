// What may reach the mixer's decoders: a WAV whose chunks all lie within the
// file, with one usable format chunk before its samples; an Ogg file of one
// logical stream, its pages whole, in sequence and with right CRCs, opened by
// the three Vorbis headers, up to the bytes after it. And what the game does
// with a refused file.
#include "platform/soundfile.h"

#include "devices/Bgm.h"
#include "devices/OruWave.h"
#include "engine/DebugLog.h"
#include "platform/bytes.h"
#include "platform/hooks.h"
#include "platform/imagefile.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Audio.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string corpus(const std::string& kind, const std::string& name) {
    return readFile(std::string(SOURCE_DIR) + "/tests/fuzz/corpus-" + kind + "/" + name);
}

std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}
std::string chunk(const std::string& id, const std::string& body) {
    return id + le(uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string fmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t align, uint32_t bits) {
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
}
std::string riff(const std::string& chunks) { return "RIFF" + le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks; }

const std::string kFmt = fmtBody(1, 2, 44100, 4, 16);
const std::string kData = chunk("data", std::string(400, '\x10'));
const std::string kWav = riff(chunk("fmt ", kFmt) + kData);

std::string checkWav(const std::string& bytes) {
    plat::WavFormat f;
    return plat::checkWav(bytes.data(), bytes.size(), f);
}

TEST(SoundFile, WavChunksFormatAndSamplesAreCheckedAgainstTheBytesThatAreThere) {
    std::string extensible = fmtBody(0xFFFE, 2, 44100, 4, 16) + le(22, 2) + le(16, 2) + le(3, 4) + le(1, 2) +
                             std::string("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 14);
    std::string wrapped = kWav;
    wrapped.replace(16, 4, le(0xFFFFFFF8u, 4));  // 8 + size wraps to 0
    // As recorders that stream write the RIFF's size: then it runs to the end of the file.
    auto riffOf = [](std::string wav, uint32_t size) { return wav.replace(4, 4, le(size, 4)); };
    const uint32_t own = uint32_t(kWav.size());
    const std::string straying = kWav + "1234567";
    const std::string overlong = riff(chunk("fmt ", kFmt) + "data" + le(401, 4) + std::string(400, '\x10'));
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"plain", kWav, ""},
        {"an odd chunk with its pad byte", riff(chunk("fmt ", kFmt) + chunk("LIST", "abc") + kData), ""},
        {"an odd last chunk without its pad", riff(chunk("fmt ", kFmt) + kData + "junk" + le(1, 4) + "x"), ""},
        {"extensible PCM", riff(chunk("fmt ", extensible) + kData), ""},
        {"8-bit mono", riff(chunk("fmt ", fmtBody(1, 1, 22050, 1, 8)) + kData), ""},
        {"IMA ADPCM", riff(chunk("fmt ", fmtBody(0x11, 1, 22050, 256, 4) + le(2, 2) + le(505, 2)) + kData), ""},
        {"the odd last chunk (repro)", corpus("wav", "wav-odd-last-chunk.wav"), "WAV has no format chunk"},
        {"3.8 GB stated in 502 bytes (repro)", corpus("wav", "wav-502B-states-3.8GB-data.wav"),
         "WAV states more than the file holds"},
        {"a chunk size that wraps", wrapped, "WAV states more than the file holds"},
        {"data one byte larger than the file",
         riff(chunk("fmt ", kFmt) + "data" + le(401, 4) + std::string(400, '\x10')),
         "WAV states more than the file holds"},
        {"RIFF larger than the file", kWav.substr(0, kWav.size() - 2), "WAV states more than the file holds"},
        {"RIFF of 3 bytes", "RIFF" + le(3, 4) + "WAVE", "WAV states more than the file holds"},
        {"RIFF of 0", riffOf(kWav, 0), ""},
        {"RIFF of 0xFFFFFFFF", riffOf(kWav, 0xFFFFFFFFu), ""},
        {"RIFF of the file's length", riffOf(kWav, own), ""},
        {"RIFF of the file's length less one", riffOf(kWav, own - 1), "WAV states more than the file holds"},
        {"RIFF of 0 over stray bytes", riffOf(straying, 0), "WAV chunk cut short"},
        {"RIFF of the file's length over stray bytes", riffOf(straying, own + 7), "WAV chunk cut short"},
        {"RIFF of 0xFFFFFFFF over too large data", riffOf(overlong, 0xFFFFFFFFu),
         "WAV states more than the file holds"},
        {"RIFF of 0 and nothing in it", riffOf("RIFF" + le(4, 4) + "WAVE", 0), "WAV has no format chunk"},
        {"seven stray bytes", riff(chunk("fmt ", kFmt) + kData + "1234567"), "WAV chunk cut short"},
        {"no format", riff(kData), "WAV samples before their format"},
        {"the format after the data", riff(kData + chunk("fmt ", kFmt)), "WAV samples before their format"},
        {"two formats", riff(chunk("fmt ", kFmt) + chunk("fmt ", kFmt) + kData), "WAV has two format chunks"},
        {"two data chunks", riff(chunk("fmt ", kFmt) + kData + kData), "WAV has two data chunks"},
        {"no data", riff(chunk("fmt ", kFmt)), "WAV has no data chunk"},
        {"a short format", riff(chunk("fmt ", kFmt.substr(0, 14)) + kData), "WAV format chunk damaged"},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 44100, 4, 16)) + kData), "WAV format chunk damaged"},
        {"no rate", riff(chunk("fmt ", fmtBody(1, 2, 0, 4, 16)) + kData), "WAV format chunk damaged"},
        {"1 kHz", riff(chunk("fmt ", fmtBody(1, 1, 1000, 1, 8)) + kData), ""},
        {"384 kHz", riff(chunk("fmt ", fmtBody(1, 1, 384000, 1, 8)) + kData), ""},
        {"999 Hz", riff(chunk("fmt ", fmtBody(1, 1, 999, 1, 8)) + kData), "WAV sample rate out of range"},
        {"384001 Hz", riff(chunk("fmt ", fmtBody(1, 1, 384001, 1, 8)) + kData), "WAV sample rate out of range"},
        {"a block of the wrong size", riff(chunk("fmt ", fmtBody(1, 2, 44100, 2, 16)) + kData),
         "WAV format chunk damaged"},
        {"a short extensible format", riff(chunk("fmt ", extensible.substr(0, 30)) + kData), "WAV format chunk damaged"},
        {"12-bit samples", riff(chunk("fmt ", fmtBody(1, 2, 44100, 4, 12)) + kData), "WAV sample size unknown"},
        {"MPEG samples", riff(chunk("fmt ", fmtBody(0x55, 2, 44100, 4, 16)) + kData), "WAV encoding unknown"},
        {"not a RIFF", "RIFX" + kWav.substr(4), "not a WAV file"},
        {"empty", "", "not a WAV file"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkWav(c.bytes), c.why) << c.what;
    // Every cut of a good file states more than it holds.
    for (size_t n = 0; n < kWav.size(); ++n) EXPECT_NE(checkWav(kWav.substr(0, n)), "") << n;
}

TEST(SoundFile, TheGeneratorsEffectsPassWithTheirSamplesFound) {
    plat::WavFormat f;
    ASSERT_EQ(plat::checkWav(kWav.data(), kWav.size(), f), "");
    EXPECT_EQ(f.encoding, 1u);
    EXPECT_EQ(f.dataAt, 44u);
    EXPECT_EQ(f.dataSize, 400u);
    EXPECT_EQ(f.riffEnd, kWav.size());
    for (const char* name : {"start", "bound", "kick", "shoot", "fix", "shot", "damage", "dead", "hit", "bomb",
                             "bomb2", "pi", "1up", "item", "gover"}) {
        std::string wav = readFile(std::string(RUN_DIR) + "/snd/SE_" + name + ".wav");
        ASSERT_EQ(plat::checkWav(wav.data(), wav.size(), f), "") << name;
        EXPECT_EQ(f.dataAt + f.dataSize, wav.size()) << name;
        EXPECT_EQ(f.channels, uint32_t(plat::kMixChannels)) << name;
        EXPECT_EQ(f.rate, uint32_t(plat::kMixRate)) << name;
    }
}

// A WAV of `dataBytes` bytes of silence in the given layout.
std::string pcmWav(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, size_t dataBytes) {
    const uint32_t align = channels * bits / 8;
    return riff(chunk("fmt ", fmtBody(tag, channels, rate, align, bits)) + chunk("data", std::string(dataBytes, '\0')));
}
// ADPCM in blocks of 256 bytes: its samples per block stated in the format's extra field.
std::string adpcmWav(uint32_t tag, uint32_t rate, size_t dataBytes) {
    const uint32_t perBlock = tag == 0x11 ? 505 : 500;
    std::string extra = tag == 0x11 ? le(2, 2) + le(perBlock, 2) : le(32, 2) + le(perBlock, 2) + le(7, 2) +
                        le(256, 2) + le(0, 2) + le(512, 2) + le(0xFF00, 2) + le(0, 2) + le(0, 2) + le(192, 2) +
                        le(64, 2) + le(240, 2) + le(0, 2) + le(460, 2) + le(0xFF30, 2) + le(392, 2) + le(0xFF18, 2);
    return riff(chunk("fmt ", fmtBody(tag, 1, rate, 256, 4) + extra) + chunk("data", std::string(dataBytes, '\0')));
}

// What an effect becomes in the mixer's format (44.1 kHz, stereo, 16 bits)
// is worked out from its format and length, and above 4 MiB refused. At 1
// kHz each frame of the file becomes 44.1 frames of 4 bytes; an ADPCM block
// of 256 mono bytes holds 505 (IMA) or 500 (MS) frames, a block cut short
// counts whole; eight float channels at 384 kHz are held as floats before
// they shrink, 32 bytes a frame. A file over 4 MiB and 64 KiB holds no such
// effect.
TEST(SoundFile, AnEffectTooLargeInTheMixersFormatIsRefused) {
    const char* large = "WAV too large for an effect";
    // The small good WAV grown to `size` bytes by a chunk that is not samples.
    auto grown = [](size_t size) {
        return riff(chunk("fmt ", kFmt) + kData + chunk("junk", std::string(size - 452, 'j')));
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"8-bit mono 1 kHz, 23777 frames (4194264 bytes)", pcmWav(1, 1, 1000, 8, 23777), ""},
        {"8-bit mono 1 kHz, 23778 frames (4194440 bytes)", pcmWav(1, 1, 1000, 8, 23778), large},
        {"16-bit stereo 2 kHz, 47554 frames", pcmWav(1, 2, 2000, 16, 47554 * 4), ""},
        {"16-bit stereo 2 kHz, 47555 frames", pcmWav(1, 2, 2000, 16, 47555 * 4), large},
        {"IMA ADPCM 1 kHz, 47 blocks", adpcmWav(0x11, 1000, 47 * 256), ""},
        {"IMA ADPCM 1 kHz, 47 blocks and a byte", adpcmWav(0x11, 1000, 47 * 256 + 1), large},
        {"MS ADPCM 1 kHz, 47 blocks", adpcmWav(2, 1000, 47 * 256), ""},
        {"MS ADPCM 1 kHz, 48 blocks", adpcmWav(2, 1000, 48 * 256), large},
        {"float 8 channels 384 kHz, 131072 frames", pcmWav(3, 8, 384000, 32, 131072 * 32), ""},
        {"float 8 channels 384 kHz, 131073 frames", pcmWav(3, 8, 384000, 32, 131073 * 32), large},
        {"a file of 4 MiB and 64 KiB", grown((4 << 20) + (64 << 10)), ""},
        {"a file of 4 MiB, 64 KiB and 2 bytes", grown((4 << 20) + (64 << 10) + 2), large},
        {"8-bit mono 1 kHz, 6 MB", pcmWav(1, 1, 1000, 8, 6000000), large},
        {"IMA ADPCM 1 kHz, 1 MB", adpcmWav(0x11, 1000, 4096 * 256), large},
    };
    for (const Case& c : cases) EXPECT_EQ(checkWav(c.bytes), c.why) << c.what;
}

// Float samples that are not numbers would play at full scale.
TEST(SoundFile, AFloatWavWithSamplesThatAreNotNumbersIsRefused) {
    auto floats = [](std::vector<float> v) {
        std::string data(v.size() * 4, '\0');
        memcpy(&data[0], v.data(), data.size());
        return riff(chunk("fmt ", fmtBody(3, 1, 44100, 4, 32)) + chunk("data", data));
    };
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(checkWav(floats({0.5f, -1.0f, 1e30f, -1e-42f, 0.0f})), "");
    EXPECT_EQ(checkWav(corpus("wav", "float32.wav")), "");
    for (float bad : {std::nanf(""), -std::nanf(""), inf, -inf})
        EXPECT_EQ(checkWav(floats({0.25f, 0.5f, bad})), "WAV samples not finite") << bad;
    EXPECT_EQ(checkWav(floats({inf, 0.25f})), "WAV samples not finite");
}

// Through the game's loader and the mixer's decoder: effects too large once
// converted are refused before anything is decoded (the first two crashed
// the mixer's loader, the next two took hundreds of megabytes), a file too
// large to be an effect before it is read, each with one line on standard
// error; an effect at the bound and the streaming recorders' RIFF sizes
// load, as do the game's own effects.
TEST(SoundFileLoad, AnEffectRefusedForItsSizeOrSamplesIsDecodedNeverAndSaysWhy) {
    TempDir dir;
    CoInitialize(nullptr);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    std::string nan(4, '\0');
    const float notANumber = std::nanf("");
    memcpy(&nan[0], &notANumber, 4);
    writeFile("1kHz-6MB.wav", pcmWav(1, 1, 1000, 8, 6000000));
    // Its 128 MB of samples a hole in the file, read as zeros.
    const std::string head = pcmWav(1, 1, 22050, 8, 0).substr(0, 44);
    writeFile("22kHz-128MB.wav", head.substr(0, 4) + le((128 << 20) + 36, 4) + head.substr(8, 32) + le(128 << 20, 4));
    ASSERT_EQ(truncate("22kHz-128MB.wav", (128 << 20) + 44), 0);
    writeFile("1kHz-2MB.wav", pcmWav(1, 1, 1000, 8, 2000000));
    writeFile("ima-1kHz-1MB.wav", adpcmWav(0x11, 1000, 4096 * 256));
    writeFile("nan.wav",
              riff(chunk("fmt ", fmtBody(3, 1, 44100, 4, 32)) + chunk("data", std::string(400, '\0') + nan)));
    writeFile("at-the-bound.wav", pcmWav(1, 1, 1000, 8, 23777));
    writeFile("ima-at-the-bound.wav", adpcmWav(0x11, 1000, 47 * 256));
    std::string streamed = pcmWav(1, 1, 22050, 8, 4000);
    for (uint32_t size : {0u, 0xFFFFFFFFu, uint32_t(streamed.size())}) {
        writeFile("riff-" + std::to_string(size) + ".wav", streamed.replace(4, 4, le(size, 4)));
    }
    struct Case {
        std::string file;
        const char* why;  // "" for an effect that loads
    };
    const char* large = "WAV too large for an effect";
    std::vector<Case> cases = {
        {"1kHz-6MB.wav", large},          {"22kHz-128MB.wav", large},       {"1kHz-2MB.wav", large},
        {"ima-1kHz-1MB.wav", large},      {"nan.wav", "WAV samples not finite"},
        {"at-the-bound.wav", ""},         {"ima-at-the-bound.wav", ""},     {"riff-0.wav", ""},
        {"riff-4294967295.wav", ""},      {"riff-" + std::to_string(streamed.size()) + ".wav", ""},
    };
    for (const char* name : {"start", "bound", "kick", "shoot", "fix", "shot", "damage", "dead", "hit", "bomb",
                             "bomb2", "pi", "1up", "item", "gover"})
        cases.push_back({std::string(RUN_DIR) + "/snd/SE_" + name + ".wav", ""});
    int slot = 0;
    for (const Case& c : cases) {
        const bool loads = *c.why == 0;
        OpenDebugLog("load.log");
        plat::watchAllocations(256u << 20);
        testing::internal::CaptureStderr();
        const size_t before = statusBytes("VmRSS:");
        writeFile("/proc/self/clear_refs", "5");  // the peak starts again from here
        const bool loaded = OruWave::owLoadSegment(slot % OW_SLOTS, c.file.c_str(), false);
        const size_t grew = statusBytes("VmHWM:") - before;
        const std::string said = testing::internal::GetCapturedStderr();
        const size_t largest = plat::largestAllocation();
        plat::watchAllocations(0);
        CloseDebugLog();
        EXPECT_EQ(loaded, loads) << c.file;
        EXPECT_EQ(said, loads ? "" : "Mirokane: sound file refused: " + c.file + ": " + c.why + "\n") << c.file;
        // Refused before the decoder saw it; the largest that loads is converted in a
        // block about four times its 4 MiB.
        EXPECT_LE(largest, loads ? size_t(20) << 20 : 0) << c.file;
        // A file too large to be an effect is not even read.
        EXPECT_LT(grew, size_t(32) << 20) << c.file;
        // The debug log keeps its own words.
        std::string log = readFile("load.log");
        EXPECT_EQ(log.find(loads ? " [DOWNLOAD OK]" : " [LOAD NG]\r\n") != std::string::npos, true) << c.file << log;
        EXPECT_EQ(log.find("WAV"), std::string::npos) << log;
        if (OruWave::owmSegment[slot % OW_SLOTS]) OruWave::owPlay(slot % OW_SLOTS);
        ++slot;
    }
    OruWave::owDispose();
    CoUninitialize();
}

// Ogg pages as the tests walk them: the size of the page at `pos` (0 when
// its segment table runs past the end), the pages' offsets, and the CRC
// that a page changed by a test needs to be taken for whole again.
size_t pageSize(const std::string& ogg, size_t pos) {
    size_t segments = (unsigned char)ogg[pos + 26], body = 0;
    if (pos + 27 + segments > ogg.size()) return 0;
    for (size_t i = 0; i < segments; ++i) body += (unsigned char)ogg[pos + 27 + i];
    return 27 + segments + body;
}
std::vector<size_t> pagesOf(const std::string& ogg) {
    std::vector<size_t> at;
    for (size_t pos = 0; pos + 27 <= ogg.size() && pageSize(ogg, pos) > 0; pos += pageSize(ogg, pos)) at.push_back(pos);
    return at;
}
void recrc(std::string& ogg, size_t pos) {
    ASSERT_LE(pos + pageSize(ogg, pos), ogg.size());
    for (int i = 0; i < 4; ++i) ogg[pos + 22 + i] = 0;
    uint32_t c = 0;
    for (size_t i = pos; i < pos + pageSize(ogg, pos); ++i) {
        c ^= uint32_t((unsigned char)ogg[i]) << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    ogg.replace(pos + 22, 4, le(c, 4));
}

// The stream followed by a copy of itself as a second, chained stream.
std::string chainedTwice(const std::string& ogg) {
    std::string chained = ogg;
    for (size_t p : pagesOf(ogg)) {
        std::string page = ogg.substr(p, pageSize(ogg, p));
        page[14] ^= 1;  // another serial number
        recrc(page, 0);
        chained += page;
    }
    return chained;
}

std::string shortTune(const std::string& path, double seconds) {
    const int rate = 44100;
    std::vector<float> tone(size_t(rate * seconds));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    EXPECT_TRUE(writeOgg(path, tone, rate, kMusicRms));
    return readFile(path);
}

std::string checkOgg(const std::string& bytes) { return plat::checkOgg(bytes.data(), bytes.size()); }

TEST(SoundFile, AnOggIsOneStreamOfWholePagesInSequenceOpenedByTheVorbisHeaders) {
    TempDir dir;
    const std::string ogg = shortTune("tone.ogg", 4.0);
    const std::vector<size_t> pages = pagesOf(ogg);
    ASSERT_GE(pages.size(), 4u);
    const size_t second = pages[1], last = pages.back();
    ASSERT_EQ(ogg[size_t(second) + 5], 0);  // the first audio page begins a packet
    // A change to one page, made whole again with its CRC.
    auto edit = [&](size_t page, size_t offset, char value) {
        std::string s = ogg;
        s[page + offset] = value;
        recrc(s, page);
        return s;
    };
    // The identification header has the first page to itself; the comments open the second.
    std::string comments = edit(second, 27 + (unsigned char)ogg[second + 26], 4);
    std::string badCrc = ogg;
    badCrc[last + 22] ^= 1;
    std::string renamed = ogg;
    renamed[27 + (unsigned char)ogg[26] + 6] = 'z';  // "vorbiz"
    recrc(renamed, 0);
    std::string reserial = ogg;
    reserial[last + 14] ^= 1;
    recrc(reserial, last);
    std::string skipped = ogg;
    skipped[second + 18] += 1;
    recrc(skipped, second);
    std::string longTable = ogg;
    longTable[last + 26] = char(255);  // refused before its CRC is looked at
    std::string headersOnly = ogg.substr(0, pages[2]);
    // The identification header's sample rate (bytes 12 to 15 of the packet).
    auto rate = [&](uint32_t hz) {
        std::string s = ogg;
        s.replace(27 + (unsigned char)ogg[26] + 12, 4, le(hz, 4));
        recrc(s, 0);
        return s;
    };
    // A second stream after the first, and the fuzzer's two streams with every whole page's CRC mended.
    const std::string chained = chainedTwice(ogg);
    std::string twoStreams = corpus("ogg", "ogg-pagein-negative-memmove.ogg");
    for (size_t p : pagesOf(twoStreams))
        if (p + pageSize(twoStreams, p) <= twoStreams.size()) recrc(twoStreams, p);  // the last is cut short
    std::string id3 = ogg + "TAG" + std::string(125, ' ');
    // The tune handed on: everything up to `end`, or refused for `why`.
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
        size_t end;
    };
    const Case cases[] = {
        {"whole", ogg, "", ogg.size()},
        {"the headers alone", headersOnly, "", headersOnly.size()},
        {"cut after a page", ogg.substr(0, pages[3]), "", pages[3]},
        {"cut inside a page", ogg.substr(0, last + 40), "", last},
        {"an ID3 tag appended", id3, "", ogg.size()},
        {"a stray byte", ogg + "x", "", ogg.size()},
        {"stray zeros", ogg + std::string(40, '\0'), "", ogg.size()},
        {"a second stream chained", chained, "", ogg.size()},
        {"two streams, the first whole, with right CRCs", twoStreams, "", pagesOf(twoStreams)[3]},
        {"a segment table past the end", longTable, "", last},
        {"two streams (repro)", corpus("ogg", "ogg-pagein-negative-memmove.ogg"), "Ogg page CRC wrong", 0},
        {"another serial number", reserial, "Ogg holds more than one stream", 0},
        {"a second first page", edit(second, 5, 2), "Ogg holds more than one stream", 0},
        {"no first page", edit(0, 5, 0), "Ogg does not begin its stream", 0},
        {"a page skipped", skipped, "Ogg pages out of sequence", 0},
        {"version 1", edit(second, 4, 1), "Ogg version unknown", 0},
        {"an unknown page flag", edit(second, 5, 8), "Ogg page damaged", 0},
        {"a packet said to go on that ended", edit(second, 5, 1), "Ogg packets broken", 0},
        {"a last page before the last", edit(second, 5, 4), "Ogg goes on after its last page", 0},
        {"1 kHz", rate(1000), "", ogg.size()},
        {"384 kHz", rate(384000), "", ogg.size()},
        {"999 Hz", rate(999), "Ogg sample rate out of range", 0},
        {"a rate of 10^9 (fuzzer)", rate(0x3CFFAC44), "Ogg sample rate out of range", 0},
        {"the comments of another type", comments, "Ogg does not begin with the Vorbis headers", 0},
        {"a header not of Vorbis", renamed, "Ogg does not begin with the Vorbis headers", 0},
        {"zeros in the headers", ogg.substr(0, second) + std::string(40, '\0'), "Ogg page damaged", 0},
        {"cut inside the headers", ogg.substr(0, second + 40), "Ogg cut short", 0},
        {"a changed CRC", badCrc, "Ogg page CRC wrong", 0},
        {"not an Ogg file", kWav, "not an Ogg file", 0},
        {"empty", "", "not an Ogg file", 0},
    };
    for (const Case& c : cases) {
        plat::OggTune tune;
        EXPECT_EQ(plat::checkOgg(c.bytes.data(), c.bytes.size(), tune), c.why) << c.what;
        if (*c.why == 0) {
            EXPECT_EQ(tune.end, c.end) << c.what;
            const std::vector<size_t> at = pagesOf(c.bytes);  // the audio begins on the third page
            EXPECT_EQ(tune.audioAt, at.size() > 2 ? at[2] : c.bytes.size()) << c.what;
        }
    }
    // The CRC covers every byte: a changed bit is refused, or the tune ends
    // before the page that holds it (which then looks like trailing bytes).
    for (size_t i = 0; i < ogg.size(); ++i)
        for (int bit : {0x01, 0x80}) {
            std::string bad = ogg;
            bad[i] = char(bad[i] ^ bit);
            plat::OggTune tune;
            if (plat::checkOgg(bad.data(), bad.size(), tune).empty()) {
                size_t page = 0;
                for (size_t p : pages) page = p <= i ? p : page;
                ASSERT_LE(tune.end, page) << "byte " << i << " bit " << bit;
                ASSERT_GE(page, pages[2]) << "byte " << i << " bit " << bit;
            }
        }
    // A cut inside the headers is refused; after them, the tune ends at the
    // last whole page.
    for (size_t n = 1; n < ogg.size(); ++n) {
        plat::OggTune tune;
        std::string why = plat::checkOgg(ogg.data(), n, tune);
        if (n < pages[2]) {
            ASSERT_NE(why, "") << n;
        } else {
            ASSERT_EQ(why, "") << n;
            size_t page = 0;
            for (size_t p : pages) page = p <= n ? p : page;
            ASSERT_EQ(tune.end, page) << n;
        }
    }
    for (int i = 1; i <= 5; ++i) {
        std::string tune = readFile(std::string(RUN_DIR) + "/snd/c70_" + std::to_string(i) + ".ogg");
        EXPECT_EQ(checkOgg(tune), "") << i;
    }
}

// A tune's samples and comments as a decoder reads them from a file.
struct Decoded {
    bool opened = false;
    int comments = 0;
    std::string pcm;
};
Decoded decode(const std::string& path) {
    Decoded d;
    OggVorbis_File f;
    if (ov_fopen(path.c_str(), &f) != 0) return d;
    d.opened = true;
    d.comments = ov_comment(&f, -1)->comments;
    char buffer[4096];
    int section = 0;
    for (long n; (n = ov_read(&f, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) d.pcm.append(buffer, size_t(n));
    ov_clear(&f);
    return d;
}

// What the music decoder is handed: the file's own samples, with new
// headers that carry no comments (so no loop points) and number their
// pages so that the file's audio pages follow them in sequence, also where
// the file's comments took many pages.
TEST(SoundFile, TheDecoderGetsTheTunesSamplesWithoutItsComments) {
    TempDir dir;
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / 44100));
    const std::vector<std::string> loop = {"LOOPSTART=0", "LOOPLENGTH=1", "TITLE=x"};
    const std::vector<std::string> large = {"LOOPEND=1", "PICTURE=" + std::string(200000, 'p')};
    for (const auto& comments : {loop, large}) {
        ASSERT_TRUE(writeOgg("tagged.ogg", tone, 44100, kMusicRms, comments));
        const std::string file = readFile("tagged.ogg") + "TAG" + std::string(125, ' ');
        plat::OggTune tune;
        ASSERT_EQ(plat::checkOgg(file.data(), file.size(), tune), "");
        const std::string handed = tune.headers + file.substr(tune.audioAt, tune.end - tune.audioAt);
        writeFile("handed.ogg", handed);
        Decoded original = decode("tagged.ogg"), decoded = decode("handed.ogg");
        ASSERT_TRUE(original.opened && decoded.opened);
        EXPECT_EQ(original.comments, int(comments.size()));
        EXPECT_EQ(decoded.comments, 0);
        EXPECT_GE(original.pcm.size(), tone.size() * 2);
        EXPECT_TRUE(decoded.pcm == original.pcm) << decoded.pcm.size() << " of " << original.pcm.size();
        // Every page of the handed stream follows the one before it.
        const std::vector<size_t> at = pagesOf(handed);
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(at.back() + pageSize(handed, at.back()), handed.size());
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(plat::le32(reinterpret_cast<const uint8_t*>(&handed[at[i] + 18])),
                      plat::le32(reinterpret_cast<const uint8_t*>(&handed[at[i - 1] + 18])) + 1)
                << "page " << i;
        EXPECT_EQ(checkOgg(handed), "");
    }
}

TEST(SoundFile, OnlyARegularFileIsRead) {
    TempDir dir;
    writeFile("a.wav", kWav);
    std::string bytes;
    EXPECT_TRUE(plat::readSoundFile("a.wav", bytes));
    EXPECT_EQ(bytes, kWav);
    ASSERT_EQ(mkdir("folder.wav", 0755), 0);
    ASSERT_EQ(mkfifo("fifo.wav", 0644), 0);
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c : {Case{"folder.wav", "not a regular file"}, Case{"fifo.wav", "not a regular file"},
                          Case{"missing.wav", ""}, Case{"/dev/zero", "not a regular file"}}) {
        std::string why = "?";
        EXPECT_FALSE(plat::readSoundFile(c.name, bytes, &why)) << c.name;
        EXPECT_EQ(bytes, "") << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    // Through the effects' loader: what is there but is no file says so; a
    // missing effect fails its load without a word, as it always did.
    CoInitialize(nullptr);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    for (const Case& c : {Case{"folder.wav", "not a regular file"}, Case{"missing.wav", ""}}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OruWave::owLoadSegment(0, c.name, false)) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, *c.why ? "Mirokane: sound file refused: " + std::string(c.name) + ": " + c.why + "\n" : "")
            << c.name;
    }
    OruWave::owDispose();
    CoUninitialize();
}

// Through the game's loader and mixer: a refused effect fails its load as a
// missing file does and leaves its slot empty; the others load.
TEST(SoundFileLoad, ARefusedEffectFailsItsLoadAndAsksForNoLargeBlock) {
    TempDir dir;
    CoInitialize(nullptr);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    writeFile("good.wav", kWav);
    writeFile("odd.wav", corpus("wav", "wav-odd-last-chunk.wav"));
    writeFile("large.wav", corpus("wav", "wav-502B-states-3.8GB-data.wav"));
    ASSERT_EQ(mkfifo("fifo.wav", 0644), 0);
    struct Case {
        const char* file;
        bool loads;
    };
    const Case cases[] = {{"good.wav", true}, {"odd.wav", false}, {"large.wav", false}, {"fifo.wav", false}};
    int slot = 0;
    for (const Case& c : cases) {
        OpenDebugLog("load.log");
        plat::watchAllocations(256u << 20);
        bool loaded = false;
        EXPECT_NO_THROW(loaded = OruWave::owLoadSegment(slot, c.file, false)) << c.file;
        EXPECT_LT(plat::largestAllocation(), size_t(1) << 20) << c.file;
        plat::watchAllocations(0);
        CloseDebugLog();
        EXPECT_EQ(loaded, c.loads) << c.file;
        EXPECT_EQ(OruWave::owmSegment[slot] != nullptr, c.loads) << c.file;
        std::string log = readFile("load.log");
        EXPECT_EQ(log.find(" [LOAD NG]") != std::string::npos, !c.loads) << c.file << "\n" << log;
        OruWave::owPlay(slot);  // an empty slot plays nothing
        ++slot;
    }
    OruWave::owDispose();
    CoUninitialize();
}

// Through the real player: a tune with bytes after its stream, a second
// stream chained to it or its last page cut off plays; a refused one plays
// nothing and says why on standard error, in one line; a missing one stays
// silent as it always did. The play returns before the file is read.
TEST(SoundFileLoad, ARefusedTunePlaysNothingAndSaysWhy) {
    TempDir dir;
    const std::string good = shortTune("good.ogg", 4.0);
    const std::vector<size_t> pages = pagesOf(good);
    ASSERT_GE(pages.size(), 4u);
    writeFile("id3.ogg", good + "TAG" + std::string(125, ' '));
    writeFile("chained.ogg", chainedTwice(good));
    writeFile("cut.ogg", good.substr(0, pages.back() + 30));
    writeFile("two-streams.ogg", corpus("ogg", "ogg-pagein-negative-memmove.ogg"));
    writeFile("wave.ogg", kWav);
    writeFile("headers.ogg", good.substr(0, pages[2]));
    ASSERT_EQ(mkfifo("fifo.ogg", 0644), 0);
    struct Case {
        const char* file;
        const char* why;  // null: it plays; the line's reason begins with it
    };
    const Case cases[] = {
        {"good.ogg", nullptr},
        {"id3.ogg", nullptr},
        {"chained.ogg", nullptr},
        {"cut.ogg", nullptr},
        {"two-streams.ogg", "Ogg page CRC wrong"},
        {"wave.ogg", "not an Ogg file"},
        {"fifo.ogg", "not a regular file"},
        {"headers.ogg", "the decoder cannot play it: "},  // no audio
        {"missing.ogg", ""},
    };
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto t0 = std::chrono::steady_clock::now();
        bgmPlay(c.file, false);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100)) << c.file;
        plat::waitForMusicStart();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(plat::musicPlaying(), c.why == nullptr) << c.file;
        if (c.why == nullptr || *c.why == 0) {
            EXPECT_EQ(said, "") << c.file;
        } else {
            EXPECT_EQ(said.substr(0, said.size() - 1).find('\n'), std::string::npos) << said;
            const std::string line = std::string("Mirokane: sound file refused: ") + c.file + ": " + c.why;
            EXPECT_EQ(said.substr(0, line.size()), line) << said;
            EXPECT_EQ(said.back(), '\n') << said;
        }
    }
    bgmDispose();
}

// The allocation watch is the watching thread's own: another thread loads
// meanwhile through the same allocator, neither refused nor counted.
TEST(AllocationWatch, CountsAndRefusesOnlyTheBlocksOfTheThreadThatSetIt) {
    TempDir dir;
    CoInitialize(nullptr);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    // 8-bit mono: the mixer's loader converts it into blocks of its own.
    writeFile("other.wav", riff(chunk("fmt ", fmtBody(1, 1, 22050, 1, 8)) + chunk("data", std::string(4000, '\x90'))));
    plat::watchAllocations(1000);
    bool loaded = false;
    size_t seenThere = 1;
    std::thread([&] {
        loaded = OruWave::owLoadSegment(0, "other.wav", false);
        seenThere = plat::largestAllocation();
    }).join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(seenThere, 0u);
    EXPECT_EQ(plat::largestAllocation(), 0u);
    EXPECT_FALSE(OruWave::owLoadSegment(1, "other.wav", false));  // refused here
    EXPECT_GT(plat::largestAllocation(), 1000u);
    plat::watchAllocations(0);
    OruWave::owDispose();
    CoUninitialize();
}

}  // namespace
