#include "engine/DebugLog.h"

#include <fstream>
#include <streambuf>

std::ostream* gDebugLog = nullptr;

namespace {

// Text-mode file: every "\n" reaches the disk as CR LF.
class CrLfBuf : public std::streambuf {
public:
    explicit CrLfBuf(const char* name) : file_(name, std::ios::binary | std::ios::trunc) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (!file_) return traits_type::eof();
        if (c == '\n') buffer_.push_back('\r');
        buffer_.push_back(char(c));
        return c;
    }
    int sync() override {
        if (!file_) return -1;
        file_.write(buffer_.data(), std::streamsize(buffer_.size()));
        buffer_.clear();
        file_.flush();
        return file_ ? 0 : -1;
    }

private:
    std::ofstream file_;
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
