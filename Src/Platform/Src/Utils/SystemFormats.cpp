// Picture-string time and date formatting (System::GetTimeFormat, System::GetDateFormat).
//
// Pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t (A/P), tt (AM/PM); d dd (day), ddd dddd
// (weekday), M MM (month), MMM MMMM (month name), y yy yyyy (year), g gg (era "A.D."); text in
// single quotes is copied ('' is a quote); any other character is copied. Names are English.
// A null picture is only known for the default locales; any other locale is refused, and the
// call is made again for the default locale with the picture of the locale's primary language.

#include "Platform/Utils/System.h"

#include <string>

namespace zp {

namespace {

constexpr uint32 kLocaleInvariant = 0x007F;
constexpr uint32 kLocaleSystemDefault = 0x0800;
constexpr uint32 kLocaleUserDefault = 0x0400;

const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

bool IsDefaultLocale(uint32 locale)
{
    return locale == 0 || locale == kLocaleUserDefault || locale == kLocaleSystemDefault ||
           locale == kLocaleInvariant;
}

void Number(std::u16string& out, int32 v, int32 digits)
{
    std::u16string d;
    if (v < 0)
        v = 0;
    do {
        d.insert(d.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v);
    while (static_cast<int32>(d.size()) < digits)
        d.insert(d.begin(), u'0');
    out += d;
}

void Text(std::u16string& out, const char* s, uint32 n = 0xFFFFFFFF)
{
    for (uint32 i = 0; s[i] && i < n; ++i)
        out += static_cast<char16_t>(s[i]);
}

bool ValidTime(const Time::TSystemTime& t)
{
    return t.m_hour >= 0 && t.m_hour < 24 && t.m_minute >= 0 && t.m_minute < 60 &&
           t.m_second >= 0 && t.m_second < 60 && t.m_millisecond >= 0 && t.m_millisecond < 1000;
}

bool ValidDate(const Time::TSystemTime& t)
{
    return t.m_year >= 1601 && t.m_month >= 1 && t.m_month <= 12 && t.m_day >= 1 && t.m_day <= 31 &&
           t.m_dayOfWeek >= 0 && t.m_dayOfWeek <= 6;
}

// Expands a picture; which: 't' time elements only, 'd' date elements only.
void Expand(const wchar16* picture, const Time::TSystemTime& t, char which, std::u16string& out)
{
    for (const wchar16* p = picture; *p;) {
        const wchar16 c = *p;
        if (c == u'\'') {
            ++p;
            while (*p) {
                if (*p == u'\'') {
                    if (p[1] == u'\'') {
                        out += u'\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out += *p++;
            }
            continue;
        }
        int32 run = 0;
        while (p[run] == c)
            ++run;
        const bool timeChar = c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
        const bool dateChar = c == u'd' || c == u'M' || c == u'y' || c == u'g';
        if ((which == 't' && timeChar) || (which == 'd' && dateChar)) {
            switch (c) {
            case u'h': {
                int32 h = t.m_hour % 12;
                Number(out, h == 0 ? 12 : h, run >= 2 ? 2 : 1);
                break;
            }
            case u'H':
                Number(out, t.m_hour, run >= 2 ? 2 : 1);
                break;
            case u'm':
                Number(out, t.m_minute, run >= 2 ? 2 : 1);
                break;
            case u's':
                Number(out, t.m_second, run >= 2 ? 2 : 1);
                break;
            case u't':
                Text(out, t.m_hour < 12 ? "AM" : "PM", run >= 2 ? 2 : 1);
                break;
            case u'd':
                if (run <= 2)
                    Number(out, t.m_day, run);
                else
                    Text(out, kDays[t.m_dayOfWeek], run == 3 ? 3 : 0xFFFFFFFF);
                break;
            case u'M':
                if (run <= 2)
                    Number(out, t.m_month, run);
                else
                    Text(out, kMonths[t.m_month - 1], run == 3 ? 3 : 0xFFFFFFFF);
                break;
            case u'y':
                if (run <= 2)
                    Number(out, t.m_year % 100, run);
                else
                    Number(out, t.m_year, 4);
                break;
            case u'g':
                Text(out, "A.D.");
                break;
            default:
                break;
            }
        } else {
            out.append(p, p + run);
        }
        p += run;
    }
}

// 0 and the reason: 87 for a bad argument or a refused locale.
int32 Format(uint32 locale, const Time::TSystemTime* time, const wchar16* picture, wchar16* output,
             int32 room, char which, uint32* reason)
{
    *reason = 87;
    Time::TSystemTime t;
    if (time) {
        t = *time;
    } else {
        Time::GetNowLocal(t);
    }
    if ((which == 't' && !ValidTime(t)) || (which == 'd' && !ValidDate(t)) || room < 0 ||
        (room > 0 && !output))
        return 0;
    if (!picture) {
        if (!IsDefaultLocale(locale))
            return 0;
        picture = which == 't' ? u"HH:mm:ss" : u"MM/dd/yy";
    }
    std::u16string text;
    Expand(picture, t, which, text);
    const int32 needed = static_cast<int32>(text.size()) + 1;
    if (room == 0)
        return needed;
    if (room < needed) {
        *reason = 122; // the buffer is too small
        return 0;
    }
    for (size_t i = 0; i < text.size(); ++i)
        output[i] = text[i];
    output[text.size()] = 0;
    *reason = 0;
    return needed;
}

int32 FormatWithFallback(uint32 locale, uint32 flags, const Time::TSystemTime* time,
                         const wchar16* picture, wchar16* output, int32 room, char which)
{
    (void)flags;
    uint32 reason = 0;
    const int32 n = Format(locale, time, picture, output, room, which, &reason);
    if (n || reason != 87)
        return n;
    const uint32 primary = locale & 0x3FF;
    const wchar16* fallback = which == 't' ? System::GetFallbackTimePattern(primary)
                                           : System::GetFallbackDatePattern(primary);
    return Format(kLocaleSystemDefault, time, fallback, output, room, which, &reason);
}

} // namespace

const wchar16* System::GetFallbackTimePattern(uint32 primary)
{
    switch (primary) {
    case 4:
    case 8:
    case 13:
    case 17:
    case 18:
    case 23:
    case 28:
    case 30:
    case 32:
        return u"hh:mm:ss tt";
    default:
        break;
    }
    if (primary < 2 || primary > 63 || (primary >= 40 && primary <= 53) ||
        (primary >= 55 && primary <= 61))
        return u"hh:mm:ss tt";
    return u"HH:mm:ss";
}

const wchar16* System::GetFallbackDatePattern(uint32 primary)
{
    switch (primary) {
    case 2:
    case 5:
    case 7:
    case 11:
    case 15:
    case 20:
    case 24:
    case 25:
    case 26:
    case 27:
    case 31:
    case 34:
    case 35:
    case 36:
    case 37:
    case 63:
        return u"dd.MM.yy";
    case 3:
    case 8:
    case 9:
    case 10:
    case 12:
    case 16:
    case 33:
    case 62:
        return u"dd/MM/yy";
    case 6:
    case 19:
    case 22:
        return u"dd-MM-yy";
    case 14:
        return u"yy.MM.dd.";
    case 21:
    case 28:
    case 29:
        return u"yy-MM-dd";
    case 38:
    case 39:
        return u"yy.MM.dd";
    case 54:
        return u"yy/MM/dd";
    default:
        return u"MM/dd/yy";
    }
}

int32 System::GetTimeFormat(uint32 locale, uint32 flags, const Time::TSystemTime* time,
                            const wchar16* pattern, wchar16* output, int32 room)
{
    return FormatWithFallback(locale, flags, time, pattern, output, room, 't');
}

int32 System::GetDateFormat(uint32 locale, uint32 flags, const Time::TSystemTime* time,
                            const wchar16* pattern, wchar16* output, int32 room)
{
    return FormatWithFallback(locale, flags, time, pattern, output, room, 'd');
}

} // namespace zp
