#include "Platform/DateTime/Time.h"

#include "OS/OsTime.h"
#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace zp {
namespace {

os::CivilTime ToOs(const Time::TSystemTime& t)
{
    os::CivilTime s;
    s.year = t.m_year;
    s.month = t.m_month;
    s.dayOfWeek = t.m_dayOfWeek;
    s.day = t.m_day;
    s.hour = t.m_hour;
    s.minute = t.m_minute;
    s.second = t.m_second;
    s.millisecond = t.m_millisecond;
    return s;
}

Time::TSystemTime FromOs(const os::CivilTime& s)
{
    Time::TSystemTime t;
    t.m_year = s.year;
    t.m_month = s.month;
    t.m_dayOfWeek = s.dayOfWeek;
    t.m_day = s.day;
    t.m_hour = s.hour;
    t.m_minute = s.minute;
    t.m_second = s.second;
    t.m_millisecond = s.millisecond;
    return t;
}

// Clamps the fields in place. T is uint16 for Set and int16 for FromSystemTime: the comparison
// type decides whether negative fields are raised (unsigned: they count as huge and come down
// to the maximum) or kept (signed: the conversion then fails).
template <typename T>
void Clamp(T& year, T& month, T& day, T& hour, T& minute, T& second, T& ms, bool raiseDayZero)
{
    if (year < 1601)
        year = 1601;
    if (month < 1)
        month = 1;
    if (month > 12)
        month = 12;
    const T len =
        static_cast<T>(os::DaysInMonth(static_cast<int32>(year), static_cast<int32>(month)));
    if (day > len)
        day = len;
    if (raiseDayZero && day == 0)
        day = 1;
    if (hour > 23)
        hour = 23;
    if (minute > 59)
        minute = 59;
    if (second > 59)
        second = 59;
    if (ms > 999)
        ms = 999;
}

bool NowLocalTicks(int64& ticks)
{
    return os::UtcToLocalTicks(os::NowUtcTicks(), ticks);
}

} // namespace

bool Time::TSystemTime::operator==(const TSystemTime& o) const
{
    return m_year == o.m_year && m_month == o.m_month && m_day == o.m_day && m_hour == o.m_hour &&
           m_minute == o.m_minute && m_second == o.m_second && m_millisecond == o.m_millisecond;
}

bool Time::Set(uint16 year, uint16 month, uint16 day, uint16 hour, uint16 minute, uint16 second,
               uint16 millisecond)
{
    // Years above 30827 cannot convert; uint16 keeps them above 32767 out of int16 trouble by
    // failing the conversion below rather than wrapping negative.
    Clamp<uint16>(year, month, day, hour, minute, second, millisecond, true);
    m_ticks = 0;
    if (year > 30827)
        return false;
    os::CivilTime st;
    st.year = static_cast<int16>(year);
    st.month = static_cast<int16>(month);
    st.day = static_cast<int16>(day);
    st.hour = static_cast<int16>(hour);
    st.minute = static_cast<int16>(minute);
    st.second = static_cast<int16>(second);
    st.millisecond = static_cast<int16>(millisecond);
    return os::CivilTimeToTicks(st, m_ticks);
}

bool Time::FromSystemTime(const TSystemTime& t)
{
    TSystemTime c = t;
    Clamp<int16>(c.m_year, c.m_month, c.m_day, c.m_hour, c.m_minute, c.m_second, c.m_millisecond,
                 false);
    m_ticks = 0;
    return os::CivilTimeToTicks(ToOs(c), m_ticks);
}

bool Time::ToSystemTime(TSystemTime& st) const
{
    os::CivilTime s;
    const bool ok = os::TicksToCivilTime(m_ticks, s);
    st = FromOs(s); // all zero on failure
    return ok;
}

bool Time::ToTm(struct tm& out) const
{
    std::memset(&out, 0, sizeof(out));
    TSystemTime st;
    if (!ToSystemTime(st))
        return false;
    out.tm_sec = st.m_second;
    out.tm_min = st.m_minute;
    out.tm_hour = st.m_hour;
    out.tm_mday = st.m_day;
    out.tm_mon = st.m_month - 1;
    out.tm_year = st.m_year - 1900;
    out.tm_wday = st.m_dayOfWeek;
    return true;
}

bool Time::SetNowUTC()
{
    m_ticks = os::NowUtcTicks();
    return true;
}

bool Time::SetNowLocal()
{
    if (NowLocalTicks(m_ticks))
        return true;
    m_ticks = 0;
    return false;
}

void Time::GetNowUTC(TSystemTime& st)
{
    Time t;
    t.SetNowUTC();
    t.ToSystemTime(st);
}

void Time::GetNowLocal(TSystemTime& st)
{
    Time t;
    t.SetNowLocal();
    t.ToSystemTime(st);
}

bool Time::CheckElapsed(int64 interval)
{
    const int64 now = os::NowUtcTicks();
    if (now - m_ticks <= interval)
        return false;
    m_ticks = now;
    return true;
}

bool Time::CheckElapsedLocal(Time& last, int64 interval)
{
    Time now;
    now.SetNowLocal();
    if (now.m_ticks - last.m_ticks <= interval)
        return false;
    last = now;
    return true;
}

int64 Time::GetTimeOfDay(bool local)
{
    Time now;
    if (local)
        now.SetNowLocal();
    else
        now.SetNowUTC();
    TSystemTime st;
    now.ToSystemTime(st);
    Time midnight;
    midnight.Set(static_cast<uint16>(st.m_year), static_cast<uint16>(st.m_month),
                 static_cast<uint16>(st.m_day), 0, 0, 0, 0);
    return now.m_ticks - midnight.m_ticks;
}

void Time::SetSeconds(int32 seconds, bool fromEpoch)
{
    const int64 base = fromEpoch ? kUnixEpoch : os::NowUtcTicks();
    m_ticks = base + static_cast<int64>(seconds) * kTicksPerSecond;
}

void Time::FromUnixSeconds(int32 seconds)
{
    m_ticks = kUnixEpoch + static_cast<int64>(seconds) * kTicksPerSecond;
}

int64 Time::FromUnixSecondsDouble(double seconds)
{
    const double whole = std::trunc(seconds);
    const int64 ms = DoubleToInt64(whole) * 1000 + DoubleToInt64Round((seconds - whole) * 1000.0);
    const int64 added = ms * kTicksPerMs;
    m_ticks = kUnixEpoch + added;
    return added;
}

void Time::FromUnixMilliseconds(uint64 milliseconds)
{
    m_ticks = static_cast<int64>(milliseconds * 10000u + static_cast<uint64>(kUnixEpoch));
}

int64 Time::ToUnixSeconds() const
{
    return (m_ticks - kUnixEpoch) / kTicksPerSecond;
}

int64 Time::ToUnixMilliseconds() const
{
    return (m_ticks - kUnixEpoch) / kTicksPerMs;
}

int32 Time::GetLocalOffsetMinutes()
{
    // One clock read converted both ways: the two values are then exactly whole minutes apart
    // (or seconds, for historic zones), and the 100 ms slack of two separate reads is kept only
    // for the rounding it gives.
    const int64 utc = os::NowUtcTicks();
    int64 local = utc;
    os::UtcToLocalTicks(utc, local);
    const int64 d = (local - utc) / kTicksPerMs;
    return static_cast<int32>(d > 0 ? (d + 100) / 60000 : (d - 100) / 60000);
}

} // namespace zp
