#pragma once

// Wall-clock services of the host, in the core's tick scale: signed 64-bit counts of 100 ns
// since 1601-01-01 00:00:00 (proleptic Gregorian calendar). The broken-down record and the
// validation rules of the two conversions are the ones the core's time values were written
// against: a record converts only when every field is in its range (year 1601..30827, day
// checked against the month); ticks convert back only when they are not negative.
//
// Pure functions apart from the clock reads; any thread.

#include "Platform/Types.h"

#include <ctime>

namespace zp {
namespace os {

struct CivilTime
{
    int16 year = 0;
    int16 month = 0;     // 1..12
    int16 dayOfWeek = 0; // 0 is Sunday; ignored when converting to ticks
    int16 day = 0;       // 1..31
    int16 hour = 0;
    int16 minute = 0;
    int16 second = 0;
    int16 millisecond = 0;
};

constexpr int64 kTicksPerMs = 10000;
constexpr int64 kTicksPerSecond = 10000000;
constexpr int64 kTicksPerDay = 86400 * kTicksPerSecond;
constexpr int64 kUnixEpochTicks = 116444736000000000; // 1970-01-01 00:00:00

bool IsLeapYear(int32 year);
int32 DaysInMonth(int32 year, int32 month); // month 1..12

// False (ticks untouched) when a field is out of range.
bool CivilTimeToTicks(const CivilTime& st, int64& ticks);
// False (record all zero) for negative ticks.
bool TicksToCivilTime(int64 ticks, CivilTime& st);

// The current time in UTC ticks (from the real-time clock).
int64 NowUtcTicks();
// Local time of the host's time zone for a UTC instant; false when the zone lookup fails.
bool UtcToLocalTicks(int64 utcTicks, int64& localTicks);

// wcsftime of one format into UTF-16 under the named locale (a per-call locale object; the
// process locale is not touched). A null or unknown name formats in the C locale. Returns the
// number of units written (0 on failure); out always ends with a terminator when room > 0.
int32 FormatTm(const struct ::tm& tm, const char* format, const char* localeName, wchar16* out,
               int32 room);

} // namespace os
} // namespace zp
