#include "engine/DebugLog.h"

#include "engine/OFFile.h"
#include "platform/hooks.h"
#include "support/AsUser.h"
#include "support/TestUtil.h"

#include <sys/stat.h>

namespace {

TEST(DebugLog, OffWritesNothing) {
    TempDir dir;
    ASSERT_EQ(gDebugLog, nullptr);
    LogText("x");
    LogDec(" n = ", 1);
    OFFile f("none", OFFILE_READ);
    CloseDebugLog();
    EXPECT_FALSE(fileExists("_VN_Debug.log"));
}

TEST(DebugLog, LinesHexAndCrLf) {
    TempDir dir;
    writeFile("_VN_Debug.log", "an old log that must go");
    OpenDebugLog("_VN_Debug.log");
    ASSERT_NE(gDebugLog, nullptr);
    *gDebugLog << "Varnock Debug Log.\n\n";
    LogText("<Op>\n");
    EXPECT_EQ(readFile("_VN_Debug.log"), "");  // plain lines stay buffered
    LogDec("  width        =", 640);
    EXPECT_EQ(readFile("_VN_Debug.log"), "Varnock Debug Log.\r\n\r\n<Op>\r\n  width        =640\r\n");
    LogHex(" handle = ", uint32_t(-1));
    LogHex("  p =", 0xAB12u);
    LogDec(" after hex =", 10);  // a value line sets its own base
    CloseDebugLog();
    EXPECT_EQ(gDebugLog, nullptr);
    EXPECT_EQ(readFile("_VN_Debug.log"),
              "Varnock Debug Log.\r\n\r\n<Op>\r\n  width        =640\r\n handle = ffffffff\r\n  p =ab12\r\n"
              " after hex =10\r\n\r\nEnd of Log.\r\n");
}

// A FIFO in the log's place would block the start until something read it.
TEST(DebugLog, AFIFOInItsPlaceIsAsIfTheLogCouldNotBeCreated) {
    TempDir dir;
    ASSERT_EQ(mkfifo("_VN_Debug.log", 0644), 0);
    ChildRun run = runInChild(RunAs::Me, [](ChildChecks& check) {
        check.at("opening the log");
        OpenDebugLog("_VN_Debug.log");
        LogDec(" n = ", 1);
        CloseDebugLog();
        check.at("closed");
    });
    EXPECT_EQ(run.failures, "");
    struct stat st;
    ASSERT_EQ(lstat("_VN_Debug.log", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(DebugLog, AFileThatCannotBeCreatedDropsEverything) {
    TempDir dir;
    OpenDebugLog("no/such/folder/_VN_Debug.log");
    ASSERT_NE(gDebugLog, nullptr);  // kept, in a failed state
    LogText("<Op>\n");
    LogDec(" n = ", 3);
    CloseDebugLog();
    EXPECT_EQ(gDebugLog, nullptr);
    EXPECT_FALSE(fileExists("no"));
}

// A write that fails (a full disk) leaves the log in a failed state: what
// reached the disk stays, nothing after it is written, even once there is
// room again, not even the trailer.
TEST(DebugLog, AFailedWriteDropsEverythingAfterIt) {
    TempDir dir;
    OpenDebugLog("_VN_Debug.log");
    LogDec(" a =", 1);
    plat::setDiskSpace(3);
    LogText("<Op>\n");
    LogDec(" b =", 2);  // this flush fills the disk after three bytes
    plat::setDiskSpace(-1);
    LogText("<Next>\n");
    LogDec(" c =", 3);
    ASSERT_NE(gDebugLog, nullptr);  // kept, in a failed state
    CloseDebugLog();
    EXPECT_EQ(gDebugLog, nullptr);
    EXPECT_EQ(readFile("_VN_Debug.log"), " a =1\r\n<Op");
}

}  // namespace
