// POSIX and SDL2 implementation of the calls in win32.h.
#include "platform/win32.h"

#include "platform/files_internal.h"
#include "platform/hooks.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- time

namespace {

DWORD realNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return DWORD(ms);  // wraps at 2^32 like the system's millisecond count
}

void realSleep(DWORD ms) {
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

plat::Clock& theClock() {
    static plat::Clock c{realNow, realSleep};
    return c;
}

}  // namespace

namespace plat {
void setClock(Clock c) { theClock() = std::move(c); }
void resetClock() { theClock() = Clock{realNow, realSleep}; }
}  // namespace plat

DWORD timeGetTime() { return theClock().now(); }
// The monotonic clock already has millisecond resolution or better.
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }
void Sleep(DWORD ms) { theClock().sleep(ms); }

// ---------------------------------------------------------------- files

namespace {

struct FileObject {
    int fd;
    dev_t dev;
    ino_t ino;
    DWORD access;
    DWORD share;
};

std::vector<FileObject*>& openFiles() {
    static std::vector<FileObject*> files;
    return files;
}

// Another open of the same file is allowed only when both opens share what
// the other one does.
bool shareConflict(dev_t dev, ino_t ino, DWORD access, DWORD share) {
    for (FileObject* f : openFiles()) {
        if (f->dev != dev || f->ino != ino) continue;
        if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) return true;
        if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) return true;
        if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
        if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
        if (access == 0 && f->share == 0) return true;
    }
    return false;
}

plat::FileStepHook fileStepHook;

void fileStep(plat::FileStep step, const std::string& target) {
    if (fileStepHook) fileStepHook(step, target.c_str());
}

long long diskSpace = -1;  // bytes the fault seam still lets through; negative: no limit

// By plat::FileFault: the error that step fails with, 0 for none.
int fileFaults[int(plat::FileFault::SyncFolder) + 1] = {};

// Whether the fault seam fails this step; errno then says how.
bool faulted(plat::FileFault step) {
    int error = fileFaults[int(step)];
    if (error != 0) errno = error;
    return error != 0;
}

// Writes all `count` bytes, as far as the disk takes them; `done` says how many went out.
bool writeAll(int fd, const void* data, size_t count, size_t* done) {
    *done = 0;
    while (*done < count) {
        size_t want = count - *done;
        if (diskSpace >= 0 && (long long)want > diskSpace) want = size_t(diskSpace);
        if (want == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = ::write(fd, static_cast<const char*>(data) + *done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        *done += size_t(n);
        if (diskSpace >= 0) diskSpace -= n;
    }
    return true;
}

// Follows symbolic links to the file they finally name, which need not exist yet.
bool linkTarget(const std::string& name, std::string* target) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        char buf[4096];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return false;
        std::string link(buf, size_t(n));
        size_t slash = path.rfind('/');
        if (!link.empty() && link[0] != '/' && slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        path = link;
    }
    return false;  // a loop of links
}

}  // namespace

namespace plat {

// Opens a file only when it is a regular one. A FIFO would block the open
// until something opened its other end, a device or a socket is no file of
// the game's: the open does not wait, and anything but a regular file is
// closed again at once, as if it could not be opened. `flags` must not
// truncate (the caller does that once it knows the kind).
int openRegularFile(const char* name, int flags, mode_t mode) {
    int fd = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    int status = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fcntl(fd, F_GETFL) : -1;
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace plat

namespace {

using plat::openRegularFile;

// Temporary names are "<target>.XXXXXXXX.tmp", X one of these letters.
const char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const size_t kTemporaryLetterCount = 8;

// A new name beside `target` that nothing else uses, made with O_EXCL and
// another name tried while one exists, as mkstemp does but with the mode
// asked for (a new file gets what the umask leaves of it).
int makeTemporary(const std::string& target, mode_t mode, std::string* name) {
    if (faulted(plat::FileFault::CreateTemporary)) return -1;
    static uint64_t counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        uint64_t v = uint64_t(ts.tv_nsec) ^ uint64_t(ts.tv_sec) << 30 ^ uint64_t(getpid()) << 40;
        v += ++counter * 0x9E3779B97F4A7C15ull;
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        v ^= v >> 31;
        std::string suffix;
        for (size_t i = 0; i < kTemporaryLetterCount; ++i, v /= 62) suffix += kTemporaryLetters[v % 62];
        *name = target + "." + suffix + ".tmp";
        int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the new contents over the old from the start, then cuts the file
// to their length: a file of the same size (the score table always is)
// needs no new room on the disk, and a failure midway never leaves it empty.
bool writeInPlace(int fd, const void* data, size_t size) {
    size_t done = 0;
    return lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data, size, &done) && ftruncate(fd, off_t(size)) == 0 &&
           fsync(fd) == 0;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rename reaches the disk with the folder's entry. False when the system
// says it may not have: a folder that cannot be opened, or a file system
// that keeps no folder to sync (EINVAL, EROFS), is no such answer.
bool syncFolderOf(const std::string& path) {
    int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = !faulted(plat::FileFault::SyncFolder) && fsync(fd) == 0;
    if (!ok && (errno == EINVAL || errno == EROFS)) ok = true;
    close(fd);
    return ok;
}

// Whether `entry` is one of the temporary names makeTemporary gives `base`.
bool isTemporaryOf(const char* entry, const std::string& base) {
    if (strncmp(entry, base.c_str(), base.size()) != 0) return false;
    const char* p = entry + base.size();
    if (*p++ != '.') return false;
    for (size_t i = 0; i < kTemporaryLetterCount; ++i, ++p)
        if (*p == '\0' || strchr(kTemporaryLetters, *p) == nullptr) return false;
    return strcmp(p, ".tmp") == 0;
}

// A process killed between making its temporary file and the rename leaves
// that file behind. The next write of the same target removes such files:
// names of exactly its pattern, regular files this user owns, never a link
// or what it points to.
void removeLeftoverTemporaries(const std::string& target) {
    const std::string base = baseNameOf(target);
    DIR* d = opendir(folderOf(target).c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        if (!isTemporaryOf(e->d_name, base)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Errors that say this user may not make or replace a name in the folder
// (or no longer name fits beside the target): the file itself may still be
// writable, and the in-place write is then the only way to write it. A full
// disk or inode table, or anything else, is no reason to risk the old file.
bool mayNotReplaceHere(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == EBUSY;
}

// The temporary file takes the old one's owner and mode, as far as the
// system lets us: only root may give a file away, so a failed chown leaves
// it ours; a mode that does not take fails the write, unless the file
// system shows the old mode already (one that keeps no modes of its own).
bool takeOwnerAndMode(int fd, const struct stat& old) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
    if (!faulted(plat::FileFault::ChangeMode) && fchmod(fd, old.st_mode & 07777) == 0) return true;
    struct stat now;
    return fstat(fd, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
}

bool isFile(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    auto& files = openFiles();
    return std::find(files.begin(), files.end(), static_cast<FileObject*>(h)) != files.end();
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD, HANDLE) {
    if (name == nullptr || *name == '\0') return INVALID_HANDLE_VALUE;
    struct stat st;
    bool exists = stat(name, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return INVALID_HANDLE_VALUE;
    // Check sharing before touching the file, so that a refused open never
    // truncates a file somebody else holds.
    if (exists && shareConflict(st.st_dev, st.st_ino, access, shareMode)) return INVALID_HANDLE_VALUE;

    int flags = 0;
    bool truncate = false;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        truncate = true;
        break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return INVALID_HANDLE_VALUE;
    }
    int fd = openRegularFile(name, flags, 0644);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (fstat(fd, &st) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto* f = new FileObject{fd, st.st_dev, st.st_ino, access, shareMode};
    openFiles().push_back(f);
    return f;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED*) {
    if (read) *read = 0;
    if (!isFile(file)) return FALSE;
    auto* f = static_cast<FileObject*>(file);
    if (!(f->access & GENERIC_READ)) return FALSE;
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read) *read = done;
            return FALSE;
        }
        if (n == 0) break;
        done += DWORD(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED*) {
    if (written) *written = 0;
    if (!isFile(file)) return FALSE;
    auto* f = static_cast<FileObject*>(file);
    if (!(f->access & GENERIC_WRITE)) return FALSE;
    size_t done = 0;
    bool ok = writeAll(f->fd, buffer, count, &done);
    if (written) *written = DWORD(done);
    return ok ? TRUE : FALSE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    if (!isFile(file)) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(static_cast<FileObject*>(file)->fd, &st) != 0) return INVALID_FILE_SIZE;
    uint64_t size = uint64_t(st.st_size);
    if (sizeHigh) *sizeHigh = DWORD(size >> 32);
    return DWORD(size);
}

BOOL CloseHandle(HANDLE object) {
    if (isFile(object)) {
        auto* f = static_cast<FileObject*>(object);
        auto& files = openFiles();
        files.erase(std::find(files.begin(), files.end(), f));
        int rc = close(f->fd);
        delete f;
        return rc == 0 ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL DeleteFileA(LPCSTR name) {
    if (name == nullptr) return FALSE;
    struct stat st;
    if (lstat(name, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
    return unlink(name) == 0 ? TRUE : FALSE;
}

namespace plat {

void setDiskSpace(long long bytes) { diskSpace = bytes; }
void setFileStepHook(FileStepHook hook) { fileStepHook = std::move(hook); }
void setFileFault(FileFault step, int error) { fileFaults[int(step)] = error; }

bool replaceFile(const char* name, const void* data, size_t size) {
    if (name == nullptr || *name == '\0') return false;
    std::string target;
    if (!linkTarget(name, &target)) return false;
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    int fd = -1;  // the target itself, open for writing
    if (exists) {
        // The target's own open for writing decides, as it does for any
        // write: a file this user may not write stays as it is, though the
        // rename that replaces it asks only the folder's permission.
        fd = openRegularFile(target.c_str(), O_WRONLY, 0);
        if (fd < 0 || fstat(fd, &old) != 0) {
            if (fd >= 0) close(fd);
            return false;
        }
    }
    removeLeftoverTemporaries(target);
    bool ok = false;
    // A file known by several names would keep the old contents under the
    // others after a rename: it is written where it is.
    bool inPlace = exists && old.st_nlink > 1;
    if (!inPlace) {
        std::string tmp;
        int t = makeTemporary(target, exists ? 0600 : 0644, &tmp);
        if (t < 0) {
            inPlace = exists && mayNotReplaceHere(errno);
        } else {
            size_t done = 0;
            bool written = (!exists || takeOwnerAndMode(t, old)) && !faulted(FileFault::WriteTemporary) &&
                           writeAll(t, data, size, &done) && fsync(t) == 0;
            written = (close(t) == 0) && written;
            if (written) fileStep(FileStep::TemporaryWritten, target);
            if (written && rename(tmp.c_str(), target.c_str()) == 0) {
                fileStep(FileStep::Renamed, target);
                // The new contents are in place now; a folder entry that may
                // not have reached the disk is still a failure to report.
                ok = syncFolderOf(target);
            } else {
                int error = errno;
                unlink(tmp.c_str());
                // A temporary that could not take the old one's place (a
                // sticky folder, a file of another owner); one that could not
                // be written (a full disk) keeps the old file whole.
                inPlace = written && exists && mayNotReplaceHere(error);
            }
        }
    }
    // No temporary file beside it (a folder this user may not write, a
    // second name): the file itself is writable.
    if (inPlace) {
        ok = writeInPlace(fd, data, size);
        if (ok) fileStep(FileStep::WrittenInPlace, target);
    }
    if (fd >= 0) close(fd);
    return ok;
}

}  // namespace plat

// ---------------------------------------------------------------- directories

namespace {

// The current directory by the path the program took to it. "." and ".."
// are folded by name, as on the desktop platform: ".." out of a folder
// reached through a symbolic link leads back where the program came from,
// not to the parent of the link's target.
std::string logicalDir;

bool sameDir(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The logical path while it still names the process's directory; after a
// change made behind our back (chdir) the real path takes its place.
const std::string& currentDir() {
    if (logicalDir.empty() || !sameDir(logicalDir.c_str(), ".")) {
        char path[4096];
        logicalDir = getcwd(path, sizeof path) ? path : "";
    }
    return logicalDir;
}

std::string foldPath(const std::string& base, const char* path) {
    std::string full = path[0] == '/' ? std::string(path) : base + "/" + path;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= full.size()) {
        size_t end = full.find('/', at);
        if (end == std::string::npos) end = full.size();
        std::string part = full.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string folded;
    for (const std::string& p : parts) folded += "/" + p;
    return folded.empty() ? "/" : folded;
}

}  // namespace

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr || *path == '\0') return FALSE;
    const std::string& base = currentDir();
    if (base.empty()) return chdir(path) == 0 ? TRUE : FALSE;  // the directory is gone: no path to fold against
    std::string target = foldPath(base, path);
    if (chdir(target.c_str()) != 0) return FALSE;
    logicalDir = target;
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer) {
    const std::string& path = currentDir();
    if (path.empty()) return 0;
    DWORD need = DWORD(path.size());
    if (buffer == nullptr || length <= need) return need + 1;  // size needed, with the terminator
    memcpy(buffer, path.c_str(), need + 1);
    return need;
}

// ---------------------------------------------------------------- file search

namespace {

bool wildMatch(const char* pattern, const char* name) {
    // Iterative match with one backtrack point per '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern != '*' && *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

struct SearchObject {
    std::string dir;
    std::string pattern;
    DIR* handle;
};

std::vector<SearchObject*>& searches() {
    static std::vector<SearchObject*> s;
    return s;
}

bool nextMatch(SearchObject* s, WIN32_FIND_DATAA* data) {
    while (dirent* e = readdir(s->handle)) {
        if (!wildMatch(s->pattern.c_str(), e->d_name)) continue;
        memset(data, 0, sizeof *data);
        std::string full = s->dir.empty() ? std::string(e->d_name) : s->dir + "/" + e->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0) {
            data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
            data->nFileSizeLow = DWORD(st.st_size);
        }
        strncpy(data->cFileName, e->d_name, MAX_PATH - 1);
        return true;
    }
    return false;
}

bool closeSearch(HANDLE h) {
    auto& all = searches();
    auto it = std::find(all.begin(), all.end(), static_cast<SearchObject*>(h));
    if (it == all.end()) return false;
    closedir((*it)->handle);
    delete *it;
    all.erase(it);
    return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr) return INVALID_HANDLE_VALUE;
    std::string p(pattern);
    std::replace(p.begin(), p.end(), '\\', '/');
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty()) return INVALID_HANDLE_VALUE;
    DIR* d = opendir(dir.empty() ? "." : (slash == 0 ? "/" : dir.c_str()));
    if (d == nullptr) return INVALID_HANDLE_VALUE;
    auto* s = new SearchObject{dir, name, d};
    searches().push_back(s);
    if (!nextMatch(s, data)) {
        closeSearch(s);
        return INVALID_HANDLE_VALUE;
    }
    return s;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
    auto& all = searches();
    if (std::find(all.begin(), all.end(), static_cast<SearchObject*>(search)) == all.end()) return FALSE;
    return nextMatch(static_cast<SearchObject*>(search), data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE search) { return closeSearch(search) ? TRUE : FALSE; }

// ---------------------------------------------------------------- profile strings

namespace {

std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return std::string_view();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

// The whole file; false (and nothing) when it is missing or no regular file.
bool readText(const char* file, std::string* text) {
    text->clear();
    int fd = openRegularFile(file, O_RDONLY, 0);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) text->reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text->append(buf, size_t(n));
    }
    close(fd);
    return true;
}

// Calls `each` with every line of `text`, without its line end; false from
// `each` stops the walk.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!each(line)) return;
        at = end + 1;
    }
}

// The lines of a settings file being edited: views into the file's text,
// which must outlive them, or into the lines the edits made.
struct Lines {
    std::vector<std::string_view> views;
    std::deque<std::string> made;  // a deque keeps its elements where they are
    std::string_view make(std::string line) {
        made.push_back(std::move(line));
        return made.back();
    }
};

Lines splitLines(std::string_view text) {
    Lines lines;
    forEachLine(text, [&](std::string_view line) {
        lines.views.push_back(line);
        return true;
    });
    return lines;
}

bool isSection(std::string_view line, std::string_view* name) {
    std::string_view t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    if (name) *name = trim(t.substr(1, close - 1));
    return true;
}

bool keyOf(std::string_view line, std::string_view* key, std::string_view* value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view k = trim(line.substr(0, eq));
    if (k.empty() || k[0] == ';') return false;
    if (key) *key = k;
    if (value) *value = trim(line.substr(eq + 1));
    return true;
}

template <typename Lines>
std::string lookUp(const Lines& lines, const char* section, const char* key, const char* defaultValue) {
    std::string result(defaultValue ? trim(defaultValue) : std::string_view());
    if (section == nullptr || key == nullptr) return result;
    bool inSection = false;
    lines([&](std::string_view line) {
        std::string_view name, k, v;
        if (isSection(line, &name)) {
            inSection = sameText(name, section);
        } else if (inSection && keyOf(line, &k, &v) && sameText(k, key)) {
            // Surrounding quotes are taken off, as the desktop platform does.
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            result = std::string(v);
            return false;
        }
        return true;
    });
    return result;
}

std::string lookUpText(std::string_view text, const char* section, const char* key, const char* defaultValue) {
    return lookUp([&](auto each) { forEachLine(text, each); }, section, key, defaultValue);
}

std::string lookUpLines(const Lines& lines, const char* section, const char* key, const char* defaultValue) {
    return lookUp(
        [&](auto each) {
            for (std::string_view line : lines.views)
                if (!each(line)) return;
        },
        section, key, defaultValue);
}

void edit(Lines& edited, const char* section, const char* key, const char* value) {
    std::vector<std::string_view>& lines = edited.views;
    int sectionLine = -1, keyLine = -1, lastInSection = -1;
    bool inSection = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        std::string_view name, k;
        if (isSection(lines[i], &name)) {
            inSection = sameText(name, section);
            if (inSection && sectionLine < 0) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection) continue;
        if (!trim(lines[i]).empty()) lastInSection = i;
        if (key && keyLine < 0 && keyOf(lines[i], &k, nullptr) && sameText(k, key)) keyLine = i;
    }
    if (key == nullptr) {
        // A null key deletes the whole section.
        if (sectionLine >= 0) {
            int end = sectionLine + 1;
            while (end < int(lines.size()) && !isSection(lines[end], nullptr)) ++end;
            lines.erase(lines.begin() + sectionLine, lines.begin() + end);
        }
    } else if (value == nullptr) {
        if (keyLine >= 0) lines.erase(lines.begin() + keyLine);
    } else {
        std::string_view entry = edited.make(std::string(key) + "=" + value);
        if (keyLine >= 0)
            lines[keyLine] = entry;
        else if (sectionLine >= 0)
            lines.insert(lines.begin() + lastInSection + 1, entry);
        else {
            lines.push_back(edited.make("[" + std::string(section) + "]"));
            lines.push_back(entry);
        }
    }
}

bool writeLines(const char* fileName, const Lines& lines) {
    size_t size = 0;
    for (std::string_view l : lines.views) size += l.size() + 2;
    std::string text;
    text.reserve(size);
    for (std::string_view l : lines.views) text.append(l).append("\r\n");
    return plat::replaceFile(fileName, text.data(), text.size());
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    std::string text;
    if (fileName) readText(fileName, &text);
    std::string result = lookUpText(text, section, key, defaultValue);
    if (buffer == nullptr || size == 0) return 0;
    DWORD n = std::min<DWORD>(DWORD(result.size()), size - 1);
    memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return n;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr || fileName == nullptr) return FALSE;
    std::string text;
    readText(fileName, &text);  // a missing file is created
    Lines lines = splitLines(text);
    edit(lines, section, key, value);
    return writeLines(fileName, lines) ? TRUE : FALSE;
}

namespace plat {

bool writeProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes) {
    if (fileName == nullptr) return false;
    std::string text;
    readText(fileName, &text);
    Lines lines = splitLines(text);
    for (const ProfileWrite& w : writes) edit(lines, w.section.c_str(), w.key.c_str(), w.value.c_str());
    return writeLines(fileName, lines);
}

namespace {

// What identifies one state of a file: another file in its place, or one
// written since, differs in one of these (short of a rewrite to the same
// size within the file system's clock tick).
struct FileIdentity {
    bool exists;
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
};

FileIdentity identityOf(const char* fileName) {
    struct stat st;
    if (stat(fileName, &st) != 0) return FileIdentity{false, 0, 0, 0, {}, {}};
    return FileIdentity{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime == b.mtime &&
           a.ctime == b.ctime;
}

}  // namespace

struct ProfileFile::Snapshot {
    FileIdentity identity;
    std::string text;
};

ProfileFile::ProfileFile(std::string fileName) : fileName_(std::move(fileName)) {}
ProfileFile::~ProfileFile() = default;

std::string ProfileFile::read(const std::vector<ProfileWrite>& pending, const char* section, const char* key,
                              const char* defaultValue) {
    FileIdentity now = identityOf(fileName_.c_str());
    if (!snapshot_ || !(snapshot_->identity == now)) {
        snapshot_.reset();  // the old text goes before the new one comes
        snapshot_.reset(new Snapshot{now, std::string()});
        readText(fileName_.c_str(), &snapshot_->text);
    }
    if (pending.empty()) return lookUpText(snapshot_->text, section, key, defaultValue);
    Lines lines = splitLines(snapshot_->text);
    for (const ProfileWrite& w : pending) edit(lines, w.section.c_str(), w.key.c_str(), w.value.c_str());
    return lookUpLines(lines, section, key, defaultValue);
}

void ProfileFile::forget() { snapshot_.reset(); }

}  // namespace plat

// ---------------------------------------------------------------- modules

namespace {

struct Module {
    std::string name;
    std::vector<plat::ModuleExport> exports;
};

std::string lower(std::string s) {
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

struct Tables {
    std::map<std::string, std::shared_ptr<Module>> modules;
    std::vector<std::pair<CLSID, plat::ClassFactory>> classes;
    std::vector<std::shared_ptr<Module>> loaded;  // keeps handles valid while loaded
    bool registering = false;
};

Tables& tables() {
    static Tables t;
    static bool filled = false;
    if (!filled) {
        filled = true;
        t.registering = true;
        plat::registerBuiltins();
        t.registering = false;
    }
    return t;
}

// What the program registered, kept to put it back after a test.
Tables& builtins() {
    static Tables b;
    return b;
}

}  // namespace

namespace plat {

void registerModule(const std::string& name, std::vector<ModuleExport> exports) {
    Tables& t = tables();
    auto m = std::make_shared<Module>(Module{name, std::move(exports)});
    t.modules[lower(name)] = m;
    if (t.registering) builtins().modules[lower(name)] = m;
}

void removeModule(const std::string& name) { tables().modules.erase(lower(name)); }

void restoreModules() { tables().modules = builtins().modules; }

void registerClass(const CLSID& clsid, ClassFactory factory) {
    Tables& t = tables();
    removeClass(clsid);
    t.classes.emplace_back(clsid, factory);
    if (t.registering) builtins().classes.emplace_back(clsid, factory);
}

void removeClass(const CLSID& clsid) {
    auto& c = tables().classes;
    c.erase(std::remove_if(c.begin(), c.end(), [&](const auto& e) { return e.first == clsid; }), c.end());
}

void restoreClasses() { tables().classes = builtins().classes; }

}  // namespace plat

HMODULE LoadLibraryA(LPCSTR name) {
    if (name == nullptr) return nullptr;
    Tables& t = tables();
    auto it = t.modules.find(lower(name));
    if (it == t.modules.end()) return nullptr;
    t.loaded.push_back(it->second);
    return reinterpret_cast<HMODULE>(it->second.get());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) return nullptr;
    Tables& t = tables();
    for (auto& m : t.loaded) {
        if (reinterpret_cast<HMODULE>(m.get()) != module) continue;
        for (auto& e : m->exports)
            if (strcmp(e.name, procName) == 0) return e.proc;
        return nullptr;
    }
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    auto& loaded = tables().loaded;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (reinterpret_cast<HMODULE>(it->get()) == module) {
            loaded.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------- COM

bool operator==(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {
int comDepth = 0;
}

HRESULT CoInitialize(LPVOID) { return comDepth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (comDepth > 0) --comDepth;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown*, DWORD, REFIID iid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (comDepth == 0) return E_FAIL;  // COM not started on this thread
    for (auto& c : tables().classes)
        if (c.first == clsid) return c.second(iid, object);
    return REGDB_E_CLASSNOTREG;
}

// ---------------------------------------------------------------- cursor, message box

namespace {
int displayCount = 0;
plat::MessageBoxHook messageBoxHook;
}  // namespace

int ShowCursor(BOOL show) {
    displayCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCount;
}

namespace plat {
int cursorCount() { return displayCount; }
void setMessageBoxHook(MessageBoxHook hook) { messageBoxHook = std::move(hook); }
}  // namespace plat

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    // An error also goes to standard error, where it outlives the box.
    bool error = (type & MB_ICONERROR) != 0;
    if (error) fprintf(stderr, "%s: %s\n", c, t);
    if (messageBoxHook) return messageBoxHook(t, c);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr) != 0 && !error) {
        // No display to show it on: the message still reaches the user.
        fprintf(stderr, "%s: %s\n", c, t);
    }
    return IDOK;
}
