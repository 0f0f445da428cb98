#include "OS/LocalTimeOS.h"

#include <ctime>

namespace zp {
namespace os {

void LocalTimeNow(SystemTime& out, int64* utcOffsetSeconds)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    ::localtime_r(&secs, &local);
    out.m_year = static_cast<uint16>(local.tm_year + 1900);
    out.m_month = static_cast<uint16>(local.tm_mon + 1);
    out.m_dayOfWeek = static_cast<uint16>(local.tm_wday);
    out.m_day = static_cast<uint16>(local.tm_mday);
    out.m_hour = static_cast<uint16>(local.tm_hour);
    out.m_minute = static_cast<uint16>(local.tm_min);
    out.m_second = static_cast<uint16>(local.tm_sec);
    out.m_milliseconds = static_cast<uint16>(ts.tv_nsec / 1000000);
    if (utcOffsetSeconds)
        *utcOffsetSeconds = local.tm_gmtoff;
}

} // namespace os
} // namespace zp
