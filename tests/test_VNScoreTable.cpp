/*
 * Checks how the score table is read from score.dat, ranks new entries and is written back. The
 * table loads as a VNScoreTable is constructed and is saved as it is destroyed, so the tests put
 * it in an inner block and look at the file after the closing brace. File names are relative,
 * which is why a TempDir has to exist before the table does. Expected file contents are built with
 * record(), and depth often serves as a tag that shows which entry ended up where.
 */
#include "game/VNScoreTable.h"

#include "platform/hooks.h"
#include "support/AsUser.h"
#include "support/TestUtil.h"

#include <sys/stat.h>

namespace {

// Builds the eight bytes of one entry: score, then depth, both with the low byte first. A score of
// 1000 (0x3E8) starts with the bytes E8 03 00 00.
std::string record(uint32_t score, uint32_t depth) {
    std::string r(8, '\0');
    for (int i = 0; i < 4; ++i) {
        r[i] = char(score >> (8 * i));
        r[4 + i] = char(depth >> (8 * i));
    }
    return r;
}

TEST(VNScoreTable, DefaultTableAndInsertCases) {
    TempDir dir;
    struct Case {
        uint32_t score;
        int rank;
    };
    // The default scores run from 20000 down to 1000 in steps of 1000. 10500 passes over entries 0
    // to 9 (20000 to 11000) and takes the place of 10000 at rank 10. A tie ranks ahead of the old
    // entry, so 1000 still gets rank 19, while 999 finds no place and gives -1.
    const Case cases[] = {{1000, 19}, {999, -1}, {20000, 0}, {20001, 0}, {10500, 10}, {0, -1}};
    for (const Case& c : cases) {
        {
            VNScoreTable t;
            EXPECT_EQ(t.entries[19].score, 1000u);
            EXPECT_EQ(t.Insert(c.score, 7), c.rank) << c.score;
            if (c.rank >= 0) {
                EXPECT_EQ(t.entries[c.rank].score, c.score);
                EXPECT_EQ(t.entries[c.rank].depth, 7u);
            }
            if (c.rank >= 0 && c.rank < 19) {
                // The entry that held this rank moves down by one: after 10500 at rank 10, entry
                // 11 holds (20 - 10) * 1000 = 10000. Rank 19 is left out because nothing follows
                // it.
                EXPECT_EQ(t.entries[c.rank + 1].score, uint32_t(20 - c.rank) * 1000u);
            }
        }
        unlink("score.dat");  // the next case starts from the default table again
    }
}

TEST(VNScoreTable, EqualScoresPutTheNewestFirst) {
    TempDir dir;
    std::string file;
    // Seventeen entries of 500 with depths 0 to 16, then three of 0 with depths 17 to 19. The
    // depths tell equal scores apart.
    for (int i = 0; i < 20; ++i) file += record(i < 17 ? 500 : 0, i);
    writeFile("score.dat", file);
    VNScoreTable t;
    EXPECT_EQ(t.Insert(0, 99), 17);
    EXPECT_EQ(t.entries[17].depth, 99u);
    EXPECT_EQ(t.entries[18].depth, 17u);
    EXPECT_EQ(t.Insert(500, 98), 0);
    EXPECT_EQ(t.entries[1].depth, 0u);
}

TEST(VNScoreTable, FilesOfEverySize) {
    struct Case {
        size_t bytes;
        int recordsTaken;
    };
    // An entry counts only if all its eight bytes are there: 20 bytes give two entries, and the
    // four left over are dropped. 200 bytes hold 25 entries, of which the first twenty are taken.
    // Default entries fill the remaining ranks at their usual places.
    for (Case c : {Case{0, 0}, Case{7, 0}, Case{20, 2}, Case{160, 20}, Case{200, 20}}) {
        TempDir dir;
        std::string file;
        for (int i = 0; i < 25; ++i) file += record(777000 + i, 300 + i);
        writeFile("score.dat", file.substr(0, c.bytes));
        {
            VNScoreTable t;
            for (int i = 0; i < 20; ++i) {
                bool fromFile = i < c.recordsTaken;
                EXPECT_EQ(t.entries[i].score, fromFile ? 777000u + i : uint32_t(20 - i) * 1000u)
                    << c.bytes << " bytes, entry " << i;
                EXPECT_EQ(t.entries[i].depth, fromFile ? 300u + i : uint32_t(20 - i));
            }
            // Higher than any score in the file or the defaults, so it must come first in the
            // saved table.
            t.Insert(5000000, 1);
        }
        std::string out = readFile("score.dat");
        ASSERT_EQ(out.size(), 160u) << c.bytes;
        EXPECT_EQ(out.substr(0, 8), record(5000000, 1));
    }
}

TEST(VNScoreTable, AFailedWriteKeepsTheOldTableAndALinkStaysALink) {
    TempDir dir;
    std::string old;
    for (int i = 0; i < 20; ++i) old += record(90000 - i, 50 + i);
    ASSERT_EQ(mkdir("saves", 0755), 0);
    writeFile("saves/score.dat", old);
    chmod("saves/score.dat", 0640);
    ASSERT_EQ(symlink("saves/score.dat", "score.dat"), 0);
    // 80 bytes is room for ten of the twenty entries.
    for (long long space : {0LL, 80LL}) {  // a full disk, and one that fills halfway through the table
        {
            VNScoreTable t;
            t.Insert(95000, 1);
            // Set after loading and before the closing brace, so the limit applies to the save in
            // the destructor.
            plat::setDiskSpace(space);
        }
        plat::setDiskSpace(-1);
        EXPECT_EQ(readFile("saves/score.dat"), old) << space;
    }
    mkdir("saves/score.dat.tmp", 0755);  // a folder of the user's, under a name a temporary file might take
    {
        VNScoreTable t;
        t.Insert(95000, 1);
    }
    struct stat st;
    ASSERT_EQ(lstat("score.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string written = readFile("saves/score.dat");
    ASSERT_EQ(written.size(), 160u);
    // The old first entry has moved to second place, which shows that this save started from the
    // table the two failed ones left intact.
    EXPECT_EQ(written.substr(0, 16), record(95000, 1) + record(90000, 50));
    ASSERT_EQ(stat("saves/score.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(stat("saves/score.dat.tmp", &st) == 0 && S_ISDIR(st.st_mode));
}

TEST(VNScoreTable, AFileThatCannotBeOpenedGivesTheDefaultTable) {
    TempDir dir;
    mkdir("score.dat", 0755);
    VNScoreTable t;
    EXPECT_EQ(t.entries[0].score, 20000u);
    EXPECT_EQ(t.entries[0].depth, 20u);
}

// Start-up reads "score.dat" and shutdown writes it: a FIFO in its place
// once blocked the start for ever, and a read-only table was replaced.
TEST(VNScoreTable, AFIFOOrAReadOnlyFileIsLeftAsItIs) {
    std::string old;
    for (int i = 0; i < 20; ++i) old += record(90000 - i, 50 + i);
    struct Case {
        const char* what;
        const char* setup;
        uint32_t firstScore;  // entry 0 as loaded
    };
    for (Case c : {Case{"a FIFO", "rm score.dat && mkfifo score.dat", 20000},
                   Case{"a read-only file", "chmod 444 score.dat", 90000}}) {
        TempDir dir;
        writeFile("score.dat", old);
        ASSERT_EQ(system(c.setup), 0);
        handToOrdinaryUser();
        // File permissions do not stop root, so the read-only case means something only when run
        // as an ordinary user.
        ChildRun run = runInChild(RunAs::OrdinaryUser, [&](ChildChecks& check) {
            check.at(std::string(c.what) + ": loaded");
            VNScoreTable t;
            check.expect(t.entries[0].score == c.firstScore, "entry 0 is " + std::to_string(t.entries[0].score));
            t.Insert(95000, 1);
            // The table is still alive here; its save runs as the lambda returns.
            check.at(std::string(c.what) + ": saved");
        });
        if (run.skipped) GTEST_SKIP() << run.failures;
        EXPECT_EQ(run.failures, "");
        struct stat st;
        ASSERT_EQ(lstat("score.dat", &st), 0);
        // The score expected at load also tells the cases apart: 20000 is the default table, used
        // for the FIFO.
        if (c.firstScore == 20000) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_EQ(readFile("score.dat"), old);
            EXPECT_EQ(st.st_mode & 0777, 0444u);
        }
    }
}

}  // namespace
