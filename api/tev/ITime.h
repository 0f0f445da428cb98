#pragma once

// tev::ITime: a date and time (shareable kind), a count of 100 ns ticks since 1601-01-01 00:00;
// 0 means not set. The value carries no zone: UTC or local is the caller's convention, and the
// operations that read the clock or parse text say which one they produce. Field setters clamp
// like the core's broken-down conversion (a month into 1..12, a day to the month's length,
// hour/minute/second to 23/59/59); a date the calendar refuses (day 0, a negative field) unsets
// the time.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/IString.h"

namespace tev {

class ITime : public IShared
{
public:
    virtual void Assign(const ITime& other) = 0;
    virtual bool IsValid() const = 0;
    // False (and the time unset) when the clock cannot be read.
    virtual bool SetNowUtc() = 0;
    virtual bool SetNowLocal() = 0;
    // Milliseconds since 1970-01-01 00:00:00.000, truncated toward zero.
    virtual int64_t GetUnixMilliseconds() const = 0;
    virtual void SetUnixMilliseconds(int64_t milliseconds) = 0;
    virtual void AddMilliseconds(int64_t milliseconds) = 0;
    virtual void SubtractMilliseconds(int64_t milliseconds) = 0;
    virtual int GetYear() const = 0;
    virtual void SetYear(int year) = 0;
    virtual int GetMonth() const = 0;
    virtual void SetMonth(int month) = 0;
    virtual int GetDay() const = 0;
    virtual void SetDay(int day) = 0;
    // 1 = Sunday ... 7 = Saturday.
    virtual int GetDayOfWeek() const = 0;
    virtual int GetHour() const = 0;
    virtual void SetHour(int hour) = 0;
    virtual int GetMinute() const = 0;
    virtual void SetMinute(int minute) = 0;
    virtual int GetSecond() const = 0;
    virtual void SetSecond(int second) = 0;
    virtual int GetMillisecond() const = 0;
    virtual void SetMillisecond(int millisecond) = 0;
    // "YYYY-MM-DDThh:mm:ss", with "Z" appended when appendZone is set; no milliseconds.
    virtual void ToString(IString& out, bool appendZone) const = 0;
    // ISO 8601 date and time; the result is UTC when asUtc is set, else local time. False (the
    // time unchanged) when a separator is missing.
    virtual bool FromString(const IString& text, bool asUtc) = 0;
    virtual void Clear() = 0;
};

template <> struct ApiTraits<ITime> : ApiTraitsBase<ITime>
{
    static int32_t Create(ISdk& sdk, ITime*& out) { return sdk.CreateTime(out); }
    static void Assign(ITime& target, const ITime& source) { target.Assign(source); }
};

class Time : public ApiObject<ITime, true>
{
public:
    Time() = default;
    ITime* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Time>;
};

} // namespace tev
