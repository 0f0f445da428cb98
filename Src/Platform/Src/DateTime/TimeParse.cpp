#include "Platform/DateTime/Time.h"

namespace zp {
namespace {

bool IsDigit(wchar16 c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the run of digits at pos (saturating far above any field's range); count gets the
// number of digits.
int32 ReadDigits(const wchar16* text, int32& pos, int32& count)
{
    int32 value = 0;
    count = 0;
    while (IsDigit(text[pos])) {
        if (value < 1000000)
            value = value * 10 + (text[pos] - u'0');
        ++pos;
        ++count;
    }
    return value;
}

// Passes over at least one character, then up to the next digit; false at the end.
bool SkipToDigit(const wchar16* text, int32& pos)
{
    if (text[pos] == 0)
        return false;
    ++pos;
    while (text[pos] != 0 && !IsDigit(text[pos]))
        ++pos;
    return text[pos] != 0;
}

int16 ToField(int32 value)
{
    return static_cast<int16>(value > 32767 ? 32767 : value);
}

// Decimal integer at text[pos] the way the runtime's atoi reads it: optional blanks, an
// optional sign, digits up to the first other character. Saturates instead of overflowing.
int32 ReadInt(const wchar16* text, int32 pos)
{
    while (text[pos] == u' ' || text[pos] == u'\t')
        ++pos;
    bool negative = false;
    if (text[pos] == u'+' || text[pos] == u'-')
        negative = text[pos++] == u'-';
    int32 value = 0;
    while (IsDigit(text[pos])) {
        if (value < 100000000)
            value = value * 10 + (text[pos] - u'0');
        ++pos;
    }
    return negative ? -value : value;
}

int32 Find(const wchar16* text, int32 from, wchar16 c)
{
    for (int32 i = from; text[i] != 0; ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

int16 Clamp16(int32 v)
{
    return static_cast<int16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// "+hh", "+hhmm" or "+hh:mm" at text[pos] (pos on the sign): the offset east of UTC in minutes.
// False for anything else.
bool ReadZoneOffset(const wchar16* text, int32 pos, int32& minutes)
{
    const int32 sign = text[pos] == u'-' ? -1 : 1;
    ++pos;
    if (!IsDigit(text[pos]) || !IsDigit(text[pos + 1]))
        return false;
    const int32 hours = (text[pos] - u'0') * 10 + (text[pos + 1] - u'0');
    pos += 2;
    int32 mins = 0;
    if (text[pos] == u':')
        ++pos;
    if (IsDigit(text[pos])) {
        if (!IsDigit(text[pos + 1]))
            return false;
        mins = (text[pos] - u'0') * 10 + (text[pos + 1] - u'0');
    }
    if (hours > 23 || mins > 59)
        return false;
    minutes = sign * (hours * 60 + mins);
    return true;
}

} // namespace

bool Time::Parse(const wchar16* text, TSystemTime& out, bool timeOnly)
{
    out = TSystemTime();
    if (!text || !IsDigit(text[0]))
        return false;
    int32 pos = 0;
    int32 n = 0;
    if (!timeOnly) {
        const int32 year = ReadDigits(text, pos, n);
        out.m_year = ToField(year);
        if (n != 4 || text[pos] == 0 || year < 1000)
            return false;
        if (!SkipToDigit(text, pos))
            return false;
        const int32 month = ReadDigits(text, pos, n);
        out.m_month = ToField(month);
        if (n > 2 || text[pos] == 0 || month < 1 || month > 12)
            return false;
        if (!SkipToDigit(text, pos))
            return false;
        const int32 day = ReadDigits(text, pos, n);
        out.m_day = ToField(day);
        if (n > 2 || day < 1 || day > 31)
            return false;
        if (!SkipToDigit(text, pos))
            return true; // a date without a time
    }
    const int32 hour = ReadDigits(text, pos, n);
    out.m_hour = ToField(hour);
    if (n > 2 || hour > 23)
        return false;
    if (!SkipToDigit(text, pos))
        return true;
    const int32 minute = ReadDigits(text, pos, n);
    out.m_minute = ToField(minute);
    if (n > 2 || minute > 59)
        return false;
    if (!SkipToDigit(text, pos))
        return true;
    const int32 second = ReadDigits(text, pos, n);
    out.m_second = ToField(second);
    return n <= 2 && second <= 59;
}

bool Time::ParseISO8601(const wchar16* text, bool toUTC)
{
    if (!text)
        return false;
    int32 sep[5];
    static constexpr wchar16 kSeparators[5] = {u'-', u'-', u'T', u':', u':'};
    int32 from = 0;
    for (int32 i = 0; i < 5; ++i) {
        sep[i] = Find(text, from, kSeparators[i]);
        if (sep[i] < 0)
            return false;
        from = sep[i] + 1;
    }
    TSystemTime st;
    st.m_year = Clamp16(ReadInt(text, 0));
    st.m_month = Clamp16(ReadInt(text, sep[0] + 1));
    st.m_day = Clamp16(ReadInt(text, sep[1] + 1));
    st.m_hour = Clamp16(ReadInt(text, sep[2] + 1));
    st.m_minute = Clamp16(ReadInt(text, sep[3] + 1));
    st.m_second = Clamp16(ReadInt(text, sep[4] + 1)); // stops at the fraction or the zone

    // The zone: the first of 'Z', '-', '+' after the seconds. A numeric offset is applied (the
    // text's clock minus the offset is UTC); no zone means local time.
    int32 zone = -1;
    for (int32 i = sep[4] + 1; text[i] != 0; ++i) {
        if (text[i] == u'Z' || text[i] == u'-' || text[i] == u'+') {
            zone = i;
            break;
        }
    }
    bool isUTC = false;
    int32 offsetMinutes = 0;
    if (zone >= 0) {
        if (text[zone] == u'Z')
            isUTC = true;
        else
            isUTC = ReadZoneOffset(text, zone, offsetMinutes);
    }

    Time t;
    if (!t.FromSystemTime(st)) {
        m_ticks = 0; // a date that does not exist is a failure, not the year 1601
        return false;
    }
    int64 ticks = t.m_ticks - static_cast<int64>(offsetMinutes) * kTicksPerMinute;
    if (isUTC != toUTC) {
        const int64 local = static_cast<int64>(GetLocalOffsetMinutes()) * kTicksPerMinute;
        ticks += toUTC ? -local : local;
    }
    m_ticks = ticks;
    return true;
}

} // namespace zp
