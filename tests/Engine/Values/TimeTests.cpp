// Time values: the unset value, Unix milliseconds, clamping field setters, ISO text and the
// compact stored form.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tevImpl::CTime;

class TimeTest : public enginetest::SdkTest
{
protected:
    static CTime At(int year, int month, int day, int hour, int minute, int second, int ms)
    {
        zp::Time time;
        EXPECT_TRUE(time.Set(zp::uint16(year), zp::uint16(month), zp::uint16(day), zp::uint16(hour),
                             zp::uint16(minute), zp::uint16(second), zp::uint16(ms)));
        return CTime(time);
    }
    static std::string Iso(const CTime& time, bool zone)
    {
        tevImpl::CString text;
        time.ToString(text, zone);
        return text.ToUtf8(0, -1);
    }
};

TEST_F(TimeTest, UnsetTimeSplitsIntoTheEpoch)
{
    const CTime time;
    EXPECT_FALSE(time.IsValid());
    EXPECT_EQ(1601, time.GetYear());
    EXPECT_EQ(1, time.GetMonth());
    EXPECT_EQ(1, time.GetDay());
    EXPECT_EQ(2, time.GetDayOfWeek()); // Monday
}

TEST_F(TimeTest, UnixMilliseconds)
{
    CTime time;
    time.SetUnixMilliseconds(0);
    EXPECT_TRUE(time.IsValid());
    EXPECT_EQ(0, time.GetUnixMilliseconds());
    EXPECT_EQ(1970, time.GetYear());
    EXPECT_EQ(1, time.GetMonth());
    EXPECT_EQ(1, time.GetDay());
    EXPECT_EQ(5, time.GetDayOfWeek()); // Thursday
    time.AddMilliseconds(1500);
    EXPECT_EQ(1500, time.GetUnixMilliseconds());
    EXPECT_EQ(1, time.GetSecond());
    EXPECT_EQ(500, time.GetMillisecond());
    time.SubtractMilliseconds(3000);
    EXPECT_EQ(-1500, time.GetUnixMilliseconds());
    EXPECT_EQ(1969, time.GetYear());
}

TEST_F(TimeTest, FieldSettersClamp)
{
    struct Case
    {
        const char* name;
        int year, month, day;
        void (CTime::*setter)(int);
        int value;
        int wantYear, wantMonth, wantDay, wantHour;
        bool valid;
    };
    const Case cases[] = {
        {"leap February", 2024, 1, 31, &CTime::SetMonth, 2, 2024, 2, 29, 0, true},
        {"common February", 2023, 1, 31, &CTime::SetMonth, 2, 2023, 2, 28, 0, true},
        {"hour 25", 2024, 1, 31, &CTime::SetHour, 25, 2024, 1, 31, 23, true},
        {"month 13", 2024, 1, 31, &CTime::SetMonth, 13, 2024, 12, 31, 0, true},
        {"year 1500", 2024, 1, 31, &CTime::SetYear, 1500, 1601, 1, 31, 0, true},
        {"day 0", 2024, 1, 31, &CTime::SetDay, 0, 1601, 1, 1, 0, false},
        {"negative minute", 2024, 1, 31, &CTime::SetMinute, -1, 1601, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        CTime time = At(c.year, c.month, c.day, 0, 0, 0, 0);
        (time.*c.setter)(c.value);
        EXPECT_EQ(c.valid, time.IsValid()) << c.name;
        EXPECT_EQ(c.wantYear, time.GetYear()) << c.name;
        EXPECT_EQ(c.wantMonth, time.GetMonth()) << c.name;
        EXPECT_EQ(c.wantDay, time.GetDay()) << c.name;
        EXPECT_EQ(c.wantHour, time.GetHour()) << c.name;
    }
}

TEST_F(TimeTest, IsoText)
{
    const CTime time = At(2024, 3, 5, 7, 8, 9, 123);
    EXPECT_EQ("2024-03-05T07:08:09Z", Iso(time, true));
    EXPECT_EQ("2024-03-05T07:08:09", Iso(time, false));

    CTime parsed;
    tevImpl::CString text;
    text.SetUtf8("2024-03-05T07:08:09Z", -1);
    ASSERT_TRUE(parsed.FromString(text, true));
    EXPECT_EQ(At(2024, 3, 5, 7, 8, 9, 0).GetTime(), parsed.GetTime());

    // A numeric offset is honoured: 09:08:09+02:00 is 07:08:09 UTC.
    text.SetUtf8("2024-03-05T09:08:09+02:00", -1);
    ASSERT_TRUE(parsed.FromString(text, true));
    EXPECT_EQ(At(2024, 3, 5, 7, 8, 9, 0).GetTime(), parsed.GetTime());

    text.SetUtf8("2024-03-05T07:08", -1);
    EXPECT_FALSE(parsed.FromString(text, true));
    EXPECT_EQ(At(2024, 3, 5, 7, 8, 9, 0).GetTime(), parsed.GetTime());
}

TEST_F(TimeTest, StoredFormIsCompact)
{
    CTime time = At(2024, 3, 5, 7, 8, 9, 123);
    zp::BinMem stream;
    ASSERT_TRUE(time.Serialize(stream));
    const std::vector<zp::uint8> expected = {0xD1, 0x0F, 0x06, 0x0A, 0x0E, 0x10, 0x12, 0xF6};
    ASSERT_EQ(int64_t(expected.size()), stream.GetSize());
    EXPECT_EQ(expected, std::vector<zp::uint8>(stream.GetData(), stream.GetData() + 8));

    stream.SeekStart();
    CTime read;
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_EQ(time.GetTime(), read.GetTime());

    zp::BinMem truncated(expected.data(), 5, false);
    EXPECT_FALSE(read.Deserialize(truncated));
}

TEST_F(TimeTest, FactoryAndAssign)
{
    tev::ITime* made = tev::CreateNew<tev::ITime>();
    ASSERT_NE(nullptr, made);
    EXPECT_FALSE(made->IsValid());
    const CTime source = At(2001, 2, 3, 4, 5, 6, 7);
    made->Assign(source);
    EXPECT_EQ(2001, made->GetYear());
    EXPECT_EQ(7, made->GetMillisecond());
    made->Clear();
    EXPECT_FALSE(made->IsValid());
    EXPECT_TRUE(made->SetNowUtc());
    EXPECT_GT(made->GetYear(), 2020);
    made->Release();
}

} // namespace
