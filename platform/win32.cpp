// POSIX and SDL2 implementation of the calls in win32.h.
#include "platform/win32.h"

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
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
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

long long diskSpace = -1;  // bytes the fault seam still lets through; negative: no limit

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
    if (exists && S_ISDIR(st.st_mode)) return INVALID_HANDLE_VALUE;
    // Check sharing before touching the file, so that a refused open never
    // truncates a file somebody else holds.
    if (exists && shareConflict(st.st_dev, st.st_ino, access, shareMode)) return INVALID_HANDLE_VALUE;

    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return INVALID_HANDLE_VALUE;
    }
    int fd = open(name, flags, 0644);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (fstat(fd, &st) != 0) {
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

bool replaceFile(const char* name, const void* data, size_t size) {
    if (name == nullptr || *name == '\0') return false;
    std::string target;
    if (!linkTarget(name, &target)) return false;
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    // A fixed name beside the target keeps the rename on one file system; a
    // stale one from an interrupted run is cleared, and never followed.
    std::string tmp = target + ".tmp";
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (exists) {
        // The old file's owner and mode, as far as the system lets us: a
        // file system without them still gets the new contents.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
        (void)!fchmod(fd, old.st_mode & 07777);
    }
    size_t done = 0;
    bool ok = writeAll(fd, data, size, &done) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(tmp.c_str(), target.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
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

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

bool readLines(const char* file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool isSection(const std::string& line, std::string* name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    if (name) *name = trim(t.substr(1, close - 1));
    return true;
}

bool keyOf(const std::string& line, std::string* key, std::string* value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string k = trim(line.substr(0, eq));
    if (k.empty() || k[0] == ';') return false;
    if (key) *key = k;
    if (value) *value = trim(line.substr(eq + 1));
    return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    std::string result = defaultValue ? trim(defaultValue) : std::string();
    std::vector<std::string> lines;
    if (section && key && fileName && readLines(fileName, lines)) {
        bool inSection = false;
        for (const std::string& line : lines) {
            std::string name, k, v;
            if (isSection(line, &name)) {
                inSection = sameText(name, section);
            } else if (inSection && keyOf(line, &k, &v) && sameText(k, key)) {
                // Surrounding quotes are taken off, as the desktop platform does.
                if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
                    v = v.substr(1, v.size() - 2);
                result = v;
                break;
            }
        }
    }
    if (buffer == nullptr || size == 0) return 0;
    DWORD n = std::min<DWORD>(DWORD(result.size()), size - 1);
    memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return n;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr || fileName == nullptr) return FALSE;
    std::vector<std::string> lines;
    readLines(fileName, lines);  // a missing file is created
    int sectionLine = -1, keyLine = -1, lastInSection = -1;
    bool inSection = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        std::string name, k;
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
        std::string entry = std::string(key) + "=" + value;
        if (keyLine >= 0)
            lines[keyLine] = entry;
        else if (sectionLine >= 0)
            lines.insert(lines.begin() + lastInSection + 1, entry);
        else {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        }
    }
    std::ostringstream out;
    for (const std::string& l : lines) out << l << "\r\n";
    std::string text = out.str();
    return plat::replaceFile(fileName, text.data(), text.size()) ? TRUE : FALSE;
}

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
