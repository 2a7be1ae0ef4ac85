// The engine's one way to files: a handle opened for reading or writing,
// and helpers for the working directory and for listing files.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

enum { OFFILE_READ = 1, OFFILE_WRITE = 2 };

typedef std::vector<std::string> OFfileList;

class OFFile {
public:
    // Never fails; ask ofIsOpen. Writing creates or truncates the file.
    OFFile(const char* fileName, int mode);
    ~OFFile();
    OFFile(const OFFile&) = delete;
    OFFile& operator=(const OFFile&) = delete;

    bool ofIsOpen();
    int ofGetSize();
    int ofRead(void* buffer, int count);
    int ofWrite(const void* buffer, int count);

private:
    int ofmMode;
    HANDLE ofmHandle;
};

bool ofChangeDir(const char* path);
int ofFileList(const char* pattern, OFfileList& list);
bool ofFileExist(const char* pattern);
// A whole file written in one step: either all of the new contents or the
// old file untouched (see plat::replaceFile).
bool ofReplaceFile(const char* fileName, const void* buffer, int count);
bool ofDeleteFile(const char* fileName);
