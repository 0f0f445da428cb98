#include "OS/OsTime.h"

#include <clocale>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <time.h>

namespace zp {
namespace os {
namespace {

// Day counts follow the civil-calendar algorithm over 400-year eras that start on March 1st
// (so the leap day ends its year). kCivilTo1601 moves the era count (day 0 = 0000-03-01) to
// 1601-01-01.
constexpr int64 kCivilTo1601 = 584694;

int64 DaysFrom1601(int32 year, int32 month, int32 day)
{
    const int64 y = year - (month <= 2 ? 1 : 0); // >= 1600 for valid records
    const int64 era = y / 400;
    const int64 yoe = y - era * 400;
    const int64 doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - kCivilTo1601;
}

// Mapping of the runtime locale names the language codes give to the host's locale names.
struct LocaleAlias
{
    const char* runtimeName;
    const char* hostName;
};
constexpr LocaleAlias kLocaleAliases[] = {
    {"czech", "cs_CZ.UTF-8"},      {"danish", "da_DK.UTF-8"},    {"german", "de_DE.UTF-8"},
    {"greek", "el_GR.UTF-8"},      {"english", "en_US.UTF-8"},   {"finnish", "fi_FI.UTF-8"},
    {"french", "fr_FR.UTF-8"},     {"hungarian", "hu_HU.UTF-8"}, {"icelandic", "is_IS.UTF-8"},
    {"italian", "it_IT.UTF-8"},    {"japanese", "ja_JP.UTF-8"},  {"korean", "ko_KR.UTF-8"},
    {"dutch", "nl_NL.UTF-8"},      {"norwegian", "nb_NO.UTF-8"}, {"polish", "pl_PL.UTF-8"},
    {"portuguese", "pt_PT.UTF-8"}, {"russian", "ru_RU.UTF-8"},   {"slovak", "sk_SK.UTF-8"},
    {"spanish", "es_ES.UTF-8"},    {"swedish", "sv_SE.UTF-8"},   {"turkish", "tr_TR.UTF-8"},
};

locale_t OpenLocale(const char* runtimeName)
{
    if (runtimeName) {
        for (const LocaleAlias& a : kLocaleAliases) {
            if (std::strcmp(a.runtimeName, runtimeName) == 0) {
                locale_t loc = newlocale(LC_ALL_MASK, a.hostName, nullptr);
                if (loc)
                    return loc;
                break;
            }
        }
    }
    return newlocale(LC_ALL_MASK, "C", nullptr);
}

} // namespace

bool IsLeapYear(int32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32 DaysInMonth(int32 year, int32 month)
{
    static constexpr int8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool CivilTimeToTicks(const CivilTime& st, int64& ticks)
{
    if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 ||
        st.day > DaysInMonth(st.year, st.month) || st.hour < 0 || st.hour > 23 || st.minute < 0 ||
        st.minute > 59 || st.second < 0 || st.second > 59 || st.millisecond < 0 ||
        st.millisecond > 999)
        return false;
    const int64 days = DaysFrom1601(st.year, st.month, st.day);
    const int64 seconds = days * 86400 + st.hour * 3600 + st.minute * 60 + st.second;
    ticks = seconds * kTicksPerSecond + st.millisecond * kTicksPerMs;
    return true;
}

bool TicksToCivilTime(int64 ticks, CivilTime& st)
{
    st = CivilTime();
    if (ticks < 0)
        return false;
    const int64 days = ticks / kTicksPerDay;
    int64 rest = ticks % kTicksPerDay;
    const int64 z = days + kCivilTo1601;
    const int64 era = z / 146097;
    const int64 doe = z - era * 146097;
    const int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64 mp = (5 * doy + 2) / 153;
    const int64 day = doy - (153 * mp + 2) / 5 + 1;
    const int64 month = mp < 10 ? mp + 3 : mp - 9;
    const int64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    st.year = static_cast<int16>(year);
    st.month = static_cast<int16>(month);
    st.day = static_cast<int16>(day);
    st.dayOfWeek = static_cast<int16>((days + 1) % 7); // 1601-01-01 was a Monday
    st.hour = static_cast<int16>(rest / (3600 * kTicksPerSecond));
    rest %= 3600 * kTicksPerSecond;
    st.minute = static_cast<int16>(rest / (60 * kTicksPerSecond));
    rest %= 60 * kTicksPerSecond;
    st.second = static_cast<int16>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    st.millisecond = static_cast<int16>(rest / kTicksPerMs);
    return true;
}

int64 NowUtcTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochTicks + static_cast<int64>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

bool UtcToLocalTicks(int64 utcTicks, int64& localTicks)
{
    int64 rel = utcTicks - kUnixEpochTicks;
    int64 secs = rel / kTicksPerSecond;
    if (rel % kTicksPerSecond < 0)
        --secs; // floor, so instants before 1970 find the right second
    const time_t t = static_cast<time_t>(secs);
    tm local{};
    if (!localtime_r(&t, &local))
        return false;
    localTicks = utcTicks + static_cast<int64>(local.tm_gmtoff) * kTicksPerSecond;
    return true;
}

int32 FormatTm(const struct ::tm& tm, const char* format, const char* localeName, wchar16* out,
               int32 room)
{
    if (!out || room <= 0)
        return 0;
    out[0] = 0;
    locale_t loc = OpenLocale(localeName);
    if (!loc)
        return 0;
    // wchar_t is UTF-32 here; format into it, then narrow to UTF-16.
    wchar_t wideFormat[64];
    size_t n = 0;
    for (; format[n] && n + 1 < sizeof(wideFormat) / sizeof(wideFormat[0]); ++n)
        wideFormat[n] = static_cast<unsigned char>(format[n]);
    wideFormat[n] = 0;
    wchar_t buffer[256];
    const size_t len = wcsftime_l(buffer, sizeof(buffer) / sizeof(buffer[0]), wideFormat, &tm, loc);
    freelocale(loc);
    int32 w = 0;
    for (size_t i = 0; i < len; ++i) {
        const uint32 c = static_cast<uint32>(buffer[i]);
        const int32 need = c >= 0x10000 ? 2 : 1;
        if (w + need >= room)
            break;
        if (need == 2) {
            out[w++] = static_cast<wchar16>(0xD800 + ((c - 0x10000) >> 10));
            out[w++] = static_cast<wchar16>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[w++] = static_cast<wchar16>(c);
        }
    }
    out[w] = 0;
    return w;
}

} // namespace os
} // namespace zp
