// The pilot's games: the demo replay and the golden game, raw input words,
// one per game frame.
#pragma once

#include <string>

// Writes rep/demo.rep under `out`; false when it cannot.
bool writeDemo(const std::string& out);

// The golden game: a piloted game to its game over as "golden.rep" in
// `folder`, and its state every 60 frames and at its end as "golden.txt".
// False when it cannot, or when the game misses something it must do.
bool writeGolden(const std::string& folder);
