// Time values: clamping, Unix conversions, text forms and the two readers.

#include "PlatformFixture.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Strings/StringW.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace zp;

namespace {

using TimeTest = zptest::PlatformTest;

std::u16string U(const StringW& s)
{
    return std::u16string(s.GetPtr());
}

Time::TSystemTime Broken(const Time& t)
{
    Time::TSystemTime st;
    t.ToSystemTime(st);
    return st;
}

// Puts the process in a fixed zone for the test (each test runs in its own process).
void SetZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

struct ClampCase
{
    uint16 in[7]; // year, month, day, hour, minute, second, ms
    int16 out[7];
};

} // namespace

TEST(TimeValues, UnixConversions)
{
    Time t;
    t.FromUnixMilliseconds(0);
    EXPECT_EQ(t.GetTicks(), 116444736000000000);
    EXPECT_EQ(t.ToUnixMilliseconds(), 0);
    t.SetTicks(Time::kUnixEpoch - 1);
    EXPECT_EQ(t.ToUnixSeconds(), 0); // truncation toward zero
    t.FromUnixSeconds(-1);
    EXPECT_EQ(t.ToUnixSeconds(), -1);
    t.FromUnixSeconds(1614853230);
    EXPECT_EQ(t.ToUnixMilliseconds(), 1614853230000);
    EXPECT_EQ(t.FromUnixSecondsDouble(1.5625), 15630000); // 562.5 ms rounds away from zero
    EXPECT_EQ(t.FromUnixSecondsDouble(-1.5625), -15630000);
    EXPECT_EQ(t.GetTicks(), Time::kUnixEpoch - 15630000);
    t.SetSeconds(60, true);
    EXPECT_EQ(t.GetTicks(), Time::kUnixEpoch + 60 * Time::kTicksPerSecond);
}

TEST(TimeValues, SetClampsFields)
{
    const ClampCase cases[] = {
        {{2021, 2, 30, 25, 61, 61, 1500}, {2021, 2, 28, 23, 59, 59, 999}},
        {{2020, 2, 30, 0, 0, 0, 0}, {2020, 2, 29, 0, 0, 0, 0}},
        {{2100, 2, 29, 0, 0, 0, 0}, {2100, 2, 28, 0, 0, 0, 0}},
        {{2000, 2, 30, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 0}},
        {{2021, 4, 0, 0, 0, 0, 0}, {2021, 4, 1, 0, 0, 0, 0}},
        {{1500, 0, 1, 0, 0, 0, 0}, {1601, 1, 1, 0, 0, 0, 0}},
        {{2021, 13, 31, 0, 0, 0, 0}, {2021, 12, 31, 0, 0, 0, 0}},
    };
    for (const ClampCase& c : cases) {
        Time t;
        ASSERT_TRUE(t.Set(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], c.in[6]))
            << c.in[0] << "-" << c.in[1] << "-" << c.in[2];
        const Time::TSystemTime st = Broken(t);
        const int16 got[7] = {st.m_year,   st.m_month,  st.m_day,        st.m_hour,
                              st.m_minute, st.m_second, st.m_millisecond};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.out[i]) << "field " << i << " of " << c.in[0] << "-" << c.in[1];
    }
}

TEST(TimeValues, FromSystemTimeKeepsDayZeroAndNegatives)
{
    Time::TSystemTime st;
    st.m_year = 2021;
    st.m_month = 3;
    st.m_day = 0;
    Time t(5);
    EXPECT_FALSE(t.FromSystemTime(st));
    EXPECT_EQ(t.GetTicks(), 0);
    st.m_day = 4;
    st.m_hour = -1;
    EXPECT_FALSE(t.FromSystemTime(st));
    st.m_hour = 10;
    st.m_second = 75; // clamped
    EXPECT_TRUE(t.FromSystemTime(st));
    EXPECT_EQ(Broken(t).m_second, 59);
    EXPECT_EQ(Broken(t).m_dayOfWeek, 4); // 2021-03-04 was a Thursday
}

TEST(TimeValues, BrokenDownRoundTripAndFailures)
{
    Time t;
    t.SetTicks(0);
    Time::TSystemTime st = Broken(t);
    EXPECT_EQ(st.m_year, 1601);
    EXPECT_EQ(st.m_dayOfWeek, 1); // Monday
    t.SetTicks(-1);
    EXPECT_FALSE(t.ToSystemTime(st));
    EXPECT_EQ(st, Time::TSystemTime());
    tm out;
    EXPECT_FALSE(t.ToTm(out));
    EXPECT_EQ(out.tm_year, 0);

    // Every day of four centuries converts back to the same record.
    Time day;
    ASSERT_TRUE(day.Set(1999, 12, 31, 23, 59, 58, 7));
    for (int i = 0; i < 146097; i += 37) {
        Time u(day.GetTicks() + int64(i) * 864000000000);
        Time::TSystemTime b = Broken(u);
        Time back;
        ASSERT_TRUE(back.FromSystemTime(b));
        ASSERT_EQ(back.GetTicks(), u.GetTicks()) << i;
    }
    ASSERT_TRUE(t.Set(2021, 3, 4, 10, 20, 30, 0));
    ASSERT_TRUE(t.ToTm(out));
    EXPECT_EQ(out.tm_year, 121);
    EXPECT_EQ(out.tm_mon, 2);
    EXPECT_EQ(out.tm_wday, 4);
}

TEST(TimeValues, EqualityIgnoresDayOfWeek)
{
    Time::TSystemTime a, b;
    a.m_year = b.m_year = 2021;
    a.m_dayOfWeek = 3;
    EXPECT_TRUE(a == b);
    b.m_millisecond = 1;
    EXPECT_FALSE(a == b);
}

TEST(TimeValues, LocalOffsetFollowsZone)
{
    SetZone("UTC0");
    EXPECT_EQ(Time::GetLocalOffsetMinutes(), 0);
    SetZone("XXX-1"); // one hour east of UTC, no summer time
    EXPECT_EQ(Time::GetLocalOffsetMinutes(), 60);
    SetZone("YYY+5:30");
    EXPECT_EQ(Time::GetLocalOffsetMinutes(), -330);
}

TEST(TimeValues, CheckElapsed)
{
    Time last;
    last.SetNowUTC();
    EXPECT_FALSE(last.CheckElapsed(3600 * Time::kTicksPerSecond));
    Time old(last.GetTicks() - 10 * Time::kTicksPerSecond);
    EXPECT_TRUE(old.CheckElapsed(Time::kTicksPerSecond));
    EXPECT_GE(old.GetTicks(), last.GetTicks());
    const int64 tod = Time::GetTimeOfDay(false);
    EXPECT_GE(tod, 0);
    EXPECT_LT(tod, 864000000000);
}

TEST_F(TimeTest, FormatISO8601)
{
    Time t(Time::kUnixEpoch);
    EXPECT_EQ(U(t.FormatISO8601(true, true)), u"1970-01-01T00:00:00.000Z");
    EXPECT_EQ(U(t.FormatISO8601(false, false)), u"1970-01-01T00:00:00");
    Time bad(-5);
    EXPECT_EQ(U(bad.FormatISO8601(true, false)), u"0000-00-00T00:00:00Z");
}

TEST_F(TimeTest, FormatSystemTimeAndAscTime)
{
    Time::TSystemTime st;
    st.m_year = 2021;
    st.m_month = 3;
    st.m_day = 4;
    st.m_hour = 5;
    st.m_minute = 6;
    st.m_second = 7;
    struct
    {
        bool timeOnly, withSeconds, dateOnly;
        const char16_t* expected;
    } cases[] = {
        {false, true, false, u"2021/03/04 05.06.07"},
        {true, true, false, u"05.06.07"},
        {false, false, false, u"2021/03/04 05.06"},
        {true, false, false, u"05.06"},
        {true, true, true, u"2021/03/04"},
    };
    StringW out;
    for (const auto& c : cases) {
        Time::FormatSystemTime(out, st, u'/', u'.', c.timeOnly, c.withSeconds, c.dateOnly);
        EXPECT_EQ(U(out), c.expected);
    }
    Time t;
    ASSERT_TRUE(t.FromSystemTime(st));
    EXPECT_EQ(U(t.FormatAscTime()), u"Thu Mar 04 05:06:07 2021");
    out = u"keep";
    EXPECT_FALSE(Time(-1).FormatAscTime(out));
    EXPECT_EQ(U(out), u"keep");
}

TEST(TimeValues, ParseLooseDates)
{
    struct
    {
        const char16_t* text;
        bool timeOnly;
        bool ok;
        int16 fields[6]; // year, month, day, hour, minute, second as stored
    } cases[] = {
        {u"2021-03-04", false, true, {2021, 3, 4, 0, 0, 0}},
        {u"2021-03-04 10:20:30", false, true, {2021, 3, 4, 10, 20, 30}},
        {u"2021/3/4:7", false, true, {2021, 3, 4, 7, 0, 0}},
        {u"21-03-04", false, false, {21, 0, 0, 0, 0, 0}},
        {u"2021-13-04", false, false, {2021, 13, 0, 0, 0, 0}},
        {u"2021-03", false, false, {2021, 3, 0, 0, 0, 0}},
        {u"2021", false, false, {2021, 0, 0, 0, 0, 0}},
        {u"2021-03-04 24:00", false, false, {2021, 3, 4, 24, 0, 0}},
        {u"10:20", true, true, {0, 0, 0, 10, 20, 0}},
        {u"10:20:61", true, false, {0, 0, 0, 10, 20, 61}},
        {u"x10:20", true, false, {0, 0, 0, 0, 0, 0}},
        {u"", true, false, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Time::TSystemTime st;
        st.m_millisecond = 9;
        EXPECT_EQ(Time::Parse(c.text, st, c.timeOnly), c.ok);
        const int16 got[6] = {st.m_year, st.m_month, st.m_day, st.m_hour, st.m_minute, st.m_second};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], c.fields[i]) << "field " << i;
        EXPECT_EQ(st.m_millisecond, 0);
    }
}

TEST(TimeValues, ParseISO8601Zones)
{
    SetZone("XXX-1"); // UTC+1
    Time expected;
    ASSERT_TRUE(expected.Set(2021, 3, 4, 10, 20, 30, 0));
    const int64 hour = 60 * Time::kTicksPerMinute;
    struct
    {
        const char16_t* text;
        bool toUTC;
        int64 delta; // from 10:20:30 as written
    } cases[] = {
        {u"2021-03-04T10:20:30Z", true, 0},
        {u"2021-03-04T10:20:30.750Z", true, 0}, // the fraction is not read
        {u"2021-03-04T10:20:30Z", false, hour},
        {u"2021-03-04T10:20:30", true, -hour}, // local text
        {u"2021-03-04T10:20:30", false, 0},
        {u"2021-03-04T10:20:30+02:00", true, -2 * hour},
        {u"2021-03-04T10:20:30+0200", true, -2 * hour},
        {u"2021-03-04T10:20:30-05:30", true, 5 * hour + 30 * Time::kTicksPerMinute},
        {u"2021-03-04T10:20:30+02:00", false, -hour},
        {u"2021-03-04T10:20:30,5+01", true, -hour},
    };
    for (const auto& c : cases) {
        Time t;
        ASSERT_TRUE(t.ParseISO8601(c.text, c.toUTC));
        EXPECT_EQ(t.GetTicks() - expected.GetTicks(), c.delta)
            << std::string(c.text, c.text + 26) << " toUTC " << c.toUTC;
    }
    Time t(42);
    EXPECT_FALSE(t.ParseISO8601(u"2021-03-04 10:20:30", true)); // no 'T'
    EXPECT_EQ(t.GetTicks(), 42);
    // A day of 0 does not convert: a failure, not a success with the value 0.
    EXPECT_FALSE(t.ParseISO8601(u"2021-02-00T10:20:30Z", true));
    EXPECT_EQ(t.GetTicks(), 0);
    EXPECT_TRUE(t.ParseISO8601(u"2021-02-30T10:20:30Z", true)); // day 30 clamps to 28
}

TEST_F(TimeTest, ISO8601RoundTrip)
{
    SetZone("XXX-1");
    Time t;
    ASSERT_TRUE(t.Set(2024, 2, 29, 23, 59, 59, 0));
    const StringW text = t.FormatISO8601(true, false);
    Time back;
    ASSERT_TRUE(back.ParseISO8601(text.GetPtr(), true));
    EXPECT_EQ(back.GetTicks(), t.GetTicks());
    Time local;
    ASSERT_TRUE(local.ParseISO8601(text.GetPtr(), false));
    EXPECT_EQ(local.GetTicks() - t.GetTicks(), 60 * Time::kTicksPerMinute);
}

TEST_F(TimeTest, FormatLocalizedLeavesProcessLocale)
{
    // Without a host the default language is English; a host without that locale formats in C.
    Time t;
    ASSERT_TRUE(t.Set(2021, 3, 4, 10, 20, 30, 0));
    const std::string before = setlocale(LC_ALL, nullptr);
    const struct
    {
        int32 kind;
        const char16_t* expected;
    } cases[] = {
        {2, u"Thursday, March 4, 2021"},
        {3, u"Thursday, March 4, 2021 10:20:30"},
        {4, u"10:20:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U(t.FormatLocalized(c.kind)), c.expected) << c.kind;
    // The short forms depend on the host's locale data ("03/04/21" in C, "03/04/2021" in English).
    EXPECT_EQ(U(t.FormatLocalized(0)).rfind(u"03/04/", 0), 0u);
    EXPECT_FALSE(U(t.FormatLocalized(1)).empty());
    StringW out(u"keep");
    EXPECT_TRUE(t.FormatLocalized(out, 9));
    EXPECT_EQ(U(out), u"keep");
    EXPECT_FALSE(Time(-1).FormatLocalized(out, 0));
    EXPECT_EQ(before, setlocale(LC_ALL, nullptr));
}
