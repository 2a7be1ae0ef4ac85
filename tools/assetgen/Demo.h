// The demo replay "rep/demo.rep", played by a pilot through the real game code.
#pragma once

#include <string>

bool makeDemo(const std::string& out);
