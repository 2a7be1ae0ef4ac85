// The golden game: a recorded game of a few thousand frames, played to its
// game over, that hooks, swings, shoots, takes hits, collects items and
// meets waves and a cannon. Played through the whole program as the title's
// demo, its state every 60 frames and at its end, with the effects and music
// calls since the line before, must be the checked-in state, line for line. A change that alters the game's behaviour fails
// here; the golden game is then made anew on purpose
// (cmake --build build --target golden) in a commit of its own that says why.
#include "game/VNWork.h"
#include "support/Program.h"
#include "tools/assetgen/GameState.h"
#include "tools/assetgen/SoundLog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
}

TEST(GoldenReplay, TheRecordedGamePlaysAsTheDemoStateForState) {
    const std::string folder = std::string(SOURCE_DIR) + "/tests/data/";
    const std::string replay = readFile(folder + "golden.rep");
    const std::vector<std::string> want = lines(readFile(folder + "golden.txt"));
    ASSERT_EQ(replay.size() % 4, 0u);
    const int frames = int(replay.size() / 4);
    ASSERT_GT(frames, 2000);
    ASSERT_EQ(want.size(), size_t((frames - 1) / 60 + 1 + ((frames - 1) % 60 != 0)));

    Program p;
    writeFile("rep/demo.rep", replay);
    GameSoundLog sounds;  // what the game plays from its first frame on
    p.startGame(true, [&] { sounds.install(); });  // game frame 0 has run
    ASSERT_TRUE(VNWork::Instance()->demo);
    std::vector<std::string> got;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0) p.frame(frame % 4 == 0);  // drawing changes nothing, and every fourth frame shows it
        if (frame % 60 == 0 || frame == frames - 1) {
            got.push_back(gameStateLine(frame) + sounds.field());
            sounds.clear();
        }
        ASSERT_TRUE(VNWork::Instance()->demo) << "the demo ended early, in game frame " << frame;
    }
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "the first state that differs is line " << i + 1 << " of golden.txt";
    EXPECT_EQ(got.size(), want.size());
    // The recording ends where the game did.
    EXPECT_FALSE(VNWork::Instance()->playing);
    EXPECT_TRUE(VNWork::Instance()->gameOver);
}

}  // namespace
