#include "Engine/ApiImpl/TimeImpl.h"

#include "Platform/IO/BitStream.h"

#include <cstdio>

namespace tevImpl {

using zp::int16;
using zp::int32;
using zp::Time;

void CTime::Assign(const tev::ITime& other)
{
    // Every ITime of this engine is a CTime.
    m_time = static_cast<const CTime&>(other).m_time;
}

bool CTime::SetNowUtc()
{
    if (m_time.SetNowUTC())
        return true;
    m_time.SetTicks(0);
    return false;
}

bool CTime::SetNowLocal()
{
    if (m_time.SetNowLocal())
        return true;
    m_time.SetTicks(0);
    return false;
}

int64_t CTime::GetUnixMilliseconds() const
{
    return (m_time.GetTicks() - Time::kUnixEpoch) / Time::kTicksPerMs;
}

void CTime::SetUnixMilliseconds(int64_t milliseconds)
{
    m_time.SetTicks(Time::kUnixEpoch + milliseconds * Time::kTicksPerMs);
}

void CTime::AddMilliseconds(int64_t milliseconds)
{
    m_time.SetTicks(m_time.GetTicks() + milliseconds * Time::kTicksPerMs);
}

void CTime::SubtractMilliseconds(int64_t milliseconds)
{
    m_time.SetTicks(m_time.GetTicks() - milliseconds * Time::kTicksPerMs);
}

Time::TSystemTime CTime::Split() const
{
    Time::TSystemTime st;
    m_time.ToSystemTime(st);
    return st;
}

void CTime::SetField(int16 Time::TSystemTime::*field, int value)
{
    Time::TSystemTime st = Split();
    st.*field = int16(value);
    // FromSystemTime stores 0 itself when the calendar refuses the date.
    m_time.FromSystemTime(st);
}

void CTime::ToString(tev::IString& out, bool appendZone) const
{
    const Time::TSystemTime st = Split();
    char text[48];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d%s", st.m_year, st.m_month,
                  st.m_day, st.m_hour, st.m_minute, st.m_second, appendZone ? "Z" : "");
    out.SetUtf8(text, -1);
}

bool CTime::FromString(const tev::IString& text, bool asUtc)
{
    return m_time.ParseISO8601(text.c_str(), asUtc);
}

bool CTime::Deserialize(zp::Stream& stream)
{
    Time::TSystemTime st;
    int16* const fields[] = {&st.m_year,   &st.m_month,  &st.m_day,        &st.m_hour,
                             &st.m_minute, &st.m_second, &st.m_millisecond};
    for (int16* field : fields)
        if (!zp::ReadCompactInt16(stream, field, false))
            return false;
    m_time.FromSystemTime(st);
    return true;
}

bool CTime::Serialize(zp::Stream& stream)
{
    const Time::TSystemTime st = Split();
    const int16 fields[] = {st.m_year,   st.m_month,  st.m_day,        st.m_hour,
                            st.m_minute, st.m_second, st.m_millisecond};
    for (int16 field : fields)
        if (!zp::WriteCompactInt16(stream, field, false))
            return false;
    return true;
}

} // namespace tevImpl
