#include "app/Main.h"

#include "engine/OruEngine.h"
#include "platform/hooks.h"
#include "support/FakeInput.h"
#include "support/SceneProbe.h"
#include "support/TestUtil.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

struct IntCase {
    const char* text;  // nullptr: the key is missing
    int expected;
};

TEST(Settings, IntegersAndBoolsReadAsTheFormLibraryReadsThem) {
    TempDir dir;
    const IntCase cases[] = {
        {"0x10", 16}, {"$10", 16}, {"x1F", 31}, {"X2", 2}, {"0X10", 16}, {" -3", -3}, {"+7", 7}, {"42", 42},
        {"yes", 99},  {"", 99},    {"12ab", 99}, {"0x", 99}, {"-", 99},   {nullptr, 99},
    };
    std::string ini = "[Screen]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].text) ini += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
    writeFile("vrnk.ini", ini);
    TIniFile f("./vrnk.ini");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.ReadInteger("Screen", "K" + std::to_string(i), 99), cases[i].expected)
            << (cases[i].text ? cases[i].text : "(missing)");
    // Bools read as such integers: anything but 0 is true, junk gives the default.
    writeFile("vrnk.ini", "[Sound]\nA=0\nB=2\nC=yes\nD=\n");
    EXPECT_FALSE(f.ReadBool("Sound", "A", true));
    EXPECT_TRUE(f.ReadBool("Sound", "B", false));
    EXPECT_TRUE(f.ReadBool("Sound", "C", true));
    EXPECT_FALSE(f.ReadBool("Sound", "C", false));
    EXPECT_TRUE(f.ReadBool("Sound", "D", true));
    TIniFile missing("./nothing.ini");
    EXPECT_EQ(missing.ReadInteger("Screen", "Int", 1), 1);
    EXPECT_TRUE(missing.ReadBool("Sound", "BGM", true));
}

// Bytes this process has read through read calls so far.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

// A large settings file is read once for the seven keys, not once for each;
// a file changed between reads is read again.
TEST(Settings, TheFileIsReadOnceForAllItsKeys) {
    TempDir dir;
    std::string big = "[Screen]\r\n";
    while (big.size() < 4 * 1024 * 1024) big += "Filler" + std::to_string(big.size()) + "=0\r\n";
    writeFile("vrnk.ini", big + "Int=3\r\n[Form]\r\nTop=7\r\nLeft=9\r\n");
    long long before = bytesRead();
    ASSERT_GE(before, 0);
    TIniFile ini("./vrnk.ini");
    EXPECT_EQ(ini.ReadInteger("Screen", "Int", 1), 3);
    EXPECT_EQ(ini.ReadBool("Screen", "WindowMode", true), true);
    EXPECT_EQ(ini.ReadInteger("Screen", "RefleshRate", 60), 60);
    EXPECT_EQ(ini.ReadBool("Sound", "BGM", true), true);
    EXPECT_EQ(ini.ReadBool("Etc", "DebugLog", false), false);
    EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), 7);
    EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 9);
    long long read = bytesRead() - before;
    EXPECT_GE(read, (long long)big.size());
    EXPECT_LT(read, 2 * (long long)big.size());
    // Another file in its place, as a replacing write leaves it.
    {
        TIniFile other("./vrnk.ini");
        other.WriteInteger("Form", "Top", 8);
    }
    EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), 8);
}

// The seven settings as the form writes them back at exit.
void writeSevenSettings(TIniFile& ini) {
    ini.WriteBool("Screen", "WindowMode", false);
    ini.WriteInteger("Screen", "RefleshRate", 75);
    ini.WriteInteger("Screen", "Int", 2);
    ini.WriteBool("Sound", "BGM", false);
    ini.WriteBool("Etc", "DebugLog", true);
    ini.WriteInteger("Form", "Top", 120);
    ini.WriteInteger("Form", "Left", 30);
}

TEST(Settings, WritesAreCollectedUntilTheFileIsUpdated) {
    TempDir dir;
    writeFile("vrnk.ini", "[Screen]\r\nInt=3\r\n");
    {
        TIniFile ini("./vrnk.ini");
        ini.WriteInteger("Screen", "Int", 4);
        ini.WriteString("Sound", "BGM", " \"0\" ");
        EXPECT_EQ(readFile("vrnk.ini"), "[Screen]\r\nInt=3\r\n");  // nothing written yet
        EXPECT_EQ(ini.ReadInteger("Screen", "Int", 1), 4);             // but reads see the writes
        EXPECT_EQ(ini.ReadString("Sound", "BGM", "x"), "0");            // as read back from the file
        ini.UpdateFile();
        EXPECT_EQ(readFile("vrnk.ini"), "[Screen]\r\nInt=4\r\n[Sound]\r\nBGM= \"0\" \r\n");
        ini.WriteInteger("Screen", "Int", 5);
    }
    EXPECT_EQ(readFile("vrnk.ini"), "[Screen]\r\nInt=5\r\n[Sound]\r\nBGM= \"0\" \r\n");  // the rest at the end
    // A file that cannot be written says so when it is updated, and stays as it was.
    mkdir("folder.ini", 0755);
    TIniFile bad("./folder.ini");
    bad.WriteInteger("Screen", "Int", 2);
    EXPECT_THROW(bad.UpdateFile(), EIniFileException);
    EXPECT_NO_THROW(bad.UpdateFile());  // the failed writes are not made again
}

// The process killed (kill -9) at every step of writing the settings back:
// the file is then the old one or the new one, never a mixture.
TEST(Settings, AKillDuringTheWriteLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const std::string old = "[Screen]\r\nWindowMode=1\r\nInt=1\r\n[Form]\r\nTop=0\r\nLeft=0\r\n";
    writeFile("vrnk.ini", old);
    {
        TIniFile ini("./vrnk.ini");
        writeSevenSettings(ini);
    }
    const std::string next = readFile("vrnk.ini");
    ASSERT_NE(next, old);
    int kills = 0;
    for (int step = 1; step < 100; ++step) {
        writeFile("vrnk.ini", old);
        pid_t pid = fork();
        if (pid == 0) {
            int seen = 0;
            plat::setFileStepHook([&](plat::FileStep, const char*) {
                if (++seen == step) raise(SIGKILL);
            });
            {
                TIniFile ini("./vrnk.ini");
                writeSevenSettings(ini);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::string now = readFile("vrnk.ini");
        EXPECT_TRUE(now == old || now == next) << "killed at step " << step << ":\n" << now;
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(now, next);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++kills;
    }
    EXPECT_GE(kills, 2);  // at least before and after the new file took the old one's place
    // The temporary files the killed writes left are gone with the write that went through.
    EXPECT_EQ(folderEntries("."), std::vector<std::string>{"vrnk.ini"});
}

std::string iniValue(const std::string& text, const std::string& key) {
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    size_t p = t.find("\n" + key + "=");
    if (p == std::string::npos) return "(none)";
    size_t e = t.find('\n', p + 1);
    return t.substr(p + key.size() + 2, e - p - key.size() - 2);
}

// The main form with a fake clock and probe scenes.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setClock({[this] { return now; }, [this](DWORD ms) { now += ms; }});
        app.Initialize();
    }
    void TearDown() override {
        app.DestroyForms();
        plat::resetClock();
    }
    void start() {
        app.CreateForm(form);
        OruEngine::oemCreator = &creator;
    }
    int drawsIn(int frames) {
        for (int i = 0; i < frames; ++i) {
            bool done = true;
            app.OnIdle(&app, done);
            EXPECT_FALSE(done);
        }
        return int(std::count(log.calls.begin(), log.calls.end(), "0 Draw"));
    }
    uint32_t now = 1000;
    TempDir dir;
    FakeDirectInput input;  // Escape comes from its keyboard
    TApplication app;
    TForm1* form = nullptr;
    SceneLog log;
    ProbeCreator creator{&log};
};

TEST_F(ShellTest, NoSettingsFileGivesDefaultsAndAllSevenKeysAreWrittenBack) {
    start();
    EXPECT_TRUE(form->WindowMode);
    EXPECT_EQ(form->RefleshRate, 60);
    EXPECT_EQ(form->Int, 1);
    EXPECT_TRUE(form->BGM);
    EXPECT_FALSE(form->DebugLog);
    EXPECT_EQ(form->ClientWidth(), 640);
    EXPECT_EQ(form->ClientHeight(), 480);
    EXPECT_EQ(form->Top(), 0);
    EXPECT_EQ(form->Left(), 0);
    app.DestroyForms();
    std::string ini = readFile("vrnk.ini");
    const std::pair<const char*, const char*> keys[] = {{"WindowMode", "1"}, {"RefleshRate", "60"}, {"Int", "1"},
                                                        {"BGM", "1"},        {"DebugLog", "0"},     {"Top", "0"},
                                                        {"Left", "0"}};
    for (auto& kv : keys) EXPECT_EQ(iniValue(ini, kv.first), kv.second) << kv.first;
    EXPECT_FALSE(fileExists("_VN_Debug.log"));
}

TEST_F(ShellTest, MalformedValuesAreWrittenBackAsUsed) {
    writeFile("vrnk.ini", "[Screen]\r\nInt=0x2\r\nRefleshRate=fast\r\n[Form]\r\nTop=$20\r\nLeft=15\r\n");
    start();
    EXPECT_EQ(form->Int, 2);
    EXPECT_EQ(form->RefleshRate, 60);
    EXPECT_EQ(form->Top(), 32);
    EXPECT_EQ(form->Left(), 15);
    app.DestroyForms();
    std::string ini = readFile("vrnk.ini");
    EXPECT_EQ(iniValue(ini, "Int"), "2");
    EXPECT_EQ(iniValue(ini, "RefleshRate"), "60");
    EXPECT_EQ(iniValue(ini, "Top"), "32");
    EXPECT_EQ(iniValue(ini, "Left"), "15");
}

TEST_F(ShellTest, IntThinsTheDrawingButNotTheUpdates) {
    const std::pair<int, int> cases[] = {{1, 6}, {2, 3}, {3, 2}, {0, 6}, {-4, 6}};
    for (auto [interval, draws] : cases) {
        writeFile("vrnk.ini", "[Screen]\nInt=" + std::to_string(interval) + "\n");
        log.calls.clear();
        start();
        EXPECT_EQ(drawsIn(6), draws) << "Int=" << interval;
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "0 Update"), 6);
        app.DestroyForms();
    }
    // With Int=2 the first frame is not drawn, the second is.
    writeFile("vrnk.ini", "[Screen]\nInt=2\n");
    log.calls.clear();
    start();
    EXPECT_EQ(drawsIn(1), 0);
    EXPECT_EQ(drawsIn(1), 1);
}

TEST_F(ShellTest, FramesArePacedAtSixtyPerSecond) {
    start();
    uint32_t t0 = now;
    drawsIn(61);  // the first frame goes at once
    EXPECT_EQ(now - t0, 1000u);
}

TEST_F(ShellTest, EscapeClosesTheFormAfterAFullFrameAndWritesTheSettings) {
    start();
    drawsIn(2);
    log.calls.clear();
    input.keyboard.keys[DIK_ESCAPE] = 0x80;
    bool done = true;
    app.OnIdle(&app, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"0 Update", "0 Collide", "0 PostUpdate", "0 Draw", "0 dtor"}));
    app.DestroyForms();
    EXPECT_EQ(iniValue(readFile("vrnk.ini"), "WindowMode"), "1");
}

TEST_F(ShellTest, TheSettingsReachTheDiskInOneReplacingWrite) {
    writeFile("vrnk.ini", "[Screen]\r\nInt=2\r\n");
    start();
    std::vector<std::string> steps;
    plat::setFileStepHook([&](plat::FileStep step, const char* target) {
        std::string name = target;
        if (name.size() >= 8 && name.compare(name.size() - 8, 8, "vrnk.ini") == 0)
            steps.push_back(step == plat::FileStep::Renamed ? "renamed" : step == plat::FileStep::WrittenInPlace
                                                                              ? "in place"
                                                                              : "temporary");
    });
    app.DestroyForms();
    plat::setFileStepHook(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"temporary", "renamed"}));
    EXPECT_EQ(readFile("vrnk.ini"),
              "[Screen]\r\nInt=2\r\nWindowMode=1\r\nRefleshRate=60\r\n[Sound]\r\nBGM=1\r\n[Etc]\r\nDebugLog=0\r\n"
              "[Form]\r\nTop=0\r\nLeft=0\r\n");
}

// A full-screen window was never where the user could leave it, and leaving
// full screen puts it wherever the window manager likes: the place read
// stands, and is written back.
TEST_F(ShellTest, AFullScreenRunWritesBackThePlaceItRead) {
    writeFile("vrnk.ini", "[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n");
    start();
    form->Show();
    EXPECT_EQ(form->Top(), 100);
    EXPECT_EQ(form->Left(), 200);
    app.DestroyForms();
    std::string ini = readFile("vrnk.ini");
    EXPECT_EQ(iniValue(ini, "Top"), "100");
    EXPECT_EQ(iniValue(ini, "Left"), "200");
}

TEST_F(ShellTest, AnUnwritableSettingsFileStillEndsNormally) {
    mkdir("vrnk.ini", 0755);  // a folder where the file should be
    start();
    EXPECT_NO_THROW(app.DestroyForms());
    struct stat st;
    ASSERT_EQ(stat("vrnk.ini", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ShellTest, FullScreenHidesTheCursorOverTheWindowOnly) {
    start();
    int before = plat::cursorCount();
    TMessage m{WM_SETCURSOR, 0, 0, 0};
    form->WindowProc(m);
    EXPECT_EQ(plat::cursorCount(), before);  // windowed: the cursor is left alone
    app.DestroyForms();

    writeFile("vrnk.ini", "[Screen]\nWindowMode=0\n");
    start();
    form->WindowProc(m);
    form->WindowProc(m);
    EXPECT_EQ(plat::cursorCount(), before - 2);
    app.DestroyForms();
    while (plat::cursorCount() < before) ShowCursor(TRUE);
}

}  // namespace

namespace {

// After start a large block freed goes back to the system, even once an
// equally large one was freed before (which by default would have kept it
// in the heap, resident). Large enough for the heap to have no room for it.
TEST(Application, LargeBlocksFreedAfterStartGoBackToTheSystem) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator holds freed blocks back on purpose";
#endif
    // In a fresh process, as the game starts: the tests before this one leave
    // the allocator's bounds raised and its heap full of large free blocks,
    // which would serve the block below whatever the start set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TApplication app;
            app.Initialize();
            void* (*volatile allocate)(size_t) = malloc;  // kept from being optimised away
            void* (*volatile fill)(void*, int, size_t) = memset;
            const size_t size = 16 << 20;
            int kept = 0;
            for (int round = 0; round < 2; ++round) {
                void* block = allocate(size);
                if (block == nullptr) _exit(2);
                fill(block, 1, size);
                size_t held = residentBytes();
                free(block);
                if (residentBytes() + size / 2 >= held) kept |= 1 << round;
            }
            fprintf(stderr, "rounds that kept the block: %d\n", kept);
            _exit(kept == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "rounds that kept the block: 0");
}

TEST(Application, AnErrorEscapingAnIdleCallIsShownAndTheLoopCallsIdleAgainAtOnce) {
    TempDir dir;
    TApplication app;
    app.Initialize();
    std::vector<std::string> shown;
    plat::setMessageBoxHook([&](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    app.SetTitle("Mirokane");
    TForm* form = nullptr;
    struct Plain : TForm {
        explicit Plain(TApplication* a) : TForm(a, "Mirokane", 640, 480) {}
    };
    Plain* plain = nullptr;
    app.CreateForm(plain);
    form = plain;
    // Nothing else wakes the loop: were it to wait for a message after a
    // failed idle call, only these late wake-ups would end each wait.
    std::mutex m;
    std::condition_variable cv;
    bool finished = false, woken = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        std::chrono::milliseconds wait(5000);
        while (!cv.wait_for(lock, wait, [&] { return finished; })) {
            woken = true;
            plat::wakeMessageLoop();
            wait = std::chrono::milliseconds(100);
        }
    });
    int calls = 0;
    app.OnIdle = [&](TObject*, bool& done) {
        ++calls;
        // The first two fail before the handler clears done, as the main
        // form's handler does when its frame step fails.
        if (calls == 1) throw Exception("first idle call failed");
        if (calls == 2) throw 42;  // not an error of the library's class: shown with an empty message
        done = false;
        if (calls == 3) throw Exception("third idle call failed");
        if (calls == 4) form->Close();
    };
    app.Run();
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    cv.notify_one();
    watchdog.join();
    plat::setMessageBoxHook(nullptr);
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(woken) << "the loop waited for a message after a failed idle call";
    EXPECT_EQ(shown, (std::vector<std::string>{"Mirokane: first idle call failed", "Mirokane: ",
                                               "Mirokane: third idle call failed"}));
    EXPECT_TRUE(app.Terminated());
}

}  // namespace
