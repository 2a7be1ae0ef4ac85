// The one file a fuzz target writes each input to, in a folder of its own
// that is removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string& scratchFolder() {
    static std::string folder;
    return folder;
}

inline std::string& scratchPath() {
    static std::string path;
    return path;
}

// Makes the folder; `name` is the file's name in it. Exits when it cannot.
inline void makeScratchFile(const char* name) {
    char folder[] = "/tmp/mirokane-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    scratchFolder() = folder;
    scratchPath() = scratchFolder() + "/" + name;
    atexit([] {
        unlink(scratchPath().c_str());
        rmdir(scratchFolder().c_str());
    });
}

// Writes one input as the whole file.
inline void writeScratchFile(const uint8_t* data, size_t size) {
    FILE* f = fopen(scratchPath().c_str(), "wb");
    if (f == nullptr) abort();
    if (size && fwrite(data, size, 1, f) != 1) abort();
    fclose(f);
}

}  // namespace fuzz
