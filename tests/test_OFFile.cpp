/*
 * Runs the file wrapper and its folder helpers on real files, checking both the returned values
 * and the text they send to gDebugLog. The fixture points that global at a string stream, and
 * takeLog empties the stream as it reads, so a comparison covers only the messages since the
 * previous call. Relative names work because the temporary folder is the current directory.
 */
#include "engine/OFFile.h"

#include "engine/DebugLog.h"
#include "support/TestUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

namespace {

class OFFileTest : public ::testing::Test {
protected:
    void SetUp() override { gDebugLog = &log; }
    // The stream dies with the fixture, so the global must let go of it first.
    void TearDown() override { gDebugLog = nullptr; }
    std::string takeLog() {
        std::string s = log.str();
        log.str("");
        return s;
    }
    TempDir dir;
    std::ostringstream log;
};

TEST_F(OFFileTest, MissingFileForReading) {
    OFFile* f = new OFFile("missing.dat", OFFILE_READ);
    // The invalid handle is -1, printed here as 32 bits in hexadecimal.
    EXPECT_EQ(takeLog(), "<OFFile::OFFile>\n open [missing.dat]\n handle = ffffffff\n");
    EXPECT_FALSE(f->ofIsOpen());
    EXPECT_EQ(f->ofGetSize(), 0);
    char buf[4];
    EXPECT_EQ(f->ofRead(buf, 4), 0);
    // Asking the size of an unopened file or reading from it is silent, unlike using the wrong
    // mode.
    EXPECT_EQ(takeLog(), "");
    delete f;
    EXPECT_EQ(takeLog(), "<OFFile::~OFFile>\n");
}

TEST_F(OFFileTest, ReadWholeAndShortReads) {
    writeFile("data.bin", "0123456789");
    OFFile f("data.bin", OFFILE_READ);
    ASSERT_TRUE(f.ofIsOpen());
    EXPECT_EQ(f.ofGetSize(), 10);
    char buf[16] = {};
    // Reads advance one position: 4 of 10 bytes leave 6, and at the end the result is 0, not an
    // error.
    EXPECT_EQ(f.ofRead(buf, 4), 4);
    EXPECT_EQ(f.ofRead(buf, 16), 6);  // only what remains
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(f.ofRead(buf, 16), 0);
}

TEST_F(OFFileTest, WritingTruncatesThenWrites) {
    writeFile("out.bin", "old contents that are long");
    {
        // The inner block closes the file, so the closing message is already in the log when it is
        // searched.
        OFFile f("out.bin", OFFILE_WRITE);
        ASSERT_TRUE(f.ofIsOpen());
        EXPECT_EQ(readFile("out.bin"), "");  // truncated before anything is written
        EXPECT_EQ(f.ofWrite("new", 3), 3);
    }
    EXPECT_EQ(readFile("out.bin"), "new");
    std::string l = takeLog();
    EXPECT_NE(l.find(" Try CloseHandle [OK]\n"), std::string::npos) << l;
}

TEST_F(OFFileTest, WrongModeIsAnAccessError) {
    writeFile("f.bin", "keep");
    {
        OFFile r("f.bin", OFFILE_READ);
        // Drops the messages from opening, leaving just the refused write to compare.
        takeLog();
        EXPECT_EQ(r.ofWrite("xx", 2), 0);
        EXPECT_EQ(takeLog(), " [Access Error]\n");
    }
    EXPECT_EQ(readFile("f.bin"), "keep");
    OFFile w("g.bin", OFFILE_WRITE);
    takeLog();
    char buf[2];
    EXPECT_EQ(w.ofRead(buf, 2), 0);
    EXPECT_EQ(takeLog(), " [Access Error]\n");
}

TEST_F(OFFileTest, ShareModeZeroRefusesASecondOpen) {
    writeFile("s.bin", "abc");
    OFFile first("s.bin", OFFILE_READ);
    ASSERT_TRUE(first.ofIsOpen());
    OFFile second("s.bin", OFFILE_READ);
    EXPECT_FALSE(second.ofIsOpen());
    OFFile writer("s.bin", OFFILE_WRITE);
    EXPECT_FALSE(writer.ofIsOpen());
    EXPECT_EQ(readFile("s.bin"), "abc");  // the refused writer truncated nothing
}

TEST_F(OFFileTest, ChangeDir) {
    EXPECT_FALSE(ofChangeDir("rep"));
    EXPECT_EQ(takeLog(), "<ofChangeDir>\n Try change directry rep\n [NG]\n");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), dir.path());
    mkdir("rep", 0755);
    EXPECT_TRUE(ofChangeDir("rep"));
    EXPECT_EQ(takeLog(), "<ofChangeDir>\n Try change directry rep\n [OK]\n");
    EXPECT_TRUE(ofChangeDir(".."));
}

TEST_F(OFFileTest, FileListMatchesAndEmptiesTheList) {
    writeFile("score.dat", "x");
    writeFile("a1.rep", "x");
    writeFile("b22.rep", "x");
    // The old entry must vanish: results replace the list and are not appended.
    OFfileList list{"stale"};
    EXPECT_EQ(ofFileList("score.dat", list), 1);
    EXPECT_EQ(list, OFfileList{"score.dat"});
    EXPECT_EQ(takeLog(), "<ofFileList>\n File Num 1\n");

    EXPECT_EQ(ofFileList("*.rep", list), 2);
    // Directory order is not guaranteed, so sort before comparing.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (OFfileList{"a1.rep", "b22.rep"}));
    // Each ? stands for one character: a1 fits, b22 is one too long.
    EXPECT_EQ(ofFileList("??.rep", list), 1);
    EXPECT_EQ(list, OFfileList{"a1.rep"});

    EXPECT_EQ(ofFileList("nothing*", list), 0);
    EXPECT_TRUE(list.empty());
    takeLog();
    EXPECT_TRUE(ofFileExist("score.dat"));
    EXPECT_FALSE(ofFileExist("none.dat"));
    // The existence check logs as a listing does, one block per call.
    EXPECT_EQ(takeLog(), "<ofFileList>\n File Num 1\n<ofFileList>\n File Num 0\n");
}

TEST_F(OFFileTest, StarListsTheFolderAndItsParentToo) {
    writeFile("one", "");
    OFfileList list;
    // One file plus the two dot entries makes 3; callers listing with * have to expect them.
    EXPECT_EQ(ofFileList("*", list), 3);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (OFfileList{".", "..", "one"}));
}

}  // namespace
