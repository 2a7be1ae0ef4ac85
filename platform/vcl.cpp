// The form library's application, form and INI classes over SDL2.
#include "platform/vcl.h"

#include "platform/hooks.h"
#include "platform/sdl_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

TApplication* Application = nullptr;

namespace {
int instanceMarker;
}

HINSTANCE HInstance() { return reinterpret_cast<HINSTANCE>(&instanceMarker); }

namespace plat {

bool initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    keepXErrorsNonFatal();  // before any window exists
    watchEndSignals();
    return true;
}

bool displayPresent(std::string& why) {
    if (!initVideo()) {
        why = SDL_GetError();
        return false;
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (asked && *asked) return true;
    for (const char* headless : {"offscreen", "dummy", "evdev"}) {
        if (driver == nullptr || SDL_strcasecmp(driver, headless) != 0) continue;
        const char* display = SDL_getenv("DISPLAY");
        why = display && *display ? std::string("the X display \"") + display + "\" cannot be opened"
                                  : std::string("DISPLAY is not set");
        why += std::string(", and the game would run unseen on SDL's headless \"") + driver +
               "\" video driver (set SDL_VIDEODRIVER to ask for a driver by name)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    return true;
}

SDL_Window* sdlWindow(HWND window) { return window ? window->sdl : nullptr; }

void wakeMessageLoop() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

}  // namespace plat

// ---------------------------------------------------------------- application

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    Application = this;
#ifdef __GLIBC__
    // Large blocks (decoded images, textures, the replay ring) get mappings of
    // their own, returned to the system when freed. By default the allocator
    // raises that bound to the largest block freed so far, so that the images
    // decoded at start, freed once their textures are up, would stay in the
    // heap as resident memory nothing uses.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    if (!plat::initVideo()) throw Exception(std::string("Cannot open a window: ") + SDL_GetError());
}

void TApplication::adopt(TForm* form) { forms_.push_back(form); }

void TApplication::DestroyForms() {
    while (!forms_.empty()) {
        TForm* f = forms_.back();
        forms_.pop_back();
        delete f;
    }
}

void TApplication::ShowException(const Exception& e) {
    MessageBoxA(MainForm() ? MainForm()->Handle() : nullptr, e.Message().c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR);
}

void TApplication::dispatch(const void* ev) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
    TForm* form = nullptr;
    auto formOf = [&](Uint32 windowId) -> TForm* {
        for (TForm* f : forms_)
            if (SDL_GetWindowID(plat::sdlWindow(f->Handle())) == windowId) return f;
        return nullptr;
    };
    switch (e.type) {
    case SDL_QUIT:
        if (MainForm()) MainForm()->Close();
        break;
    case SDL_WINDOWEVENT:
        form = formOf(e.window.windowID);
        if (form && e.window.event == SDL_WINDOWEVENT_CLOSE) form->Close();
        break;
    case SDL_MOUSEMOTION:
        form = formOf(e.motion.windowID);
        if (form && form->WindowProc) {
            TMessage m{WM_SETCURSOR, 0, 0, 0};
            form->WindowProc(m);
        }
        break;
    default:
        break;
    }
}

void TApplication::ProcessMessages() {
    SDL_Event e;
    while (!terminated_ && SDL_PollEvent(&e)) {
        try {
            dispatch(&e);
        } catch (const Exception& ex) {
            ShowException(ex);
        }
    }
}

void TApplication::Run() {
    if (MainForm()) MainForm()->Show();
    while (!terminated_) {
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            try {
                dispatch(&e);
            } catch (const Exception& ex) {
                ShowException(ex);
            } catch (...) {
                ShowException(Exception(""));
            }
            continue;
        }
        bool done = true;
        if (OnIdle) {
            // A handler that fails may not have got as far as clearing done;
            // the loop goes on all the same instead of waiting for a message.
            try {
                OnIdle(this, done);
            } catch (const Exception& ex) {
                ShowException(ex);
                done = false;
            } catch (...) {
                ShowException(Exception(""));
                done = false;
            }
        }
        if (terminated_) break;
        if (done) SDL_WaitEvent(nullptr);
    }
}

// ---------------------------------------------------------------- form

TForm::TForm(TApplication* owner, const std::string& caption, int clientWidth, int clientHeight)
    : owner_(owner), handle_(nullptr), caption_(caption), clientWidth_(clientWidth), clientHeight_(clientHeight) {
    if (!plat::initVideo()) throw Exception(std::string("Cannot open a window: ") + SDL_GetError());
    // Dialog frame: fixed size, no minimise or maximise box. Hidden until shown.
    SDL_Window* w = SDL_CreateWindow(caption.c_str(), 0, 0, clientWidth, clientHeight,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (w == nullptr) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    plat::setDialogFrame(w);
    handle_ = new HWND__{w, this, 0};
    WindowProc = StandardWndProc();
}

TForm::~TForm() {
    if (handle_) {
        SDL_DestroyWindow(handle_->sdl);
        delete handle_;
    }
}

void TForm::SetClientWidth(int w) {
    clientWidth_ = w;
    SDL_SetWindowSize(handle_->sdl, clientWidth_, clientHeight_);
}

void TForm::SetClientHeight(int h) {
    clientHeight_ = h;
    SDL_SetWindowSize(handle_->sdl, clientWidth_, clientHeight_);
}

// The window's outer edge, where Top and Left placed it: below a window
// manager's title bar lies only the client area. A window shown full screen
// was never where the user could leave it, and leaving full screen puts it
// wherever the window manager likes: its Top and Left stay as they were set.
void TForm::position(int& x, int& y) const {
    x = left_;
    y = top_;
    if (!(SDL_GetWindowFlags(handle_->sdl) & SDL_WINDOW_SHOWN) || shownFullScreen_) return;
    if (!plat::frameOrigin(handle_->sdl, x, y)) SDL_GetWindowPosition(handle_->sdl, &x, &y);
}

int TForm::Top() const {
    int x, y;
    position(x, y);
    return y;
}

int TForm::Left() const {
    int x, y;
    position(x, y);
    return x;
}

void TForm::SetTop(int top) {
    top_ = top;
    SDL_SetWindowPosition(handle_->sdl, left_, top_);
}

void TForm::SetLeft(int left) {
    left_ = left;
    SDL_SetWindowPosition(handle_->sdl, left_, top_);
}

void TForm::Show() {
    shownFullScreen_ = (SDL_GetWindowFlags(handle_->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowPosition(handle_->sdl, left_, top_);
    if (!plat::showWindow(handle_->sdl)) return;  // not mapped, or the program is to end
    plat::keepFrameAt(handle_->sdl, left_, top_);
    SDL_RaiseWindow(handle_->sdl);
}

void TForm::Close() {
    if (owner_ && owner_->MainForm() == this) owner_->Terminate();
}

void TForm::WndProc(TMessage& message) { message.Result = 0; }

// ---------------------------------------------------------------- INI file

int StrToIntDef(const std::string& text, int def) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return def;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return def;
        value = value * base + d;
        if (value > 0xFFFFFFFFull) return def;
    }
    if (base == 10) {
        if (!negative && value > uint64_t(INT_MAX)) return def;
        if (negative && value > uint64_t(INT_MAX) + 1) return def;
        return negative ? int(-int64_t(value)) : int(value);
    }
    // Hexadecimal spans the full 32 bits, as two's complement.
    int32_t v = int32_t(uint32_t(value));
    return negative ? int(-int64_t(v)) : v;
}

TIniFile::~TIniFile() {
    if (!pending_.empty()) plat::writeProfileStrings(fileName_.c_str(), pending_);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) {
    const size_t kLongest = 2047;  // what the profile-string read's 2048-byte buffer takes
    return file_.read(pending_, section.c_str(), key.c_str(), def.c_str()).substr(0, kLongest);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) {
    std::string s = ReadString(section, key, "");
    if (s.empty()) return def;
    return StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    pending_.push_back(plat::ProfileWrite{section, key, value});
}

void TIniFile::UpdateFile() {
    std::vector<plat::ProfileWrite> writes;
    writes.swap(pending_);
    file_.forget();
    if (!writes.empty() && !plat::writeProfileStrings(fileName_.c_str(), writes))
        throw EIniFileException("Unable to write to " + fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}
