#include "platform/hooks.h"
#include "platform/win32.h"

#include "support/AsUser.h"
#include "support/TestUtil.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

// What stands at a name: its kind and, for a regular file, its contents.
std::string whatIs(const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "a link to " + linkText(name);
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "the file \"" + readFile(name) + "\"";
    return "something else";
}

class FileWriteTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::setDiskSpace(-1);
        plat::setFileStepHook(nullptr);
    }
    static mode_t modeOf(const char* name) {
        struct stat st;
        return stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDir dir;
};

TEST_F(FileWriteTest, AFailedReplaceKeepsTheOldFileWhole) {
    const std::string next(5000, 'n');
    for (long long space : {0LL, 1000LL}) {  // a disk full at once, and one that fills midway
        writeFile("data.bin", "old contents");
        plat::setDiskSpace(space);
        EXPECT_FALSE(plat::replaceFile("data.bin", next.data(), next.size())) << space;
        plat::setDiskSpace(-1);
        EXPECT_EQ(readFile("data.bin"), "old contents") << space;
        EXPECT_EQ(folderEntries("."), std::vector<std::string>{"data.bin"}) << space;  // no temporary file left
    }
    // With room again the same call goes through.
    EXPECT_TRUE(plat::replaceFile("data.bin", next.data(), next.size()));
    EXPECT_EQ(readFile("data.bin"), next);
    EXPECT_TRUE(plat::replaceFile("new.bin", "x", 1));
    EXPECT_EQ(readFile("new.bin"), "x");
    EXPECT_EQ(folderEntries("."), (std::vector<std::string>{"data.bin", "new.bin"}));
}

// Single steps failed as a full disk, a full inode table or an odd file
// system fails them. Only a folder this user may not write in leaves the
// in-place write; every other failure keeps the old file whole, also where
// the in-place write itself would have gone through.
TEST_F(FileWriteTest, OnlyAFolderThatMayNotBeWrittenLeavesTheInPlaceWrite) {
    struct Case {
        plat::FileFault fault;
        int error;
        const char* what;
        bool written;  // replaceFile's answer
        const char* contents;
        const char* last;  // the last step the hook saw
    };
    const char* nothing = "";
    const Case cases[] = {
        {plat::FileFault::CreateTemporary, ENOSPC, "no inode left", false, "old", nothing},
        {plat::FileFault::CreateTemporary, EDQUOT, "inode quota", false, "old", nothing},
        {plat::FileFault::CreateTemporary, EMFILE, "no descriptor left", false, "old", nothing},
        {plat::FileFault::WriteTemporary, ENOSPC, "the temporary's write", false, "old", nothing},
        {plat::FileFault::ChangeMode, EPERM, "the old mode refused", false, "old", nothing},
        {plat::FileFault::CreateTemporary, EACCES, "a folder this user may not write", true, "new", "in place"},
        {plat::FileFault::CreateTemporary, EROFS, "a read-only mount of the folder", true, "new", "in place"},
        // After the rename the new contents stand; the answer says the entry may not be on the disk.
        {plat::FileFault::SyncFolder, EIO, "the folder's sync", false, "new", "renamed"},
        {plat::FileFault::SyncFolder, EINVAL, "a folder with nothing to sync", true, "new", "renamed"},
    };
    for (const Case& c : cases) {
        writeFile("data.bin", "old");
        chmod("data.bin", 0640);
        std::string last = nothing;
        plat::setFileStepHook([&](plat::FileStep step, const char*) {
            last = step == plat::FileStep::Renamed ? "renamed" : step == plat::FileStep::WrittenInPlace ? "in place"
                                                                                                       : "temporary";
        });
        plat::setFileFault(c.fault, c.error);
        EXPECT_EQ(plat::replaceFile("data.bin", "new", 3), c.written) << c.what;
        plat::setFileFault(c.fault, 0);
        plat::setFileStepHook(nullptr);
        EXPECT_EQ(readFile("data.bin"), c.contents) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
        EXPECT_EQ(modeOf("data.bin"), mode_t(0640)) << c.what;
        EXPECT_EQ(folderEntries("."), std::vector<std::string>{"data.bin"}) << c.what;
    }
    // A file system that keeps no modes shows the old one already: no reason to fail.
    chmod("data.bin", 0600);
    plat::setFileFault(plat::FileFault::ChangeMode, EPERM);
    EXPECT_TRUE(plat::replaceFile("data.bin", "mode", 4));
    plat::setFileFault(plat::FileFault::ChangeMode, 0);
    EXPECT_EQ(readFile("data.bin"), "mode");
}

// The same on a real full disk: a small tmpfs mounted in a mount namespace
// of the child's own (root only), full first in its inodes, then in its blocks.
TEST(ReplacingWrite, ARealFullDiskKeepsTheOldFileWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    TempDir dir;
    ASSERT_EQ(mkdir("disk", 0755), 0);
    ChildRun run = runInChild(RunAs::Me, [](ChildChecks& check) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        const std::string old(8 * 1024, 'o'), next(32 * 1024, 'n');
        struct Case {
            const char* what;
            const char* options;
            size_t fill;  // bytes of a second file that takes the room
        };
        const Case cases[] = {
            {"no inode left", "size=64k,nr_inodes=3", 56 * 1024},
            {"no block left", "size=64k,nr_inodes=16", 40 * 1024},
        };
        for (const Case& c : cases) {
            check.at(c.what);
            if (mount("tmpfs", "disk", "tmpfs", 0, c.options) != 0) _exit(77);
            writeFile("disk/data", old);
            std::string fill(c.fill, 'f');
            FILE* f = fopen("disk/fill", "wb");
            check.expect(f != nullptr, "no room for the filler");
            if (f) {
                fwrite(fill.data(), 1, fill.size(), f);
                fclose(f);
            }
            check.expect(!plat::replaceFile("disk/data", next.data(), next.size()), "replaced");
            check.expect(readFile("disk/data") == old, "the old file changed");
            check.expect(folderEntries("disk") == std::vector<std::string>{"data", "fill"}, "a temporary left");
            unlink("disk/fill");
            check.expect(plat::replaceFile("disk/data", next.data(), next.size()), "not replaced with room again");
            check.expect(readFile("disk/data") == next, "not the new contents");
            umount("disk");
        }
    });
    if (run.skipped) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(run.failures, "");
}

// A write killed before its rename leaves "<name>.XXXXXXXX.tmp". The next
// write of that target removes exactly those: its own name pattern, regular
// files this user owns; no link (nor what it leads to), no folder, no
// other name.
TEST_F(FileWriteTest, TheNextWriteRemovesTheTemporariesAKilledWriteLeft) {
    ASSERT_EQ(system("mkdir -p g/data.aBcDeF09.tmp && printf keep > keep"), 0);
    const std::vector<std::string> removed = {"data.abcdefgh.tmp", "data.ZZZZZZZZ.tmp", "data.0a1B2c3D.tmp"};
    const std::vector<std::string> kept = {
        "data",  // the target
        // not the pattern
        "data.abcdefg.tmp", "data.abcdefghi.tmp", "data.abcd-fgh.tmp", "data.abcd.fgh.tmp", "data.abcdefgh.tmpx",
        "data.abcdefgh.TMP", "xdata.abcdefgh.tmp", "dat.abcdefgh.tmp", "other.abcdefgh.tmp", "data.tmp",
        "data.aBcDeF09.tmp",  // a folder
        "data.linkLink.tmp",  // a link
        "data.theirsXX.tmp",  // another user's (when run as root)
    };
    for (const std::string& n : removed) writeFile(("g/" + n).c_str(), "left over");
    for (const std::string& n : kept)
        if (n != "data.aBcDeF09.tmp" && n != "data.linkLink.tmp") writeFile(("g/" + n).c_str(), "x");
    ASSERT_EQ(symlink("../keep", "g/data.linkLink.tmp"), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("g/data.theirsXX.tmp", kOrdinaryUser, kOrdinaryUser), 0);
    }
    ASSERT_TRUE(plat::replaceFile("g/data", "new", 3));
    std::vector<std::string> expected = kept;
    if (geteuid() != 0) expected.erase(std::find(expected.begin(), expected.end(), "data.theirsXX.tmp"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries("g"), expected);
    EXPECT_EQ(readFile("g/data"), "new");
    EXPECT_EQ(readFile("keep"), "keep");
    // Through a link to the target: beside the target, not beside the link.
    ASSERT_EQ(symlink("g/data", "near"), 0);
    writeFile("g/data.abcdefgh.tmp", "left over");
    writeFile("near.abcdefgh.tmp", "x");
    ASSERT_TRUE(plat::replaceFile("near", "again", 5));
    EXPECT_FALSE(fileExists("g/data.abcdefgh.tmp"));
    EXPECT_TRUE(fileExists("near.abcdefgh.tmp"));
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
    EXPECT_EQ(folderEntries("store"), std::vector<std::string>{"target"});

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

// A FIFO blocks an open until its other end is opened, for ever when nobody
// does; a device gives endless or no bytes. The game opens its files only
// when they are regular files: anything else is as if missing or unreadable,
// and stays as it was.
TEST(NotARegularFile, EveryOpenOfTheGamesFilesRefusesItAndLeavesItAsItWas) {
    struct Kind {
        const char* what;
        const char* make;  // shell command that puts it at "f"
    };
    const Kind kinds[] = {
        {"a FIFO", "mkfifo f"},
        {"a device (through a link)", "ln -s /dev/zero f"},
        {"a socket", nullptr},
        {"a folder", "mkdir f"},
    };
    for (const Kind& k : kinds) {
        TempDir dir;
        if (k.make) {
            ASSERT_EQ(system(k.make), 0) << k.what;
        } else {
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            strcpy(addr.sun_path, "f");
            ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            close(s);
        }
        const std::string before = whatIs("f");
        ChildRun run = runInChild(RunAs::Me, [&](ChildChecks& check) {
            const std::string w = k.what;
            check.at(w + ", opened for reading");
            HANDLE h = CreateFileA("f", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            check.expect(h == INVALID_HANDLE_VALUE, "opened");
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            check.at(w + ", opened for writing");
            h = CreateFileA("f", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            check.expect(h == INVALID_HANDLE_VALUE, "opened");
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            check.at(w + ", read as settings");
            char value[16];
            GetPrivateProfileStringA("Screen", "Int", "none", value, sizeof value, "f");
            check.expect(std::string(value) == "none", std::string("read ") + value);
            check.at(w + ", written as settings");
            check.expect(!WritePrivateProfileStringA("Screen", "Int", "2", "f"), "written");
            check.at(w + ", replaced");
            check.expect(!plat::replaceFile("f", "new", 3), "replaced");
            check.at(w + ", done");
        });
        EXPECT_EQ(run.failures, "");
        EXPECT_EQ(whatIs("f"), before) << k.what;
    }
}

// The replacing write follows the rules the target's open would: a file
// this user may not write stays as it is; one it may write is written also
// where no temporary file can be made beside it (in place, then); and it
// touches no file it did not make. Run as an ordinary user, for whom the
// permission bits count.
TEST(ReplacingWrite, KeepsTheTargetsPermissionRules) {
    struct Case {
        const char* what;
        const char* setup;   // shell commands in the game's folder "g", which holds "data" = "old"
        bool written;        // "data" then holds "new"
        bool sameFile;       // still the same inode as before
        const char* others;  // the folder's other entries afterwards, in order
        const char* linked;  // for a hard link: its contents afterwards
    };
    const Case cases[] = {
        {"a plain file", "", true, false, "", nullptr},
        {"read-only file, writable folder", "chmod 444 g/data", false, true, "", nullptr},
        {"read-only file, read-only folder", "chmod 444 g/data && chmod 555 g", false, true, "", nullptr},
        {"writable file, read-only folder", "chmod 555 g", true, true, "", nullptr},
        {"the user's own data.tmp", "printf mine > g/data.tmp", true, false, "data.tmp", nullptr},
        {"a folder named data.tmp", "mkdir g/data.tmp", true, false, "data.tmp", nullptr},
        {"a second hard link", "ln g/data g/backup", true, true, "backup", "new"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(system("mkdir g && printf old > g/data && chmod 640 g/data"), 0);
        handToOrdinaryUser();
        ASSERT_EQ(system(c.setup), 0) << c.what;
        struct stat before;
        ASSERT_EQ(stat("g/data", &before), 0);
        ChildRun run = runInChild(RunAs::OrdinaryUser, [&](ChildChecks& check) {
            check.at(c.what);
            check.expect(plat::replaceFile("g/data", "new", 3) == c.written,
                         c.written ? "not written" : "written");
        });
        if (run.skipped) GTEST_SKIP() << run.failures;
        EXPECT_EQ(run.failures, "");
        chmod("g", 0755);
        EXPECT_EQ(whatIs("g/data"), std::string("the file \"") + (c.written ? "new" : "old") + "\"") << c.what;
        struct stat after;
        ASSERT_EQ(stat("g/data", &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile) << c.what;
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << c.what;  // the new file keeps the mode
        std::string others;
        for (const std::string& n : folderEntries("g"))
            if (n != "data") others += (others.empty() ? "" : " ") + n;
        EXPECT_EQ(others, c.others) << c.what;  // no temporary file left, none of the user's touched
        if (c.setup[0] == 'p') {
            EXPECT_EQ(readFile("g/data.tmp"), "mine");
        }
        if (c.linked) {
            EXPECT_EQ(readFile("g/backup"), c.linked) << c.what;
        }
    }
}

}  // namespace
