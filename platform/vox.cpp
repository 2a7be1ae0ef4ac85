// The music player over SDL2_mixer music.
//
// A play hands the file to the player's loader thread and returns at once:
// the loader reads and checks the file page by page, opens the decoder on
// what passed and starts it, unless a later call has replaced or stopped
// that play meanwhile. The decoder reads the tune from the file as it
// plays, through a stream that holds only the tune's new headers in memory.
#include "platform/vox.h"

#include "platform/files_internal.h"
#include "platform/hooks.h"
#include "platform/mixer_internal.h"
#include "platform/soundfile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tune as the decoder reads it: the new headers, then the file's audio
// pages up to the end of the first stream, read where they lie.
struct TuneStream {
    int fd = -1;
    plat::OggTune tune;
    Sint64 at = 0;

    Sint64 size() const { return Sint64(tune.headers.size() + (tune.end - tune.audioAt)); }
};

TuneStream* streamOf(SDL_RWops* rw) { return static_cast<TuneStream*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL streamSize(SDL_RWops* rw) { return streamOf(rw)->size(); }

Sint64 SDLCALL streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    TuneStream* s = streamOf(rw);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->at : s->size();
    if (offset < -base) return SDL_SetError("seek before the start");
    s->at = base + offset;
    return s->at;
}

size_t SDLCALL streamRead(SDL_RWops* rw, void* to, size_t size, size_t count) {
    TuneStream* s = streamOf(rw);
    if (size == 0 || s->at >= s->size()) return 0;
    size_t want = size_t(std::min<Sint64>(Sint64(std::min(count, SIZE_MAX / size) * size), s->size() - s->at));
    auto* out = static_cast<uint8_t*>(to);
    size_t done = 0;
    const size_t headers = s->tune.headers.size();
    if (size_t(s->at) < headers) {
        done = std::min(want, headers - size_t(s->at));
        memcpy(out, s->tune.headers.data() + s->at, done);
    }
    while (done < want) {
        off_t from = off_t(s->tune.audioAt + (size_t(s->at) + done - headers));
        ssize_t n = pread(s->fd, out + done, want - done, from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    s->at += Sint64(done);
    return done / size;
}

size_t SDLCALL streamWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int SDLCALL streamClose(SDL_RWops* rw) {
    TuneStream* s = streamOf(rw);
    close(s->fd);
    delete s;
    SDL_FreeRW(rw);
    return 0;
}

struct Player : Vox {
    bool output = false;  // the mixer opened for us
    std::string file;     // what the next play starts (the main thread's)
    int loops = 0;
    float volume = 1.0f;

    // Shared with the loader, under `lock`.
    std::mutex lock;
    std::condition_variable wake;  // for the loader: a play to start, or the end
    std::condition_variable idle;  // for waitForMusicStart
    Mix_Music* music = nullptr;    // loaded: a play without a load before it starts it again
    bool requested = false;        // a play waits for the loader
    bool working = false;          // the loader works on one
    bool quit = false;
    std::string requestFile;
    int requestLoops = 0;
    float requestVolume = 1.0f;
    // A fade asked for before the music started: it started at `fadeAsked`.
    bool fadePending = false;
    float fadeFrom = 0;
    int fadeMs = 0;
    std::chrono::steady_clock::time_point fadeAsked;
    std::atomic<uint64_t> generation{0};  // every call that replaces or stops a play counts it on
    std::thread loader;
};

Player* self(Vox* v) { return static_cast<Player*>(v); }

std::mutex playersLock;
std::vector<Player*> players;

void applyVolume(float v) { Mix_VolumeMusic(int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME))); }

// Drops a play that the loader has not started yet. Under the lock.
void cancelRequest(Player* p) {
    ++p->generation;
    p->requested = false;
    p->fadePending = false;
}

// Halting first keeps freeing from waiting for a fade to end. Under the lock.
void freeMusic(Player* p) {
    if (p->music == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(p->music);
    p->music = nullptr;
}

// The loader's part of a play: the file checked and the decoder opened on
// it, or null (and a line on standard error when the file is there but
// cannot be played). Gives up when `stale` answers true.
Mix_Music* openTune(const std::string& path, const std::function<bool()>& stale) {
    int fd = plat::openRegularFile(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        // A missing tune stays silent, as it always did.
        const std::string why = plat::whyNotOpened(errno);
        if (!why.empty()) plat::reportRefused(path, why);
        return nullptr;
    }
    auto* stream = new TuneStream();
    stream->fd = fd;
    std::string why = plat::checkOggFile(fd, stream->tune, stale);
    if (!why.empty()) {
        if (why != "stopped") plat::reportRefused(path, why);
        close(fd);
        delete stream;
        return nullptr;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        close(fd);
        delete stream;
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->hidden.unknown.data1 = stream;
    Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_OGG, 1);  // closes the stream when it fails
    if (music == nullptr) plat::reportRefused(path, std::string("the decoder refused it: ") + Mix_GetError());
    return music;
}

void loaderThread(Player* p) {
    std::unique_lock<std::mutex> hold(p->lock);
    for (;;) {
        p->wake.wait(hold, [&] { return p->quit || p->requested; });
        if (p->quit) break;
        p->requested = false;
        p->working = true;
        const uint64_t mine = p->generation;
        const std::string path = p->requestFile;
        hold.unlock();
        Mix_Music* music = openTune(path, [&] { return p->generation != mine; });
        hold.lock();
        if (music != nullptr && (p->generation != mine || p->quit)) {
            hold.unlock();
            Mix_FreeMusic(music);  // never played
            hold.lock();
            music = nullptr;
        }
        if (music != nullptr) {
            freeMusic(p);
            p->music = music;
            Mix_HaltMusic();  // whatever else plays, so that playing never waits for its fade
            applyVolume(p->requestVolume);
            if (Mix_PlayMusic(music, p->requestLoops) != 0)
                plat::reportRefused(path, std::string("the decoder cannot play it: ") + Mix_GetError());
            if (p->fadePending) {
                auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   p->fadeAsked);
                applyVolume(p->fadeFrom);
                if (spent.count() >= p->fadeMs)
                    Mix_HaltMusic();
                else
                    Mix_FadeOutMusic(p->fadeMs - int(spent.count()));
                p->fadePending = false;
            }
        }
        p->working = false;
        p->idle.notify_all();
    }
}

void load(Vox* v, const char* fileName) {
    Player* p = self(v);
    std::lock_guard<std::mutex> hold(p->lock);
    cancelRequest(p);
    freeMusic(p);
    p->file = fileName != nullptr ? fileName : "";
}

void play(Vox* v) {
    Player* p = self(v);
    if (!p->output) return;
    std::lock_guard<std::mutex> hold(p->lock);
    if (p->music != nullptr) {
        cancelRequest(p);
        Mix_HaltMusic();
        applyVolume(p->volume);
        Mix_PlayMusic(p->music, p->loops);
        return;
    }
    // A file that cannot be read, or that the gate refuses, plays nothing.
    if (p->file.empty()) return;
    cancelRequest(p);
    p->requested = true;
    p->requestFile = p->file;
    p->requestLoops = p->loops;
    p->requestVolume = p->volume;
    p->wake.notify_one();
}

void unused(Vox*) {}

void stop(Vox* v) {
    Player* p = self(v);
    if (!p->output) return;
    std::lock_guard<std::mutex> hold(p->lock);
    cancelRequest(p);
    Mix_HaltMusic();
}

void setLoop(Vox* v, int32_t count) { self(v)->loops = count == VOX_LOOP_FOREVER ? -1 : std::max(count, 0); }

void setVolume(Vox* v, float volume) {
    Player* p = self(v);
    p->volume = volume;
    if (p->output) applyVolume(volume);
}

float getVolume(Vox* v) { return self(v)->volume; }

void fade(Vox* v, float from, int32_t, int32_t time) {
    Player* p = self(v);
    if (!p->output) return;
    std::lock_guard<std::mutex> hold(p->lock);
    const int ms = int(std::min<int64_t>(int64_t(std::max(time, 0)) * VOX_FADE_UNIT_MS, INT32_MAX));
    if (Mix_PlayingMusic()) {
        applyVolume(from);
        if (ms == 0)
            Mix_HaltMusic();
        else
            Mix_FadeOutMusic(ms);
    } else if (p->requested || p->working) {
        // The music has not started yet: it starts already that far into the fade.
        if (ms == 0) {
            cancelRequest(p);
            return;
        }
        p->fadePending = true;
        p->fadeFrom = from;
        p->fadeMs = ms;
        p->fadeAsked = std::chrono::steady_clock::now();
    }
}

void release(Vox* v) {
    Player* p = self(v);
    {
        std::lock_guard<std::mutex> hold(playersLock);
        players.erase(std::find(players.begin(), players.end(), p));
    }
    if (p->loader.joinable()) {
        {
            std::lock_guard<std::mutex> hold(p->lock);
            cancelRequest(p);
            p->quit = true;
            p->wake.notify_one();
        }
        p->loader.join();
    }
    freeMusic(p);
    if (p->output) plat::closeMixer();
    delete p;
}

const VoxTable kTable = {load, play, unused, stop, setLoop, unused, setVolume, getVolume, fade, release};

Vox* CreateVox() {
    auto* p = new Player();
    p->table = &kTable;
    p->output = plat::openMixer();  // without a sound device the player stays silent
    if (p->output) p->loader = std::thread(loaderThread, p);
    std::lock_guard<std::mutex> hold(playersLock);
    players.push_back(p);
    return p;
}

}  // namespace

namespace plat {
void registerVoxModule() { registerModule("Vox.dll", {{"CreateVox", reinterpret_cast<FARPROC>(&CreateVox)}}); }

void waitForMusicStart() {
    std::lock_guard<std::mutex> all(playersLock);
    for (Player* p : players) {
        std::unique_lock<std::mutex> hold(p->lock);
        p->idle.wait(hold, [&] { return !p->requested && !p->working; });
    }
}
}  // namespace plat
