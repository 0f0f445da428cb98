// The compact route-link encoding, the field form of link attributes, guidance, signs and the
// public-transport records, each on hand-made bytes.

#include "RouteSerializerTestSupport.h"

#include "PlatformFixture.h"

namespace {

using namespace rstest;

class RouteLinkFormat : public zptest::PlatformTest
{
};

Vec2<int32> IntOf(const CCoordinate* c)
{
    Vec2<int32> p;
    c->GetIntPosition(p);
    return p;
}

TEST_F(RouteLinkFormat, ShapePointsAndAltitudes)
{
    // First link: its first point is the reset previous point (0/0); second link: bit 20 clear,
    // starts at the first's last point; third: altitudes 1000 and +20 at 10 units per metre.
    const std::string a = TCompact().Head(1).Var(0).PlainAttributes().Tail(0).Var(2).Zig(-300)
                              .Zig(400).b;
    const std::string b = TCompact().Head(2).Var(0).PlainAttributes().Tail(0).Var(2).Zig(5).Zig(6)
                              .b;
    const std::string c = TCompact().Head(3).Var(kBitAltitudes | kBitFirstPoint)
                              .PlainAttributes().Tail(0).Var(2).Zig(1).Zig(1).Zig(1000).Zig(0)
                              .Zig(0).Zig(20).b;
    const std::string d = TCompact().Head(4).Var(kBitAltitudes).PlainAttributes().Tail(0).Var(1).b;
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWithLinks({a, b, c, d}), 10));
    CRDRouteLink& l1 = LinkAt(*state, 0);
    ASSERT_EQ(l1.m_shape.size(), 2u);
    EXPECT_EQ(IntOf(l1.m_shape[0]).x, 0);
    EXPECT_EQ(IntOf(l1.m_shape[0]).y, 0);
    EXPECT_EQ(IntOf(l1.m_shape[1]).x, -300);
    EXPECT_EQ(IntOf(l1.m_shape[1]).y, 400);
    EXPECT_FALSE(l1.m_shape[1]->HasAltitude());
    EXPECT_TRUE(l1.m_shape[1]->IsValid());
    CRDRouteLink& l2 = LinkAt(*state, 1);
    EXPECT_EQ(IntOf(l2.m_shape[0]).x, -300);
    EXPECT_EQ(IntOf(l2.m_shape[1]).x, -295);
    EXPECT_EQ(IntOf(l2.m_shape[1]).y, 406);
    CRDRouteLink& l3 = LinkAt(*state, 2);
    EXPECT_EQ(IntOf(l3.m_shape[0]).x, -294);
    // The link before carried no altitudes: the base is the "none" value.
    EXPECT_EQ(l3.m_shape[0]->GetAltitude(), (-32640 + 1000) / 10.0);
    EXPECT_EQ(l3.m_shape[1]->GetAltitude(), (-32640 + 1020) / 10.0);
    CRDRouteLink& l4 = LinkAt(*state, 3);
    EXPECT_TRUE(l4.m_shape[0]->HasAltitude());
    EXPECT_EQ(l4.m_shape[0]->GetAltitude(), l3.m_shape[1]->GetAltitude());
}

TEST_F(RouteLinkFormat, AltitudesFromZero)
{
    const std::string a = TCompact().Head(3).Var(kBitAltitudes | kBitFirstPoint)
                              .PlainAttributes().Tail(0).Var(2).Zig(1).Zig(1).Zig(1000).Zig(0)
                              .Zig(0).Zig(20).b;
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWithLinks({a}), 10));
    EXPECT_EQ(LinkAt(*state, 0).m_shape[0]->GetAltitude(), 100.0);
    EXPECT_EQ(LinkAt(*state, 0).m_shape[1]->GetAltitude(), 102.0);
}

TEST_F(RouteLinkFormat, SpeedLimitLists)
{
    auto list = [](std::vector<int> kmh) {
        TCompact c;
        c.Head(9).Var(kBitSpeedList).Var(3).Float(20.0f).Var(kmh.size());
        for (size_t i = 0; i < kmh.size(); ++i)
            c.Var(i).Var(60 * i).Var(60 * i + 30).Var(static_cast<uint64_t>(kmh[i]));
        return c.Raw("DEU").Var(0).Tail(0).Var(0).b;
    };
    struct Case
    {
        const char* name;
        std::vector<int> kmh;
        bool ok;
        double limit;    // plain limit or the all-day entry, m/s
        size_t entries;  // interval list size, 0 for none
    };
    const Case cases[] = {
        {"one entry", {36}, true, 10.0, 0},
        {"two entries", {36, 72}, true, 10.0, 2},
        {"thirty entries", std::vector<int>(30, 18), true, 5.0, 30},
        {"thirty-one entries", std::vector<int>(31, 18), false, 0, 0},
        {"no entry", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_ptr<TRouteStateVector> state = MakeEmptyState();
        const bool ok = Decode(state, RouteWithLinks({list(c.kmh)}));
        ASSERT_EQ(ok, c.ok);
        if (!ok)
            continue;
        const CRDRouteLinkAttributes& a = LinkAt(*state, 0).m_attributes;
        EXPECT_NEAR(a.GetSpeedLimit(Time::TSystemTime()), c.limit, 0.005);
        const vector<TSpeedLimitInterval>* intervals = a.GetSpeedLimitIntervals();
        EXPECT_EQ(intervals ? intervals->size() : 0u, c.entries);
        if (c.entries == 2) {
            EXPECT_EQ((*intervals)[0].GetStart(), 0u);
            EXPECT_EQ((*intervals)[0].GetEnd(), 1440u);
            EXPECT_EQ((*intervals)[1].GetDayMask(), 1u);
            EXPECT_EQ((*intervals)[1].GetStart(), 60u);
            EXPECT_EQ((*intervals)[1].GetEnd(), 90u);
            EXPECT_EQ((*intervals)[1].usSpeedCmps, 2000u);
        }
    }
}

TEST_F(RouteLinkFormat, RepeatedValuesAndCopies)
{
    // Link 1 sends names, text and value; link 2 repeats them by bits 6, 7 and 21 clear.
    const std::string names = TCompact().Var(1).Raw(std::string("\x04\x00\x00\x00", 4)).Raw("Ring")
                                  .Raw(std::string("\x00\x00\x00\x00", 4)).Var(3).Var(7).b;
    const std::string l1 = TCompact().Head(1).Var(kBitValue | kBitFirstPoint).Var(2).Float(10.0f)
                               .Float(8.0f).Raw("ITA").Raw(names).Var(123).Tail(0).Var(1).Zig(50)
                               .Zig(60).b;
    const std::string l2 = TCompact().Head(2).Var(kBitSameText | kBitSameNames).Var(2)
                               .Float(10.0f).Float(8.0f).Tail(0).Var(0).b;
    const std::string kind1 = TCompact().Head(3).Var(0).PlainAttributes().TD(1, 1).Var(1).Zig(-5)
                                  .Zig(9).Zig(0).Zig(0).Var(0).Var(0).Var(0).b;
    const std::string copy1 = TCompact().Head(1).Var(kBitCopy | (1u << 5)).b;
    const std::string after = TCompact().Head(4).Var(0).PlainAttributes().Tail(0).Var(1).b;
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWithLinks({l1, l2, kind1, copy1, after})));
    CRDRouteLink& b = LinkAt(*state, 1);
    EXPECT_STREQ(b.m_attributes.GetText(), "ITA");
    ASSERT_EQ(b.m_attributes.m_names.size(), 1u);
    EXPECT_EQ(b.m_attributes.m_names[0].nKind, 3);
    EXPECT_EQ(b.m_attributes.m_names[0].nbPriority, 7);
    EXPECT_EQ(b.m_attributes.m_nRouteDataValue, 123u);
    CRDRouteLink& k = LinkAt(*state, 2);
    EXPECT_EQ(k.m_nAuxValue1, static_cast<uint32>(-5));
    EXPECT_EQ(k.m_nAuxValue2, 9u);
    CRDRouteLink& c = LinkAt(*state, 3);
    EXPECT_EQ(c.m_nLinkId, 1);
    EXPECT_TRUE(c.m_bPlain);
    EXPECT_EQ(c.m_attributes.m_nClass, 2u);
    EXPECT_STREQ(c.m_attributes.GetText(), "ITA");
    EXPECT_EQ(c.m_attributes.GetSpeedLimit(Time::TSystemTime()), 8.0);
    EXPECT_EQ(c.m_attributes.m_names.size(), 1u);
    ASSERT_EQ(c.m_shape.size(), 1u);
    EXPECT_EQ(IntOf(c.m_shape[0]).x, 50);
    EXPECT_EQ(c.m_timeDistance.GetDistanceM(0), 100u);
    // The copy left the previous point where link 2 ended.
    EXPECT_EQ(IntOf(LinkAt(*state, 4).m_shape[0]).x, 50);

    // A copy of a kind-1 link, or of an id never sent, fails.
    const std::string copy3 = TCompact().Head(3).Var(kBitCopy).b;
    const std::string copy8 = TCompact().Head(8).Var(kBitCopy).b;
    EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithLinks({l1, kind1, copy3})));
    EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithLinks({copy8})));
}

TEST_F(RouteLinkFormat, TruncatedOrOversizedLinksFail)
{
    const std::string full = TCompact().Head(1).Var(kBitFirstPoint).PlainAttributes().Tail(0)
                                 .Var(2).Zig(1).Zig(2).Zig(3).Zig(4).b;
    for (size_t n = 1; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithLinks({full.substr(0, n)})));
    }
    EXPECT_TRUE(Decode(MakeEmptyState(), RouteWithLinks({full})));
    // Counts far beyond the bytes are refused before anything is allocated.
    const std::string names = TCompact().Head(1).Var(0).Var(3).Float(1.0f).Float(1.0f).Raw("DEU")
                                  .Var(0xFFFFFFFFu).b;
    const std::string points =
        TCompact().Head(1).Var(0).PlainAttributes().Tail(0).Var(0xFFFFFFFFu).Zig(1).b;
    EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithLinks({names})));
    EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithLinks({points})));
}

TEST_F(RouteLinkFormat, GuidanceSignsAndAttributes)
{
    TWire sign;
    sign.Text(1, "Linz").U(3, 300).U(8, 2).U(9, 1);
    TWire signs;
    signs.Rec(7, sign).S(1, -3);
    TWire signsAgain;
    signsAgain.Rec(7, sign).Rec(7, sign);
    TWire name;
    name.Text(1, "Gürtel").U(3, 258).U(4, 9);
    TWire attributes;
    attributes.U(1, 12).Text(2, "AUT").U(4, 1).U(11, 1).U(15, 1).D(16, 7.5).D(17, 4.25)
        .Rec(18, name).Rec(18, name).U(19, 0x22);
    TWire guidance;
    guidance.D(9, 181.5).U(11, 10).U(12, 2).S(13, -1).U(14, 4).Rec(15, attributes)
        .Rec(16, signs).Rec(16, signsAgain);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWithGuidance(guidance)));
    const CRDGuidance& g = FirstGuidance(*state);
    EXPECT_EQ(g.m_dHeading, 181.5);
    EXPECT_EQ(g.m_direction.m_nDirection, 10u);
    EXPECT_EQ(g.m_direction.m_nSecondaryCode, 2u);
    EXPECT_EQ(g.m_direction.m_nExitNumber, 0xFFFFFFFFu);
    EXPECT_EQ(g.m_nValue, 4u);
    const CRDRouteLinkAttributes& a = g.m_attributesAfter;
    EXPECT_EQ(a.m_nClass, 12u);
    EXPECT_STREQ(a.GetText(), "AUT");
    EXPECT_EQ(a.m_ucFlags1, 0x81);
    EXPECT_EQ(a.m_ucFlags2, 0x08);
    EXPECT_EQ(a.m_dSpeed, 7.5);
    EXPECT_EQ(a.GetSpeedLimit(Time::TSystemTime()), 4.25);
    ASSERT_EQ(a.m_names.size(), 2u);
    EXPECT_EQ(a.m_names[1].nKind, 2);
    EXPECT_EQ(a.m_names[1].nbPriority, 9);
    EXPECT_EQ(a.m_usRestriction, 0x22);
    // The second signposts record restarted the list (and kept the value of the first).
    ASSERT_EQ(g.m_signs.GetSignList().size(), 2u);
    EXPECT_EQ(g.m_signs.m_nValue, static_cast<uint32>(-3));
    const CRDSign& s = *g.m_signs.GetSignList()[0];
    EXPECT_EQ(s.m_nType, 44u); // 300: only the low 8 bits
    EXPECT_EQ(s.m_ucColumn, 2);
    EXPECT_TRUE(s.m_bHeaderFlag);

    // A text code of more than four bytes fails.
    TWire longCode;
    longCode.Text(2, "ABCDE");
    TWire g2;
    g2.Rec(15, longCode);
    EXPECT_FALSE(Decode(MakeEmptyState(), RouteWithGuidance(g2)));
}

TEST_F(RouteLinkFormat, AbstractGeometry)
{
    TWire plain; // no field 10 nor 11
    plain.U(1, 1).U(2, 0).S(5, 6).U(6, 2).S(7, 12).U(9, 4);
    TWire alternative;
    alternative.U(2, 1).Tag(10, 0).Varint(6).S(11, -1);
    TWire geometry;
    geometry.U(1, 1).U(2, 1).U(4, 0).U(5, 1).Rec(6, plain).Rec(6, alternative);
    TWire again; // a second geometry record restarts the items
    again.Rec(6, plain);
    TWire withGeometry;
    withGeometry.Rec(17, geometry).Rec(17, again);
    TWire without;
    without.U(11, 7);
    TWire element1;
    element1.Rec(12, withGeometry);
    TWire element2;
    element2.Rec(12, without);
    TWire segment;
    segment.U(11, 0).U(12, 1).Rec(13, element1).Rec(13, element2);
    TWire description;
    description.Rec(13, segment);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWith(description)));
    const RDElementList& elements =
        state->m_pRouteCollection->GetRoutes()[0]->GetDescription().m_segments[0]->GetElements();
    const CRDAbstractGeometry& g =
        static_cast<CRDRouteElement&>(*elements[0]).m_guidance.m_abstractGeometry;
    EXPECT_EQ(g.GetType(), IRDAbstractGeometry::AGT_Roundabout);
    EXPECT_TRUE(g.GetFlagA());
    EXPECT_FALSE(g.GetFlagB());
    EXPECT_FALSE(g.IsRightHandTraffic());
    EXPECT_TRUE(g.IsMerged());
    ASSERT_EQ(g.m_items.size(), 1u);
    const CRDAbstractGeometryItem& item = *g.m_items[0];
    EXPECT_EQ(item.GetShapeForm(), 1u);
    EXPECT_EQ(item.GetStartClock(false), 6);
    EXPECT_EQ(item.GetStartClock(true), AGClock::KNone); // -1
    EXPECT_EQ(item.GetEndClock(false), 12);
    EXPECT_EQ(item.GetEndClock(true), AGClock::KNone);
    EXPECT_EQ(item.GetEntryAngleClass(), 2u);
    EXPECT_EQ(item.GetCount(), 4);

    // Without the first geometry's restart: the alternative clock of field 10 (zigzag 6 = 3).
    TWire once;
    once.Rec(17, geometry);
    shared_ptr<TRouteStateVector> state3 = MakeEmptyState();
    ASSERT_TRUE(Decode(state3, RouteWithGuidance(once)));
    const CRDAbstractGeometry& g3 = FirstGuidance(*state3).m_abstractGeometry;
    ASSERT_EQ(g3.m_items.size(), 2u);
    EXPECT_EQ(g3.m_items[1]->GetStartClock(true), 3);
    EXPECT_EQ(g3.m_items[1]->GetEndClock(true), AGClock::KNone);

    // A guidance without field 17 keeps the geometry as constructed.
    const CRDAbstractGeometry& untouched =
        static_cast<CRDRouteElement&>(*elements[1]).m_guidance.m_abstractGeometry;
    CRDAbstractGeometry constructed;
    EXPECT_EQ(untouched.GetType(), constructed.GetType());
    EXPECT_EQ(untouched.IsRightHandTraffic(), constructed.IsRightHandTraffic());
    EXPECT_EQ(untouched.m_items.size(), 0u);
}

TEST_F(RouteLinkFormat, PublicTransportTimesValuesAlertsTickets)
{
    TWire translation;
    translation.Text(1, "de").Text(2, "Umleitung");
    TWire alert;
    alert.Rec(2, translation).Rec(2, translation);
    TWire info;
    info.Text(1, "13A").S(10, -1).S(11, -2).S(12, 86400).U(17, 1).Rec(22, alert);
    TWire base;
    base.Text(1, "Stop").U(3, 0); // zigzag 0: 1970-01-01 00:00:00
    TWire guidance;
    guidance.Rec(18, base);
    TWire element;
    element.Rec(12, guidance);
    TWire segment;
    segment.U(11, 0).U(12, 1).Rec(5, info).Rec(13, element);
    TWire description;
    description.Rec(13, segment);
    TWire emptyTicket;
    emptyTicket.Text(1, "none").Bytes(2, "", 0);
    TWire ticket;
    ticket.Text(1, "day").Bytes(2, "\x01\x02\x03", 3).Bytes(2, "\x09", 1);
    TWire route;
    route.U(1, 1).Text(3, "Linie 13A").Rec(9, description).Rec(10, emptyTicket).Rec(10, ticket);
    TWire collection;
    collection.Rec(3, route);
    TWire top;
    top.Rec(3, TwoWaypoints()).Rec(4, collection);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, Frame(top)));
    CBaseRoute& r = static_cast<CBaseRoute&>(*state->m_pRouteCollection->GetRoutes()[0]);
    CRDSegment& s = static_cast<CRDSegment&>(*r.GetDescription().m_segments[0]);
    const CRDPTInformation& p = s.m_ptInformation;
    Time::TSystemTime st;
    ASSERT_TRUE(p.m_arrivalTime.ToSystemTime(st));
    EXPECT_EQ(st.m_year, 1969);
    EXPECT_EQ(st.m_month, 12);
    EXPECT_EQ(st.m_day, 31);
    EXPECT_EQ(st.m_hour, 23);
    EXPECT_EQ(st.m_minute, 59);
    EXPECT_EQ(st.m_second, 59);
    EXPECT_EQ(p.m_departureTime.GetTicks(), Time::kUnixEpoch + 86400 * Time::kTicksPerSecond);
    EXPECT_EQ(static_cast<int16>(p.m_usArrivalDelay), -2);
    EXPECT_EQ(p.m_nTransitType, 1u);
    ASSERT_EQ(p.m_alerts.size(), 1u);
    const CRDPTAlert& a = static_cast<const CRDPTAlert&>(*p.m_alerts[0]);
    EXPECT_EQ(a.m_texts[0].size(), 0u);
    EXPECT_EQ(a.m_texts[1].size(), 2u);
    EXPECT_EQ(a.m_texts[2].size(), 0u);
    const CRDPTInformationBase& b =
        static_cast<CRDRouteElement&>(*s.m_elements[0]).m_guidance.m_ptInformation;
    EXPECT_EQ(b.m_arrivalTime.GetTicks(), Time::kUnixEpoch);
    EXPECT_EQ(b.m_departureTime.GetTicks(), Time::kUnixEpoch);
    CPTRoute& pt = static_cast<CPTRoute&>(r.GetPTRoute());
    EXPECT_EQ(pt.m_bPresent, 1);
    ASSERT_EQ(pt.m_arrParts.size(), 2u);
    const IPTBuyTicketData& t0 = *static_cast<const IPTBuyTicketData*>(pt.m_arrParts[0].get());
    const IPTBuyTicketData& t1 = *static_cast<const IPTBuyTicketData*>(pt.m_arrParts[1].get());
    EXPECT_EQ(t0.GetData().size(), 0u);
    ASSERT_EQ(t1.GetData().size(), 1u); // the second occurrence replaced the first
    EXPECT_EQ(t1.GetData()[0], 9);
    EXPECT_STREQ(t1.GetText().GetPtr(), "day");
}

} // namespace
