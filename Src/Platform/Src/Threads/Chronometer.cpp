#include "Platform/Threads/Chronometer.h"

#include "Platform/Utils/System.h"

namespace zp {

Chronometer::Chronometer(ITimerClock* clock) : m_clock(clock ? clock : ITimerClock::System())
{
    Reset();
}

void Chronometer::Reset()
{
    for (int64& v : m_intervals)
        v = 0;
    m_nCurrPos = 0;
    m_running = false;
}

void Chronometer::Start()
{
    if (m_nCurrPos >= kMaxIntervals)
        return;
    m_intervals[m_nCurrPos] = m_clock->GetCounter();
    m_running = true;
}

void Chronometer::Stop()
{
    if (!m_running)
        return;
    m_intervals[m_nCurrPos] = m_clock->GetCounter() - m_intervals[m_nCurrPos];
    ++m_nCurrPos;
    m_running = false;
}

double Chronometer::Convert(int64 ticks, int32 unit)
{
    const double f = static_cast<double>(m_clock->GetFrequency());
    const double t = static_cast<double>(ticks);
    if (unit == Microseconds)
        return t * 1000000.0 / f;
    if (unit == Milliseconds)
        return t * 1000.0 / f;
    return t / f;
}

double Chronometer::GetCurrentTime(int32 unit)
{
    if (!m_running)
        return 0.0;
    return Convert(m_clock->GetCounter() - m_intervals[m_nCurrPos], unit);
}

double Chronometer::GetEllapsedTime(uint32 index, int32 unit)
{
    if (index >= m_nCurrPos) {
        System::Assert(false, "nInterval < m_nCurrPos", "zp::Chronometer::GetEllapsedTime",
                       __FILE__, __LINE__);
        return 0.0;
    }
    return Convert(m_intervals[index], unit);
}

double Chronometer::GetTotalTime(int32 unit)
{
    double total = 0.0;
    for (uint32 i = 0; i < m_nCurrPos; ++i)
        total += Convert(m_intervals[i], unit);
    return total;
}

double Chronometer::GetAverageTime(int32 unit)
{
    return GetTotalTime(unit) / static_cast<double>(m_nCurrPos);
}

} // namespace zp
