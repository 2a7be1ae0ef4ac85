// Our stand-in for the form library the shell is written against: the
// application object with its message loop and idle event, one main form on
// a real SDL window, the INI file class and the error class.
#pragma once

#include "platform/win32.h"

#include <functional>
#include <string>
#include <vector>

class Exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TObject {
public:
    virtual ~TObject() = default;
};

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
typedef std::function<void(TMessage&)> TWndMethod;
typedef std::function<void(TObject* sender, bool& done)> TIdleEvent;

class TForm;

class TApplication : public TObject {
public:
    TApplication() = default;
    ~TApplication() override;

    // Starts the window system; errors out when there is no display at all.
    void Initialize();
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // Creates a form with `make`; the first one becomes the main form. The
    // application owns its forms and destroys them, newest first, when it is
    // destroyed (DestroyForms does that earlier).
    template <class F>
    void CreateForm(F*& ref) {
        ref = nullptr;
        F* form = new F(this);
        ref = form;
        adopt(form);
    }
    void DestroyForms();

    // Shows the main form and handles messages until Terminate. When the
    // queue is empty the idle handler runs with done = true; a handler that
    // clears done runs again as soon as the queue is empty, otherwise the
    // loop waits for the next message. An error escaping a message or idle
    // call is shown and the loop goes on; after a failed idle call the
    // handler runs again as soon as the queue is empty.
    void Run();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Handles every pending message without calling the idle handler;
    // lets a driver of the program (a test) feed window events.
    void ProcessMessages();

    void ShowException(const Exception& e);

    TIdleEvent OnIdle;
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

private:
    void adopt(TForm* form);
    void dispatch(const void* sdlEvent);
    std::string title_;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

extern TApplication* Application;

HINSTANCE HInstance();

namespace plat {
// Starts the video system and tells whether it found a display to show the
// program's windows on; when not, `why` says so. A headless driver SDL fell
// back on ("offscreen", "dummy", "evdev") counts as none unless a driver was
// asked for by name (SDL_VIDEODRIVER): the program would run unseen.
bool displayPresent(std::string& why);
}  // namespace plat

// The main form: a fixed-size, dialog-framed window of the given client size.
class TForm : public TObject {
public:
    TForm(TApplication* owner, const std::string& caption, int clientWidth, int clientHeight);
    ~TForm() override;

    HWND Handle() const { return handle_; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    int Top() const;
    int Left() const;
    void SetTop(int top);
    void SetLeft(int left);
    const std::string& Caption() const { return caption_; }

    void Show();
    // Closing the main form ends the application's message loop.
    void Close();

    // The window procedure in use; the standard one is WndProc.
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& message);
    TWndMethod StandardWndProc() {
        return [this](TMessage& m) { WndProc(m); };
    }

private:
    void position(int& x, int& y) const;
    TApplication* owner_;
    HWND handle_;
    std::string caption_;
    int clientWidth_;
    int clientHeight_;
    int top_ = 0;
    int left_ = 0;
    bool shownFullScreen_ = false;
};

// INI file access through the profile-string calls. Writes are collected
// and reach the file together, in one replacing write, when UpdateFile is
// called or the object is destroyed: a program killed meanwhile leaves the
// old file or the new one, never a mixture. Reads see the collected writes;
// the file is read once for all of them, again only once it has changed.
class TIniFile : public TObject {
public:
    explicit TIniFile(const std::string& fileName) : fileName_(fileName), file_(fileName) {}
    // Makes the writes not yet made; a failure here is not reported.
    ~TIniFile() override;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
    int ReadInteger(const std::string& section, const std::string& key, int def);
    bool ReadBool(const std::string& section, const std::string& key, bool def);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Writes what was collected; raises EIniFileException when that fails
    // (the file then stays as it was, and the writes are dropped).
    void UpdateFile();

private:
    std::string fileName_;
    plat::ProfileFile file_;
    std::vector<plat::ProfileWrite> pending_;
};

// Integer text as the form library reads it: leading blanks, a sign, "$",
// "x" or "0x" for hexadecimal; anything else, or nothing, gives def.
int StrToIntDef(const std::string& text, int def);
