// The five image files of the game, and a preview for people to look at.
#pragma once

#include <string>

// pixel/bg.dat ... pixel/sys.dat under outDir: PNGs with alpha, scrambled.
bool writeGameImages(const std::string& outDir);
// Plain PNGs of the five textures and contact.png, every cell labelled
// with its number, drawn at the scale the game mostly uses.
bool writePreview(const std::string& dir);
