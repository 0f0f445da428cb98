#include "Platform/DateTime/Time.h"

#include "Platform/Strings/Printf.h"
#include "Platform/Strings/StringW.h"

namespace zp {
void Time::FormatISO8601(StringW& out, bool zulu, bool milliseconds) const
{
    TSystemTime st;
    ToSystemTime(st); // all fields 0 when the value does not convert
    wchar16 text[48];
    if (milliseconds) {
        SnPrintfW(text, 48, u"%04d-%02d-%02dT%02d:%02d:%02d.%03d", st.m_year, st.m_month, st.m_day,
                  st.m_hour, st.m_minute, st.m_second, st.m_millisecond);
    } else {
        SnPrintfW(text, 48, u"%04d-%02d-%02dT%02d:%02d:%02d", st.m_year, st.m_month, st.m_day,
                  st.m_hour, st.m_minute, st.m_second);
    }
    out.Set(text);
    if (zulu)
        out += u'Z';
}

StringW Time::FormatISO8601(bool zulu, bool milliseconds) const
{
    StringW out;
    FormatISO8601(out, zulu, milliseconds);
    return out;
}

bool Time::FormatAscTime(StringW& out) const
{
    TSystemTime st;
    if (!ToSystemTime(st))
        return false;
    static const char16_t* const kDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed",
                                             u"Thu", u"Fri", u"Sat"};
    static const char16_t* const kMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    // The runtime form the core was written against: two-digit day with a leading zero.
    wchar16 text[40];
    SnPrintfW(text, 40, u"%s %s %02d %02d:%02d:%02d %d", kDays[st.m_dayOfWeek],
              kMonths[st.m_month - 1], st.m_day, st.m_hour, st.m_minute, st.m_second, st.m_year);
    out.Set(text);
    return true;
}

StringW Time::FormatAscTime() const
{
    StringW out;
    FormatAscTime(out);
    return out;
}

void Time::FormatSystemTime(StringW& out, const TSystemTime& st, wchar16 ds, wchar16 ts,
                            bool timeOnly, bool withSeconds, bool dateOnly)
{
    wchar16 text[64];
    if (dateOnly) {
        SnPrintfW(text, 64, u"%4d%c%02d%c%02d", st.m_year, ds, st.m_month, ds, st.m_day);
    } else if (withSeconds) {
        if (timeOnly)
            SnPrintfW(text, 64, u"%02d%c%02d%c%02d", st.m_hour, ts, st.m_minute, ts, st.m_second);
        else
            SnPrintfW(text, 64, u"%4d%c%02d%c%02d %02d%c%02d%c%02d", st.m_year, ds, st.m_month, ds,
                      st.m_day, st.m_hour, ts, st.m_minute, ts, st.m_second);
    } else {
        if (timeOnly)
            SnPrintfW(text, 64, u"%02d%c%02d", st.m_hour, ts, st.m_minute);
        else
            SnPrintfW(text, 64, u"%4d%c%02d%c%02d %02d%c%02d", st.m_year, ds, st.m_month, ds,
                      st.m_day, st.m_hour, ts, st.m_minute);
    }
    out.Set(text);
}

} // namespace zp
