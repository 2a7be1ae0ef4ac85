// Performance, audio path, loader and segments over SDL2_mixer.
#include "platform/dmusic.h"

#include "platform/com_internal.h"
#include "platform/hooks.h"
#include "platform/mixer_internal.h"
#include "platform/soundfile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Plays WAV sound effects through SDL2_mixer behind COM-style interfaces. A Loader turns a file
// into a Segment holding the file's bytes; Download ties that segment to one Performance, which
// gives it a mixer channel, and PlaySegmentEx then starts the channel. Sound passes from the
// channel through an effect callback that sends it to the effects' bus with the performance's
// gain. InitAudio has to succeed before a download, and a download before playing. A downloaded
// segment and an audio path both hold a reference to the performance, so it outlives them.
const GUID CLSID_DirectMusicPerformance = {0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID IID_IDirectMusicPerformance8 = {0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
const GUID IID_IDirectMusicLoader8 = {0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
const GUID IID_IDirectMusicSegment8 = {0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
const GUID IID_IDirectMusicAudioPath8 = {0xC87631F5, 0x23BE, 0x4986, {0x88, 0x36, 0x05, 0x83, 0x2F, 0xCC, 0x48, 0xF9}};
const GUID GUID_PerfMasterVolume = {0xD2AC28B1, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID GUID_DirectMusicAllTypes = {0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

namespace {

// Answered only by our own performance, so a segment can find it.
const GUID IID_OwnPerformance = {0x4D4B5045, 0x5246, 0x0001, {0, 0, 0, 0, 0, 0, 0, 1}};

// Encodes as UTF-8, taking each element as a whole code point: 0xE9 becomes the bytes 0xC3 0xA9.
// Turning backslashes into slashes afterwards cannot damage a longer sequence, since its bytes are
// all 0x80 or above.
std::string narrow(const WCHAR* w) {
    std::string s;
    for (; *w; ++w) {
        uint32_t c = uint32_t(*w);
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// True for plain 16-bit PCM in the open mixer's rate and channels: then the
// samples are what the mixer plays unchanged.
bool inMixerFormat(const plat::WavFormat& f) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns 0 while no mixer is open, so nothing counts as matching then.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16LSB) return false;
    return f.encoding == 1 && f.bits == 16 && f.channels == uint32_t(channels) && f.rate == uint32_t(rate) &&
           f.dataSize > 0 && f.dataSize % f.blockAlign == 0;
}

class Segment;

// Optional replacements for the mixer's channel functions. Each member is tested where it is used,
// and an empty one falls back to SDL2_mixer, so a partial set works.
plat::EffectChannelCalls channelCalls;

bool channelPlaying(int ch) { return channelCalls.playing ? channelCalls.playing(ch) : Mix_Playing(ch) != 0; }
void haltChannel(int ch) {
    if (channelCalls.halt)
        channelCalls.halt(ch);
    else
        Mix_HaltChannel(ch);
}

class Performance : public plat::RefCounted<IDirectMusicPerformance8> {
public:
    Performance() : plat::RefCounted<IDirectMusicPerformance8>(IID_IDirectMusicPerformance8) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Stores the Performance pointer itself, not an interface pointer, because Segment::own()
        // casts the void pointer straight back to Performance. Like any QueryInterface, it adds a
        // reference that the caller must release.
        if (object && iid == IID_OwnPerformance) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return plat::RefCounted<IDirectMusicPerformance8>::QueryInterface(iid, object);
    }

    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD defaultPathType, DWORD, DWORD,
                      DMUS_AUDIOPARAMS*) override {
        // Repeating the call while open succeeds but changes nothing, not even the path type.
        // After CloseDown the object cannot be opened again.
        if (open_) return S_OK;
        if (closed_ || !plat::openMixer()) return DSERR_NODRIVER;
        open_ = true;
        hasPath_ = defaultPathType == DMUS_APATH_SHARED_STEREOPLUSREVERB;
        return S_OK;
    }

    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** path) override;

    HRESULT SetGlobalParam(REFGUID type, void* param, DWORD size) override {
        if (param == nullptr) return E_POINTER;
        if (type != GUID_PerfMasterVolume || size != sizeof(int32_t)) return E_INVALIDARG;
        // Copied out with memcpy because the caller's pointer need not be aligned or typed as
        // int32_t.
        int32_t v;
        memcpy(&v, param, sizeof v);
        master_ = std::clamp<int32_t>(v, -20000, 2000);
        updateGain();
        return S_OK;
    }

    HRESULT IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState*) override;
    HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME, IDirectMusicSegmentState** state,
                          IUnknown*, IUnknown*) override;

    HRESULT StopEx(IUnknown* object, REFERENCE_TIME, DWORD) override;

    // Goes through StopEx, so a null segment stops everything here too.
    HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override {
        return StopEx(segment, 0, 0);
    }

    // Silences the channels but keeps the mixer until the destructor: segments still downloaded
    // hold chunks and channels, and must be able to unload after this.
    HRESULT CloseDown() override {
        if (!open_) return S_OK;
        haltAll();
        open_ = false;
        closed_ = true;
        return S_OK;
    }

    // Held apart from the master volume, so that setting one keeps the other; updateGain() adds
    // the two.
    void setPathVolume(LONG v) {
        path_ = std::clamp<LONG>(v, -9600, 0);
        updateGain();
    }

    bool open() const { return open_; }

    // Every downloaded segment gets a mixer channel of its own, so that an
    // effect started again restarts, and different effects mix.
    int takeChannel() {
        // Takes the lowest free slot, whose index is the channel number, and grows the list when
        // none is free. If slots 0 to 7 are taken, the new channel is 8, and a mixer with 8
        // channels is enlarged to 9.
        auto it = std::find(channels_.begin(), channels_.end(), false);
        int ch = int(it - channels_.begin());
        if (it == channels_.end())
            channels_.push_back(true);
        else
            *it = true;
        if (ch >= Mix_AllocateChannels(-1)) Mix_AllocateChannels(ch + 1);
        return ch;
    }
    void giveChannel(int ch) {
        // Halted before the slot is freed, so the next segment to take the channel doesn't inherit
        // a sound still playing.
        haltChannel(ch);
        channels_[size_t(ch)] = false;
    }

protected:
    ~Performance() override {
        bool wasOpen = open_ || closed_;
        CloseDown();
        // Balances the one successful openMixer() in InitAudio; a performance that never opened
        // has nothing to give back.
        if (wasOpen) plat::closeMixer();
    }

private:
    // The level above full that the mixer lacks is applied per channel, on
    // the way to the effects' bus.
    static void toBus(int channel, void* stream, int len, void* self) {
        // The mixer counts in bytes and the bus in 16-bit samples, hence len / 2. The gain is read
        // anew for each buffer, so a volume change reaches sounds already playing.
        plat::sendToEffectsBus(channel, static_cast<int16_t*>(stream), len / 2, static_cast<Performance*>(self)->gain_.load());
    }
    static void offBus(int channel, void*) { plat::leaveEffectsBus(channel); }

    // Both volumes are hundredths of a decibel, so they add up before conversion to a linear
    // factor. Master 600 with path -1200 gives -600, or about 0.5; master 2000 with path 0 gives
    // 10, well above full level.
    void updateGain() { gain_ = float(std::pow(10.0, (master_ + path_) / 2000.0)); }

    void haltAll() {
        for (size_t ch = 0; ch < channels_.size(); ++ch)
            if (channels_[ch]) haltChannel(int(ch));
    }

    bool open_ = false;
    bool closed_ = false;
    bool hasPath_ = false;
    int32_t master_ = 0;
    LONG path_ = 0;
    // Atomic because the mixer's callback reads it on the audio thread while the volume setters
    // write it.
    std::atomic<float> gain_{1.0f};
    // Indexed by channel number; true means a segment owns the channel, whether or not it is
    // sounding.
    std::vector<bool> channels_;

    friend class Segment;
};

// A handle onto the performance's single path volume: several paths from the same performance all
// set the same value, and the last call wins.
class AudioPath : public plat::RefCounted<IDirectMusicAudioPath8> {
public:
    explicit AudioPath(Performance* owner) : plat::RefCounted<IDirectMusicAudioPath8>(IID_IDirectMusicAudioPath8), owner_(owner) {
        owner_->AddRef();
    }
    HRESULT SetVolume(LONG volume, DWORD) override {
        owner_->setPathVolume(volume);
        return S_OK;
    }

protected:
    ~AudioPath() override { owner_->Release(); }

private:
    Performance* owner_;
};

HRESULT Performance::GetDefaultAudioPath(IDirectMusicAudioPath8** path) {
    if (path == nullptr) return E_POINTER;
    *path = nullptr;
    if (!open_) return DMUS_E_NOT_INIT;
    if (!hasPath_) return E_FAIL;
    *path = new AudioPath(this);
    return S_OK;
}

class Segment : public plat::RefCounted<IDirectMusicSegment8> {
public:
    Segment(std::string bytes, const plat::WavFormat& format)
        : plat::RefCounted<IDirectMusicSegment8>(IID_IDirectMusicSegment8), bytes_(std::move(bytes)), format_(format) {}

    // own() returns the performance with a reference added. The early exits release it; on success
    // the segment keeps it until unload().
    HRESULT Download(IUnknown* target) override {
        Performance* p = own(target);
        if (p == nullptr) return E_INVALIDARG;
        if (!p->open()) {
            p->Release();
            return DMUS_E_NOT_INIT;
        }
        // A repeated download takes no second reference or channel, so a single Unload undoes it.
        if (perf_ == p) {
            p->Release();
            return S_FALSE;
        }
        // A segment belongs to one performance at a time. The old one is left before loading
        // starts, so if loading then fails the segment is downloaded nowhere.
        if (perf_) unload();
        // Samples already in the mixer's format play from the file's own
        // bytes (the segment keeps them); any other format is converted
        // into a copy of the mixer's. The decoder sees the RIFF chunk only.
        if (inMixerFormat(format_))
            chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(&bytes_[format_.dataAt]), Uint32(format_.dataSize));
        else
            chunk_ = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes_.data(), int(format_.riffEnd)), 1);
        if (chunk_ == nullptr) {
            p->Release();
            return E_FAIL;
        }
        perf_ = p;  // keeps the reference taken by own()
        channel_ = p->takeChannel();
        return S_OK;
    }

    HRESULT Unload(IUnknown* target) override {
        Performance* p = own(target);
        if (p == nullptr) return E_INVALIDARG;
        // Only the pointers are compared, so the reference from own() can go at once. When they
        // match, the segment's own reference still keeps the performance alive for unload().
        bool mine = p == perf_;
        p->Release();
        if (!mine) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
        unload();
        return S_OK;
    }

    HRESULT SetLoopPoints(MUSIC_TIME start, MUSIC_TIME end) override {
        // Only the whole segment loops (0, 0), as the effects need.
        return start == 0 && end == 0 ? S_OK : E_INVALIDARG;
    }

    // Takes effect at the next play(); a sound already running keeps its count.
    HRESULT SetRepeats(DWORD repeats) override {
        repeats_ = repeats;
        return S_OK;
    }

    bool playsOn(Performance* p) const { return perf_ == p && chunk_ != nullptr; }
    int channel() const { return channel_; }

    // The channel is halted and given the bus before it starts: the mixer
    // may run between any two calls, and it drops a channel's effects when
    // the channel halts or starts again, so the bus attached after the start
    // would let the new sound's first mix bypass it (no gain, no limiter).
    HRESULT play() {
        // The mixer counts repeats after the first pass: 0 plays once, 2 plays three times, -1
        // loops forever. The cap keeps a large finite count such as 0x80000000 from turning
        // negative in the cast.
        int loops = repeats_ == DMUS_SEG_REPEAT_INFINITE ? -1 : int(std::min<DWORD>(repeats_, 0x7FFFFFFF));
        haltChannel(channel_);
        if (channelCalls.attachToBus) {
            channelCalls.attachToBus(channel_);
        } else {
            // A halted channel keeps an effect attached without playing; one only.
            Mix_UnregisterAllEffects(channel_);
            Mix_RegisterEffect(channel_, &Performance::toBus, &Performance::offBus, perf_);
        }
        // Mix_PlayChannel returns the channel used or -1, and channel 0 is valid, hence the test
        // for >= 0.
        bool started = channelCalls.play ? channelCalls.play(channel_, loops) : Mix_PlayChannel(channel_, chunk_, loops) >= 0;
        return started ? S_OK : E_FAIL;
    }

protected:
    ~Segment() override {
        if (perf_) unload();
    }

private:
    // Finds the performance behind any interface pointer by asking for the private IID. Returns
    // null for a null target or one that doesn't answer; otherwise the caller owns the added
    // reference.
    static Performance* own(IUnknown* target) {
        void* p = nullptr;
        if (target == nullptr || FAILED(target->QueryInterface(IID_OwnPerformance, &p))) return nullptr;
        return static_cast<Performance*>(p);
    }

    // Needs perf_ set; callers check. The order matters: the channel stops before its chunk is
    // freed, and the performance is released last, as that may destroy it and close the mixer.
    void unload() {
        perf_->giveChannel(channel_);
        Mix_FreeChunk(chunk_);
        chunk_ = nullptr;
        perf_->Release();
        perf_ = nullptr;
        channel_ = -1;
    }

    // A chunk made by Mix_QuickLoad_RAW points into this buffer without owning it, so the bytes
    // must stay unchanged until unload(). format_ holds positions within it.
    std::string bytes_;
    plat::WavFormat format_;
    Mix_Chunk* chunk_ = nullptr;
    Performance* perf_ = nullptr;
    int channel_ = -1;
    DWORD repeats_ = 0;
};

// Gives null both for a null pointer and for an object that isn't a Segment; callers turn that
// into their error code.
Segment* ownSegment(IUnknown* object) { return dynamic_cast<Segment*>(object); }

HRESULT Performance::IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState*) {
    Segment* s = ownSegment(segment);
    if (s == nullptr) return E_POINTER;
    if (!open_ || !s->playsOn(this)) return S_FALSE;
    return channelPlaying(s->channel()) ? S_OK : S_FALSE;
}

// Start time, flags and the other unnamed arguments are ignored: the sound starts at once, and a
// segment already sounding restarts. No state object is made, so the caller gets null there.
HRESULT Performance::PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME,
                                   IDirectMusicSegmentState** state, IUnknown*, IUnknown*) {
    if (state) *state = nullptr;
    Segment* s = ownSegment(source);
    if (s == nullptr) return E_POINTER;
    if (!open_) return DMUS_E_NOT_INIT;
    if (!s->playsOn(this)) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    return s->play();
}

HRESULT Performance::StopEx(IUnknown* object, REFERENCE_TIME, DWORD) {
    if (!open_) return S_OK;
    if (object == nullptr) {
        haltAll();
        return S_OK;
    }
    Segment* s = ownSegment(object);
    if (s == nullptr) return E_INVALIDARG;
    // A segment not downloaded to this performance is left alone, and the call still succeeds.
    if (s->playsOn(this)) haltChannel(s->channel());
    return S_OK;
}

class Loader : public plat::RefCounted<IDirectMusicLoader8> {
public:
    Loader() : plat::RefCounted<IDirectMusicLoader8>(IID_IDirectMusicLoader8) {}

    HRESULT SetSearchDirectory(REFGUID, const WCHAR* path, BOOL) override {
        if (path == nullptr) return E_POINTER;
        std::string dir = narrow(path);
        struct stat st;
        // A bad path leaves the earlier search directory in force.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DMUS_E_LOADER_BADPATH;
        dir_ = dir;
        return S_OK;
    }

    HRESULT LoadObjectFromFile(REFGUID objectClass, REFIID iid, const WCHAR* filePath, void** object) override {
        if (object == nullptr || filePath == nullptr) return E_POINTER;
        *object = nullptr;
        if (objectClass != CLSID_DirectMusicSegment || iid != IID_IDirectMusicSegment8) return E_NOINTERFACE;
        const std::string given = narrow(filePath);
        std::string name = given;
        // Relative names are joined to the search directory: with "snd", the name "a\b.wav"
        // becomes "snd/a/b.wav". A name starting with a slash is used as it is.
        if (!name.empty() && name[0] != '/' && !dir_.empty()) name = dir_ + "/" + name;
        // Read whole: the segment keeps these bytes as long as it lives. A
        // file too large to be an effect is not read at all.
        std::string bytes, why;
        struct stat st;
        // An oversized file sets `why` here and skips the read. It then passes over checkWav as
        // well and ends as an unsupported format, not as a failed open.
        if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > plat::kMaxEffectFileBytes)
            why = "WAV too large for an effect";
        else if (!plat::readSoundFile(name, bytes, &why)) {
            // A missing effect is the game's ordinary failed load; anything
            // else in its place is told.
            if (!why.empty()) plat::reportRefused(given, why);
            return DMUS_E_LOADER_FAILEDOPEN;
        }
        plat::WavFormat format;
        if (why.empty()) why = plat::checkWav(bytes.data(), bytes.size(), format);
        if (!why.empty()) {
            plat::reportRefused(given, why);
            return DMUS_E_LOADER_FORMATNOTSUPPORTED;
        }
        *object = static_cast<IDirectMusicSegment8*>(new Segment(std::move(bytes), format));
        return S_OK;
    }

protected:
    ~Loader() override = default;

private:
    std::string dir_;
};

template <class T, class Interface>
plat::ClassFactory factory(const IID& own) {
    // Captures the IID by reference, so it must outlive the factory; the namespace-scope constants
    // passed below do. The cast to Interface comes before the pointer turns into void*, so that
    // callers can use it as that interface.
    return [&own](REFIID iid, void** object) -> HRESULT {
        if (iid != own) return E_NOINTERFACE;
        *object = static_cast<Interface*>(new T());
        return S_OK;
    };
}

}  // namespace

namespace plat {

void setEffectChannelCalls(EffectChannelCalls calls) { channelCalls = std::move(calls); }

void registerVoxModule();  // vox.cpp

// Makes the performance and loader creatable by class ID. Segments are not registered here; they
// come from LoadObjectFromFile.
void registerSoundModules() {
    registerClass(CLSID_DirectMusicPerformance, factory<Performance, IDirectMusicPerformance8>(IID_IDirectMusicPerformance8));
    registerClass(CLSID_DirectMusicLoader, factory<Loader, IDirectMusicLoader8>(IID_IDirectMusicLoader8));
    registerVoxModule();
}

}  // namespace plat
