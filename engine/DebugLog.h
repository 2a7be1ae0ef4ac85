// The optional trace of the engine services: "_VN_Debug.log".
#pragma once

#include <cstdint>
#include <ostream>

// Null whenever logging is off; every writer tests it first.
extern std::ostream* gDebugLog;

// Creates (or truncates) the log file. The stream is kept even when the file
// cannot be created: it then drops every write.
void OpenDebugLog(const char* fileName);
// Writes the trailer, closes the file and forgets the stream.
void CloseDebugLog();

// Line writers. Plain text stays buffered; value lines end with a flush.
void LogText(const char* text);
void LogDec(const char* label, long value);
void LogHex(const char* label, uint32_t value);
// Handles and pointers are logged by their low 32 bits (an invalid handle shows ffffffff).
inline uint32_t LogHandle(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
