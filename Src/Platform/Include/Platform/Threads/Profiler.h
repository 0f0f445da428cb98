#pragma once

// Scope timers: a ProfilerScope logs how long its block took, or adds the time to a
// ProfilerCounter, which reports hits, average and total when it is destroyed.
//
// Threads: a scope belongs to one thread; a counter shared by scopes of several threads is
// updated without a lock (its numbers are then approximate).

#include "Platform/Threads/Chronometer.h"
#include "Platform/Types.h"

namespace zp {

class ProfilerCounter
{
public:
    static constexpr uint32 kNameMax = 127;

    ProfilerCounter(const char* name, uint32 id);
    // Logs "<Platform><PROFILER><name : id> Hits: ..." at level 2.
    ~ProfilerCounter();
    ProfilerCounter(const ProfilerCounter&) = delete;
    ProfilerCounter& operator=(const ProfilerCounter&) = delete;

    void AddHit(double ms)
    {
        m_totalMs += ms;
        ++m_hits;
    }
    const char* GetName() const { return m_name; }
    uint32 GetId() const { return m_id; }
    double GetTotalMs() const { return m_totalMs; }
    uint64 GetHits() const { return m_hits; }
    // Total / hits; 0 without hits.
    double GetAverageMs() const { return m_hits ? m_totalMs / static_cast<double>(m_hits) : 0.0; }

private:
    char m_name[kNameMax + 1];
    uint32 m_id;
    double m_totalMs = 0.0;
    uint64 m_hits = 0;
};

class ProfilerScope
{
public:
    // Name shown: its first 125 characters, followed by "..." when it has 125 or more.
    ProfilerScope(const char* name, uint32 id, ITimerClock* clock = nullptr);
    explicit ProfilerScope(ProfilerCounter* counter, ITimerClock* clock = nullptr);
    // Without a counter logs "... exec took %.2f ms" at level 1; with one adds a hit.
    ~ProfilerScope();
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

    const char* GetName() const { return m_name; }

private:
    Chronometer m_chrono;
    char m_name[129];
    uint32 m_id = 0;
    ProfilerCounter* m_counter = nullptr;
};

} // namespace zp
