#pragma once

// Calendar terms of time-dependent road restrictions: the departure date broken down, Easter
// Sunday and weeks of the year and of the month counted from either end. Pure functions; any
// thread.

#include "Platform/DateTime/Time.h"

namespace DBTools {

using TSystemTime = zp::Time::TSystemTime;

// 1970-01-01 00:00:00 plus seconds (plus the local offset when localOffset is set) plus extra.
bool SetSystemTimeFromUnix(TSystemTime& out, zp::int32 seconds, zp::uint32 extra, bool localOffset);
// The local time now plus extra seconds.
bool SetSystemTimeNowLocal(TSystemTime& out, zp::uint32 extra);

// Easter Sunday of the date's year: the Gregorian computus after 1752, the Julian one up to
// 1752 (the date is taken in the calendar of its year, not converted).
bool IsEasterSunday(const TSystemTime& date);

// The ISO 8601 week kept inside its calendar year: days of the previous year's last week are
// week 1, days of week 53 or of the next year's week 1 are week 52.
zp::int32 GetWeekOfYear(zp::int32 day, zp::int32 month, zp::int32 year);

// A bound on the week: fromEnd counts weeks from the end (of the year: 53 - w; of the month:
// the month's last 7 days are week 1), lower says the bound is a range's lower one.
bool CheckWeekOfYearBound(zp::int32 bound, const TSystemTime& date, bool fromEnd, bool lower);
bool CheckWeekOfMonthBound(zp::int32 bound, const TSystemTime& date, bool fromEnd, bool lower);

// Days of the month in the Gregorian calendar (29 for February of a leap year); 0 for a month
// outside 1..12.
zp::int32 GetMonthLength(zp::int32 month, zp::int32 year);

} // namespace DBTools
