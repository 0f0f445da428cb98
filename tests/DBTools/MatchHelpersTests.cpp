// The route matching helpers that touch no map data: encoded polylines, search words and the
// bounded edit distance (against an independent Python computation), the restriction calendar
// (against python3-dateutil's Easter and Python's ISO weeks), the road name grade and the
// filing of matched sections.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/RestrictionCalendar.h"
#include "DBTools/RouteMatchPieces.h"
#include "DBTools/TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace DBTools;

namespace {

class MatchHelpers : public zptest::PlatformTest
{
};

std::string Expectation(const char* name)
{
    return std::string(TARVUNE_MATCH_EXPECTATIONS) + "/" + name;
}

std::vector<zp::WgsPoint> Decode(const char* text)
{
    zp::vector<zp::WgsPoint> out;
    DecodePolyline(zp::StringA(text), out);
    return std::vector<zp::WgsPoint>(out.begin(), out.end());
}

TEST_F(MatchHelpers, DecodePolylineMatchesTheStandardEncoding)
{
    std::ifstream in(Expectation("polylines.tsv"));
    ASSERT_TRUE(in.good());
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::istringstream points(line.substr(tab + 1));
        std::vector<zp::WgsPoint> expected;
        zp::WgsPoint p;
        while (points >> p.x >> p.y)
            expected.push_back(p);
        const auto got = Decode(line.substr(0, tab).c_str());
        ASSERT_EQ(got.size(), expected.size()) << line;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, expected[i].x) << i;
            EXPECT_EQ(got[i].y, expected[i].y) << i;
        }
        ++lines;
    }
    EXPECT_EQ(lines, 200);
}

TEST_F(MatchHelpers, DecodePolylineEdgeCases)
{
    EXPECT_TRUE(Decode("").empty());
    // The classic example: (38.5, -120.2), (40.7, -120.95), (43.252, -126.453).
    const auto three = Decode("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].x, -384640000);
    EXPECT_EQ(three[0].y, 123200000);
    EXPECT_EQ(three[2].x, -404649600);
    EXPECT_EQ(three[2].y, 138406400);
    // A repeated point ("??" is a zero change) and a first point at 0, 0 are skipped.
    EXPECT_EQ(Decode("_p~iF~ps|U??").size(), 1u);
    EXPECT_TRUE(Decode("????").empty());
    // Cut short: a longitude missing or a value's last group missing ends the polyline.
    EXPECT_EQ(Decode("_p~iF~ps|U_ulL").size(), 1u);
    EXPECT_EQ(Decode("_p~iF~ps|U_ulLnnq").size(), 1u);
    EXPECT_TRUE(Decode("_p~").empty());
    // Damaged text with endless continuation groups reads to the end and stops.
    EXPECT_TRUE(Decode(std::string(200, '~').c_str()).empty());

    zp::StringA text("_p~iF~ps|U");
    zp::uint64 pos = 0;
    EXPECT_DOUBLE_EQ(DecodePolylineValue(text, pos), 38.5);
    EXPECT_EQ(pos, 5u);
    EXPECT_DOUBLE_EQ(DecodePolylineValue(text, pos), -120.2);
    EXPECT_EQ(pos, 10u);
    EXPECT_EQ(DecodePolylineValue(text, pos), 0.0);
    EXPECT_EQ(pos, 10u);
}

TEST_F(MatchHelpers, SplitSearchWords)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {u"Main-Street", {u"main", u"street"}},
        {u" <>.:;{}[]()+-/\\&,\r\n", {}},
        {u"", {}},
        {u"a,,b", {u"a", u"b"}},
        {u"Strasse (Nord)", {u"strase", u"nord"}}, // "ss" contracted to "s" by the search folding
        {u"\u200eAlpha\u200f beta", {u"alpha", u"beta"}},
        {u"x&y", {u"x", u"y"}},
    };
    for (const Case& c : cases) {
        zp::vector<zp::StringW> words;
        words.push_back(zp::StringW(u"stale"));
        SplitSearchWords(zp::StringW(c.text), words);
        ASSERT_EQ(words.size(), c.words.size()) << std::string(c.text, c.text + 4).size();
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(std::u16string(words[i].GetPtr()), c.words[i]);
    }
}

zp::uint8 Distance(const std::u16string& a, const std::u16string& b, zp::uint8 bound)
{
    std::vector<zp::int32> work(3 * (a.size() + 1) + 1);
    zp::uint8 r = 77;
    GetEditDistance(r, a.c_str(), static_cast<zp::uint32>(a.size()), b.c_str(),
                    static_cast<zp::uint32>(b.size()), bound, work.data());
    return r;
}

TEST_F(MatchHelpers, EditDistanceAgainstAnIndependentComputation)
{
    std::ifstream in(Expectation("editdist.tsv"));
    ASSERT_TRUE(in.good());
    std::string a8, b8;
    int full = 0, pairs = 0;
    while (in >> a8 >> b8 >> full) {
        const std::u16string a = zp::StringW(a8.c_str()).GetPtr();
        const std::u16string b = zp::StringW(b8.c_str()).GetPtr();
        for (int bound : {1, 2, 3, 254}) {
            SCOPED_TRACE(a8 + " " + b8 + " bound " + std::to_string(bound));
            const int got = Distance(a, b, static_cast<zp::uint8>(bound));
            // Past the bound: bound + 1, unless one word is a prefix-and-suffix part of the
            // other (the longer rest is the answer then).
            if (full <= bound)
                EXPECT_EQ(got, full);
            else
                EXPECT_TRUE(got == bound + 1 || got == full) << got << " full " << full;
        }
        // The UTF-8 form measures the same words.
        std::vector<zp::int32> work(3 * (a8.size() + 1));
        zp::uint8 r = 0;
        GetEditDistanceUtf8(r, a8.c_str(), b.c_str(), static_cast<zp::uint32>(b.size()), 254,
                            work.data());
        EXPECT_EQ(r, full);
        ++pairs;
    }
    EXPECT_EQ(pairs, 4000);
}

// Every word of one to five letters over three letters against every other: at bounds 0 to 2
// (answered from the shapes of the small distances) the results agree with the table's at a
// wide bound.
TEST_F(MatchHelpers, EditDistanceSmallBoundsOverEveryShortWord)
{
    std::vector<std::u16string> words;
    for (size_t length = 1; length <= 5; ++length) {
        size_t count = 1;
        for (size_t i = 0; i < length; ++i)
            count *= 3;
        for (size_t c = 0; c < count; ++c) {
            std::u16string w;
            for (size_t i = 0, x = c; i < length; ++i, x /= 3)
                w += static_cast<char16_t>(u'a' + x % 3);
            words.push_back(w);
        }
    }
    int mismatches = 0;
    for (const std::u16string& a : words)
        for (const std::u16string& b : words) {
            const int full = Distance(a, b, 254);
            for (int bound = 0; bound <= 2; ++bound) {
                const int got = Distance(a, b, static_cast<zp::uint8>(bound));
                const bool ok = full <= bound ? got == full : got == bound + 1 || got == full;
                if (!ok && ++mismatches <= 5)
                    ADD_FAILURE() << std::string(a.begin(), a.end()) << " "
                                  << std::string(b.begin(), b.end()) << " bound " << bound << ": "
                                  << got << ", full " << full;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MatchHelpers, EditDistanceEdgeCases)
{
    EXPECT_EQ(Distance(u"", u"abc", 5), 255);
    EXPECT_EQ(Distance(u"abc", u"", 5), 255);
    EXPECT_EQ(Distance(u"word", u"word", 2), 0);
    EXPECT_EQ(Distance(u"ab", u"ba", 2), 1);
    EXPECT_EQ(Distance(u"a", u"b", 2), 2);
    EXPECT_EQ(Distance(u"abc", u"xyz", 1), 2); // bound + 1, not the full 6
    EXPECT_EQ(Distance(u"abc", u"xyz", 10), 6);
    EXPECT_EQ(Distance(u"abcd", u"ab", 0), 2); // a word used up: the longer remainder
    // Long words: a distance past one byte saturates at 255 instead of wrapping.
    const std::u16string x(200, u'x'), y(200, u'y');
    EXPECT_EQ(Distance(x, y, 255), 255);
    EXPECT_EQ(Distance(x, y, 254), 255);
}

TEST_F(MatchHelpers, EasterSundayAgainstDateutil)
{
    std::ifstream in(Expectation("easter.tsv"));
    ASSERT_TRUE(in.good());
    int year = 0, month = 0, day = 0, years = 0;
    while (in >> year >> month >> day) {
        TSystemTime t;
        t.m_year = static_cast<zp::int16>(year);
        t.m_month = static_cast<zp::int16>(month);
        t.m_day = static_cast<zp::int16>(day);
        EXPECT_TRUE(IsEasterSunday(t)) << year;
        for (int delta : {-1, 1, 7}) {
            t.m_day = static_cast<zp::int16>(day + delta);
            t.m_month = static_cast<zp::int16>(month);
            if (t.m_day < 1 || t.m_day > 30)
                continue;
            EXPECT_FALSE(IsEasterSunday(t)) << year << " " << delta;
        }
        ++years;
    }
    EXPECT_EQ(years, 4099 - 326 + 1);
}

TEST_F(MatchHelpers, WeekOfYearAgainstIsoWeeksFolded)
{
    std::ifstream in(Expectation("weeks.tsv"));
    ASSERT_TRUE(in.good());
    int y = 0, m = 0, d = 0, w = 0, days = 0, wrong = 0;
    while (in >> y >> m >> d >> w) {
        const int got = GetWeekOfYear(d, m, y);
        if (got != w && ++wrong < 10)
            ADD_FAILURE() << y << "-" << m << "-" << d << ": " << got << " expected " << w;
        ++days;
    }
    EXPECT_EQ(days, 73414);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(GetWeekOfYear(1, 1, 2021), 1);
    EXPECT_EQ(GetWeekOfYear(31, 12, 2020), 52);
    EXPECT_EQ(GetWeekOfYear(30, 12, 2024), 52);
    EXPECT_EQ(GetWeekOfYear(15, 6, 2024), 24);
}

TSystemTime Date(int y, int m, int d)
{
    TSystemTime t;
    t.m_year = static_cast<zp::int16>(y);
    t.m_month = static_cast<zp::int16>(m);
    t.m_day = static_cast<zp::int16>(d);
    return t;
}

TEST_F(MatchHelpers, WeekOfMonthFromTheEndAgainstADirectCount)
{
    for (int year : {1900, 2000, 2023, 2024}) {
        for (int month = 1; month <= 12; ++month) {
            const int length = GetMonthLength(month, year);
            for (int day = 1; day <= length; ++day) {
                // The direct count: the week from the end is 1 + the full weeks after the day.
                int after = 0, w = 1;
                for (int k = day + 1; k <= length; ++k)
                    if (++after == 7) {
                        after = 0;
                        ++w;
                    }
                const int fromStart = (day - 1) / 7 + 1;
                for (int bound = 0; bound <= 6; ++bound) {
                    SCOPED_TRACE(testing::Message()
                                 << year << "-" << month << "-" << day << " bound " << bound);
                    const TSystemTime t = Date(year, month, day);
                    EXPECT_EQ(CheckWeekOfMonthBound(bound, t, true, true), w <= bound);
                    EXPECT_EQ(CheckWeekOfMonthBound(bound, t, true, false), w >= bound);
                    EXPECT_EQ(CheckWeekOfMonthBound(bound, t, false, true), fromStart >= bound);
                    EXPECT_EQ(CheckWeekOfMonthBound(bound, t, false, false), fromStart <= bound);
                }
            }
        }
    }
    // The last 7 days are week 1 from the end; February has 28 days outside leap years.
    EXPECT_TRUE(CheckWeekOfMonthBound(1, Date(2023, 2, 22), true, true));
    EXPECT_FALSE(CheckWeekOfMonthBound(1, Date(2023, 2, 21), true, true));
    EXPECT_TRUE(CheckWeekOfMonthBound(1, Date(2024, 2, 23), true, true));
    EXPECT_FALSE(CheckWeekOfMonthBound(1, Date(2024, 2, 22), true, true));
    EXPECT_EQ(GetMonthLength(2, 1900), 28);
    EXPECT_EQ(GetMonthLength(2, 2000), 29);
}

TEST_F(MatchHelpers, WeekOfYearBounds)
{
    const TSystemTime t = Date(2024, 6, 15); // week 24; 29 from the end
    struct Case
    {
        int bound;
        bool fromEnd, lower, pass;
    };
    const Case cases[] = {{24, false, true, true},  {25, false, true, false},
                          {24, false, false, true}, {23, false, false, false},
                          {29, true, true, true},   {28, true, true, false},
                          {29, true, false, true},  {30, true, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckWeekOfYearBound(c.bound, t, c.fromEnd, c.lower), c.pass) << c.bound;
}

TEST_F(MatchHelpers, SystemTimeFromUnix)
{
    TSystemTime t;
    ASSERT_TRUE(SetSystemTimeFromUnix(t, 1711843200, 3600 + 61, false)); // 2024-03-31 00:00
    EXPECT_EQ(t.m_year, 2024);
    EXPECT_EQ(t.m_month, 3);
    EXPECT_EQ(t.m_day, 31);
    EXPECT_EQ(t.m_hour, 1);
    EXPECT_EQ(t.m_minute, 1);
    EXPECT_EQ(t.m_second, 1);
    EXPECT_TRUE(IsEasterSunday(t));
    EXPECT_TRUE(SetSystemTimeNowLocal(t, 0));
    EXPECT_GE(t.m_year, 2024);
}

TRoadNames Names(std::initializer_list<std::pair<const char16_t*, zp::uint32>> names,
                 zp::uint32 first = 0)
{
    TRoadNames r;
    r.first = first;
    for (const auto& n : names) {
        TRoadName name;
        name.text = zp::StringW(n.first);
        name.kind = n.second;
        r.names.push_back(name);
    }
    return r;
}

TEST_F(MatchHelpers, RoadNameMatchGrade)
{
    const std::pair<const char16_t*, zp::uint32> N1{u"Main Street", 0}, N2{u"High Road", 0},
        R1{u"B 12", 1}, N1blank{u"  main street ", 0}, R1asName{u"B 12", 0};
    struct Case
    {
        TRoadNames a, b;
        zp::uint32 grade;
    };
    const Case cases[] = {
        {Names({N1}), Names({N1blank}), 3},
        {Names({N1}), Names({N1, R1}), 2},
        {Names({N1, R1}), Names({N2, R1}), 1},
        {Names({R1}), Names({R1, N1}), 2},
        {Names({R1, N1}), Names({R1}), 2},
        {Names({N1, R1}), Names({R1, N1}), 3},
        {Names({N1}), Names({N2}), 0},
        {Names({R1}), Names({R1asName}), 0}, // equal texts of different kinds
        {Names({}, 7), Names({}, 7), 2},
        {Names({}, 7), Names({}, 8), 1},
        {Names({}), Names({N1}), 1},
        {Names({N1}), Names({}), 1},
    };
    int i = 0;
    for (const Case& c : cases)
        EXPECT_EQ(GetNamesMatchGrade(c.a, c.b), c.grade) << "case " << i++;
}

TEST_F(MatchHelpers, RecordMatchedSection)
{
    using TLinks = TMatchedSections::TLinks;
    using TMatches = TMatchedSections::TMatches;
    auto links = zp::make_shared<TLinks>();
    auto matches = zp::make_shared<TMatches>();
    TMatchedSections s;
    // Empty links: nothing filed, the flag untouched.
    s.recorded = true;
    s.currentSection = {3, 7};
    RecordMatchedSection(s, links, matches);
    EXPECT_TRUE(s.recorded);
    EXPECT_TRUE(s.sections.empty());

    links->push_back(42);
    s.recorded = false;
    RecordMatchedSection(s, links, matches);
    EXPECT_TRUE(s.recorded);
    ASSERT_EQ(s.sections.size(), 1u);
    EXPECT_EQ(links.use_count(), 2);
    // The same range again: refused, moved on by one.
    RecordMatchedSection(s, links, matches);
    EXPECT_FALSE(s.recorded);
    EXPECT_EQ(s.sections.size(), 1u);
    EXPECT_EQ(s.currentSection.first, 3u);
    EXPECT_EQ(s.currentSection.second, 8u);
    // (3, 7), (7, 9), (3, 7): only a repeat of the last one is refused.
    TMatchedSections t;
    for (auto r : {std::make_pair(3, 7), std::make_pair(7, 9), std::make_pair(3, 7)}) {
        t.currentSection = {zp::uint64(r.first), zp::uint64(r.second)};
        RecordMatchedSection(t, links, matches);
        EXPECT_TRUE(t.recorded);
    }
    EXPECT_EQ(t.sections.size(), 3u);
    EXPECT_EQ(t.linkContainers.size(), 3u);
    EXPECT_EQ(t.matchContainers.size(), 3u);
}

} // namespace
