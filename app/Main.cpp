/*
 * Drives the game from the application's idle event. The constructor loads the settings first,
 * because the main object is built from them, and then hooks the idle and window handlers. Each
 * idle call runs one frame, waits for the clock, then asks for another call or closes the form.
 */
#include "app/Main.h"

#include "engine/VNMain.h"

TForm1* Form1 = nullptr;

namespace {
const char* const kSettingsFile = "./vrnk.ini";
}

TForm1::TForm1(TApplication* owner)
    : TForm(owner, "Mirokane", 640, 480),
      WindowMode(true),
      RefleshRate(60),
      Int(1),
      BGM(true),
      DebugLog(false),
      main(nullptr),
      idleCount(0) {
    LoadSettings();
    main = new VNMain(DebugLog, Handle(), HInstance(), WindowMode, ClientWidth(), ClientHeight(), RefleshRate, BGM);
    if (owner) owner->OnIdle = [this](TObject* sender, bool& done) { AppIdle(sender, done); };
    if (!WindowMode) WindowProc = [this](TMessage& m) { FullScreenWndProc(m); };
    idleCount = 0;
}

TForm1::~TForm1() {
    if (!WindowMode) WindowProc = StandardWndProc();
    delete main;
    main = nullptr;
    SaveSettings();
    // The idle handler captured this form, so it must not be called once the form is gone.
    if (Application && Application->MainForm() == this) Application->OnIdle = nullptr;
}

void TForm1::LoadSettings() {
    TIniFile ini(kSettingsFile);
    // The client size is fixed, not read from the file, and must be set before the constructor
    // passes it to the main object.
    SetClientWidth(640);
    SetClientHeight(480);
    WindowMode = ini.ReadBool("Screen", "WindowMode", true);
    RefleshRate = ini.ReadInteger("Screen", "RefleshRate", 60);
    Int = ini.ReadInteger("Screen", "Int", 1);
    BGM = ini.ReadBool("Sound", "BGM", true);
    DebugLog = ini.ReadBool("Etc", "DebugLog", false);
    SetTop(ini.ReadInteger("Form", "Top", 0));
    SetLeft(ini.ReadInteger("Form", "Left", 0));
}

void TForm1::SaveSettings() {
    TIniFile ini(kSettingsFile);
    // The seven keys reach the file together, in one replacing write. A
    // settings file that cannot be written loses only this run's window
    // position; the program still ends normally.
    try {
        ini.WriteBool("Screen", "WindowMode", WindowMode);
        ini.WriteInteger("Screen", "RefleshRate", RefleshRate);
        ini.WriteInteger("Screen", "Int", Int);
        ini.WriteBool("Sound", "BGM", BGM);
        ini.WriteBool("Etc", "DebugLog", DebugLog);
        ini.WriteInteger("Form", "Top", Top());
        ini.WriteInteger("Form", "Left", Left());
        ini.UpdateFile();
    } catch (const EIniFileException&) {
    }
}

void TForm1::AppIdle(TObject*, bool& done) {
    idleCount += 1;
    bool drawn = false;
    // With Int at 2 every second call passes true to Frame; at 1 or below every call does.
    if (idleCount >= Int) {
        drawn = true;
        idleCount = 0;
    }
    bool keep = main->Frame(drawn);
    clocker.WaitFrame();
    clocker.CountFrame();
    // Leaving done false gets the handler called again without waiting for a message.
    if (keep)
        done = false;
    else
        Close();
}

void TForm1::FullScreenWndProc(TMessage& message) {
    // Returning before WndProc keeps the default handling from putting a cursor back.
    if (message.Msg == WM_SETCURSOR) {
        ShowCursor(FALSE);
        return;
    }
    WndProc(message);
}
