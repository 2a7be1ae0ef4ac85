// Our own small stand-in for the desktop platform calls the game makes:
// handles, modules, time, files, directories, file search, profile strings,
// cursor, message box, COM start/stop and object creation, window placements.
// Implemented over POSIX and SDL2 (win32.cpp); nothing here includes SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void (*FARPROC)();

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define MAX_PATH 260

// HRESULT values.
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// ---- time ----
DWORD timeGetTime();
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
void Sleep(DWORD milliseconds);

// ---- files ----
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR name);

namespace plat {
// Replaces a whole file in one step: the bytes go to a temporary file of a
// new, unique name beside it, renamed over the old file only once all of
// them are written, so a failed write (a full disk) or a killed process
// leaves the old file as it was. The new file keeps the old one's mode (and
// its owner, where the system allows); a symbolic link stays a link, its
// target taking the new contents. Only a regular file is replaced, and only
// one this user may open for writing. A file that is writable but cannot be
// replaced so (this user may not make a file in its folder, or it has a
// second hard link) is written in place; a full disk never is. Temporary
// files that a killed write of the same target left are removed. False on
// any failure, also when the folder's entry could not be brought to the
// disk after the rename (the new contents are then already in place).
bool replaceFile(const char* name, const void* data, size_t size);

// Profile-string writes made together, each as WritePrivateProfileStringA
// would make it, in order, in one replacing write of the file.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
};
bool writeProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes);
// One settings file for many reads: each read answers what
// GetPrivateProfileStringA would once `pending` were written, but the file
// is read only at the first read and again only when it has changed since
// (another file in its place, or another size or time).
class ProfileFile {
public:
    explicit ProfileFile(std::string fileName);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;
    std::string read(const std::vector<ProfileWrite>& pending, const char* section, const char* key,
                     const char* defaultValue);
    // Drops what was read: the next read reads the file again.
    void forget();

private:
    struct Snapshot;
    std::string fileName_;
    std::unique_ptr<Snapshot> snapshot_;
};
}  // namespace plat

// ---- directories and file search ----
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};
// "*" matches any run of characters, "?" any one character; the directory
// part of the pattern (up to the last '/' or '\\') names the folder searched.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// ---- profile strings (INI files) ----
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// ---- modules: a table of built-in modules stands in for run-time loading ----
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// ---- COM ----
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC 0x3u

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// ---- cursor and message box ----
int ShowCursor(BOOL show);

#define MB_OK 0x0u
#define MB_ICONERROR 0x10u
#define IDOK 1
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

// ---- window messages (only what the full-screen cursor hook needs) ----
#define WM_SETCURSOR 0x0020u

// ---- window placements ----
struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
#define SW_HIDE 0u
#define SW_SHOWNORMAL 1u
#define SW_SHOWMINIMIZED 2u
#define SW_SHOWMAXIMIZED 3u
#define SW_SHOWNOACTIVATE 4u
#define SW_SHOW 5u
#define SW_MINIMIZE 6u
#define SW_RESTORE 9u

typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM param);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
BOOL IsWindowVisible(HWND window);
BOOL IsWindow(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);

// ---- text conversion ----
typedef wchar_t WCHAR;
#define CP_ACP 0u
// Our ANSI code page is UTF-8. A source length of -1 converts up to and with
// the terminator; a destination size of 0 asks for the length needed.
// Answers the characters written, 0 on failure (also when dst is too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, WCHAR* dst, int dstSize);
