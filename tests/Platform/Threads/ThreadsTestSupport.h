#pragma once

// Shared fixtures of the thread and timer tests: the platform started around each test (with the
// timer manager and global pool steps of start-up), a clock moved by hand, and a one-shot latch.

#include "../Utils/PlatformFixture.h"

#include "Platform/Threads/Semaphore.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Threads/TimerClock.h"

#include <atomic>
#include <gtest/gtest.h>

namespace zptest {

// The platform around a fixture's whole life: as the first base it is built before and torn
// down after the fixture's members (pools, managers, timers), which end their threads and
// registrations while the platform still runs.
struct PlatformScope
{
    PlatformScope()
    {
        m_started = zp::Platform::Init(false);
        if (m_started) {
            InstallCapture();
            m_started = zp::ThreadServices::CreateMainTimer();
        }
    }
    ~PlatformScope()
    {
        zp::ThreadServices::DestroyGlobalPool();
        zp::ThreadServices::DestroyTimers();
        zp::Platform::Shutdown(false);
    }
    bool m_started = false;
};

class ThreadsTest : private PlatformScope, public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_started); }
};

// Milliseconds as ticks of 1 ns by default, so that long uptimes are reachable.
class FakeClock : public zp::ITimerClock
{
public:
    explicit FakeClock(zp::int64 frequency = 1000000000) : m_frequency(frequency) {}
    zp::int64 GetCounter() override { return m_now.load(); }
    zp::int64 GetFrequency() override { return m_frequency; }
    void Set(zp::int64 ticks) { m_now.store(ticks); }
    void AdvanceMs(zp::int64 ms) { m_now.fetch_add(ms * (m_frequency / 1000)); }

private:
    std::atomic<zp::int64> m_now{0};
    zp::int64 m_frequency;
};

// A signal given once and waited for by any number of threads.
class Latch
{
public:
    void Open() { m_event.Set(true); }
    void Wait() { m_event.WaitForState(true); }
    bool IsOpen() { return m_event.Get(); }

private:
    zp::Event m_event{false};
};

} // namespace zptest
