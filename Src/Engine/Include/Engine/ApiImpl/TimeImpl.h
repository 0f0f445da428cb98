#pragma once

// tevImpl::CTime, the engine's ITime over the core's zp::Time (100 ns ticks since 1601-01-01;
// 0 = unset).
//
// Stored form: year, month, day, hour, minute, second, millisecond (no day of week), each in the
// core's compact 16-bit encoding (one byte below 128, else two); a field of 32768 or more cannot
// be written. Reading rebuilds the ticks with the clamping of Time::FromSystemTime.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/StreamSerializable.h"

#include "tev/ITime.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/DateTime/Time.h"

namespace tevImpl {

class CTime : public tev::ITime, public zp::IStreamSerializable, public zp::zpAlloc
{
public:
    CTime() = default;
    explicit CTime(const zp::Time& time) : m_time(time) {}
    CTime(const CTime& other)
        : tev::ITime(), zp::IStreamSerializable(), zpAlloc(), m_time(other.m_time)
    {
    }
    CTime& operator=(const CTime&) = delete;

    void SetTime(const zp::Time& time) { m_time = time; }
    const zp::Time& GetTime() const { return m_time; }

    void Assign(const tev::ITime& other) override;
    bool IsValid() const override { return m_time.GetTicks() != 0; }
    bool SetNowUtc() override;
    bool SetNowLocal() override;
    int64_t GetUnixMilliseconds() const override;
    void SetUnixMilliseconds(int64_t milliseconds) override;
    void AddMilliseconds(int64_t milliseconds) override;
    void SubtractMilliseconds(int64_t milliseconds) override;
    int GetYear() const override { return Split().m_year; }
    void SetYear(int year) override { SetField(&zp::Time::TSystemTime::m_year, year); }
    int GetMonth() const override { return Split().m_month; }
    void SetMonth(int month) override { SetField(&zp::Time::TSystemTime::m_month, month); }
    int GetDay() const override { return Split().m_day; }
    void SetDay(int day) override { SetField(&zp::Time::TSystemTime::m_day, day); }
    int GetDayOfWeek() const override { return Split().m_dayOfWeek + 1; }
    int GetHour() const override { return Split().m_hour; }
    void SetHour(int hour) override { SetField(&zp::Time::TSystemTime::m_hour, hour); }
    int GetMinute() const override { return Split().m_minute; }
    void SetMinute(int minute) override { SetField(&zp::Time::TSystemTime::m_minute, minute); }
    int GetSecond() const override { return Split().m_second; }
    void SetSecond(int second) override { SetField(&zp::Time::TSystemTime::m_second, second); }
    int GetMillisecond() const override { return Split().m_millisecond; }
    void SetMillisecond(int millisecond) override
    {
        SetField(&zp::Time::TSystemTime::m_millisecond, millisecond);
    }
    void ToString(tev::IString& out, bool appendZone) const override;
    bool FromString(const tev::IString& text, bool asUtc) override;
    void Clear() override { m_time.SetTicks(0); }

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    zp::Time::TSystemTime Split() const;
    // Replaces one broken-down field (truncated to 16 bits) and rebuilds the ticks with
    // clamping; a date the calendar refuses unsets the time.
    void SetField(zp::int16 zp::Time::TSystemTime::*field, int value);

    zp::Time m_time;
};

} // namespace tevImpl
