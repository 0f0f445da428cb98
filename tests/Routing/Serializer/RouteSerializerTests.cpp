// The route serializer's entry points, the framing and record rules of the format, and its
// refusal of broken input.

#include "RouteSerializerTestSupport.h"

#include "PlatformFixture.h"

namespace {

using namespace rstest;

class RouteSerializer : public zptest::PlatformTest
{
};

bool Feed(IRouteSerializer& s, const std::string& bytes)
{
    return s.Deserialize(reinterpret_cast<const uint8*>(bytes.data()),
                         static_cast<uint32>(bytes.size()));
}

std::string SmallRoute()
{
    return RouteWithLinks({TCompact().Head(7).Var(kBitFirstPoint).PlainAttributes().Tail(0).Var(1)
                               .Zig(10).Zig(20).b});
}

TEST_F(RouteSerializer, EntryPoints)
{
    shared_ptr<IRouteSerializer> s = CreateRouteSerializer(4);
    ASSERT_TRUE(s);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    shared_ptr<TRouteStateVector> other = MakeEmptyState();
    BinMem out;
    EXPECT_FALSE(s->Serialize(state, out));
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_FALSE(s->Deserialize(reinterpret_cast<const uint8*>("\x03"), 1)); // detached
    EXPECT_TRUE(s->Detach());                                                // detached too
    EXPECT_FALSE(s->Attach(shared_ptr<TRouteStateVector>()));
    ASSERT_TRUE(s->Attach(state));
    EXPECT_TRUE(s->Attach(other)); // keeps the first target
    EXPECT_TRUE(s->Deserialize(nullptr, 5));
    EXPECT_EQ(state->m_pRouteCollection->GetRoutes().size(), 0u);
    ASSERT_TRUE(Feed(*s, SmallRoute()));
    EXPECT_EQ(state->m_pRouteCollection->GetRoutes().size(), 1u);
    EXPECT_EQ(other->m_pRouteCollection->GetRoutes().size(), 0u);
    EXPECT_TRUE(s->Detach());
}

TEST_F(RouteSerializer, FailureEmptiesTheStateAndStaysUntilAttachedAgain)
{
    shared_ptr<IRouteSerializer> s = CreateRouteSerializer(4);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(s->Attach(state));
    ASSERT_TRUE(Feed(*s, SmallRoute()));
    const std::string good = SmallRoute();
    // The same route in two blocks, its end-group byte replaced by a scalar where the
    // collection record belongs.
    ASSERT_TRUE(Feed(*s, good.substr(0, 40)));
    EXPECT_FALSE(Feed(*s, good.substr(40, good.size() - 41) + std::string("\x20\x01", 2)));
    EXPECT_EQ(state->m_pRouteCollection->GetRoutes().size(), 0u);
    EXPECT_EQ(state->m_pWaypoints->GetWaypoints().size(), 0u);
    EXPECT_EQ(zptest::LinesWith("<Routing><CRouteSerializer::Deserialize> Err decoding state "
                                "vector !")
                  .size(),
              1u);
    EXPECT_FALSE(Feed(*s, good)); // still failed
    EXPECT_TRUE(s->Detach());
    ASSERT_TRUE(s->Attach(state));
    EXPECT_TRUE(Feed(*s, good));
    EXPECT_EQ(state->m_pRouteCollection->GetRoutes().size(), 1u);
}

TEST_F(RouteSerializer, RouteMayStopAtABlockEndAndGoOn)
{
    shared_ptr<IRouteSerializer> s = CreateRouteSerializer(4);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(s->Attach(state));
    const std::string route = SmallRoute();
    ASSERT_TRUE(Feed(*s, route.substr(0, route.size() - 1)));
    EXPECT_TRUE(Feed(*s, route.substr(route.size() - 1)));
    ASSERT_EQ(state->m_pRouteCollection->GetRoutes().size(), 1u);
    EXPECT_EQ(LinkAt(*state, 0).m_shape.size(), 1u);

    // The next route starts afresh: its link with the first point not sent starts at 0/0
    // again, not where the first route ended.
    const std::string second = RouteWithLinks(
        {TCompact().Head(8).Var(0).PlainAttributes().Tail(0).Var(2).Zig(3).Zig(4).b});
    ASSERT_TRUE(Feed(*s, route + second));
    ASSERT_EQ(state->m_pRouteCollection->GetRoutes().size(), 1u);
    Vec2<int32> p;
    LinkAt(*state, 0).m_shape[0]->GetIntPosition(p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(LinkAt(*state, 0).m_nLinkId, 8);
}

TEST_F(RouteSerializer, BrokenInputFails)
{
    TWire scalarAtCoordinate;
    scalarAtCoordinate.U(1, 5); // the earlier flat layout
    TWire waypointData;
    waypointData.Rec(2, scalarAtCoordinate);
    TWire wrongWire;
    wrongWire.Rec(3, waypointData);

    const std::string valid = SmallRoute();
    std::string overrun = valid;
    overrun[2] = static_cast<char>(overrun[2] + 50); // the waypoint data claims more bytes
    TWire endInside;
    endInside.Tag(1, 4);
    TWire nestedEnd;
    nestedEnd.Rec(3, endInside);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"no start-group byte", std::string("\x08\x01\x04", 3)},
        {"varint longer than ten bytes",
         std::string("\x03\x08", 2) + std::string(11, '\x80') + std::string("\x01\x04", 2)},
        {"scalar where a record belongs", Frame(wrongWire)},
        {"record running past its parent", overrun},
        {"end-group tag inside a record", Frame(nestedEnd)},
        {"link record without its bytes", RouteWithLinks({""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_ptr<TRouteStateVector> state = MakeEmptyState();
        EXPECT_FALSE(Decode(state, c.bytes));
        EXPECT_EQ(state->m_pRouteCollection->GetRoutes().size(), 0u);
        EXPECT_EQ(state->m_pWaypoints->GetWaypoints().size(), 0u);
    }
}

TEST_F(RouteSerializer, EndGroupOfAnyFieldEndsTheRoute)
{
    TWire top;
    top.U(1, 1);
    for (uint32_t field : {0u, 1u, 77u}) {
        TWire end;
        end.Tag(field, 4);
        shared_ptr<TRouteStateVector> state = MakeEmptyState();
        EXPECT_TRUE(Decode(state, std::string("\x03") + top.bytes + end.bytes));
        EXPECT_EQ(state->m_uiRequestKind, 1u);
    }
}

TEST_F(RouteSerializer, CollectionStatus)
{
    struct Case
    {
        int sent; // -1: field absent
        int32 stored;
    };
    const Case cases[] = {{-1, 1}, {0, 0}, {11, 39}, {12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        TWire collection;
        if (c.sent >= 0)
            collection.U(2, static_cast<uint64_t>(c.sent));
        TWire top;
        top.Rec(4, collection);
        shared_ptr<TRouteStateVector> state = MakeEmptyState();
        state->m_pRouteCollection->SetResultCode(5);
        ASSERT_TRUE(Decode(state, Frame(top)));
        EXPECT_EQ(state->m_pRouteCollection->GetResultCode(), c.stored);
    }
}

TEST_F(RouteSerializer, RequestRecords)
{
    TWire prefs;
    prefs.U(9, 0).U(4, 2);
    TWire coordinate;
    coordinate.D(1, 48.5).D(2, 16.25).U(4, 3);
    TWire waypoint;
    waypoint.Rec(1, coordinate).Text(9, "Stephansplatz");
    TWire first;
    first.Rec(2, waypoint);
    TWire data;
    data.Rec(2, waypoint).Rec(2, waypoint).Rec(2, waypoint);
    TWire top;
    top.Rec(2, prefs).Rec(3, first).Rec(3, data);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, Frame(top)));
    EXPECT_TRUE(state->m_pPreferences->GetTrackSearchFlag());
    EXPECT_EQ(state->m_pPreferences->GetTransportMode(), 2);
    // The second waypoint-data record restarted the list.
    const IRouteWaypointData::TWaypoints& w = state->m_pWaypoints->GetWaypoints();
    ASSERT_EQ(w.size(), 3u);
    const ICoordinate& p = w[0]->GetPosition();
    EXPECT_EQ(p.GetLatitude(), 48.5);
    EXPECT_EQ(p.GetLongitude(), 16.25);
    EXPECT_EQ(p.GetAltitude(), CCoordinate::KNoAltitude);
    EXPECT_TRUE(p.IsValid());
    EXPECT_FALSE(p.HasAltitude());
    EXPECT_FALSE(w[0]->GetMatchedPosition().IsValid());
    StringA name;
    name.Set(w[0]->GetName().GetPtr());
    EXPECT_STREQ(name.GetPtr(), "Stephansplatz");
}

TEST_F(RouteSerializer, DescriptionRecords)
{
    TWire envelope;
    envelope.S(1, 10).S(2, 20).S(3, 30).S(4, 40);
    TWire td;
    td.U(1, 60).U(2, 700);
    TWire terrainEmpty;
    terrainEmpty.Bytes(1, "", 0);
    TWire junk;
    junk.U(3, 9).Text(1, "whatever");
    TWire description;
    description.Rec(5, envelope).Rec(10, td).Rec(14, terrainEmpty).Rec(15, junk);
    for (int i = 0; i < 3; ++i)
        description.Rec(13, SegmentOf({}));
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, RouteWith(description)));
    CRouteDescription& d = state->m_pRouteCollection->GetRoutes()[0]->GetDescription();
    EXPECT_EQ(d.m_envelope.minX, 20);
    EXPECT_EQ(d.m_envelope.minY, 10);
    EXPECT_EQ(d.m_envelope.maxX, 40);
    EXPECT_EQ(d.m_envelope.maxY, 30);
    EXPECT_TRUE(d.m_timeDistance.IsValid());
    EXPECT_EQ(d.m_timeDistance.GetTimeS(1), 60u);
    EXPECT_EQ(d.m_timeDistance.GetDistanceM(0), 700u);
    EXPECT_EQ(d.m_timeDistance.GetDistanceM(2), 0u);
    EXPECT_EQ(d.m_segments.size(), 3u);
    EXPECT_EQ(d.GetTerrainProfileImpl(), nullptr);
    // Each segment's waypoints are the list's own objects.
    EXPECT_EQ(d.m_segments[0]->GetDeparture().get(),
              state->m_pWaypoints->GetWaypoints()[0].get());
    EXPECT_EQ(d.m_segments[0]->GetDestination().get(),
              state->m_pWaypoints->GetWaypoints()[1].get());
}

TEST_F(RouteSerializer, SegmentIndexOutsideTheWaypointsFails)
{
    struct Case
    {
        const char* name;
        TWire segment;
    };
    Case cases[3] = {{"no departure index", {}}, {"destination 2 of 2", {}}, {"huge", {}}};
    cases[0].segment.U(12, 1);
    cases[1].segment.U(11, 0).U(12, 2);
    cases[2].segment.U(11, 0xFFFFFFFFu).U(12, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        TWire description;
        description.Rec(13, c.segment);
        shared_ptr<TRouteStateVector> state = MakeEmptyState();
        EXPECT_FALSE(Decode(state, RouteWith(description)));
        EXPECT_EQ(zptest::LinesWith("CRouteSerializer::TSerializer::EndSegment").size(), 1u);
    }
}

TEST_F(RouteSerializer, ContextStartsAfreshWithEveryRouteAndDescription)
{
    // Link 5 (kind 0) in the first description; the second description refers to it by id
    // and sends its first point as "the previous point".
    const std::string first =
        TCompact().Head(5).Var(kBitFirstPoint | kBitValue).PlainAttributes().Var(44).Tail(0).Var(1)
            .Zig(1000).Zig(2000).b;
    const std::string samePoint = TCompact().Head(6).Var(kBitSameText | kBitSameNames)
                                      .Var(3).Float(1.0f).Float(2.0f).Tail(0).Var(1).b;
    const std::string copy = TCompact().Head(5).Var(kBitCopy).b;
    TWire d1;
    d1.Rec(13, SegmentOf({first, copy}));
    TWire d2;
    d2.Rec(13, SegmentOf({samePoint}));
    TWire route1;
    route1.Rec(9, d1);
    TWire route2;
    route2.Rec(9, d2);
    TWire collection;
    collection.Rec(3, route1).Rec(3, route2);
    TWire top;
    top.Rec(3, TwoWaypoints()).Rec(4, collection);
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    ASSERT_TRUE(Decode(state, Frame(top)));
    CRDRouteLink& copied = LinkAt(*state, 1);
    ASSERT_EQ(copied.m_shape.size(), 1u);
    Vec2<int32> p;
    copied.m_shape[0]->GetIntPosition(p);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(copied.m_attributes.m_nRouteDataValue, 44u);
    CRouteDescription& second = state->m_pRouteCollection->GetRoutes()[1]->GetDescription();
    CRDRouteLink& fresh =
        static_cast<CRDRouteLink&>(*second.m_segments[0]->GetElements()[0]->GetLinks()[0]);
    fresh.m_shape[0]->GetIntPosition(p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(fresh.m_attributes.m_nRouteDataValue, 0xFFFFFFFFu);
    EXPECT_STREQ(fresh.m_attributes.GetText(), "");

    // A copy of an id from the earlier description fails.
    TWire d3;
    d3.Rec(13, SegmentOf({copy}));
    TWire r3;
    r3.Rec(9, d3);
    TWire c3;
    c3.Rec(3, route1).Rec(3, r3);
    TWire t3;
    t3.Rec(3, TwoWaypoints()).Rec(4, c3);
    EXPECT_FALSE(Decode(MakeEmptyState(), Frame(t3)));
}

} // namespace
