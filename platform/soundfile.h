// What the sound loaders let through to the mixer's decoders. A WAV is
// walked chunk by chunk, every stated size within the bytes that are there,
// with one usable format chunk before its samples; an Ogg file is checked
// page by page: whole pages with right CRCs, one logical stream in sequence,
// opened by the three Vorbis headers. The tune ends before the first bytes
// that begin no page, a page that the file's end cuts off, or a stream
// chained after its last page; nothing from there on reaches the decoder. The decoders behind them trust these
// structures and, on damaged files, read past buffers, ask for gigabytes or
// crash on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

struct WavFormat {
    uint32_t encoding = 0;  // the format tag (an extensible file's sub-format)
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t blockAlign = 0;
    uint32_t bits = 0;
    size_t dataAt = 0;    // the samples: offset and length in the file
    size_t dataSize = 0;
    size_t riffEnd = 0;   // where the RIFF chunk ends; nothing after it is read
};

// No effect comes near this size in the mixer's format (24 seconds of
// output; the game's longest effect takes 1.5): checkWav refuses a larger
// one before anything is decoded. With one this large in every slot the
// game still starts in under 250 MB.
const uint64_t kMaxEffectBytes = uint64_t(4) << 20;
// A WAV file larger than this holds more than any effect checkWav lets
// through (samples the decoder reads take no more bytes than the
// converter's floats; the rest is for headers and tags), so the effects'
// loader refuses it unread.
const uint64_t kMaxEffectFileBytes = kMaxEffectBytes + (64 << 10);

// "" when the file may go to the decoder, otherwise why it may not. A WAV
// is also refused when larger than kMaxEffectBytes once converted, or when
// a float sample is not a number.
std::string checkWav(const void* data, size_t size, WavFormat& format);
std::string checkOgg(const void* data, size_t size);

// An Ogg tune as the music decoder gets it: its Vorbis headers made anew
// without the comments (the mixer would honour loop points there, and a
// comment may be of any size), then the file's own audio pages from
// `audioAt` up to `end`, where the first logical stream's last whole page
// ends. What follows is never read: a tag appended to the file, a chained
// second stream, a page cut off.
struct OggTune {
    std::string headers;
    size_t audioAt = 0;
    size_t end = 0;
};
std::string checkOgg(const void* data, size_t size, OggTune& tune);
// The same, read from an open file page by page in bounded memory; gives
// up with "stopped" as soon as `stop` answers true (asked between pages).
std::string checkOggFile(int fd, OggTune& tune, const std::function<bool()>& stop);

// The CRC that an Ogg page of `size` bytes must carry (its CRC field counts as zero).
uint32_t oggPageCrc(const uint8_t* page, size_t size);

// Reads a regular file whole; false for anything else (a folder, a FIFO, a
// device) and for a file too large to hand to the mixer, with the reason in
// `why` ("" for a file that is not there).
bool readSoundFile(const std::string& path, std::string& bytes, std::string* why = nullptr);

// Why a sound file could not be opened, from the open's errno: "" for a
// file that is not there (the game's ordinary failed load, said nowhere).
std::string whyNotOpened(int error);

// One line on standard error for a sound file that is not played, so that a
// user who dropped it in knows why it stays silent.
void reportRefused(const std::string& path, const std::string& why);

}  // namespace plat
