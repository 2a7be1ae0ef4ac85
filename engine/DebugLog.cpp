#include "engine/DebugLog.h"

#include "platform/win32.h"

#include <streambuf>
#include <string>

std::ostream* gDebugLog = nullptr;

namespace {

// Text-mode file: every "\n" reaches the disk as CR LF. Created, or
// truncated, with reading and writing shared, so that the log can be read
// while the program runs; one that cannot be created drops every write.
class CrLfBuf : public std::streambuf {
public:
    explicit CrLfBuf(const char* name)
        : file_(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~CrLfBuf() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (file_ == INVALID_HANDLE_VALUE) return traits_type::eof();
        if (c == '\n') buffer_.push_back('\r');
        buffer_.push_back(char(c));
        return c;
    }
    int sync() override {
        if (file_ == INVALID_HANDLE_VALUE || failed_) return -1;
        DWORD written = 0;
        failed_ = !WriteFile(file_, buffer_.data(), DWORD(buffer_.size()), &written, nullptr);
        buffer_.clear();
        return failed_ ? -1 : 0;
    }

private:
    HANDLE file_;
    bool failed_ = false;
    std::string buffer_;
};

CrLfBuf* logBuf = nullptr;

}  // namespace

void OpenDebugLog(const char* fileName) {
    CloseDebugLog();
    logBuf = new CrLfBuf(fileName);
    gDebugLog = new std::ostream(logBuf);
}

void CloseDebugLog() {
    if (gDebugLog == nullptr) return;
    *gDebugLog << "\nEnd of Log.\n";
    gDebugLog->flush();
    delete gDebugLog;
    gDebugLog = nullptr;
    delete logBuf;
    logBuf = nullptr;
}

void LogText(const char* text) {
    if (gDebugLog) *gDebugLog << text;
}

void LogDec(const char* label, long value) {
    if (gDebugLog) *gDebugLog << label << std::dec << value << std::endl;
}

void LogHex(const char* label, uint32_t value) {
    if (gDebugLog) *gDebugLog << label << std::hex << value << std::dec << std::endl;
}
