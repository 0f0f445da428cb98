#pragma once

// CLogHook: hands the system log's finished lines to the client's log sink (tev::IApiCallLogger)
// and asks it for the level threshold and whether the system log also writes each line itself.
// Installed with SystemLogger::SetHook, which owns and finally deletes it.
//
// Threads: the system log calls it under its own lock from whatever thread logs; the hook takes
// no lock and the sink must accept calls from any thread.

#include "Platform/IO/SystemLogger.h"

#include "tev/IApiCallLogger.h"
#include "tev/Listener.h"

namespace tevImpl {

class CLogHook : public zp::LogInterface
{
public:
    explicit CLogHook(const tev::Listener<tev::IApiCallLogger>& sink) : m_sink(sink) {}

    // The line to the sink; nothing without one.
    void Print(zp::int32 level, const char* text, zp::uint32 length) override;
    // The sink's threshold; 1 without a sink (verbose lines are dropped).
    zp::int32 GetLevel(zp::int32 level, const char* file, zp::int32 line) override;
    // The sink's choice; true without a sink.
    bool UseConsole() override;
    bool PrefixConsole() override { return false; }

    const tev::Listener<tev::IApiCallLogger>& GetSink() const { return m_sink; }

private:
    tev::Listener<tev::IApiCallLogger> m_sink;
};

} // namespace tevImpl
