// Makes the game's data files into the folder given as the first argument;
// with a second folder, also plain PNGs and a contact sheet of every cell.
// With --golden, only the golden game, into the folder given.
#include "Audio.h"
#include "tools/assetgen/Demo.h"
#include "tools/assetgen/Images.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--golden") return writeGolden(argv[2]) ? 0 : 1;
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: assetgen OUTPUT_DIR [PREVIEW_DIR]\n       assetgen --golden FOLDER\n");
        return 2;
    }
    std::string out = argv[1];
    for (const char* sub : {"", "/pixel", "/snd", "/rep"}) mkdir((out + sub).c_str(), 0755);
    bool ok = writeGameImages(out);
    ok = makeSounds(out) && ok;
    ok = makeMusic(out) && ok;
    ok = writeDemo(out) && ok;
    if (argc == 3) {
        mkdir(argv[2], 0755);
        ok = writePreview(argv[2]) && ok;
    }
    if (!ok) fprintf(stderr, "assetgen: could not write every file into %s\n", out.c_str());
    return ok ? 0 : 1;
}
