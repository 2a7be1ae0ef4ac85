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

}  // namespace
