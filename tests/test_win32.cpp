#include "platform/hooks.h"
#include "platform/win32.h"

#include "support/TestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string currentDirectory() {
    char buf[4096];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return n > 0 && n < sizeof buf ? std::string(buf) : std::string();
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
           sa.st_dev == sb.st_dev;
}

std::string linkText(const std::string& link) {
    char buf[4096];
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

// "game" is the program's folder; its "rep" leads through a symbolic link
// into a folder elsewhere, whose parent is not "game".
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(system("mkdir -p game elsewhere/replays/sub && ln -s ../elsewhere/replays game/rep"), 0);
        game = dir.path() + "/game";
        ASSERT_TRUE(SetCurrentDirectoryA(game.c_str()));
    }
    TempDir dir;
    std::string game;
};

TEST_F(DirectoryTest, DotDotGoesBackAlongThePathTaken) {
    struct Case {
        const char* path;
        const char* lands;  // relative to the temporary folder
        const char* logical;
    };
    const Case cases[] = {
        {"rep", "elsewhere/replays", "/game/rep"},
        {"..", "game", "/game"},
        {"rep/sub", "elsewhere/replays/sub", "/game/rep/sub"},
        {"../..", "game", "/game"},
        {"rep/./sub/../../rep", "elsewhere/replays", "/game/rep"},
        {"./..", "game", "/game"},
        {"rep/", "elsewhere/replays", "/game/rep"},
        {"..//.", "game", "/game"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCurrentDirectoryA(c.path)) << c.path;
        EXPECT_TRUE(sameFolder(".", dir.path() + "/" + c.lands)) << c.path;
        EXPECT_EQ(currentDirectory(), dir.path() + c.logical) << c.path;
    }
    EXPECT_TRUE(fileExists("rep"));  // back in the program's folder, not in "elsewhere"
}

TEST_F(DirectoryTest, FailedChangesAndChangesMadeBehindItsBack) {
    ASSERT_TRUE(SetCurrentDirectoryA("rep"));
    for (const char* bad : {"missing", "", "sub/missing"}) {
        EXPECT_FALSE(SetCurrentDirectoryA(bad)) << bad;
        EXPECT_EQ(currentDirectory(), game + "/rep") << bad;
        EXPECT_TRUE(sameFolder(".", dir.path() + "/elsewhere/replays")) << bad;
    }
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    // Folded by name before the folder is looked up: a missing step that ".." takes back does not matter.
    EXPECT_TRUE(SetCurrentDirectoryA("../missing/.."));
    EXPECT_EQ(currentDirectory(), game);
    // A plain chdir elsewhere: the next change starts from where the process really is.
    ASSERT_EQ(chdir((dir.path() + "/elsewhere").c_str()), 0);
    EXPECT_TRUE(sameFolder(currentDirectory(), dir.path() + "/elsewhere"));
    ASSERT_TRUE(SetCurrentDirectoryA("replays/.."));
    EXPECT_TRUE(sameFolder(".", dir.path() + "/elsewhere"));
    ASSERT_TRUE(SetCurrentDirectoryA((game + "/rep/..").c_str()));  // absolute paths fold too
    EXPECT_EQ(currentDirectory(), game);
}

class FileWriteTest : public ::testing::Test {
protected:
    void TearDown() override { plat::setDiskSpace(-1); }
    static mode_t modeOf(const char* name) {
        struct stat st;
        return stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDir dir;
};

TEST_F(FileWriteTest, AFailedReplaceKeepsTheOldFileWhole) {
    struct Case {
        const char* what;
        long long space;  // -1: no limit
        bool folderAtTemp;
    };
    const std::string next(5000, 'n');
    for (Case c : {Case{"disk full at once", 0, false}, Case{"disk full midway", 1000, false},
                   Case{"a folder in place of the temporary file", -1, true}}) {
        writeFile("data.bin", "old contents");
        if (c.folderAtTemp) mkdir("data.bin.tmp", 0755);
        plat::setDiskSpace(c.space);
        EXPECT_FALSE(plat::replaceFile("data.bin", next.data(), next.size())) << c.what;
        plat::setDiskSpace(-1);
        EXPECT_EQ(readFile("data.bin"), "old contents") << c.what;
        EXPECT_EQ(fileExists("data.bin.tmp"), c.folderAtTemp) << c.what;  // no half-written temporary left
        if (c.folderAtTemp) rmdir("data.bin.tmp");
    }
    // With room again the same call goes through; a stale temporary file is no obstacle.
    writeFile("data.bin.tmp", "left by a crash");
    EXPECT_TRUE(plat::replaceFile("data.bin", next.data(), next.size()));
    EXPECT_EQ(readFile("data.bin"), next);
    EXPECT_FALSE(fileExists("data.bin.tmp"));
    EXPECT_TRUE(plat::replaceFile("new.bin", "x", 1));
    EXPECT_EQ(readFile("new.bin"), "x");
}

TEST_F(FileWriteTest, ALinkStaysALinkAndTheModeIsKept) {
    ASSERT_EQ(system("mkdir -p store && printf old > store/target && chmod 600 store/target"), 0);
    ASSERT_EQ(symlink("store/target", "near"), 0);
    ASSERT_EQ(symlink("near", "far"), 0);  // a link to a link
    EXPECT_TRUE(plat::replaceFile("far", "new", 3));
    EXPECT_EQ(linkText("far"), "near");
    EXPECT_EQ(linkText("near"), "store/target");
    EXPECT_EQ(readFile("store/target"), "new");
    EXPECT_EQ(modeOf("store/target"), mode_t(0600));
    EXPECT_FALSE(fileExists("store/target.tmp"));
    EXPECT_FALSE(fileExists("far.tmp"));

    chmod("store/target", 0640);
    EXPECT_TRUE(plat::replaceFile("store/target", "again", 5));
    EXPECT_EQ(modeOf("store/target"), mode_t(0640));

    // A dangling link gets its target made; a loop of links is refused.
    ASSERT_EQ(symlink("store/later", "dangling"), 0);
    EXPECT_TRUE(plat::replaceFile("dangling", "made", 4));
    EXPECT_EQ(linkText("dangling"), "store/later");
    EXPECT_EQ(readFile("store/later"), "made");
    ASSERT_EQ(symlink("loop2", "loop1"), 0);
    ASSERT_EQ(symlink("loop1", "loop2"), 0);
    EXPECT_FALSE(plat::replaceFile("loop1", "x", 1));
}

TEST_F(FileWriteTest, SettingsGoThroughTheSameReplacingWrite) {
    ASSERT_EQ(system("mkdir -p conf && printf '[Screen]\\r\\nInt=3\\r\\n' > conf/real.ini && chmod 604 conf/real.ini"),
              0);
    ASSERT_EQ(symlink("conf/real.ini", "vrnk.ini"), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Screen", "WindowMode", "0", "./vrnk.ini"));
    EXPECT_EQ(linkText("vrnk.ini"), "conf/real.ini");
    EXPECT_EQ(readFile("conf/real.ini"), "[Screen]\r\nInt=3\r\nWindowMode=0\r\n");
    EXPECT_EQ(modeOf("conf/real.ini"), mode_t(0604));

    plat::setDiskSpace(10);
    EXPECT_FALSE(WritePrivateProfileStringA("Form", "Top", "120", "./vrnk.ini"));
    plat::setDiskSpace(-1);
    EXPECT_EQ(readFile("conf/real.ini"), "[Screen]\r\nInt=3\r\nWindowMode=0\r\n");
}

TEST_F(FileWriteTest, AFullDiskCutsAWriteShortAndSaysSo) {
    HANDLE f = CreateFileA("out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    plat::setDiskSpace(6);
    DWORD written = 99;
    EXPECT_TRUE(WriteFile(f, "abcd", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    EXPECT_FALSE(WriteFile(f, "efghij", 6, &written, nullptr));
    EXPECT_EQ(written, 2u);  // as far as the disk took it
    CloseHandle(f);
    EXPECT_EQ(readFile("out.bin"), "abcdef");

    EXPECT_TRUE(DeleteFileA("out.bin"));
    EXPECT_FALSE(fileExists("out.bin"));
    EXPECT_FALSE(DeleteFileA("out.bin"));
    mkdir("folder", 0755);
    EXPECT_FALSE(DeleteFileA("folder"));
}

}  // namespace
