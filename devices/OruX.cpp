/*
 * Creates the Direct3D 8 device and owns it, together with an array of texture slots, in static
 * fields. oxInitializeX must come first and leaves oxmDev8 null on failure; the clear and render
 * state methods use the device without testing it. oxInitializeTexture allocates the slots, and
 * oxLoadTextureP then reads a file through OFFile, descrambles it in memory and has D3DX decode it
 * into a slot.
 */
#include "devices/OruX.h"

#include "engine/DebugLog.h"
#include "engine/OFFile.h"
#include "platform/d3dx8.h"

#include <new>

IDirect3D8* OruX::oxmI8 = nullptr;
IDirect3DDevice8* OruX::oxmDev8 = nullptr;
DWORD OruX::oxmClearFlags = D3DCLEAR_TARGET;
int OruX::oxmTexNum = 0;
// Owns oxmTexNum entries, each holding one texture reference. A null entry marks a free slot.
IDirect3DTexture8** OruX::oxmTexArray = nullptr;

// Any table serves as long as the image files are made with it (tools/assetgen does).
const unsigned char OruX::oxmScrambleTable[256] = {
    0x09, 0x03, 0xEB, 0x15, 0x3A, 0x7E, 0x83, 0x36, 0x11, 0x56, 0x3D, 0x73, 0x7D, 0x2B, 0xA6, 0x64,
    0xD2, 0x5B, 0x53, 0x0C, 0xEC, 0xED, 0x5A, 0xE8, 0x05, 0x25, 0x13, 0xAE, 0x70, 0xCE, 0xF2, 0x3B,
    0x1B, 0x29, 0x31, 0x3F, 0x23, 0xFF, 0x7F, 0x90, 0x3C, 0x32, 0x76, 0x61, 0x96, 0x8A, 0x43, 0xB2,
    0x5D, 0x33, 0xF6, 0x85, 0xF4, 0x9E, 0xFC, 0x45, 0x84, 0xBE, 0x07, 0xBB, 0xC1, 0x5E, 0x27, 0x4F,
    0x8B, 0x9B, 0x6B, 0x4B, 0x79, 0xF3, 0x47, 0xD9, 0xBA, 0x8D, 0x21, 0x67, 0x55, 0x22, 0xB1, 0x5F,
    0xFB, 0x2E, 0xAA, 0x7B, 0x46, 0x6D, 0x65, 0xF0, 0x41, 0x1E, 0xA9, 0x4C, 0xEF, 0xAD, 0x4D, 0xDB,
    0x01, 0xD4, 0xA0, 0x24, 0x81, 0x52, 0xE4, 0x40, 0xCB, 0x06, 0x1A, 0xF7, 0x75, 0x12, 0x0D, 0xD6,
    0x19, 0xE3, 0x17, 0x5C, 0x49, 0xA4, 0xF5, 0xBD, 0x63, 0x34, 0xB4, 0x1C, 0x26, 0x95, 0x04, 0x93,
    0x6A, 0xD0, 0xB9, 0xAF, 0xF9, 0xD1, 0x59, 0xAB, 0xE0, 0x20, 0x37, 0x2C, 0x2D, 0xA3, 0xDC, 0xBF,
    0x89, 0xCC, 0x9A, 0x99, 0xCD, 0x2A, 0xF8, 0x9F, 0x0E, 0xC7, 0x9D, 0xC5, 0xB5, 0xFD, 0x71, 0xA7,
    0xC9, 0xD3, 0xC6, 0xFE, 0x8F, 0x7A, 0xBC, 0xD7, 0x94, 0x4A, 0x9C, 0xE7, 0xB3, 0x14, 0x50, 0x68,
    0xA1, 0x72, 0x57, 0x44, 0x2F, 0xC2, 0x91, 0x58, 0xC3, 0xB8, 0xC0, 0x38, 0x3E, 0x00, 0x16, 0xE1,
    0x6E, 0xA2, 0x02, 0xE5, 0x0B, 0x74, 0x86, 0xD5, 0x69, 0x62, 0x1D, 0x80, 0x82, 0xC4, 0x1F, 0xA8,
    0xA5, 0xB6, 0x42, 0x54, 0xB0, 0xDF, 0x87, 0xDD, 0x66, 0x8E, 0xE6, 0x6C, 0x77, 0xE9, 0x97, 0x48,
    0x51, 0xE2, 0x08, 0xD8, 0xAC, 0x18, 0xCA, 0x28, 0x35, 0xF1, 0x39, 0xFA, 0x0F, 0x0A, 0xCF, 0x98,
    0x6F, 0x88, 0x4E, 0x30, 0xDA, 0xDE, 0xEA, 0x10, 0xEE, 0x92, 0x60, 0x8C, 0xB7, 0x78, 0x7C, 0xC8,
};

// Returns nothing: a caller learns of failure by finding oxmDev8 null. Fields from an earlier call
// are overwritten without a Release, so oxDisposeX must run before a second call.
void OruX::oxInitializeX(HWND window, bool windowed, bool immediate, int width, int height, bool depth,
                         uint8_t depthKind, int refreshRate) {
    LogText("<OruX::oxInitializeX>\n");
    oxmI8 = nullptr;
    oxmDev8 = nullptr;

    LogText(" <Load d3d8.dll>\n");
    // The library stays loaded after this method, as the objects created from it run its code.
    HMODULE module = LoadLibraryA("d3d8.dll");
    LogHex("  hInstD3D8 =", LogHandle(module));

    LogText(" <GetProcAddress>\n");
    LPDIRECT3DCREATE8 create = reinterpret_cast<LPDIRECT3DCREATE8>(GetProcAddress(module, "Direct3DCreate8"));
    LogHex("  Direct3DCreate8 =", LogHandle(reinterpret_cast<const void*>(create)));

    // A missing module or entry point leaves the object null instead of calling through null.
    LogText(" <Direct3DCreate8>\n");
    // The call returns null if the installed runtime does not accept the SDK version the program
    // was built with.
    if (create) oxmI8 = create(D3D_SDK_VERSION);
    LogHex("  oxmI8 =", LogHandle(oxmI8));

    D3DDISPLAYMODE mode = {0, 0, 0, D3DFMT_UNKNOWN};
    if (oxmI8) oxmI8->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    LogText(" <GetAdapterDisplayMode>\n");
    LogDec("  width        =", long(mode.Width));
    LogDec("  height       =", long(mode.Height));
    LogDec("  refrash rate =", long(mode.RefreshRate));
    LogDec("  format       =", long(mode.Format));

    // Clear fails when asked to clear a depth buffer the device does not have, so the flag follows
    // the same depth argument that creates the buffer.
    oxmClearFlags = depth ? (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) : D3DCLEAR_TARGET;

    // Any depthKind other than 0, 1 or 2 leaves the format unknown. That matters only with depth
    // set, since the format is otherwise ignored.
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    if (depthKind == 0) depthFormat = D3DFMT_D16;
    if (depthKind == 1) depthFormat = D3DFMT_D24X8;
    if (depthKind == 2) depthFormat = D3DFMT_D32;

    D3DPRESENT_PARAMETERS pp;
    // In windowed mode a size of 0 takes the client area of the window. In full screen the size
    // must be one the adapter offers as a display mode.
    pp.BackBufferWidth = windowed ? 0 : UINT(width);
    pp.BackBufferHeight = windowed ? 0 : UINT(height);
    // The desktop's current format is used in both modes; a windowed device has to match it.
    pp.BackBufferFormat = mode.Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    // Discard leaves the back buffer undefined after each Present, so a frame cannot build on the
    // one before it.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // Null makes the device present to the window passed to CreateDevice.
    pp.hDeviceWindow = nullptr;
    pp.Windowed = windowed ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = depthFormat;
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = windowed ? 0 : UINT(refreshRate);
    // Direct3D 8 accepts only the default interval in a window. In full screen, INTERVAL_ONE waits
    // for the vertical retrace and IMMEDIATE does not.
    if (windowed)
        pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    else
        pp.FullScreen_PresentationInterval = immediate ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;

    LogText(" <CreateDevice>\n");
    // Starting from failure lets a missing oxmI8 take the same path as a rejected CreateDevice.
    HRESULT hr = E_FAIL;
    if (oxmI8)
        hr = oxmI8->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                 &oxmDev8);
    if (FAILED(hr)) oxmDev8 = nullptr;
    LogText(SUCCEEDED(hr) ? "  [OK]\n" : "  [NG]\n");
    LogHex("  oxmDev8 =", LogHandle(oxmDev8));
}

void OruX::oxDisposeX() {
    LogText("<OruX::oxDisposeX>\n");
    if (oxmDev8) {
        oxmDev8->Release();
        oxmDev8 = nullptr;
    }
    if (oxmI8) {
        oxmI8->Release();
        oxmI8 = nullptr;
    }
}

// No rectangles means the whole target. Depth is reset to 1.0, the far end, if the flags include
// the depth buffer.
void OruX::oxClear(D3DCOLOR color) { oxmDev8->Clear(0, nullptr, oxmClearFlags, color, 1.0f, 0); }

// An existing array is overwritten, so call oxDisposeTexture before allocating again. A count of 0
// or less is refused with the fields unchanged.
bool OruX::oxInitializeTexture(int count) {
    LogText("<OruX::oxInitializeTexture>\n");
    if (count <= 0) return false;
    oxmTexNum = count;
    oxmTexArray = new (std::nothrow) IDirect3DTexture8*[count];
    if (oxmTexArray == nullptr) return false;
    // new leaves the pointers uninitialized, while oxLoadTextureP and oxDisposeTexture read null
    // as an empty slot.
    for (int i = 0; i < count; ++i) oxmTexArray[i] = nullptr;
    LogText(" [OK]\n");
    return true;
}

// Clearing the array and the count makes a repeated call do nothing.
void OruX::oxDisposeTexture() {
    LogText("<OruX::oxDisposeTexture>\n");
    if (oxmTexArray) {
        for (int i = 0; i < oxmTexNum; ++i)
            if (oxmTexArray[i]) oxmTexArray[i]->Release();
    }
    delete[] oxmTexArray;
    oxmTexArray = nullptr;
    oxmTexNum = 0;
}

// Needs the slots from oxInitializeTexture. An occupied slot is refused, not replaced, and null is
// also returned when the file cannot be opened or decoded. The array keeps the texture's
// reference, so the caller must not release the result.
IDirect3DTexture8* OruX::oxLoadTextureP(const char* path, D3DCOLOR colorKey, int slot) {
    LogText("<OruX::oxLoadTextureP>\n");
    if (oxmTexArray[slot]) {
        LogDec(" [ERR] TexArray used =", slot);
        return nullptr;
    }
    OFFile* file = new OFFile(path, OFFILE_READ);
    if (file->ofIsOpen()) {
        int size = file->ofGetSize();
        // An empty file or unknown size still allocates one byte, giving a valid buffer.
        char* buffer = new char[size > 0 ? size : 1];
        // Only the bytes actually read reach the decoder.
        int got = file->ofRead(buffer, size);
        // Must run before decoding, because D3DX recognizes the image format from the plain bytes.
        oxDescramble(buffer, unsigned(got));
        // Width and height 0 take the size from the image, and 1 asks for a single mip level.
        // Without a filter the image is not scaled. Pixels equal to colorKey become transparent
        // black, and 0 turns the key off. The managed pool keeps a system memory copy, so the
        // texture survives a device reset.
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(oxmDev8, buffer, UINT(got), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                         colorKey, nullptr, nullptr, &oxmTexArray[slot]);
        if (FAILED(hr)) oxmTexArray[slot] = nullptr;
        LogText(FAILED(hr) ? " D3DXCreateTextureFromFileInMemoryEx [ERR]\n"
                           : " D3DXCreateTextureFromFileInMemoryEx [OK]\n");
        delete[] buffer;
    }
    delete file;
    LogDec(" [OK] TexArray  =", slot);
    LogHex("      TexHandle =", LogHandle(oxmTexArray[slot]));
    return oxmTexArray[slot];
}

// Subtracts the table entry in place, modulo 256: a stored 5 under an entry of 9 gives -4, which
// is kept as 252. The table repeats, so offset 260 uses entry 4. Running it twice over a buffer
// would subtract twice.
void OruX::oxDescramble(char* buffer, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        buffer[i] = char((unsigned char)buffer[i] - oxmScrambleTable[i % 256]);
}

// Multiplies the texture by the vertex's diffuse value, for color and alpha alike, so vertices can
// tint and fade an image. Half-transparent texels under a diffuse alpha of one half end up a
// quarter opaque.
void OruX::oxSetTextureStages() {
    oxmDev8->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    oxmDev8->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    oxmDev8->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    oxmDev8->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    oxmDev8->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    oxmDev8->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void OruX::oxEnableAlphaBlend() { oxmDev8->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); }

// Weights the source by its alpha and the target by the rest: alpha 0.25 gives a quarter new and
// three quarters old color. It takes effect only with blending enabled through oxEnableAlphaBlend.
void OruX::oxSetAlphaBlendMode() {
    oxmDev8->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    oxmDev8->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Faces are drawn whichever way their vertices wind, so mirrored ones stay visible.
void OruX::oxSetCullNone() { oxmDev8->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); }

// With lighting on, which is the default, Direct3D would compute colors from lights and materials
// instead of taking them from the vertices.
void OruX::oxDisableLighting() { oxmDev8->SetRenderState(D3DRS_LIGHTING, FALSE); }

// Without the depth test, later draws cover earlier ones.
void OruX::oxDisableZ() { oxmDev8->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE); }

void OruX::oxDisableZWrite() { oxmDev8->SetRenderState(D3DRS_ZWRITEENABLE, FALSE); }
