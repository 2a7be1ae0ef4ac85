// The demo replay: raw input words, one per game frame.
#pragma once

#include <string>

// Writes rep/demo.rep under `out`; false when it cannot.
bool writeDemo(const std::string& out);
