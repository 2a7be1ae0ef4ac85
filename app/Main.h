// The main form: reads and writes "./vrnk.ini", owns the main object and
// the frame clock, and turns idle time into frames.
#pragma once

#include "app/OUClocker.h"
#include "platform/vcl.h"

class VNMain;

class TForm1 : public TForm {
public:
    explicit TForm1(TApplication* owner);
    ~TForm1() override;

    void AppIdle(TObject* sender, bool& done);
    virtual void FullScreenWndProc(TMessage& message);
    void LoadSettings();
    void SaveSettings();

    bool WindowMode;
    int RefleshRate;
    int Int;
    bool BGM;
    bool DebugLog;
    VNMain* main;
    int idleCount;
    OUClocker clocker;
};

extern TForm1* Form1;
