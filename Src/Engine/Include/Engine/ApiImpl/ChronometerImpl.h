#pragma once

// tevImpl::CChronometer, the engine's IChronometer around one core Chronometer.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/IChronometer.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Threads/Chronometer.h"

namespace tevImpl {

class CChronometer : public tev::IChronometer, public zp::zpAlloc
{
public:
    // clock: none for the system's monotonic clock (tests pass their own).
    explicit CChronometer(zp::ITimerClock* clock = nullptr) : m_chronometer(clock) {}
    CChronometer(const CChronometer&) = delete;
    CChronometer& operator=(const CChronometer&) = delete;

    int32_t Assign(const tev::IChronometer& other) override;
    void Reset() override { m_chronometer.Reset(); }
    void Start() override { m_chronometer.Start(); }
    void Stop() override { m_chronometer.Stop(); }
    int32_t GetIntervalCount() const override { return int32_t(m_chronometer.GetIntervalCount()); }
    int32_t IsRunning() const override { return m_chronometer.IsRunning() ? 1 : 0; }
    double GetCurrentMs() override;
    double GetIntervalMs(int32_t index) override;
    double GetTotalMs() override;
    double GetAverageMs() override;

private:
    zp::Chronometer m_chronometer;
};

} // namespace tevImpl
