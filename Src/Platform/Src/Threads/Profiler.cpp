#include "Platform/Threads/Profiler.h"

#include "Platform/Utils/Log.h"

#include <cstring>

namespace zp {

namespace {

// Copies at most max characters and terminates.
void CopyName(char* dst, const char* src, size_t max)
{
    size_t n = 0;
    if (src) {
        while (n < max && src[n] != '\0')
            ++n;
        memcpy(dst, src, n);
    }
    dst[n] = '\0';
}

} // namespace

ProfilerCounter::ProfilerCounter(const char* name, uint32 id) : m_id(id)
{
    CopyName(m_name, name, kNameMax);
}

ProfilerCounter::~ProfilerCounter()
{
    ZP_LOG(Log::Info, "<Platform><PROFILER><%s : %u> Hits: %I64u ms, avg: %.2f ms, total %.2f ms ",
           m_name, m_id, m_hits, GetAverageMs(), m_totalMs);
}

ProfilerScope::ProfilerScope(const char* name, uint32 id, ITimerClock* clock)
    : m_chrono(clock), m_id(id)
{
    constexpr size_t kShown = 125;
    CopyName(m_name, name, kShown);
    if (strlen(m_name) >= kShown)
        strcpy(m_name + kShown, "...");
    m_chrono.Start();
}

ProfilerScope::ProfilerScope(ProfilerCounter* counter, ITimerClock* clock)
    : m_chrono(clock), m_counter(counter)
{
    m_name[0] = '\0';
    m_chrono.Start();
}

ProfilerScope::~ProfilerScope()
{
    m_chrono.Stop();
    const double ms = m_chrono.GetEllapsedTime(0, Chronometer::Milliseconds);
    if (m_counter)
        m_counter->AddHit(ms);
    else
        ZP_LOG(Log::Debug, "<Platform><PROFILER><%s : %u> exec took %.2f ms", m_name, m_id, ms);
}

} // namespace zp
