// Processor share while pacing at 60 frames per second, the game against a
// bare SDL2 loop doing the same drawing: first the game runs once with its
// device wrapped, recording every frame's vertex lists (texture, blending,
// vertices, clear colour); then, in pairs of runs, the real program (its
// main form, frame clock and message loop) and a bare loop that replays
// those lists through SDL_RenderGeometry with the same textures, the same
// music and 60 frames per second. Each side measures user plus system time
// over wall time for a stretch of the title and a stretch of the demo.
//
//   bench_pacing [run folder] [pairs]
//
// A real window when DISPLAY is set, SDL's offscreen driver otherwise; sound
// through SDL's dummy driver. Under Xvfb with a window manager:
//   xvfb-run -a -s '-screen 0 1024x768x24' sh -c 'openbox & sleep 1; build/bench_pacing'
// Two frames between the stretches are read back from the game and from the
// replay: a pair line says how many of their pixels differ, if any.
#include "engine/VNMain.h"
#include "bench/bench_child.h"
#include "engine/OruEngine.h"
#include "game/VNWork.h"
#include "platform/hooks.h"

#include <cstring>
#include <map>
#include <memory>

namespace {

// The frames: the opening is skipped after its first frame, as a press of
// button 1 would; the title then runs its 600 updates and starts the demo.
// Each stretch leaves a second after its scene starts for things to settle.
const int kTitleFrom = 62, kTitleTo = 542, kDemoFrom = 662, kDemoTo = 1382;

struct Stretch {
    const char* name;
    int from, to;
    int scene;
};
const Stretch kStretches[] = {{"title", kTitleFrom, kTitleTo, SCENE_TITLE}, {"demo", kDemoFrom, kDemoTo, SCENE_GAME}};

// Frames between the stretches whose pictures the bare loop must match.
const int kCompared[] = {560, 650};

// Notes processor and wall time at the start and end of each stretch and
// prints "<name>_cpu" and "<name>_wall" in seconds.
struct Meter {
    double cpu0 = 0, wall0 = 0;
    bool ok = true;
    void at(int frame, int scene) {
        for (const Stretch& s : kStretches) {
            if (frame == s.from) {
                if (scene != s.scene) {
                    fprintf(stderr, "frame %d: scene %d, not %d\n", frame, scene, s.scene);
                    ok = false;
                }
                cpu0 = bench::processorSeconds();
                wall0 = bench::monotonicMs();
            } else if (frame == s.to) {
                printf("%s_cpu %.6f\n%s_wall %.6f\n", s.name, bench::processorSeconds() - cpu0, s.name,
                       (bench::monotonicMs() - wall0) / 1000.0);
            }
        }
    }
};

struct GameVertex {  // the game's pre-transformed vertex
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

struct Draw {
    int32_t slot;  // texture slot, -1 for none
    uint32_t blend;
    std::vector<SDL_Vertex> vertices;
};
struct Frame {
    int32_t scene = -1;
    uint32_t clear = 0;
    std::vector<Draw> draws;
};

float unit(float t) { return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f; }

// Forwards every call to the real device and keeps what each frame drew.
struct Recorder : IDirect3DDevice8 {
    explicit Recorder(IDirect3DDevice8* device) : real(device) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD s) override {
        current.clear = color;
        return real->Clear(count, rects, flags, color, z, s);
    }
    HRESULT BeginScene() override { return real->BeginScene(); }
    HRESULT EndScene() override { return real->EndScene(); }
    HRESULT Present(const RECT* a, const RECT* b, HWND w, const RGNDATA* r) override {
        for (int f : kCompared) {
            int width, height;
            if (int(frames.size()) == f) plat::readBackBuffer(real, width, height, pictures[f]);
        }
        current.scene = OruEngine::oemSceneId;
        frames.push_back(std::move(current));
        current = Frame();
        return real->Present(a, b, w, r);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        states[state] = value;
        return real->SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return real->SetTextureStageState(stage, type, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
        texture = t;
        return real->SetTexture(stage, t);
    }
    HRESULT SetVertexShader(DWORD fvf) override { return real->SetVertexShader(fvf); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override {
        Draw d;
        d.slot = -1;
        for (int i = 0; i < OruX::oxmTexNum; ++i)
            if (texture && texture == OruX::oxmTexArray[i]) d.slot = i;
        d.blend = states[D3DRS_ALPHABLENDENABLE] && states[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
                  states[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA;
        const char* p = static_cast<const char*>(data);
        for (UINT i = 0; i < count * 3; ++i, p += stride) {
            GameVertex g;
            memcpy(&g, p, sizeof g);
            SDL_Vertex v;
            // as the device hands them to the renderer
            v.position = {g.x + plat::kPixelCentreShift, g.y + plat::kPixelCentreShift};
            v.color = {Uint8(g.color >> 16), Uint8(g.color >> 8), Uint8(g.color), Uint8(g.color >> 24)};
            v.tex_coord = {unit(g.u), unit(g.v)};
            d.vertices.push_back(v);
        }
        current.draws.push_back(std::move(d));
        return real->DrawPrimitiveUP(type, count, data, stride);
    }

    IDirect3DDevice8* real;
    IDirect3DBaseTexture8* texture = nullptr;
    std::map<int, DWORD> states;
    Frame current;
    std::vector<Frame> frames;
    std::map<int, std::vector<uint32_t>> pictures;  // 640 by 480, 0xAARRGGBB
};

template <class T>
void put(FILE* f, const T& v) {
    fwrite(&v, sizeof v, 1, f);
}
template <class T>
bool get(FILE* f, T& v) {
    return fread(&v, sizeof v, 1, f) == 1;
}

const size_t kPixels = 640 * 480;

bool save(const std::string& path, const std::vector<Frame>& frames, std::map<int, std::vector<uint32_t>>& pictures) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    put(f, uint32_t(frames.size()));
    for (const Frame& fr : frames) {
        put(f, fr.scene);
        put(f, fr.clear);
        put(f, uint32_t(fr.draws.size()));
        for (const Draw& d : fr.draws) {
            put(f, d.slot);
            put(f, d.blend);
            put(f, uint32_t(d.vertices.size()));
            fwrite(d.vertices.data(), sizeof(SDL_Vertex), d.vertices.size(), f);
        }
    }
    for (int frame : kCompared) {
        pictures[frame].resize(kPixels);
        fwrite(pictures[frame].data(), 4, kPixels, f);
    }
    return fclose(f) == 0;
}

bool load(const std::string& path, std::vector<Frame>& frames, std::map<int, std::vector<uint32_t>>& pictures) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
    uint32_t n = 0;
    if (!f || !get(f.get(), n)) return false;
    frames.resize(n);
    for (Frame& fr : frames) {
        uint32_t draws = 0;
        if (!get(f.get(), fr.scene) || !get(f.get(), fr.clear) || !get(f.get(), draws)) return false;
        fr.draws.resize(draws);
        for (Draw& d : fr.draws) {
            uint32_t count = 0;
            if (!get(f.get(), d.slot) || !get(f.get(), d.blend) || !get(f.get(), count)) return false;
            d.vertices.resize(count);
            if (fread(d.vertices.data(), sizeof(SDL_Vertex), count, f.get()) != count) return false;
        }
    }
    for (int frame : kCompared) {
        pictures[frame].resize(kPixels);
        if (fread(pictures[frame].data(), 4, kPixels, f.get()) != kPixels) return false;
    }
    return true;
}

int recordGame(const std::string& path) {
    std::unique_ptr<Recorder> recorder;
    bench::runGame(kDemoTo, [&](int frame) {
        if (frame == 0) {
            recorder.reset(new Recorder(OruX::oxmDev8));
            OruX::oxmDev8 = recorder.get();
            VNMain::SetRenderStates();  // the start-up set them before the recorder was in place
        }
        if (frame == 1) OruEngine::oemNextScene = SCENE_TITLE;
        if (frame == kDemoTo) OruX::oxmDev8 = recorder->real;
    });
    size_t vertices = 0;
    for (const Frame& f : recorder->frames)
        for (const Draw& d : f.draws) vertices += d.vertices.size();
    fprintf(stderr, "recorded %zu frames, %zu vertices\n", recorder->frames.size(), vertices);
    return save(path, recorder->frames, recorder->pictures) ? 0 : 1;
}

int measureGame() {
    Meter meter;
    bench::runGame(kDemoTo, [&](int frame) {
        if (frame == 1) OruEngine::oemNextScene = SCENE_TITLE;
        if (frame == kDemoFrom && !VNWork::Instance()->demo) meter.ok = false;
        meter.at(frame, OruEngine::oemSceneId);
    });
    return meter.ok ? 0 : 1;
}

// The bare loop: SDL2, SDL2_image and SDL2_mixer only, as a small program
// of its own would draw the recorded frames.
int measureBare(const std::string& path) {
    std::vector<Frame> frames;
    std::map<int, std::vector<uint32_t>> pictures;
    if (!load(path, frames, pictures) || frames.size() < size_t(kDemoTo)) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    bench::BareProgram bare;
    if (!bare.open()) return 1;
    SDL_Renderer* renderer = bare.renderer;
    std::vector<SDL_Texture*> textures;
    for (int slot = 0; slot < TEX_COUNT; ++slot) textures.push_back(bare.loadTexture(slot));
    // The game's music over the same frames: the opening's tune goes on
    // through the title, the demo starts its own.
    Mix_Music* opening = Mix_LoadMUS("snd/c70_5.ogg");
    Mix_Music* demo = Mix_LoadMUS("snd/c70_1.ogg");
    Mix_PlayMusic(opening, 0);

    Meter meter;
    for (int i = 0; i <= kDemoTo; ++i) {
        meter.at(i, frames[size_t(std::min(i, kDemoTo - 1))].scene);
        if (i == kDemoTo) break;
        const Frame& f = frames[size_t(i)];
        if (f.scene == SCENE_GAME && frames[size_t(i - 1)].scene != SCENE_GAME) Mix_PlayMusic(demo, -1);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, Uint8(f.clear >> 16), Uint8(f.clear >> 8), Uint8(f.clear), 255);
        SDL_RenderClear(renderer);
        for (const Draw& d : f.draws) {
            SDL_BlendMode mode = d.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
            SDL_Texture* t = d.slot >= 0 ? textures[size_t(d.slot)] : nullptr;
            if (t) SDL_SetTextureBlendMode(t, mode);
            SDL_SetRenderDrawBlendMode(renderer, mode);
            SDL_RenderGeometry(renderer, t, d.vertices.data(), int(d.vertices.size()), nullptr, 0);
        }
        if (pictures.count(i)) {
            // Outside the stretches: the replay must show what the game showed.
            std::vector<uint32_t> shown(kPixels);
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 640 * 4);
            int differ = 0;
            for (size_t k = 0; k < kPixels; ++k) differ += ((shown[k] ^ pictures[i][k]) & 0xFFFFFF) != 0;
            printf("differ_%d %d\n", i, differ);
        }
        SDL_RenderPresent(renderer);
        bare.endFrame(i);
    }
    Mix_HaltMusic();
    Mix_FreeMusic(opening);
    Mix_FreeMusic(demo);
    return meter.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::defaultDrivers();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record" && argc > 2) return recordGame(argv[2]);
    if (mode == "game") return measureGame();
    if (mode == "bare" && argc > 2) return measureBare(argv[2]);

    std::string run = bench::runFolder(argc, argv);
    int pairs = argc > 2 ? atoi(argv[2]) : 5;
    std::string frames = "/tmp/mirokane-bench-frames-" + std::to_string(getpid()) + ".bin";
    if (!bench::runChild(run, {"record", frames}).ok) return 1;
    printf("processor share pacing at 60 frames/s, game against a bare SDL2 loop drawing the same vertex lists\n");
    printf("(%s; title frames %d-%d, demo frames %d-%d)\n", getenv("DISPLAY") ? "real window" : "offscreen",
           kTitleFrom, kTitleTo, kDemoFrom, kDemoTo);
    std::map<std::string, std::vector<double>> game, bare, ratio;
    for (int p = 0; p < pairs; ++p) {
        bench::ChildResult g, b;
        // Alternate which side runs first, so that a drift of the machine's load favours neither.
        if (p % 2 == 0) {
            g = bench::runChild(run, {"game"});
            b = bench::runChild(run, {"bare", frames});
        } else {
            b = bench::runChild(run, {"bare", frames});
            g = bench::runChild(run, {"game"});
        }
        if (!g.ok || !b.ok) return 1;
        printf("  pair %d:", p + 1);
        for (const Stretch& s : kStretches) {
            std::string n = s.name;
            double gs = bench::field(g.out, n + "_cpu") / bench::field(g.out, n + "_wall");
            double bs = bench::field(b.out, n + "_cpu") / bench::field(b.out, n + "_wall");
            game[n].push_back(gs);
            bare[n].push_back(bs);
            ratio[n].push_back(gs / bs);
            printf("  %s %5.1f %% / %5.1f %% = %.2fx", s.name, 100 * gs, 100 * bs, gs / bs);
        }
        for (int f : kCompared) {
            double differ = bench::field(b.out, "differ_" + std::to_string(f));
            if (differ != 0) printf("  (frame %d: %.0f pixels differ)", f, differ);
        }
        printf("\n");
        fflush(stdout);
    }
    remove(frames.c_str());
    printf("medians of %d pairs (goal: at most 1.10x):\n", pairs);
    for (const Stretch& s : kStretches)
        printf("  %-6s game %5.1f %%  bare %5.1f %%  ratio %.2fx\n", s.name, 100 * bench::median(game[s.name]),
               100 * bench::median(bare[s.name]), bench::median(ratio[s.name]));
    return 0;
}
