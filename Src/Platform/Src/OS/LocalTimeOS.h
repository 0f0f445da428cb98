#pragma once

// Wall-clock readings for log lines and the log banner (dates shown, never intervals).

#include "Platform/Types.h"

namespace zp {
namespace os {

// Our own calendar record with the fields the core expects of a system time.
struct SystemTime
{
    uint16 m_year;
    uint16 m_month; // 1..12
    uint16 m_dayOfWeek;
    uint16 m_day;
    uint16 m_hour;
    uint16 m_minute;
    uint16 m_second;
    uint16 m_milliseconds;
};

// The local time now, and the offset local minus UTC in seconds at that moment.
void LocalTimeNow(SystemTime& out, int64* utcOffsetSeconds);

} // namespace os
} // namespace zp
