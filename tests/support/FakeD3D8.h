// A recording stand-in for "d3d8.dll": its device logs every call by name
// and keeps the vertex lists drawn, so tests compare them exactly.
#pragma once

#include "devices/OruSprite.h"
#include "platform/d3d8.h"
#include "platform/hooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace fake {

// Tests hand a Direct3D to install(), which registers create() as the module's entry point. The
// code under test then gets that object from create(), and its CreateDevice passes out the Device
// embedded in it. From there each device call adds a line to `calls`, and each draw also adds its
// vertices to `draws`, in the order they came. Nothing is rendered, and reference counts are only
// numbers here, so the test keeps the objects alive until restore().
template <class Interface>
class Counted : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }  // tests own the objects
    uint32_t refs = 1;
};

class Texture : public Counted<IDirect3DTexture8> {
public:
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
};

struct Draw {
    IDirect3DBaseTexture8* texture;
    UINT primitives;
    std::vector<OruSprite::Vertex> vertices;
};

class Device : public Counted<IDirect3DDevice8> {
public:
    HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        // to_string prints z with six decimals and hex() neither pads nor prefixes: count 0, flags
        // 3, colour 0xff000000, z 1 and stencil 0 give "Clear 0 3 ff000000 1.000000 0".
        calls.push_back("Clear " + std::to_string(count) + " " + std::to_string(flags) + " " + hex(color) + " " +
                        std::to_string(z) + " " + std::to_string(stencil));
        return D3D_OK;
    }
    HRESULT BeginScene() override { return log("BeginScene"); }
    HRESULT EndScene() override { return log("EndScene"); }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return log("Present"); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        return log("SetRenderState " + std::to_string(s) + " " + std::to_string(v));
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        return log("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(t) + " " +
                   std::to_string(v));
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
        // One pointer serves every stage, so the latest call wins. The log line leaves the texture
        // out; a test finds it in the next Draw. No reference is taken.
        bound = t;
        return log("SetTexture " + std::to_string(stage));
    }
    HRESULT SetVertexShader(DWORD fvf) override { return log("SetVertexShader " + hex(fvf)); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override {
        // Three vertices a primitive, as in a triangle list: 2 triangles copy 6 vertices. The copy
        // is needed because the caller may reuse its buffer once the call returns.
        Draw d{bound, count, std::vector<OruSprite::Vertex>(count * 3)};
        for (size_t i = 0; i < d.vertices.size(); ++i)
            memcpy(&d.vertices[i], static_cast<const char*>(data) + i * stride, sizeof(OruSprite::Vertex));
        draws.push_back(d);
        return log("DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) + " " +
                   std::to_string(stride));
    }

    static std::string hex(uint32_t v) {
        char b[16];
        snprintf(b, sizeof b, "%x", v);
        return b;
    }
    HRESULT log(const std::string& s) {
        calls.push_back(s);
        return D3D_OK;
    }

    std::vector<std::string> calls;
    std::vector<Draw> draws;
    IDirect3DBaseTexture8* bound = nullptr;
};

// The Direct3D object: hands out `device`, or fails with createResult.
class Direct3D : public Counted<IDirect3D8> {
public:
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = D3DDISPLAYMODE{1024, 768, 75, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice8** out) override {
        adapterSeen = adapter;
        typeSeen = type;
        focusSeen = focus;
        flagsSeen = flags;
        // Recorded before the result is decided, so a test can also inspect the arguments of a
        // call that fails.
        params = *pp;
        *out = FAILED(createResult) ? nullptr : &device;
        return createResult;
    }
    UINT adapterSeen = 99;
    D3DDEVTYPE typeSeen = D3DDEVTYPE(0);
    HWND focusSeen = nullptr;
    DWORD flagsSeen = 0;
    D3DPRESENT_PARAMETERS params{};
    HRESULT createResult = D3D_OK;
    // Repeated CreateDevice calls hand out this same device, with its log and reference count
    // carrying on.
    Device device;
};

inline Direct3D*& current() {
    static Direct3D* d = nullptr;
    return d;
}

// The object is looked up at call time; a wrong version, or no installed object, gives null.
inline IDirect3D8* create(UINT version) { return version == D3D_SDK_VERSION ? current() : nullptr; }

// Puts `d3d` behind "d3d8.dll" until restore().
inline void install(Direct3D* d3d) {
    // Only the pointer is kept, so `d3d` must outlive its use through the module.
    current() = d3d;
    plat::registerModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&create)}});
}

inline void restore() {
    plat::restoreModules();
    current() = nullptr;
}

}  // namespace fake
