#pragma once

// tev::IApiCallLogger: the client's log sink. The engine hands it every finished log line at or
// above the sink's level. It is called from any thread that logs (pool, transfer and render
// threads included), so an implementation must be thread-safe.

#include <cstdint>

namespace tev {

class IDataBuffer;
class IString;

class IApiCallLogger
{
public:
    virtual ~IApiCallLogger() = default;
    // One finished line (level 0 verbose to 5 fatal), length bytes of UTF-8, no line end.
    virtual void onLog(int32_t level, const char* text, uint32_t length) = 0;
    // The lowest level the sink wants; 6 or more silences it.
    virtual int32_t GetLogLevel() = 0;
    // Whether the engine also writes each line to the platform's own message log.
    virtual bool IsSystemLogEnabled() { return true; }
    // The application's own log, for crash reports; false when there is none.
    virtual bool GetApplicationLog(IDataBuffer& out) { return false; }
    virtual bool GetApplicationLogPath(IString& out) { return false; }
};

} // namespace tev
