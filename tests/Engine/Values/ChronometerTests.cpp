// The chronometer object on a hand-moved clock: intervals, the 128-interval limit, copies of a
// running interval, and indices outside the completed intervals.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/ChronometerImpl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tevImpl::CChronometer;

class ManualClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return now; }
    zp::int64 GetFrequency() override { return 1000000; } // microsecond ticks
    zp::int64 now = 1000;
};

class ChronometerTest : public enginetest::SdkTest
{
protected:
    void Advance(double ms) { clock.now += zp::int64(ms * 1000); }
    ManualClock clock;
};

TEST_F(ChronometerTest, IntervalsTotalAndAverage)
{
    CChronometer chrono(&clock);
    EXPECT_TRUE(std::isnan(chrono.GetAverageMs()));
    EXPECT_EQ(0.0, chrono.GetCurrentMs());
    chrono.Stop(); // nothing runs: nothing changes
    EXPECT_EQ(0, chrono.GetIntervalCount());

    const double lengths[] = {10.0, 2.5, 7.5};
    for (double ms : lengths) {
        chrono.Start();
        EXPECT_EQ(1, chrono.IsRunning());
        Advance(ms);
        EXPECT_DOUBLE_EQ(ms, chrono.GetCurrentMs());
        chrono.Stop();
        Advance(100); // between intervals: not counted
    }
    EXPECT_EQ(3, chrono.GetIntervalCount());
    EXPECT_DOUBLE_EQ(2.5, chrono.GetIntervalMs(1));
    EXPECT_DOUBLE_EQ(20.0, chrono.GetTotalMs());
    EXPECT_DOUBLE_EQ(20.0 / 3, chrono.GetAverageMs());

    EXPECT_EQ(0.0, chrono.GetIntervalMs(3));
    EXPECT_EQ(0.0, chrono.GetIntervalMs(-1));
    EXPECT_EQ(2u, zptest::LinesWith("nInterval < m_nCurrPos").size());

    chrono.Reset();
    EXPECT_EQ(0, chrono.GetIntervalCount());
}

TEST_F(ChronometerTest, AtMost128Intervals)
{
    CChronometer chrono(&clock);
    for (int i = 0; i < 128; ++i) {
        chrono.Start();
        Advance(1);
        chrono.Stop();
    }
    EXPECT_EQ(128, chrono.GetIntervalCount());
    chrono.Start();
    EXPECT_EQ(0, chrono.IsRunning());
    EXPECT_EQ(128, chrono.GetIntervalCount());
}

TEST_F(ChronometerTest, AssignCopiesARunningInterval)
{
    CChronometer chrono(&clock);
    chrono.Start();
    Advance(4);
    CChronometer copy(&clock);
    EXPECT_EQ(0, copy.Assign(chrono));
    EXPECT_EQ(1, copy.IsRunning());
    Advance(1);
    EXPECT_DOUBLE_EQ(5.0, copy.GetCurrentMs());

    tev::IChronometer* made = tev::CreateNew<tev::IChronometer>();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0, made->GetIntervalCount());
    made->Release();
}

} // namespace
