/*
 * Turns vectors of float samples into sound files. A WAV is assembled whole in a string and
 * written at once, while Ogg Vorbis is encoded in chunks and written page by page. Samples arrive
 * by value, so levelling changes the callee's own copy. The WAV path levels by peak with
 * normalize; the three writeOgg forms hand one or two channels to encode, which levels by RMS with
 * master before it opens the file.
 */
#include "Audio.h"

#include "platform/hooks.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

void normalize(std::vector<float>& s, float peak) {
    float loudest = 0;
    for (float v : s) loudest = std::max(loudest, std::fabs(v));
    if (loudest > 0)
        for (float& v : s) v *= peak / loudest;
}

// Scales to the RMS, then bends what passes the knee smoothly toward the
// ceiling (slope 1 at the knee), so a drum hit cannot reach full scale.
void master(std::vector<std::vector<float>>& channels, float rms) {
    double sum = 0;
    size_t count = 0;
    for (const std::vector<float>& s : channels) {
        for (float v : s) sum += double(v) * v;
        count += s.size();
    }
    // Silence and empty input stop here, so neither the mean nor the gain below divides by zero.
    if (sum <= 0) return;
    // The gain comes from all channels together, which preserves the balance of a stereo pair.
    float gain = float(rms / std::sqrt(sum / double(count)));
    const float knee = 0.38f, ceiling = 0.48f;
    for (std::vector<float>& s : channels)
        for (float& v : s) {
            float a = std::fabs(v * gain);
            // A scaled value of 0.48 becomes 0.38 + 0.1 * tanh(1), about 0.456. Bending follows
            // the gain, so a tune with many such peaks ends slightly under the requested RMS.
            if (a > knee) a = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
            v = std::copysign(a, v);
        }
}

bool encode(const std::string& path, std::vector<std::vector<float>> channels, int rate, float rms,
            const std::vector<std::string>& comments);

// Low byte first, as RIFF wants: put32 of 44100 (0xAC44) appends 44 AC 00 00.
void put16(std::string& b, uint32_t v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void put32(std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

bool writeWav(const std::string& path, std::vector<float> samples, float peak) {
    normalize(samples, peak);
    const uint32_t channels = plat::kMixChannels, frame = 2 * channels;
    std::string b = "RIFF";
    uint32_t data = uint32_t(samples.size() * frame);
    // The 36 bytes are "WAVE" (4), the format chunk with its header (24) and the data chunk's
    // header (8).
    put32(b, 36 + data);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, channels);
    put32(b, uint32_t(plat::kMixRate));
    put32(b, uint32_t(plat::kMixRate) * frame);
    put16(b, frame);
    put16(b, 16);
    b += "data";
    put32(b, data);
    for (float v : samples) {
        // Scaling by 32767 keeps both signs symmetric; -1.0 becomes -32767, stored as 0x8001.
        uint16_t s = uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
        for (uint32_t c = 0; c < channels; ++c) put16(b, s);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

bool writeOgg(const std::string& path, std::vector<float> samples, int rate, float rms) {
    return encode(path, {std::move(samples)}, rate, rms, {});
}

bool writeOgg(const std::string& path, std::vector<float> samples, int rate, float rms,
              const std::vector<std::string>& entries) {
    return encode(path, {std::move(samples)}, rate, rms, entries);
}

bool writeOgg(const std::string& path, std::vector<float> left, std::vector<float> right, int rate, float rms) {
    // encode takes the length from channel 0 and copies the same range from each channel.
    if (left.size() != right.size()) return false;
    return encode(path, {std::move(left), std::move(right)}, rate, rms, {});
}

namespace {

bool encode(const std::string& path, std::vector<std::vector<float>> channels, int rate, float rms,
            const std::vector<std::string>& entries) {
    master(channels, rms);
    const std::vector<float>& samples = channels[0];
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, long(channels.size()), rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : entries) vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4D4B4E00);  // a fixed serial keeps the files reproducible
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // The three headers must lead the stream in this order. The flush loop below pushes them out
    // even if the page is not full, so audio starts on a fresh page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = true;
    ogg_page page;
    // The old ok is tested last, so a failure sticks while later pages are still attempted.
    auto writePage = [&] { ok = fwrite(page.header, 1, size_t(page.header_len), f) == size_t(page.header_len) &&
                                fwrite(page.body, 1, size_t(page.body_len), f) == size_t(page.body_len) && ok; };
    while (ogg_stream_flush(&os, &page)) writePage();

    const size_t chunk = 4096;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(chunk, samples.size() - at);
        if (n == 0) {
            // Zero samples tell the encoder that input has ended. 10000 samples go in as 4096,
            // 4096, 1808 and then 0; the last page then carries the end flag that stops the outer
            // loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t c = 0; c < channels.size(); ++c)
                std::copy(channels[c].begin() + long(at), channels[c].begin() + long(at + n), buffer[c]);
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    writePage();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return fclose(f) == 0 && ok;
}

}  // namespace
