#include "platform/soundfile.h"

#include "platform/bytes.h"
#include "platform/files_internal.h"
#include "platform/hooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

bool isId(const uint8_t* p, const char* id) { return memcmp(p, id, 4) == 0; }

// The sample rates files are made at lie well inside these. Outside them
// the mixer's resampler overflows (a rate of 10^9), or a small file grows
// many thousand times when converted (a rate of 1 Hz).
bool rateInRange(uint32_t rate) { return rate >= 1000 && rate <= 384000; }

// The encodings the mixer's WAV decoder reads.
enum : uint32_t { kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11, kExtensible = 0xFFFE };

std::string checkFormatChunk(const uint8_t* p, uint32_t length, WavFormat& f) {
    if (length < 16) return "WAV format chunk damaged";
    f.encoding = le16(p);
    f.channels = le16(p + 2);
    f.rate = le32(p + 4);
    f.blockAlign = le16(p + 12);
    f.bits = le16(p + 14);
    if (f.encoding == kExtensible) {
        // The real encoding is the first word of the sub-format's id.
        if (length < 40 || le16(p + 16) < 22) return "WAV format chunk damaged";
        f.encoding = le16(p + 24);
    }
    if (f.channels == 0 || f.rate == 0 || f.blockAlign == 0) return "WAV format chunk damaged";
    if (!rateInRange(f.rate)) return "WAV sample rate out of range";
    switch (f.encoding) {
        case kPcm:
            if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return "WAV sample size unknown";
            break;
        case kFloat:
            if (f.bits != 32 && f.bits != 64) return "WAV sample size unknown";
            break;
        case kALaw:
        case kMuLaw:
            if (f.bits != 8) return "WAV sample size unknown";
            break;
        case kMsAdpcm:
        case kImaAdpcm:
            return "";  // block layout: the decoder checks it against its own header
        default:
            return "WAV encoding unknown";
    }
    if (f.blockAlign != f.channels * (f.bits / 8)) return "WAV format chunk damaged";
    return "";
}

// The sample frames the decoder gets out of the data chunk, at most. An
// ADPCM block holds as many frames as its 4-bit samples fill after the
// block's header (the decoder refuses a larger stated count); a last block
// cut short counts whole.
uint64_t framesOf(const WavFormat& f) {
    const uint64_t channels = f.channels, align = f.blockAlign;
    if (f.encoding != kMsAdpcm && f.encoding != kImaAdpcm) return f.dataSize / align;
    const uint64_t header = channels * (f.encoding == kMsAdpcm ? 7 : 4);
    const uint64_t inHeader = f.encoding == kMsAdpcm ? 2 : 1;
    const uint64_t perBlock = (align > header ? (align - header) * 2 / channels : 0) + inHeader;
    return (f.dataSize + align - 1) / align * perBlock;
}

// How large the effect becomes on its way into the mixer: its samples as the
// mixer's converter holds them at the file's own rate (floats, at least
// stereo), and once converted to the output's rate, channels and 16 bits.
// In 64 bits: the mixer's loader multiplies in 32 and overflows on such files.
uint64_t convertedSize(const WavFormat& f) {
    const uint64_t frames = framesOf(f);
    const uint64_t asFloats = frames * std::max<uint64_t>(f.channels, kMixChannels) * 4;
    const uint64_t converted = (frames * kMixRate + f.rate - 1) / f.rate * kMixChannels * 2;
    return std::max(asFloats, converted);
}

// Float samples that are not numbers play as full scale once converted.
bool samplesFinite(const uint8_t* p, const WavFormat& f) {
    if (f.encoding != kFloat || f.bits != 32) return true;  // the decoder reads no other float size
    for (size_t i = 0; i + 4 <= f.dataSize; i += 4)
        if ((le32(p + f.dataAt + i) & 0x7F800000u) == 0x7F800000u) return false;
    return true;
}

// The CRC of Ogg pages: polynomial 0x04C11DB7, most significant bit first,
// no initial or final inversion.
uint32_t oggCrc(const uint8_t* p, size_t n, uint32_t c = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) c = (c << 8) ^ table[((c >> 24) ^ p[i]) & 0xFF];
    return c;
}

}  // namespace

std::string checkWav(const void* data, size_t size, WavFormat& format) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    format = WavFormat();
    if (p == nullptr || size < 12 || !isId(p, "RIFF") || !isId(p + 8, "WAVE")) return "not a WAV file";
    if (size > kMaxEffectFileBytes) return "WAV too large for an effect";
    const uint32_t riff = le32(p + 4);
    size_t end = 8 + size_t(riff);
    // Recorders that stream write 0 or 0xFFFFFFFF, or count the RIFF's own
    // header: the chunk runs to the end of the file, as the decoder reads it.
    if (riff == 0 || riff == 0xFFFFFFFFu || riff == size)
        end = size;
    else if (riff < 4 || riff > size - 8)
        return "WAV states more than the file holds";
    bool haveFormat = false, haveData = false;
    size_t pos = 12;
    while (end - pos >= 8) {
        uint32_t length = le32(p + pos + 4);
        if (length > end - pos - 8) return "WAV states more than the file holds";
        const uint8_t* body = p + pos + 8;
        if (isId(p + pos, "fmt ")) {
            if (haveFormat) return "WAV has two format chunks";
            if (haveData) return "WAV samples before their format";
            std::string why = checkFormatChunk(body, length, format);
            if (!why.empty()) return why;
            haveFormat = true;
        } else if (isId(p + pos, "data")) {
            if (!haveFormat) return "WAV samples before their format";
            if (haveData) return "WAV has two data chunks";
            format.dataAt = pos + 8;
            format.dataSize = length;
            haveData = true;
        }
        pos += 8 + size_t(length);
        // An odd chunk is padded to an even length; a last one may lack the pad.
        if ((length & 1) && pos < end) ++pos;
    }
    if (pos != end) return "WAV chunk cut short";
    if (!haveFormat) return "WAV has no format chunk";
    if (!haveData) return "WAV has no data chunk";
    if (convertedSize(format) > kMaxEffectBytes) return "WAV too large for an effect";
    if (!samplesFinite(p, format)) return "WAV samples not finite";
    format.riffEnd = end;
    return "";
}

std::string checkOgg(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || size < 4 || !isId(p, "OggS")) return "not an Ogg file";
    enum : uint8_t { kContinued = 1, kFirst = 2, kLast = 4 };
    const uint8_t kHeaderTypes[3] = {1, 3, 5};  // identification, comments, codebooks
    uint32_t serial = 0, sequence = 0;
    bool open = false;      // a packet goes on over the page's end
    bool ended = false;     // the last page was seen
    int headers = 0;        // Vorbis header packets complete
    size_t packetLength = 0;
    uint8_t start[16];      // the packet's first bytes: type, "vorbis", and the rate of the first
    for (size_t pos = 0; pos < size;) {
        if (size - pos < 27) return "Ogg cut short";
        const uint8_t* page = p + pos;
        if (!isId(page, "OggS")) return "Ogg page damaged";
        if (page[4] != 0) return "Ogg version unknown";
        uint8_t type = page[5];
        if (type & ~(kContinued | kFirst | kLast)) return "Ogg page damaged";
        uint32_t segments = page[26];
        if (size - pos - 27 < segments) return "Ogg cut short";
        size_t body = 0;
        for (uint32_t i = 0; i < segments; ++i) body += page[27 + i];
        size_t pageSize = 27 + segments + body;
        if (size - pos < pageSize) return "Ogg cut short";
        if (oggPageCrc(page, pageSize) != le32(page + 22)) return "Ogg page CRC wrong";
        // One logical stream: its first page opens it, the rest follow in order.
        bool first = pos == 0;
        if (first != bool(type & kFirst)) return first ? "Ogg does not begin its stream" : "Ogg holds more than one stream";
        if (first) {
            serial = le32(page + 14);
            sequence = le32(page + 18);
        } else {
            if (le32(page + 14) != serial) return "Ogg holds more than one stream";
            if (ended) return "Ogg goes on after its last page";
            if (le32(page + 18) != ++sequence) return "Ogg pages out of sequence";
        }
        if (bool(type & kContinued) != open) return "Ogg packets broken";
        ended = type & kLast;
        // The first three packets must be the Vorbis headers.
        const uint8_t* at = page + 27 + segments;
        for (uint32_t i = 0; i < segments && headers < 3; ++i) {
            uint32_t lace = page[27 + i];
            for (uint32_t k = 0; k < lace && packetLength + k < sizeof start; ++k) start[packetLength + k] = at[k];
            packetLength += lace;
            at += lace;
            if (lace == 255) continue;
            if (packetLength < 7 || start[0] != kHeaderTypes[headers] || memcmp(start + 1, "vorbis", 6) != 0)
                return "Ogg does not begin with the Vorbis headers";
            if (headers == 0 && (packetLength < 16 || !rateInRange(le32(start + 12)))) return "Ogg sample rate out of range";
            ++headers;
            packetLength = 0;
        }
        open = segments > 0 ? page[27 + segments - 1] == 255 : open;
        pos += pageSize;
    }
    if (headers < 3) return "Ogg does not begin with the Vorbis headers";
    return "";
}

uint32_t oggPageCrc(const uint8_t* page, size_t size) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t crc = oggCrc(page, 22);
    crc = oggCrc(zero, 4, crc);
    return oggCrc(page + 26, size - 26, crc);
}

bool readSoundFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = openRegularFile(path.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && st.st_size <= INT_MAX;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = read(fd, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += size_t(n);
        }
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

void reportRefused(const std::string& path, const std::string& why) {
    fprintf(stderr, "Mirokane: sound file refused: %s: %s\n", path.c_str(), why.c_str());
}

}  // namespace plat
