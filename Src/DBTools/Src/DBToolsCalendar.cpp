// Calendar terms of time restrictions (DBTools/RestrictionCalendar.h).

#include "DBTools/RestrictionCalendar.h"

namespace DBTools {

using zp::int32;
using zp::uint32;

namespace {

bool IsLeapYear(int32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Easter Sunday as month * 100 + day.
int32 EasterOf(int32 year)
{
    if (year <= 1752) {
        // Julian computus.
        const int32 a = year % 4, b = year % 7, c = year % 19;
        const int32 d = (19 * c + 15) % 30;
        const int32 e = (2 * a + 4 * b - d + 34) % 7;
        const int32 month = (d + e + 114) / 31;
        const int32 day = (d + e + 114) % 31 + 1;
        return month * 100 + day;
    }
    // Gregorian computus (anonymous algorithm).
    const int32 a = year % 19, b = year / 100, c = year % 100;
    const int32 d = b / 4, e = b % 4;
    const int32 f = (b + 8) / 25;
    const int32 g = (b - f + 1) / 3;
    const int32 h = (19 * a + b - d - g + 15) % 30;
    const int32 i = c / 4, k = c % 4;
    const int32 l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int32 m = (a + 11 * h + 22 * l) / 451;
    const int32 month = (h + l - 7 * m + 114) / 31;
    const int32 day = (h + l - 7 * m + 114) % 31 + 1;
    return month * 100 + day;
}

// A week w against a bound: lower bounds pass from the bound on, upper bounds up to it; a week
// counted from the end runs the other way.
bool CheckBound(int32 bound, int32 w, bool fromEnd, bool lower)
{
    return fromEnd == lower ? bound >= w : bound <= w;
}

} // namespace

int32 GetMonthLength(int32 month, int32 year)
{
    static const int32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool SetSystemTimeFromUnix(TSystemTime& out, int32 seconds, uint32 extra, bool localOffset)
{
    zp::Time t(zp::Time::kUnixEpoch);
    zp::int64 total = seconds;
    if (localOffset)
        total +=
            static_cast<zp::int64>(static_cast<zp::int16>(zp::Time::GetLocalOffsetMinutes())) * 60;
    total += extra;
    t.SetTicks(t.GetTicks() + total * zp::Time::kTicksPerSecond);
    return t.ToSystemTime(out);
}

bool SetSystemTimeNowLocal(TSystemTime& out, uint32 extra)
{
    zp::Time t;
    t.SetNowLocal();
    t.SetTicks(t.GetTicks() + static_cast<zp::int64>(extra) * zp::Time::kTicksPerSecond);
    return t.ToSystemTime(out);
}

bool IsEasterSunday(const TSystemTime& date)
{
    return EasterOf(date.m_year) == date.m_month * 100 + date.m_day;
}

int32 GetWeekOfYear(int32 day, int32 month, int32 year)
{
    const bool leap = IsLeapYear(year);
    int32 d = day;
    for (int32 m = 1; m < month && m <= 12; ++m)
        d += GetMonthLength(m, year);
    // The day of the year of the Monday that opens week 1 (-2 to 4).
    const int32 y = year - 1;
    const int32 s = 4 - ((y + y / 4 - y / 100 + y / 400 + 38) % 7);
    if (d < s)
        return 1;
    // The last day of the year's own weeks: after it, days belong to the next year's week 1.
    const int32 e = (year + year / 4 - year / 100 + year / 400 + 62) % 7;
    const int32 t = e == 6 ? 31 : 30 - e;
    const int32 last = (31 - t < 4 ? 334 : 341) + (leap ? 1 : 0) + t;
    if (d > last)
        return 52;
    const int32 w = (d - s) / 7 + 1;
    return w > 52 ? 52 : w;
}

bool CheckWeekOfYearBound(int32 bound, const TSystemTime& date, bool fromEnd, bool lower)
{
    int32 w = GetWeekOfYear(date.m_day, date.m_month, date.m_year);
    if (fromEnd)
        w = 53 - w;
    return CheckBound(bound, w, fromEnd, lower);
}

bool CheckWeekOfMonthBound(int32 bound, const TSystemTime& date, bool fromEnd, bool lower)
{
    // From the end the month's real length counts (leap years too), and its last 7 days are
    // week 1, like the first 7 days counted from the start.
    const int32 w = fromEnd ? (GetMonthLength(date.m_month, date.m_year) - date.m_day) / 7 + 1
                            : (date.m_day - 1) / 7 + 1;
    return CheckBound(bound, w, fromEnd, lower);
}

} // namespace DBTools
