/*
 * Wraps a Win32 file handle in OFFile and adds helpers for directories, listings and whole files.
 * The mode given to the constructor decides the access, and ofRead and ofWrite check it again
 * before each transfer. Failures come back as 0 or false, so a caller tests ofIsOpen and compares
 * byte counts.
 */
#include "engine/OFFile.h"

#include "engine/DebugLog.h"

OFFile::OFFile(const char* fileName, int mode) {
    LogText("<OFFile::OFFile>\n");
    LogText(" open [");
    LogText(fileName);
    LogText("]\n");
    ofmMode = mode;
    ofmHandle = INVALID_HANDLE_VALUE;
    DWORD access = 0;
    if (mode & OFFILE_READ) access |= GENERIC_READ;
    if (mode & OFFILE_WRITE) access |= GENERIC_WRITE;
    // The write flag decides alone: read and write together still empty an existing file.
    DWORD disposition = (mode & OFFILE_WRITE) ? CREATE_ALWAYS : OPEN_EXISTING;
    // Share mode 0 keeps others from opening the file until the destructor closes it.
    ofmHandle = CreateFileA(fileName, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    LogHex(" handle = ", LogHandle(ofmHandle));
}

OFFile::~OFFile() {
    LogText("<OFFile::~OFFile>\n");
    if (ofIsOpen()) {
        LogText(" Try CloseHandle");
        LogText(CloseHandle(ofmHandle) ? " [OK]\n" : " [NG]\n");
    }
}

bool OFFile::ofIsOpen() { return ofmHandle != INVALID_HANDLE_VALUE; }

int OFFile::ofGetSize() {
    if (!ofIsOpen()) return 0;
    DWORD size = GetFileSize(ofmHandle, nullptr);
    // A failed query looks the same as an empty file.
    return size == INVALID_FILE_SIZE ? 0 : int(size);
}

int OFFile::ofRead(void* buffer, int count) {
    if (!(ofmMode & OFFILE_READ)) {
        LogText(" [Access Error]\n");
        return 0;
    }
    DWORD done = 0;
    // A negative count is stopped before the cast, where -1 would become 4294967295. The result
    // can be smaller than count near the end of the file, and 0 stands for both end and failure.
    if (count < 0 || !ReadFile(ofmHandle, buffer, DWORD(count), &done, nullptr)) return 0;
    return int(done);
}

int OFFile::ofWrite(const void* buffer, int count) {
    if (!(ofmMode & OFFILE_WRITE)) {
        LogText(" [Access Error]\n");
        return 0;
    }
    DWORD done = 0;
    if (count < 0 || !WriteFile(ofmHandle, buffer, DWORD(count), &done, nullptr)) return 0;
    return int(done);
}

bool ofChangeDir(const char* path) {
    LogText("<ofChangeDir>\n");
    LogText(" Try change directry ");
    LogText(path);
    LogText("\n");
    bool ok = SetCurrentDirectoryA(path) != FALSE;
    LogText(ok ? " [OK]\n" : " [NG]\n");
    return ok;
}

int ofFileList(const char* pattern, OFfileList& list) {
    LogText("<ofFileList>\n");
    list.clear();
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The name comes without its directory, and matching subdirectories are listed too,
            // including "." and ".." for a pattern like "*".
            list.push_back(data.cFileName);
            ++count;
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    LogDec(" File Num ", count);
    return count;
}

// Wildcards are allowed, and a matching directory also counts.
bool ofFileExist(const char* pattern) {
    OFfileList list;
    return ofFileList(pattern, list) != 0;
}

bool ofReplaceFile(const char* fileName, const void* buffer, int count) {
    return count >= 0 && plat::replaceFile(fileName, buffer, size_t(count));
}

bool ofDeleteFile(const char* fileName) { return DeleteFileA(fileName) != FALSE; }
