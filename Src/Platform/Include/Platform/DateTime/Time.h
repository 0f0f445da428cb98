#pragma once

// The core's point in time: one signed 64-bit count of 100 ns ticks since 1601-01-01 00:00:00.
// Whether a value is UTC or local time is the holder's knowledge; no zone is stored. 0 is the
// value of a default-constructed Time and of every failed conversion.
//
// Values are plain data; any thread may use its own values. Formatting for a language uses a
// per-call locale object and never touches the process locale.

#include "Platform/Types.h"

struct tm;

namespace zp {

class StringW;

class Time
{
public:
    // Broken-down date. Equality ignores the day of the week.
    struct TSystemTime
    {
        int16 m_year = 0;
        int16 m_month = 0;     // 1..12
        int16 m_dayOfWeek = 0; // 0 is Sunday
        int16 m_day = 0;       // 1..31
        int16 m_hour = 0;
        int16 m_minute = 0;
        int16 m_second = 0;
        int16 m_millisecond = 0;

        bool operator==(const TSystemTime& o) const;
        bool operator!=(const TSystemTime& o) const { return !(*this == o); }
    };

    static constexpr int64 kUnixEpoch = 116444736000000000; // 1970-01-01 00:00:00
    static constexpr int64 kTicksPerMs = 10000;
    static constexpr int64 kTicksPerSecond = 10000000;
    static constexpr int64 kTicksPerMinute = 600000000;

    Time() = default;
    explicit Time(int64 ticks) : m_ticks(ticks) {}

    int64 GetTicks() const { return m_ticks; }
    void SetTicks(int64 ticks) { m_ticks = ticks; }

    // Fields out of range are clamped (compared as unsigned 16-bit values; a day of 0 becomes 1,
    // year below 1601 becomes 1601). False and 0 when the conversion fails.
    bool Set(uint16 year, uint16 month, uint16 day, uint16 hour, uint16 minute, uint16 second,
             uint16 millisecond);
    // Clamps like Set but with signed comparisons: a day of 0 or a negative field is kept and
    // makes the conversion fail (0 stored, false).
    bool FromSystemTime(const TSystemTime& st);
    bool ToSystemTime(TSystemTime& st) const; // all 0 on failure
    bool ToTm(struct tm& out) const;          // whole record 0 on failure

    bool SetNowUTC();
    bool SetNowLocal();
    static void GetNowUTC(TSystemTime& st);
    static void GetNowLocal(TSystemTime& st);

    // On a Time holding the last moment: false while now (UTC) - last <= interval ticks; else
    // stores now and answers true.
    bool CheckElapsed(int64 interval);
    // The same against the local clock, with the last moment held by the caller.
    static bool CheckElapsedLocal(Time& last, int64 interval);
    // Ticks since midnight of the current day (local or UTC).
    static int64 GetTimeOfDay(bool local);

    // The Unix epoch (or now, UTC, when fromEpoch is false) plus seconds.
    void SetSeconds(int32 seconds, bool fromEpoch);
    void FromUnixSeconds(int32 seconds);
    // Millisecond precision, the fraction rounded half away from zero; answers the ticks added.
    int64 FromUnixSecondsDouble(double seconds);
    void FromUnixMilliseconds(uint64 milliseconds);
    int64 ToUnixSeconds() const;      // truncated toward zero
    int64 ToUnixMilliseconds() const; // truncated toward zero

    // Local time minus UTC, in minutes.
    static int32 GetLocalOffsetMinutes();

    // "YYYY-MM-DDThh:mm:ss" (".mmm" with milliseconds), 'Z' appended when asked.
    void FormatISO8601(StringW& out, bool zulu, bool milliseconds) const;
    StringW FormatISO8601(bool zulu, bool milliseconds) const;
    // asctime text without the line feed ("Thu Mar 04 10:20:30 2021"); false (out unchanged)
    // when the value does not convert; the second form then answers an empty string.
    bool FormatAscTime(StringW& out) const;
    StringW FormatAscTime() const;
    // kind 0 short date, 1 date and time, 2 long date, 3 long date and time, 4 "hh:mm:ss", in
    // the default language's locale; other kinds write an empty text. False when the value does
    // not convert.
    bool FormatLocalized(StringW& out, int32 kind) const;
    StringW FormatLocalized(int32 kind) const;
    static void FormatSystemTime(StringW& out, const TSystemTime& st, wchar16 dateSep,
                                 wchar16 timeSep, bool timeOnly, bool withSeconds, bool dateOnly);

    // Loose numeric date and time ("2021-03-04 10:20:30", "2021/3/4", "10:20" with timeOnly).
    // Fields are stored in out as they are read, so a failure leaves the fields read so far.
    static bool Parse(const wchar16* text, TSystemTime& out, bool timeOnly);
    // year-month-dayThour:minute:second[.fraction][Z|+hh:mm|-hh:mm]. A numeric offset is applied;
    // a text without zone is local time. The result is UTC or local as asked. False (value
    // unchanged) when a separator is missing.
    bool ParseISO8601(const wchar16* text, bool toUTC);

    bool operator==(const Time& o) const { return m_ticks == o.m_ticks; }
    bool operator!=(const Time& o) const { return m_ticks != o.m_ticks; }
    bool operator<(const Time& o) const { return m_ticks < o.m_ticks; }

private:
    int64 m_ticks = 0;
};

} // namespace zp
