#pragma once

// The process's system log, owned by the platform object. Each message becomes one or more lines
//   prefix + text + suffix
//   prefix "%c/%s %s %02d %02d:%02d:%02d.%03d " (level letter, tag, month name, day, local time)
//   suffix " [ %s:%u ]" (file name after the last '/' or '\', and the line; none without a file)
// sent to Qt's message logging at the matching severity and, when installed, to the hook.
// Any thread may write; one message's lines stay together (the logger's lock).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/ThreadSync.h"

#include <cstdarg>

namespace zp {

class StringA;

// The log hook: receives every finished line. Owned by the logger once installed.
class LogInterface : public zpAlloc
{
public:
    virtual ~LogInterface() = default;
    virtual void Print(int32 level, const char* text, uint32 length) = 0;
    // The lowest level to log; 6 silences everything.
    virtual int32 GetLevel(int32 level, const char* file, int32 line) = 0;
    // Whether lines also go to Qt's message logging.
    virtual bool UseConsole() { return true; }
    // Whether console lines carry the prefix.
    virtual bool PrefixConsole() { return false; }
};

class SystemLogger : public zpAlloc
{
public:
    SystemLogger() = default;
    ~SystemLogger(); // deletes the hook

    // Installs hook (taking ownership; an earlier hook is deleted) and writes the start banner.
    void SetHook(LogInterface* hook);
    // Gives the hook a separator line, deletes it.
    void RemoveHook();
    void WriteSeparator();
    bool IsSilent(int32 level, const char* file, int32 line);
    LogInterface* GetHook() const { return m_hook; }

    void Write(int32 level, const char* file, int32 line, const char* tag, const char* format,
               va_list args);
    void WriteF(int32 level, const char* file, int32 line, const char* tag, const char* format,
                ...);

private:
    void Distribute(int32 level, const char* file, int32 line, const char* tag, const char* text);

    ThreadSync m_sync;
    LogInterface* m_hook = nullptr;
};

namespace Log {
// Straight to Qt's message logging, without prefix or hook: 0-1 debug, 2 info, 3 warning,
// 4-5 critical; " [file:line]" follows when file is given.
void SystemLog(LogLevel level, const char* text, const char* file, int32 line);
void SystemLog(LogLevel level, const StringA& text, const char* file, int32 line);
} // namespace Log

} // namespace zp
