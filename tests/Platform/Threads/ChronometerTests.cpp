// The chronometer and the profiler scopes, over a clock moved by hand.

#include "ThreadsTestSupport.h"

#include "Platform/Threads/Chronometer.h"
#include "Platform/Threads/Profiler.h"

#include <cmath>
#include <string>

using namespace zp;
using zptest::FakeClock;

namespace {

class ChronometerTest : public zptest::ThreadsTest
{
protected:
    FakeClock clock{1000000}; // microsecond ticks
};

} // namespace

TEST_F(ChronometerTest, KeepsAtMost128Intervals)
{
    Chronometer c(&clock);
    for (int i = 0; i < 130; ++i) {
        c.Start();
        clock.AdvanceMs(1);
        c.Stop();
    }
    EXPECT_EQ(c.GetIntervalCount(), 128u);
    EXPECT_DOUBLE_EQ(c.GetTotalTime(Chronometer::Milliseconds), 128.0);
    EXPECT_DOUBLE_EQ(c.GetAverageTime(Chronometer::Milliseconds), 1.0);
    c.Reset();
    EXPECT_TRUE(std::isnan(c.GetAverageTime(Chronometer::Milliseconds)));
    c.Stop(); // without Start: ignored
    EXPECT_EQ(c.GetIntervalCount(), 0u);
}

TEST_F(ChronometerTest, CurrentTimeOnlyWhileRunning)
{
    Chronometer c(&clock);
    EXPECT_EQ(c.GetCurrentTime(Chronometer::Milliseconds), 0.0);
    c.Start();
    clock.AdvanceMs(3);
    EXPECT_DOUBLE_EQ(c.GetCurrentTime(Chronometer::Milliseconds), 3.0);
    clock.AdvanceMs(2);
    EXPECT_DOUBLE_EQ(c.GetCurrentTime(Chronometer::Milliseconds), 5.0);
    EXPECT_EQ(c.GetIntervalCount(), 0u);
}

TEST_F(ChronometerTest, Units)
{
    Chronometer c(&clock);
    c.Start();
    clock.AdvanceMs(1500);
    c.Stop();
    const struct
    {
        int32 unit;
        double value;
    } cases[] = {{0, 1500000.0}, {1, 1500.0}, {2, 1.5}, {7, 1.5}};
    for (const auto& u : cases)
        EXPECT_DOUBLE_EQ(c.GetEllapsedTime(0, u.unit), u.value) << u.unit;
}

TEST_F(ChronometerTest, ElapsedTimePastTheCountAssertsAndAnswersZero)
{
    Chronometer c(&clock);
    zptest::ClearCapture();
    EXPECT_EQ(c.GetEllapsedTime(200, Chronometer::Milliseconds), 0.0);
    EXPECT_EQ(zptest::LinesWith("<zp::Chronometer::GetEllapsedTime> nInterval < m_nCurrPos").size(),
              1u);
}

TEST_F(ChronometerTest, ScopeNames)
{
    const struct
    {
        size_t length;
        std::string shown;
    } cases[] = {{200, std::string(125, 'n') + "..."}, {124, std::string(124, 'n')}};
    for (const auto& c : cases) {
        zptest::ClearCapture();
        std::string name(c.length, 'n');
        {
            ProfilerScope scope(name.c_str(), 42, &clock);
            EXPECT_EQ(std::string(scope.GetName()), c.shown);
            clock.AdvanceMs(2);
        }
        EXPECT_EQ(zptest::LinesWith("<Platform><PROFILER><" + c.shown + " : 42> exec took 2.00 ms")
                      .size(),
                  1u);
    }
    ProfilerScope none(nullptr, 1, &clock);
    EXPECT_STREQ(none.GetName(), "");
}

TEST_F(ChronometerTest, CounterScopesCountHitsAndLogNothing)
{
    // Regression: every scope counts a hit, so the average is finite.
    zptest::ClearCapture();
    {
        ProfilerCounter counter("work", 9);
        for (int i = 0; i < 4; ++i) {
            ProfilerScope scope(&counter, &clock);
            clock.AdvanceMs(i + 1);
        }
        EXPECT_EQ(counter.GetHits(), 4u);
        EXPECT_DOUBLE_EQ(counter.GetTotalMs(), 10.0);
        EXPECT_TRUE(zptest::LinesWith("PROFILER").empty());
    }
    EXPECT_EQ(
        zptest::LinesWith("<Platform><PROFILER><work : 9> Hits: 4 ms, avg: 2.50 ms, total 10.00 ms")
            .size(),
        1u);
    {
        ProfilerCounter idle("idle", 1);
    }
    EXPECT_EQ(zptest::LinesWith("<idle : 1> Hits: 0 ms, avg: 0.00 ms, total 0.00 ms").size(), 1u);
}
