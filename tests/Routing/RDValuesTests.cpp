// The value records of a route description: time and distance components and selectors, link
// attributes (road classes, speed limits by day and minute, copies), guidance directions and
// their texts, signpost boards and public-transport records.

#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Routing/Description/RDGuidance.h"
#include "Routing/Description/RDTimeDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace zp;

namespace {

using RDValuesTest = zptest::PlatformTest;

size_t CountLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t n = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// ---- time and distance ----

TEST_F(RDValuesTest, FreshRecordIsInvalidAndEmpty)
{
    CRDTimeDistance td(true);
    EXPECT_FALSE(td.IsValid());
    for (uint32 part = 0; part < 3; ++part) {
        EXPECT_EQ(td.GetTimeS(part), 0u);
        EXPECT_EQ(td.GetDistanceM(part), 0u);
    }
    EXPECT_EQ(td.GetRestrictedShare(), -1.0);
}

TEST_F(RDValuesTest, SelectorsReadPartsWhileSettersWriteComponents)
{
    struct Case
    {
        uint32 component;
        uint32 total, unrestricted, restricted;
    } cases[] = {{0, 100, 100, 0}, {1, 100, 0, 100}, {2, 100, 0, 100}};
    for (const Case& c : cases) {
        CRDTimeDistance td;
        td.SetTimeS(100, c.component);
        td.SetDistanceM(100, c.component);
        EXPECT_TRUE(td.IsValid());
        EXPECT_EQ(td.GetTimeS(0), c.total) << c.component;
        EXPECT_EQ(td.GetTimeS(1), c.unrestricted) << c.component;
        EXPECT_EQ(td.GetTimeS(2), c.restricted) << c.component;
        EXPECT_EQ(td.GetDistanceM(2), c.restricted) << c.component;
        TTimeDistanceSummary summary;
        td.GetSummary(summary);
        EXPECT_EQ(summary.nUnrestrictedTimeS + summary.nRestrictedTimeS, 100u);
        EXPECT_EQ(summary.nUnrestrictedDistanceM + summary.nRestrictedDistanceM, 100u);
    }
}

TEST_F(RDValuesTest, RestrictedShareFollowsTheTwoRestrictedDistances)
{
    struct Case
    {
        bool share;
        uint32 d1, d2;
        double expected;
    } cases[] = {{true, 0, 500, 1.0},
                 {true, 300, 0, 0.0},
                 {true, 300, 100, 0.25},
                 {true, 0, 0, -1.0},
                 {false, 300, 100, -1.0}};
    for (const Case& c : cases) {
        CRDTimeDistance td(c.share);
        td.SetDistanceM(c.d1, 1);
        td.SetDistanceM(c.d2, 2);
        EXPECT_EQ(td.GetRestrictedShare(), c.expected) << c.d1 << " " << c.d2;
    }
}

TEST_F(RDValuesTest, ScaledAssignmentRoundsHalfAwayFromZero)
{
    struct Case
    {
        uint32 value;
        double factor;
        uint32 expected;
    } cases[] = {{3, 0.5, 2}, {1, 0.5, 1}, {10, 1.0, 10}, {7, 0.0, 0}, {100, 0.333, 33}};
    for (const Case& c : cases) {
        CRDTimeDistance source(false);
        source.SetDistanceM(c.value, 2);
        CRDTimeDistance target;
        target.AssignScaled(source, c.factor);
        EXPECT_EQ(target.GetDistanceComponent(2), c.expected) << c.value << " x " << c.factor;
        EXPECT_TRUE(target.IsValid());
        EXPECT_FALSE(target.GetShareFlag());
    }
}

TEST_F(RDValuesTest, SetClearsOtherComponentsAndAddKeepsValidity)
{
    CRDTimeDistance td;
    td.SetTimeS(5, 1);
    td.SetDistanceM(7, 2);
    td.Set(60, 1000);
    EXPECT_EQ(td.GetTimeS(2), 0u);
    EXPECT_EQ(td.GetDistanceM(2), 0u);
    EXPECT_EQ(td.GetTimeS(1), 60u);
    EXPECT_EQ(td.GetDistanceM(1), 1000u);

    CRDTimeDistance invalid;
    td.Add(invalid);
    EXPECT_TRUE(td.IsValid());
    CRDTimeDistance a, b;
    a.Add(b);
    EXPECT_FALSE(a.IsValid());
    a.Subtract(td);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetTimeS(1), static_cast<uint32>(-60)); // 32-bit wrap
    a.AddUnrestricted(1000, 60);
    EXPECT_EQ(a.GetDistanceM(1), 0u);
}

TEST_F(RDValuesTest, CopiesCarryFlagsAsSpecified)
{
    CRDTimeDistance source(false); // invalid, share flag clear
    const CRDTimeDistance constructed(source);
    EXPECT_TRUE(constructed.IsValid());
    EXPECT_FALSE(constructed.GetShareFlag());
    CRDTimeDistance assigned;
    assigned.Set(1, 1);
    assigned = source;
    EXPECT_FALSE(assigned.IsValid());
    assigned.Assign(source);
    EXPECT_TRUE(assigned.IsValid());
}

TEST_F(RDValuesTest, BadIndicesAndSelectorsAssertAndChangeNothing)
{
    CRDTimeDistance td;
    td.Set(60, 1000);
    td.SetTimeS(99, 3);
    EXPECT_FALSE(td.IsValid());
    EXPECT_EQ(td.GetTimeS(0), 60u);
    EXPECT_EQ(CountLines("<RUNTIME ASSERTION><CRDTimeDistance::SetTimeS> false"), 1u);
    td.SetDistanceM(99, 7);
    EXPECT_EQ(CountLines("<CRDTimeDistance::SetDistanceM> false"), 1u);
    EXPECT_EQ(td.GetTimeS(3), 0u);
    EXPECT_EQ(td.GetDistanceM(5), 0u);
    EXPECT_EQ(CountLines("<CRDTimeDistance::GetTimeS> false"), 1u);
    EXPECT_EQ(CountLines("<CRDTimeDistance::GetDistanceM> false"), 1u);
    EXPECT_EQ(td.GetTimeComponent(3), 0u);
}

// ---- link attributes ----

TEST_F(RDValuesTest, FreshAttributesAreUnset)
{
    CRDRouteLinkAttributes a;
    EXPECT_EQ(a.GetClass(), 30u);
    EXPECT_EQ(a.GetSpeed(), 0.0);
    EXPECT_EQ(a.GetSpeedLimit(Time::TSystemTime()), -1.0);
    EXPECT_EQ(a.GetState(), 2u);
    EXPECT_EQ(a.GetRouteDataValue(), 255u);
    EXPECT_FALSE(a.IsMultiply() || a.IsRoundabout() || a.IsManoeuvre() || a.HasDirectionWord());
    EXPECT_FALSE(a.HasRestriction(0xFFFF));
    EXPECT_EQ(a.GetMapDrawTypeFromClass(), 5u);
    EXPECT_EQ(CountLines("<CRDRouteLinkAttributes::GetMapDrawTypeFromClass> false"), 1u);
}

TEST_F(RDValuesTest, RoadClassesAndDrawTypesCorrespondOneToOne)
{
    const uint8 drawTypes[30] = {0, 8,  1,  9,  2,  10, 3,  11, 4,  12, 6,  13, 14, 5,   18,
                                 7, 24, 23, 15, 20, 19, 22, 21, 25, 26, 16, 17, 27, 100, 101};
    for (uint32 c = 0; c < 30; ++c) {
        CRDRouteLinkAttributes a;
        a.SetClassFromLegacy(drawTypes[c]);
        EXPECT_EQ(a.GetClass(), c);
        EXPECT_EQ(a.GetMapDrawTypeFromClass(), drawTypes[c]);
    }
    const uint8 unknown[] = {28, 29, 99, 102, 255};
    for (uint8 t : unknown) {
        CRDRouteLinkAttributes a;
        a.SetClassFromLegacy(t);
        EXPECT_EQ(a.GetClass(), 30u) << int(t);
    }
    EXPECT_EQ(CountLines("<CRDRouteLinkAttributes::SetClassFromLegacy> false"), 5u);
}

Time::TSystemTime At(int16 dayOfWeek, int16 hour, int16 minute)
{
    Time::TSystemTime t;
    t.m_year = 2026;
    t.m_month = 12;
    t.m_day = 18;
    t.m_dayOfWeek = dayOfWeek;
    t.m_hour = hour;
    t.m_minute = minute;
    return t;
}

TEST_F(RDValuesTest, SpeedLimitIntervalsApplyByDayAndMinute)
{
    CRDRouteLinkAttributes plain;
    plain.SetSpeedLimit(50 / 3.6, nullptr, 0);
    EXPECT_DOUBLE_EQ(plain.GetSpeedLimit(At(3, 12, 0)), 50 / 3.6);

    // 30 km/h from 22:00 to 06:00 every day; 70 km/h 07:00 to 09:00 on day 1 only.
    const TSpeedLimitInput inputs[2] = {{30, 1, 0, 0, 22 * 60, 6 * 60},
                                        {70, 1, 0x01, 0, 7 * 60, 9 * 60}};
    CRDRouteLinkAttributes a;
    a.SetSpeedLimit(50 / 3.6, inputs, 2);
    ASSERT_NE(a.GetSpeedLimitIntervals(), nullptr);
    ASSERT_EQ(a.GetSpeedLimitIntervals()->size(), 3u);
    EXPECT_EQ((*a.GetSpeedLimitIntervals())[0].GetEnd(), 1440u);
    struct Case
    {
        Time::TSystemTime time;
        double expected;
    } cases[] = {
        {At(2, 23, 30), 8.33},        {At(2, 6, 0), 13.89}, {At(2, 5, 59), 8.33},
        {At(1, 8, 0), 19.44},         {At(2, 8, 0), 13.89}, {At(0, 8, 0), 13.89},
        {Time::TSystemTime(), 13.89},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(a.GetSpeedLimit(c.time), c.expected)
            << c.time.m_dayOfWeek << " " << c.time.m_hour << ":" << c.time.m_minute;

    // Back to a plain limit: the list is freed.
    a.SetSpeedLimit(10.0, inputs, 0);
    EXPECT_EQ(a.GetSpeedLimitIntervals(), nullptr);
    EXPECT_EQ(a.GetSpeedLimit(At(2, 23, 30)), 10.0);
}

TEST_F(RDValuesTest, AssignFromKeepsOnlyTheAccessBitsAndThePlainLimit)
{
    CRDRouteLinkAttributes source;
    source.m_usRestriction = 0x13;
    source.m_nClass = 4;
    source.m_ucFlags1 = CRDRouteLinkAttributes::EF1Tunnel | CRDRouteLinkAttributes::EF1Tollway;
    source.m_ucFlags2 = CRDRouteLinkAttributes::EF2Manoeuvre;
    source.m_dSpeed = 20.0;
    source.m_nRouteDataValue = 7;
    source.m_sText.Set("A1");
    const TSpeedLimitInput night = {30, 1, 0, 0, 22 * 60, 6 * 60};
    source.SetSpeedLimit(25.0, &night, 1);
    DBReader::TLinkName name;
    name.strName.Set("Main Street");
    source.m_names.push_back(name);

    CRDRouteLinkAttributes copy;
    copy.AssignFrom(source);
    EXPECT_TRUE(copy.HasRestriction(0x2));
    EXPECT_FALSE(copy.HasRestriction(0x1 | 0x10 | 0x20 | 0x4 | 0x8));
    EXPECT_EQ(copy.GetClass(), 4u);
    EXPECT_TRUE(copy.IsTunnel() && copy.IsTollway() && copy.IsManoeuvre());
    EXPECT_EQ(copy.GetSpeed(), 20.0);
    EXPECT_EQ(copy.GetSpeedLimit(At(2, 23, 0)), 25.0);
    EXPECT_EQ(copy.GetSpeedLimitIntervals(), nullptr);
    EXPECT_EQ(copy.GetRouteDataValue(), 255u);
    EXPECT_STREQ(copy.GetText(), "A1");
    ASSERT_EQ(copy.GetNames().size(), 1u);
}

// ---- guidance directions ----

struct TableTexts : IRDTranslatedTexts
{
    std::map<uint32, std::u16string> texts;
    const wchar16* GetText(uint32 id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? nullptr : reinterpret_cast<const wchar16*>(it->second.c_str());
    }
};

TEST_F(RDValuesTest, DirectionCodesMapToLegacyCodesAndTurnSides)
{
    struct Case
    {
        uint32 code;
        uint32 legacy;
        uint32 side;
    } cases[] = {
        {0, 0x93E4B982u, 0},  {1, 0xCEF5349Fu, 2},  {3, 0xEBAEE91Au, 0},  {4, 0x1007C084u, 0},
        {7, 0x3DC6328Du, 2},  {11, 0xE31EB0CCu, 1}, {13, 0x810DC9F7u, 2}, {15, 0x9E8E5292u, 2},
        {16, 0x0AF7E9F7u, 0}, {19, 0x41D7866Bu, 1}, {21, 0x65C49B75u, 2}, {22, 0xC6D9E12Eu, 2},
        {23, 0xC6D9E12Eu, 2}, {24, 0x066A21B6u, 2}, {25, 0x066A21B6u, 2},
    };
    for (const Case& c : cases) {
        CRDGuidanceDirection d;
        d.m_nDirection = c.code;
        EXPECT_EQ(d.GetDirectionLegacy(), c.legacy) << c.code;
        EXPECT_EQ(d.GetTurnSide(), c.side) << c.code;
        EXPECT_EQ(d.IsWaypoint(), c.code >= 22) << c.code;
    }
    CRDGuidanceDirection none;
    EXPECT_EQ(none.GetDirectionLegacy(), 0xEBAFF84Bu);
    EXPECT_EQ(CountLines("<CRDGuidanceDirection::GetDirectionLegacy> false"), 1u);
    EXPECT_EQ(none.GetSecondaryCode(), 19u);
}

TEST_F(RDValuesTest, ShortNamesComeFromTheTextsCapitalisedWithoutFullStops)
{
    TableTexts texts;
    texts.texts[0xEBAEE91Au] = u"turn left.";
    texts.texts[0x8A849B69u] = u"Turn right";
    texts.texts[0xC6D9E12Eu] = u"\u00bb";
    struct Case
    {
        uint32 code;
        std::u16string expected;
    } cases[] = {{1, u"Turn left"},   {3, u"Turn left"},   {4, u"Turn left"}, {10, u"Turn right"},
                 {11, u"Turn right"}, {13, u"Turn right"}, {22, u"\u00bb"}};
    for (const Case& c : cases) {
        CRDGuidanceDirection d;
        d.m_nDirection = c.code;
        StringW out;
        d.GetShortName(out, texts);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.GetPtr())), c.expected)
            << c.code;
    }
    EXPECT_EQ(CountLines("CRDGuidanceDirection::GetShortName"), 0u);

    // An unknown code keeps the caller's text, still trimmed; a missing text asserts.
    CRDGuidanceDirection none;
    StringW earlier;
    earlier.Set("keep..");
    none.GetShortName(earlier, texts);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(earlier.GetPtr())), u"Keep");
    CRDGuidanceDirection ferry;
    ferry.m_nDirection = 20;
    StringW empty;
    ferry.GetShortName(empty, texts);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(CountLines("<CRDGuidanceDirection::GetShortName> !sShortName.IsEmpty()"), 1u);
}

TEST_F(RDValuesTest, FreshGuidanceHasNoDirectionNorSigns)
{
    CRDGuidance g;
    EXPECT_FALSE(g.HasGuidanceDirection());
    EXPECT_EQ(g.GetHeading(), 0.0);
    EXPECT_EQ(g.GetValue(), 3u);
    EXPECT_FALSE(g.HasSigns());
    EXPECT_FALSE(g.GetPosition().IsValid());
    g.m_direction.m_nDirection = 7;
    EXPECT_TRUE(g.HasGuidanceDirection());
}

// ---- signposts and public transport ----

void ExpectFreshBoard(const CRDSigns& b)
{
    uint32 bg = 0, text = 0, border = 0;
    b.GetBackgroundColor(bg);
    b.GetTextColor(text);
    b.GetBorderColor(border);
    EXPECT_EQ(b.GetSignList().size(), 0u);
    EXPECT_EQ(b.GetSignValue(), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetSignText(false).GetLength(), 0u);
    EXPECT_EQ(b.GetSignText(true).GetLength(), 0u);
    EXPECT_EQ(bg, 0xFFFFFFFFu);
    EXPECT_EQ(text, 0xFF000000u);
    EXPECT_EQ(border, 0xFF000000u);
}

TEST_F(RDValuesTest, ResetBoardIsLikeAFreshOneAndOwnsItsItems)
{
    CRDSigns board;
    ExpectFreshBoard(board);
    CRDSign* item = new CRDSign();
    item->m_sText.Set("Berlin");
    item->m_nType = 2;
    board.GetSignList().push_back(item);
    board.GetSignList().push_back(new CRDSign());
    board.m_sExitText.Set("12");
    board.m_sSummaryText.Set("Berlin, Hamburg");
    board.m_uiBackground = 0xFF0000FFu;
    EXPECT_STREQ(board.GetSignText(false).GetPtr(), "12");
    EXPECT_STREQ(board.GetSignText(true).GetPtr(), "Berlin, Hamburg");
    // An item taken out is the caller's; the board deletes the rest (LeakSanitizer checks).
    CRDSign* taken = board.GetSignList()[0];
    board.GetSignList().erase(board.GetSignList().begin());
    board.Reset();
    ExpectFreshBoard(board);
    EXPECT_STREQ(taken->GetText().GetPtr(), "Berlin");
    delete taken;
    board.GetSignList().push_back(new CRDSign());
}

TEST_F(RDValuesTest, PublicTransportResetRestoresDefaultsAndReleasesAlerts)
{
    CRDPTInformation info;
    auto expectFresh = [](const CRDPTInformation& i) {
        uint32 line = 0, text = 0;
        i.GetLineColor(line);
        i.GetLineTextColor(text);
        EXPECT_EQ(i.GetTransitType(), IRDPTInformation::ETTUnknown);
        EXPECT_EQ(i.GetRealtimeStatus(), IRDPTInformation::ERSNotAvailable);
        EXPECT_EQ(line, 0xFFFFFFFFu);
        EXPECT_EQ(text, 0xFF000000u);
        EXPECT_EQ(i.GetAlerts().size(), 0u);
        EXPECT_EQ(i.GetName().GetLength() + i.GetAgencyUrl().GetLength(), 0u);
        EXPECT_EQ(i.GetDepartureTime().GetTicks(), 0);
    };
    expectFresh(info);
    shared_ptr<CRDPTAlert> alert = make_shared<CRDPTAlert>();
    shared_ptr<CRDPTTranslation> text = make_shared<CRDPTTranslation>();
    text->m_sFirst.Set("Line closed");
    alert->m_texts[0].push_back(text);
    info.m_alerts.push_back(alert);
    info.m_sName.Set("U2");
    info.m_nTransitType = IRDPTInformation::ETTUnderground;
    info.m_usDepartureDelay = 65535;
    EXPECT_EQ(info.GetDepartureDelay(), 65535);
    info.m_departureTime = Time(10);
    info.Reset();
    expectFresh(info);
    ASSERT_EQ(alert->GetFirstTexts().size(), 1u); // still held here
    EXPECT_STREQ(alert->GetFirstTexts()[0]->GetFirstText().GetPtr(), "Line closed");
}

} // namespace
