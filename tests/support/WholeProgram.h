// The whole program as main() starts it: the real application object and
// main form over fake input and a fake clock, in the current folder.
#pragma once

#include "app/Main.h"
#include "platform/hooks.h"
#include "platform/vcl.h"
#include "support/FakeInput.h"

#include <cstdint>

struct WholeProgram {
    WholeProgram() { plat::setClock({[this] { return now; }, [this](DWORD ms) { now += ms; }}); }
    ~WholeProgram() { stop(); }
    void start() {
        app.Initialize();
        app.CreateForm(form);
    }
    // Ends the program as closing the form does: the settings are written.
    void stop() {
        app.DestroyForms();
        plat::resetClock();
    }

    FakeDirectInput input;
    uint32_t now = 1000;
    TApplication app;
    TForm1* form = nullptr;
};
