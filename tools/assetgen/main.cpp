// Makes the game's data files into the folder given as the only argument.
#include "Audio.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: assetgen OUTPUT_DIR\n");
        return 2;
    }
    std::string out = argv[1];
    for (const char* sub : {"", "/pixel", "/snd", "/rep"}) mkdir((out + sub).c_str(), 0755);
    bool ok = true;
    ok = makeSounds(out) && ok;
    ok = makeMusic(out) && ok;
    if (!ok) fprintf(stderr, "assetgen: could not write every file into %s\n", out.c_str());
    return ok ? 0 : 1;
}
