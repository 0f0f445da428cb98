#pragma once

// The log call pair every part of the core uses: Log::Site fills a call-site record on the
// caller's stack, Log::Print hands it with the message to the platform's system log. Messages
// while no platform (or no system log) exists are dropped. Any thread; never fails.

#include "Platform/Types.h"

namespace zp {
namespace Log {

enum LogLevel : int32 {
    Verbose = 0, // V
    Debug = 1,   // D
    Info = 2,    // I
    Warning = 3, // W
    Error = 4,   // E
    Fatal = 5,   // F
};

// Level letters "VDIWEF"; '?' outside 0..5.
char LevelLetter(int32 level);

struct SiteRecord
{
    int32 m_level = 0;
    const char* m_file = nullptr;
    int32 m_line = 0;
    const char* m_tag = nullptr;
};

SiteRecord& Site(SiteRecord& record, int32 level, const char* file, int32 line, const char* tag);

// Messages start with "<%s><%s> " filled with the component and the qualified function name.
void Print(const SiteRecord& record, const char* format, ...);

// A new UTF-8 copy of a wide text for a "%s" argument; null for null or empty text. The caller
// frees it with CoreFree.
char* WideArg(const wchar16* text);

} // namespace Log
} // namespace zp

// Call-site helper with our own file and line and the engine's tag "E":
//   ZP_LOG(zp::Log::Warning, "<%s><%s> Memory peak : %d bytes", "Platform", "zp::...", n);
#define ZP_LOG(level, ...)                                                                         \
    do {                                                                                           \
        ::zp::Log::SiteRecord zpLogSite_;                                                          \
        ::zp::Log::Print(::zp::Log::Site(zpLogSite_, (level), __FILE__, __LINE__, "E"),            \
                         __VA_ARGS__);                                                             \
    } while (0)
