// The 3D device over SDL2's OpenGL renderer, and textures decoded with SDL2_image.
//
// Where the window shows the back buffer at 1:1 (in a window, or full screen
// in a mode of the back buffer's size) a frame is drawn straight into the
// window. Only a window of another size (full screen in the desktop's own
// mode) gets its frames through a render texture of the back buffer's size,
// which Present scales to fit the window and centres.
#include "platform/com_internal.h"
#include "platform/d3dx8.h"
#include "platform/fullscreen.h"
#include "platform/hooks.h"
#include "platform/imagefile.h"
#include "platform/sdl_internal.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

class Device;

// Our device objects answer interface queries for IUnknown only.
template <class Interface>
class RefCounted : public plat::RefCounted<Interface> {
public:
    RefCounted() : plat::RefCounted<Interface>(IID_IUnknown) {}
};

class Texture final : public RefCounted<IDirect3DTexture8> {
public:
    Texture(Device* device, SDL_Texture* texture, int width, int height);
    ~Texture() override;

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level != 0 || desc == nullptr) return D3DERR_INVALIDCALL;
        desc->Format = D3DFMT_A8R8G8B8;
        desc->Width = UINT(width_);
        desc->Height = UINT(height_);
        return D3D_OK;
    }

    SDL_Texture* sdl() const { return texture_; }
    // The device went first: SDL freed the texture with its renderer.
    void orphan() {
        device_ = nullptr;
        texture_ = nullptr;
    }

private:
    Device* device_;
    SDL_Texture* texture_;
    int width_;
    int height_;
};

struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(Vertex) == 28, "pre-transformed vertex is 28 bytes");

const DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

float clampUnit(float t) { return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f; }  // NaN gives 0

bool keepFrames = false;  // see plat::keepPresentedFrames

class Device final : public RefCounted<IDirect3DDevice8> {
public:
    Device(SDL_Window* window, SDL_Renderer* renderer, int width, int height, bool fullScreen)
        : window_(window), renderer_(renderer), width_(width), height_(height), fullScreen_(fullScreen) {}

    ~Device() override {
        if (stage0_) stage0_->Release();
        for (Texture* t : textures_) t->orphan();
        SDL_DestroyRenderer(renderer_);  // frees the target and every texture of ours
        if (fullScreen_) SDL_SetWindowFullscreen(window_, 0);
        plat::uncoverDisplay(window_, covered_);
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) override {
        if (count != 0 || rects != nullptr) return D3DERR_INVALIDCALL;
        // There is no depth buffer to clear; the back buffer has no alpha.
        if (flags & D3DCLEAR_TARGET) {
            if (!startFrame()) return D3DERR_NOTAVAILABLE;
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, Uint8(color >> 16), Uint8(color >> 8), Uint8(color), 255);
            SDL_RenderClear(renderer_);
        }
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (inScene_) return D3DERR_INVALIDCALL;
        if (!startFrame()) return D3DERR_NOTAVAILABLE;
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_INVALIDCALL;
        inScene_ = false;
        return D3D_OK;
    }

    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        if (inScene_) return D3DERR_INVALIDCALL;
        if (!startFrame()) return D3DERR_NOTAVAILABLE;  // nothing drawn since the last one: shown again
        if (drawTarget_) {
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            int ow = width_, oh = height_;
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
            // Scaled to fit, aspect kept, centred.
            double s = std::min(double(ow) / width_, double(oh) / height_);
            SDL_Rect dest{0, 0, int(width_ * s), int(height_ * s)};
            dest.x = (ow - dest.w) / 2;
            dest.y = (oh - dest.h) / 2;
            SDL_RenderCopy(renderer_, drawTarget_, nullptr, &dest);
        } else if (keepFrames) {
            // The back buffer's content is gone once it is shown.
            if (!readTarget(kept_)) kept_.clear();
        }
        SDL_RenderPresent(renderer_);
        frameOpen_ = false;
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        renderStates_[state] = value;
        return D3D_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        if (stage != 0) return D3DERR_INVALIDCALL;
        stageStates_[type] = value;
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        if (stage != 0) return D3DERR_INVALIDCALL;
        if (texture) texture->AddRef();
        if (stage0_) stage0_->Release();
        stage0_ = texture;
        return D3D_OK;
    }

    HRESULT SetVertexShader(DWORD fvf) override {
        fvf_ = fvf;
        return D3D_OK;
    }

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override {
        if (!inScene_ || type != D3DPT_TRIANGLELIST || fvf_ != kFvf || stride < sizeof(Vertex) || data == nullptr)
            return D3DERR_INVALIDCALL;
        if (primitiveCount == 0) return D3D_OK;
        size_t n = size_t(primitiveCount) * 3;
        if (n > size_t(INT32_MAX)) return D3DERR_INVALIDCALL;
        vertices_.resize(n);
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i, p += stride) {
            Vertex v;
            memcpy(&v, p, sizeof v);
            SDL_Vertex& o = vertices_[i];
            o.position.x = v.x + plat::kPixelCentreShift;
            o.position.y = v.y + plat::kPixelCentreShift;
            o.color.r = Uint8(v.color >> 16);
            o.color.g = Uint8(v.color >> 8);
            o.color.b = Uint8(v.color);
            o.color.a = Uint8(v.color >> 24);
            // SDL refuses the whole call for a coordinate outside 0 to 1.
            o.tex_coord.x = clampUnit(v.u);
            o.tex_coord.y = clampUnit(v.v);
        }
        SDL_BlendMode mode = blendMode();
        SDL_Texture* texture = nullptr;
        if (Texture* t = dynamic_cast<Texture*>(stage0_)) texture = t->sdl();
        if (texture) SDL_SetTextureBlendMode(texture, mode);
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        if (SDL_RenderGeometry(renderer_, texture, vertices_.data(), int(n), nullptr, 0) != 0)
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }

    SDL_Renderer* renderer() const { return renderer_; }
    bool straight() const { return drawTarget_ == nullptr; }
    void adopt(Texture* t) { textures_.push_back(t); }
    void forget(Texture* t) { textures_.erase(std::remove(textures_.begin(), textures_.end(), t), textures_.end()); }

    // The frame being drawn, else the last one presented.
    bool readBack(int& width, int& height, std::vector<uint32_t>& pixels) {
        width = width_;
        height = height_;
        if (frameOpen_ || drawTarget_) return readTarget(pixels);
        pixels = kept_;
        return !kept_.empty();
    }

    // Where frames are drawn, decided as a frame starts: straight into the
    // window when it shows the back buffer at 1:1, else into the render
    // texture (failing that, unscaled into the window).
    bool startFrame() {
        if (frameOpen_) return true;
        plat::watchWindow(window_, watched_, covered_, fullScreen_);
        int ow = width_, oh = height_;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        if (ow != shownWidth_ || oh != shownHeight_) {  // the window changed size, or SDL thinks so
            shownWidth_ = ow;
            shownHeight_ = oh;
            if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)
                plat::coverDisplay(window_, covered_);
            else
                plat::correctWindowSize(window_);
        }
        if ((ow != width_ || oh != height_) && target_ == nullptr) {
            target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
            if (target_) {
                SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
            }
        }
        drawTarget_ = ow != width_ || oh != height_ ? target_ : nullptr;
        if (SDL_SetRenderTarget(renderer_, drawTarget_) != 0) return false;
        frameOpen_ = true;
        kept_.clear();
        return true;
    }

private:
    // The back buffer's rectangle only: the window may have grown since the frame began.
    bool readTarget(std::vector<uint32_t>& pixels) {
        pixels.assign(size_t(width_) * height_, 0);
        SDL_SetRenderTarget(renderer_, drawTarget_);
        SDL_Rect all{0, 0, width_, height_};
        return SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width_ * 4) == 0;
    }

    DWORD state(D3DRENDERSTATETYPE s, DWORD def) const {
        auto it = renderStates_.find(s);
        return it == renderStates_.end() ? def : it->second;
    }
    // Texel times vertex colour is what SDL draws; blending is the one
    // source-alpha over inverse-source-alpha mode the game sets, or none.
    SDL_BlendMode blendMode() const {
        if (state(D3DRS_ALPHABLENDENABLE, FALSE) && state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA) == D3DBLEND_SRCALPHA &&
            state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA) == D3DBLEND_INVSRCALPHA)
            return SDL_BLENDMODE_BLEND;
        return SDL_BLENDMODE_NONE;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* target_ = nullptr;      // made when first needed
    SDL_Texture* drawTarget_ = nullptr;  // the target or null (the window) for this frame
    bool frameOpen_ = false;             // drawn into since the last Present
    std::vector<uint32_t> kept_;         // the last frame presented at 1:1, when kept
    int shownWidth_ = 0;                 // the window's size when last looked at
    int shownHeight_ = 0;
    plat::Covered covered_;              // how the window was made to cover the display
    plat::Watched watched_;              // what window managers did to it
    int width_;
    int height_;
    bool fullScreen_;
    bool inScene_ = false;
    DWORD fvf_ = 0;
    IDirect3DBaseTexture8* stage0_ = nullptr;
    std::map<int, DWORD> renderStates_;
    std::map<int, DWORD> stageStates_;
    std::vector<Texture*> textures_;
    std::vector<SDL_Vertex> vertices_;
};

Texture::Texture(Device* device, SDL_Texture* texture, int width, int height)
    : device_(device), texture_(texture), width_(width), height_(height) {
    device_->adopt(this);
}

Texture::~Texture() {
    if (device_) {
        device_->forget(this);
        SDL_DestroyTexture(texture_);
    }
}

D3DFORMAT formatOf(Uint32 sdlFormat) {
    return SDL_BITSPERPIXEL(sdlFormat) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

// Full screen at exactly width by height and the refresh rate when the display
// offers that mode; otherwise the desktop's own mode, the picture scaled.
void enterFullScreen(SDL_Window* window, int width, int height, int refresh) {
    int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        if (m.w != width || m.h != height || (refresh != 0 && m.refresh_rate != refresh)) continue;
        if (SDL_SetWindowDisplayMode(window, &m) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
            return;
        break;
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);  // failing that, the window stays as it is
}

class Direct3D final : public RefCounted<IDirect3D8> {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) return D3DERR_INVALIDCALL;
        SDL_DisplayMode m;
        if (!plat::initVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return D3DERR_NOTAVAILABLE;
        mode->Width = UINT(m.w);
        mode->Height = UINT(m.h);
        mode->RefreshRate = UINT(m.refresh_rate);
        mode->Format = formatOf(m.format);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        failure_.clear();
        if (device == nullptr) return refuse(D3DERR_INVALIDCALL, "no place for the device");
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || params == nullptr)
            return refuse(D3DERR_INVALIDCALL, "only the default adapter's hardware device is offered");
        SDL_Window* window = plat::sdlWindow(params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
        if (window == nullptr) return refuse(D3DERR_INVALIDCALL, "no window of this program to draw in");
        int width = int(params->BackBufferWidth), height = int(params->BackBufferHeight);
        bool fullScreen = !params->Windowed;
        if (fullScreen) {
            if (width <= 0 || height <= 0) return refuse(D3DERR_INVALIDCALL, "no back buffer size for full screen");
            enterFullScreen(window, width, height, int(params->FullScreen_RefreshRateInHz));
        } else if (width == 0 || height == 0) {
            SDL_GetWindowSize(window, &width, &height);
        }
        // The OpenGL renderer samples exactly; no vsync, the frame clock paces.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer == nullptr) {
            std::string why = std::string("no OpenGL renderer for the window: ") + SDL_GetError();
            if (fullScreen) SDL_SetWindowFullscreen(window, 0);
            return refuse(D3DERR_NOTAVAILABLE, why);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        *device = new Device(window, renderer, width, height, fullScreen);
        return D3D_OK;
    }

    const std::string& failure() const { return failure_; }

private:
    HRESULT refuse(HRESULT hr, std::string why) {
        failure_ = std::move(why);
        return hr;
    }

    std::string failure_;
};

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new Direct3D();
}

// Eight bits a channel with alpha, no colour key, in a layout the renderer
// stores: such pixels need no conversion, and a colour key compares exactly.
bool uploadsAsDecoded(SDL_Renderer* renderer, SDL_Surface* surface) {
    Uint32 format = surface->format->format;
    if ((format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888) || SDL_HasColorKey(surface))
        return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    return std::find(info.texture_formats, info.texture_formats + info.num_texture_formats, format) !=
           info.texture_formats + info.num_texture_formats;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture8** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Device* dev = dynamic_cast<Device*>(device);
    if (dev == nullptr || width != 0 || height != 0 || mipLevels != 1 || usage != 0 || format != D3DFMT_UNKNOWN ||
        pool != D3DPOOL_MANAGED || filter != D3DX_FILTER_NONE || mipFilter != D3DX_FILTER_NONE || info || palette)
        return D3DERR_INVALIDCALL;
    if (data == nullptr || size == 0 || size > UINT(INT32_MAX)) return D3DXERR_INVALIDDATA;
    SDL_Surface* decoded = plat::decodeImage(data, size, plat::maxTextureSide(dev->renderer()));
    if (decoded == nullptr) return D3DXERR_INVALIDDATA;
    // 32-bit pixels go up in the order they were decoded in when the renderer
    // takes it (PNGs come in byte order, which OpenGL takes as it is); any
    // other layout is converted to ARGB first.
    SDL_Surface* pixels = decoded;
    if (!uploadsAsDecoded(dev->renderer(), decoded)) {
        pixels = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(decoded);
        if (pixels == nullptr) return D3DXERR_INVALIDDATA;
    }
    if (colorKey != 0) {
        const Uint32 key = SDL_MapRGBA(pixels->format, Uint8(colorKey >> 16), Uint8(colorKey >> 8), Uint8(colorKey),
                                       Uint8(colorKey >> 24));
        for (int y = 0; y < pixels->h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels->pixels) + size_t(y) * pixels->pitch);
            for (int x = 0; x < pixels->w; ++x)
                if (row[x] == key) row[x] = 0;
        }
    }
    SDL_Texture* t = SDL_CreateTexture(dev->renderer(), pixels->format->format, SDL_TEXTUREACCESS_STATIC, pixels->w,
                                       pixels->h);
    HRESULT hr = D3DERR_NOTAVAILABLE;
    if (t && SDL_UpdateTexture(t, nullptr, pixels->pixels, pixels->pitch) == 0) {
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        *texture = new Texture(dev, t, pixels->w, pixels->h);
        hr = D3D_OK;
    } else if (t) {
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(pixels);
    return hr;
}

namespace plat {

void registerD3D8() {
    registerModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&Direct3DCreate8)}});
}

bool readBackBuffer(IDirect3DDevice8* device, int& width, int& height, std::vector<uint32_t>& pixels) {
    Device* dev = dynamic_cast<Device*>(device);
    return dev && dev->readBack(width, height, pixels);
}

void keepPresentedFrames(bool keep) { keepFrames = keep; }

bool drawsStraightIntoWindow(IDirect3DDevice8* device) {
    Device* dev = dynamic_cast<Device*>(device);
    return dev && dev->straight();
}

std::string deviceFailure(IDirect3D8* d3d) {
    Direct3D* real = dynamic_cast<Direct3D*>(d3d);
    return real ? real->failure() : std::string();
}

std::string rendererName(IDirect3DDevice8* device) {
    Device* dev = dynamic_cast<Device*>(device);
    SDL_RendererInfo info;
    if (dev == nullptr || SDL_GetRendererInfo(dev->renderer(), &info) != 0) return "";
    return info.name;
}

}  // namespace plat
