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
#include <vector>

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
// no initial or final inversion. Eight bytes a step through eight tables
// (table k gives a byte's share k bytes before the end of the step): a
// tune is checked whole before it plays, so this sets how soon it sounds.
uint32_t oggCrc(const uint8_t* p, size_t n, uint32_t c = 0) {
    typedef std::array<std::array<uint32_t, 256>, 8> Tables;
    static const Tables t = [] {
        Tables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[0][i] = r;
        }
        for (size_t k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
        return t;
    }();
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t hi = c ^ be32(p);
        c = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFF] ^ t[5][(hi >> 8) & 0xFF] ^ t[4][hi & 0xFF] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p) c = (c << 8) ^ t[0][((c >> 24) ^ *p) & 0xFF];
    return c;
}

}  // namespace

namespace {

// Reads bytes [pos, pos + n) into `to`: the count read, short only at the
// end of the file or on a read error, which end the tune there too.
typedef std::function<size_t(size_t pos, uint8_t* to, size_t n)> ReadAt;

// A Vorbis header packet larger than this is no real tune's (theirs are a
// few kilobytes); the comments, which are left out, may be of any size.
const size_t kMaxHeaderPacket = 1 << 20;

// The packets as whole pages of one stream, `sequence` counting on; the
// first page begins the stream when `begin` is set. Every page on which a
// packet ends carries the granule position 0, the others -1.
void appendPages(std::string& out, uint32_t serial, uint32_t& sequence, bool begin,
                 const std::vector<const std::string*>& packets) {
    std::vector<uint8_t> laces;
    std::string body;
    std::vector<bool> ends;  // a packet ends with this lace
    for (const std::string* packet : packets) {
        for (size_t n = packet->size();; n -= 255) {
            laces.push_back(uint8_t(std::min<size_t>(n, 255)));
            ends.push_back(n < 255);
            if (n < 255) break;
        }
        body += *packet;
    }
    bool continued = false;
    size_t at = 0;
    for (size_t first = 0; first < laces.size(); first += 255) {
        size_t count = std::min<size_t>(laces.size() - first, 255), length = 0;
        bool ended = false;
        for (size_t i = first; i < first + count; ++i) {
            length += laces[i];
            ended = ended || ends[i];
        }
        std::string page("OggS\0", 5);
        page += char((continued ? 1 : 0) | (begin && first == 0 ? 2 : 0));
        const uint64_t granule = ended ? 0 : ~uint64_t(0);
        for (int i = 0; i < 8; ++i) page += char(granule >> (8 * i));
        for (uint32_t v : {serial, sequence++, 0u})
            for (int i = 0; i < 4; ++i) page += char(v >> (8 * i));
        page += char(count);
        page.append(reinterpret_cast<const char*>(&laces[first]), count);
        page.append(body, at, length);
        at += length;
        uint32_t crc = oggPageCrc(reinterpret_cast<const uint8_t*>(page.data()), page.size());
        for (int i = 0; i < 4; ++i) page[22 + size_t(i)] = char(crc >> (8 * i));
        out += page;
        continued = !ends[first + count - 1];
    }
}

std::string checkOggPages(const ReadAt& read, size_t size, OggTune& tune, const std::function<bool()>& stop) {
    tune = OggTune();
    enum : uint8_t { kContinued = 1, kFirst = 2, kLast = 4 };
    const uint8_t kHeaderTypes[3] = {1, 3, 5};  // identification, comments, codebooks
    std::vector<uint8_t> page(27 + 255 + 255 * 255);
    if (size < 4 || read(0, page.data(), 4) != 4 || !isId(page.data(), "OggS")) return "not an Ogg file";
    uint32_t serial = 0, sequence = 0;
    bool open = false;      // a packet goes on over the page's end
    bool ended = false;     // the last page was seen
    bool cut = false;       // the file ends inside a page
    int headers = 0;        // Vorbis header packets complete
    size_t packetLength = 0;
    uint8_t start[16];      // the packet's first bytes: type, "vorbis", and the rate of the first
    std::string identification, setup;
    uint32_t audioSequence = 0;  // the first audio page's
    size_t pos = 0;
    while (pos < size) {
        if (stop && stop()) return "stopped";
        const size_t left = size - pos;
        if (left < 27 || read(pos, page.data(), 27) != 27) {
            cut = true;
            break;
        }
        // Bytes after the stream that begin no page: a tag appended to the file.
        if (!isId(page.data(), "OggS")) {
            if (headers < 3) return "Ogg page damaged";
            break;
        }
        if (page[4] != 0) return "Ogg version unknown";
        uint8_t type = page[5];
        if (type & ~(kContinued | kFirst | kLast)) return "Ogg page damaged";
        uint32_t segments = page[26];
        if (left - 27 < segments || read(pos + 27, &page[27], segments) != segments) {
            cut = true;
            break;
        }
        size_t body = 0;
        for (uint32_t i = 0; i < segments; ++i) body += page[27 + i];
        const size_t pageSize = 27 + segments + body;
        if (left < pageSize || read(pos + 27 + segments, &page[27 + segments], body) != body) {
            cut = true;
            break;
        }
        if (oggPageCrc(page.data(), pageSize) != le32(&page[22])) return "Ogg page CRC wrong";
        // One logical stream: its first page opens it, the rest follow in
        // order; a stream chained after its last page is left out.
        bool first = pos == 0;
        if (!first && (type & kFirst) && ended) break;
        if (first != bool(type & kFirst)) return first ? "Ogg does not begin its stream" : "Ogg holds more than one stream";
        if (first) {
            serial = le32(&page[14]);
            sequence = le32(&page[18]);
        } else {
            if (le32(&page[14]) != serial) return "Ogg holds more than one stream";
            if (ended) return "Ogg goes on after its last page";
            if (le32(&page[18]) != ++sequence) return "Ogg pages out of sequence";
        }
        if (bool(type & kContinued) != open) return "Ogg packets broken";
        ended = type & kLast;
        // The first three packets must be the Vorbis headers, and the audio
        // begins on a page of its own.
        const uint8_t* at = &page[27 + segments];
        for (uint32_t i = 0; i < segments && headers < 3; ++i) {
            uint32_t lace = page[27 + i];
            for (uint32_t k = 0; k < lace && packetLength + k < sizeof start; ++k) start[packetLength + k] = at[k];
            std::string* keep = headers == 0 ? &identification : headers == 2 ? &setup : nullptr;
            if (keep) {
                if (keep->size() + lace > kMaxHeaderPacket) return "Ogg headers too large";
                keep->append(reinterpret_cast<const char*>(at), lace);
            }
            packetLength += lace;
            at += lace;
            if (lace == 255) continue;
            if (packetLength < 7 || start[0] != kHeaderTypes[headers] || memcmp(start + 1, "vorbis", 6) != 0)
                return "Ogg does not begin with the Vorbis headers";
            if (headers == 0 && (packetLength < 16 || !rateInRange(le32(start + 12)))) return "Ogg sample rate out of range";
            ++headers;
            packetLength = 0;
            if (headers == 3 && i + 1 < segments) return "Ogg audio begins on a header page";
        }
        open = segments > 0 ? page[27 + segments - 1] == 255 : open;
        pos += pageSize;
        if (headers == 3 && tune.audioAt == 0) {
            tune.audioAt = pos;
            audioSequence = sequence + 1;
        }
    }
    if (headers < 3) return cut ? "Ogg cut short" : "Ogg does not begin with the Vorbis headers";
    tune.end = pos;
    // Numbered so that the audio pages follow the new headers' pages in
    // sequence (where the file's headers took no fewer pages, as they must).
    static const std::string kNoComments("\x03vorbis\0\0\0\0\0\0\0\0\x01", 16);
    const std::vector<const std::string*> first = {&identification}, rest = {&kNoComments, &setup};
    std::string counted;
    uint32_t pages = 0;
    appendPages(counted, serial, pages, true, first);
    appendPages(counted, serial, pages, false, rest);
    uint32_t next = audioSequence >= pages ? audioSequence - pages : 0;
    appendPages(tune.headers, serial, next, true, first);
    appendPages(tune.headers, serial, next, false, rest);
    return "";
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
    OggTune tune;
    return checkOgg(data, size, tune);
}

std::string checkOgg(const void* data, size_t size, OggTune& tune) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr) size = 0;
    auto read = [&](size_t pos, uint8_t* to, size_t n) {
        memcpy(to, p + pos, n);
        return n;
    };
    return checkOggPages(read, size, tune, {});
}

std::string checkOggFile(int fd, OggTune& tune, const std::function<bool()>& stop) {
    tune = OggTune();
    struct stat st;
    if (fstat(fd, &st) != 0) return "cannot be read";
    // Read ahead in blocks: most pages are a few kilobytes.
    std::vector<uint8_t> block(256 << 10);
    size_t blockAt = 0, blockLength = 0;
    auto read = [&](size_t pos, uint8_t* to, size_t n) {
        size_t done = 0;
        while (done < n) {
            size_t at = pos + done;
            if (at < blockAt || at >= blockAt + blockLength) {
                blockAt = at;
                blockLength = 0;
                ssize_t got;
                do got = pread(fd, block.data(), block.size(), off_t(at));
                while (got < 0 && errno == EINTR);
                if (got <= 0) break;
                blockLength = size_t(got);
            }
            size_t k = std::min(n - done, blockAt + blockLength - at);
            memcpy(to + done, &block[at - blockAt], k);
            done += k;
        }
        return done;
    };
    return checkOggPages(read, size_t(st.st_size), tune, stop);
}

uint32_t oggPageCrc(const uint8_t* page, size_t size) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t crc = oggCrc(page, 22);
    crc = oggCrc(zero, 4, crc);
    return oggCrc(page + 26, size - 26, crc);
}

bool readSoundFile(const std::string& path, std::string& bytes, std::string* why) {
    bytes.clear();
    std::string reason;
    int fd = openRegularFile(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        if (why) *why = whyNotOpened(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && st.st_size <= INT_MAX;
    if (!ok) reason = "too large";
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = read(fd, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += size_t(n);
            else reason = n < 0 ? strerror(errno) : "shorter than it was";
        }
    }
    close(fd);
    if (!ok) bytes.clear();
    if (why) *why = reason;
    return ok;
}

std::string whyNotOpened(int error) {
    if (error == ENOENT) return "";
    return error == EINVAL ? "not a regular file" : strerror(error);  // EINVAL: see openRegularFile
}

void reportRefused(const std::string& path, const std::string& why) {
    fprintf(stderr, "Mirokane: sound file refused: %s: %s\n", path.c_str(), why.c_str());
}

}  // namespace plat
