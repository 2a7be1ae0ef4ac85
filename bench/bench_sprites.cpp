// Cost of drawing 4096 rotated 32 by 32 pixel sprites a frame through the sprite service
// and the device, headless (SDL's offscreen driver unless one is chosen).
// Prints per-frame times of: the sprite service alone (queue and vertex
// building, drawing discarded), the device alone (the same vertices handed
// straight to DrawPrimitiveUP), and both together, each with clear, begin,
// end and present as in a game frame.
#include "devices/OruSprite.h"
#include "devices/OruX.h"
#include "engine/VNMain.h"
#include "platform/vcl.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kSprites = 4096, kFrames = 60;

// A device that only keeps the last vertex list: the sprite service's own cost.
struct Sink : IDirect3DDevice8 {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3D_OK; }
    HRESULT SetVertexShader(DWORD) override { return D3D_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT n, const void* v, UINT stride) override {
        last.assign(static_cast<const char*>(v), static_cast<const char*>(v) + size_t(n) * 3 * stride);
        return D3D_OK;
    }
    std::vector<char> last;
};

void queue(int frame) {
    for (int i = 0; i < kSprites; ++i) {
        float x = float(20 + (i * 37) % 600), y = float(20 + (i * 53) % 440);
        gOruSprite->Put2D(i % 2, x, y, 0.01f * float(i + frame), 2, 2, 0xFFFFFFFFu);
    }
}

template <class F>
double msPerFrame(F frame) {
    frame(0);  // warm up
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 1; f <= kFrames; ++f) frame(f);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / kFrames;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TForm form(nullptr, "Mirokane", 640, 480);
    OruX::oxInitializeX(form.Handle(), true, true, 640, 480, false, 0, 60);
    IDirect3DDevice8* real = OruX::oxmDev8;
    if (real == nullptr) {
        fprintf(stderr, "no device\n");
        return 1;
    }
    VNMain::SetRenderStates();
    OruX::oxInitializeTexture(5);
    OruX::oxLoadTextureP("pixel/chr.dat", 0, 3);  // run from build/run; without it the sprites are untextured
    InitializeOruSprite(238, 4096, 4096, 0, 5, 0.0);
    // Bullet-sized: 16 by 16 cells at scale 2, as the enemy shots that come in numbers.
    gOruSprite->SetCell(0, 3, 512, 32, 96, 16, 16);
    gOruSprite->SetCell(1, 3, 512, 32, 112, 16, 16);

    Sink sink;
    OruX::oxmDev8 = &sink;
    double service = msPerFrame([](int f) {
        queue(f);
        gOruSprite->Flush2D();
        gOruSprite->Clear2D();
    });
    std::vector<char> vertices = sink.last;
    OruX::oxmDev8 = real;

    auto frame = [&](auto draw) {
        return [&, draw](int f) {
            OruX::oxClear(0);
            real->BeginScene();
            draw(f);
            real->EndScene();
            real->Present(nullptr, nullptr, nullptr, nullptr);
        };
    };
    double device = msPerFrame(frame([&](int) {
        real->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        real->SetTexture(0, OruX::oxmTexArray[3]);
        real->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 28 / 3), vertices.data(), 28);
    }));
    double both = msPerFrame(frame([](int f) {
        queue(f);
        gOruSprite->Flush2D();
        gOruSprite->Clear2D();
    }));
    double empty = msPerFrame(frame([](int) {}));

    printf("4096 rotated sprites of 32 by 32 pixels, %d frames, ms per frame:\n", kFrames);
    printf("  sprite service alone (queue, vertices): %8.3f\n", service);
    printf("  device alone (DrawPrimitiveUP):         %8.3f\n", device);
    printf("  service and device:                     %8.3f\n", both);
    printf("  empty frame (clear, present):           %8.3f\n", empty);
    DisposeOruSprite();
    OruX::oxDisposeTexture();
    OruX::oxDisposeX();
    return 0;
}
