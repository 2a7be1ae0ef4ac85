// Program entry: the application object, the main form, the message loop.
#include "app/Main.h"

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

// The game reads no command line and no environment of its own.
int main() { return WinMain(HInstance(), nullptr, nullptr, 0); }
