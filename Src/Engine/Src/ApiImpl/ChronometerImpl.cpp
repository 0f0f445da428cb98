#include "Engine/ApiImpl/ChronometerImpl.h"

#include "tev/Result.h"

namespace tevImpl {

int32_t CChronometer::Assign(const tev::IChronometer& other)
{
    // Every IChronometer of this engine is a CChronometer; the clock comes along.
    if (&other != this)
        m_chronometer = static_cast<const CChronometer&>(other).m_chronometer;
    return tev::KNoError;
}

double CChronometer::GetCurrentMs()
{
    return m_chronometer.GetCurrentTime(zp::Chronometer::Milliseconds);
}

double CChronometer::GetIntervalMs(int32_t index)
{
    // A negative index reads as a large unsigned one: reported, never read.
    return m_chronometer.GetEllapsedTime(uint32_t(index), zp::Chronometer::Milliseconds);
}

double CChronometer::GetTotalMs()
{
    return m_chronometer.GetTotalTime(zp::Chronometer::Milliseconds);
}

double CChronometer::GetAverageMs()
{
    return m_chronometer.GetAverageTime(zp::Chronometer::Milliseconds);
}

} // namespace tevImpl
