// Program entry: the application object, the main form, the message loop.
#include "app/Main.h"

#include <cstdio>
#include <string>

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    TApplication app;
    try {
        app.Initialize();
        app.SetTitle("Mirokane");
        app.CreateForm(Form1);
        app.Run();
    } catch (const Exception& e) {
        app.ShowException(e);
    } catch (...) {
        app.ShowException(Exception(""));
    }
    // The forms close here: the main form's destructor stops the program and writes the settings.
    try {
        app.DestroyForms();
    } catch (...) {
    }
    Form1 = nullptr;
    return 0;
}

// The game reads no command line and no environment of its own; only SDL's
// choice of video driver is looked at here. Without a display it would run
// unseen on a headless driver, with nothing but a signal to end it: unless a
// driver was asked for by name, it says so and fails before any window or
// device is made.
int main() {
    std::string why;
    if (!plat::displayPresent(why)) {
        fprintf(stderr, "no display: %s\n", why.c_str());
        return 1;
    }
    return WinMain(HInstance(), nullptr, nullptr, 0);
}
