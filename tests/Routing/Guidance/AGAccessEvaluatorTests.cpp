// The builder's access answers from the path search's conditional-restriction evaluator, on a
// hand-made crossing (the "access" shape of fixtures/junction_shapes.py): from the southern stem no left turn at any time and
// no right turn from 07:00 to 09:00; the northern arm a one-way street into the crossing. And on
// the path search's evaluator grid (its turn restrictions and one-way rows).

#include "AGFixtureSupport.h"

#include "Routing/Guidance/AGAccessEvaluator.h"

using namespace zp;
using namespace agtest;

namespace {

// Wednesday 16 December 2026, 08:00 and 12:00 (UTC, the evaluator's time).
constexpr uint32 kRushHour = 1797408000u;
constexpr uint32 kNoon = 1797422400u;

class AGAccessFixtureTest : public AGFixtureTest
{
protected:
    void SetUp() override
    {
        AGFixtureTest::SetUp();
        OpenFixture("access", 4);
    }
};

struct AccessCase
{
    const char* name;
    int32 mode;
    uint32 time;
    bool westClosed, eastClosed, northWrongWay;
};

class AccessAnswers : public AGAccessFixtureTest, public ::testing::WithParamInterface<AccessCase>
{
};

// The connections at the crossing seen from the stem, read with the evaluator made for the
// request.
TEST_P(AccessAnswers, ConnectionsFromTheStem)
{
    const AccessCase& c = GetParam();
    CBaseRoute empty(0, 0);
    CRoutePreferencesModule preferences(nullptr);
    preferences.SetTransportMode(c.mode);
    preferences.SetTargetTime(c.time);
    shared_ptr<CAGAccessEvaluator> evaluator =
        CAGAccessEvaluator::Create(preferences.GetData(), &empty);
    ASSERT_TRUE(evaluator);
    CAGBuilder builder(tools.get(), &empty, preferences.GetData(), evaluator.get());
    TAGAttributes stem;
    stem.m_uuid = LinkBetween(graph, "1", "2");
    stem.m_bReversed = true; // driven towards the crossing
    ASSERT_TRUE(builder.GetAGLinkAttribute(stem));
    EXPECT_FALSE(stem.m_bWrongWay);
    vector<TAGAttributes> out;
    ASSERT_TRUE(builder.ReadNodeConnections(stem, out));
    ASSERT_EQ(out.size(), 3u);
    for (const TAGAttributes& x : out) {
        if (x.m_uuid == LinkBetween(graph, "1", "3")) {
            EXPECT_EQ(x.m_bRestricted, c.westClosed);
            EXPECT_FALSE(x.m_bWrongWay);
        } else if (x.m_uuid == LinkBetween(graph, "1", "4")) {
            EXPECT_EQ(x.m_bRestricted, c.eastClosed);
        } else {
            EXPECT_EQ(x.m_uuid, LinkBetween(graph, "1", "5"));
            EXPECT_TRUE(x.m_bReversed);
            EXPECT_TRUE(x.m_bOneWay != (c.mode == kTransportPedestrian));
            EXPECT_EQ(x.m_bWrongWay, c.northWrongWay);
            EXPECT_FALSE(x.m_bRestricted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, AccessAnswers,
    ::testing::Values(AccessCase{"CarRushHour", kTransportCar, kRushHour, true, true, true},
                      AccessCase{"CarNoon", kTransportCar, kNoon, true, false, true},
                      AccessCase{"LorryRushHour", kTransportLorry, kRushHour, true, true, true},
                      AccessCase{"BicycleNoon", kTransportBicycle, kNoon, true, false, true},
                      // Turn restrictions bind no pedestrian, nor do one-way streets.
                      AccessCase{"PedestrianRushHour", kTransportPedestrian, kRushHour, false,
                                 false, false}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

TEST_F(AGAccessFixtureTest, OnlyTurnRecordsOfTheVehicleApplyNow)
{
    CBaseRoute empty(0, 0);
    CRoutePreferencesModule preferences(nullptr);
    preferences.SetTargetTime(kNoon);
    shared_ptr<CAGAccessEvaluator> evaluator =
        CAGAccessEvaluator::Create(preferences.GetData(), &empty);
    ASSERT_TRUE(evaluator);
    auto record = [](uint16 kind, uint16 from, uint16 to) {
        DBReader::TLinkCdm r;
        r.wKind = kind;
        r.nbTimeCount = from == 0xFFFF ? 0 : 1;
        for (uint16& v : r.aTimes[0].aValues)
            v = 0xFFFF;
        r.aTimes[0].aValues[0] = from;
        r.aTimes[0].aValues[1] = to;
        r.aTimes[0].aBytes[0] = 0xFF;
        r.aTimes[0].aBytes[1] = 0;
        return r;
    };
    struct Case
    {
        DBReader::TLinkCdm r;
        bool applies;
    };
    const Case cases[] = {
        {record(0x3E, 0xFFFF, 0xFFFF), true},   // a plain turn restriction
        {record(0x13E, 660, 780), true},        // 11:00-13:00
        {record(0x13E, 420, 540), false},       // 07:00-09:00
        {record(0x3A, 0xFFFF, 0xFFFF), false},  // bicycles and lorries only
        {record(0x83E, 0xFFFF, 0xFFFF), false}, // a prohibition names no turn
        {record(0x43E, 0xFFFF, 0xFFFF), false}, // nor does a one-way record
        {record(0x3F, 0xFFFF, 0xFFFF), false},  // nor a destination-only one
    };
    for (const Case& k : cases)
        EXPECT_EQ(evaluator->IsConditionalManoeuvreApplying(k.r), k.applies) << k.r.wKind;
}

// The no-entry state of a junction's arms by their start clocks.
std::map<uint8, uint32> NoEntryByClock(const CRDAbstractGeometry* g)
{
    std::map<uint8, uint32> out;
    for (const CRDAbstractGeometryItem* item : g->GetItems())
        if (item->GetKind() == IRDAbstractGeometryItem::AIK_Arm)
            out[item->GetStartClock(false)] = item->GetNoEntry();
    return out;
}

TEST_F(AGAccessFixtureTest, RunMakesItsEvaluatorForTheRequest)
{
    // The right turn at noon is allowed: the route's out link stays open, the west arm is
    // closed to the stem (2), the north arm leads the wrong way (1).
    targetTime = kNoon;
    Build({"2", "1", "4"});
    EXPECT_EQ((*route->GetLinkDeque())[1]->m_bRestricted, 0);
    const CRDAbstractGeometry* g = Junction(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(NoEntryByClock(g), (std::map<uint8, uint32>{{9, 2}, {12, 1}}));
    // Turning left, the east arm is closed to the stem only in the rush hour.
    const struct
    {
        uint32 time;
        uint32 east;
    } cases[] = {{kNoon, 0}, {kRushHour, 2}};
    for (const auto& c : cases) {
        targetTime = c.time;
        Build({"2", "1", "3"});
        g = Junction(0);
        ASSERT_NE(g, nullptr) << c.time;
        EXPECT_EQ(NoEntryByClock(g), (std::map<uint8, uint32>{{3, c.east}, {12, 1}})) << c.time;
    }
}

// The evaluator grid of the path search's tests (odd rows one-way eastwards): its turn
// restrictions bind every vehicle, the one at the middle column across a tile border.
struct GridCase
{
    const char* name;
    int32 mode;
    const char *from, *via; // the link travelled up to the node via
    const char* closed;     // the far node of the connection closed to it, or null
    const char* wrongWay;   // the far node of the connection one-way towards via, or null
};

class GridAnswers : public AGFixtureTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(GridAnswers, ConnectionsAtTheNode)
{
    const GridCase& c = GetParam();
    OpenFixture("evalgrid", 49);
    CBaseRoute empty(0, 0);
    CRoutePreferencesModule preferences(nullptr);
    preferences.SetTransportMode(c.mode);
    shared_ptr<CAGAccessEvaluator> evaluator =
        CAGAccessEvaluator::Create(preferences.GetData(), &empty);
    ASSERT_TRUE(evaluator);
    CAGBuilder builder(tools.get(), &empty, preferences.GetData(), evaluator.get());
    TAGAttributes in;
    in.m_uuid = LinkBetween(graph, c.from, c.via);
    const auto it = std::find_if(graph.begin(), graph.end(),
                                 [&](const GraphLink& g) { return g.id == in.m_uuid; });
    ASSERT_NE(it, graph.end());
    in.m_bReversed = it->from != c.from;
    ASSERT_TRUE(builder.GetAGLinkAttribute(in));
    vector<TAGAttributes> out;
    ASSERT_TRUE(builder.ReadNodeConnections(in, out));
    ASSERT_GE(out.size(), 2u);
    for (const TAGAttributes& x : out) {
        const auto g = std::find_if(graph.begin(), graph.end(),
                                    [&](const GraphLink& l) { return l.id == x.m_uuid; });
        ASSERT_NE(g, graph.end());
        const std::string far = g->from == c.via ? g->to : g->from;
        EXPECT_EQ(x.m_bRestricted, c.closed && far == c.closed) << far;
        EXPECT_EQ(x.m_bWrongWay, c.wrongWay && far == c.wrongWay) << far;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, GridAnswers,
    ::testing::Values(
        GridCase{"InsideTheTile", kTransportCar, "0_0", "1_0", "1_1", nullptr},
        GridCase{"AcrossTheTileBorder", kTransportLorry, "2_0", "3_0", "3_1", nullptr},
        GridCase{"BicycleOnTheOneWayRow", kTransportBicycle, "1_0", "1_1", nullptr, "0_1"},
        GridCase{"Pedestrian", kTransportPedestrian, "0_0", "1_0", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(AGAccessFixtureTest, RunFailsWithoutAnEvaluator)
{
    CBaseRoute route(0, 0);
    CRoutePreferencesModule preferences(nullptr);
    preferences.SetRouteType(7); // no route type the search knows
    EXPECT_FALSE(CAGAccessEvaluator::Create(preferences.GetData(), &route));
    CAGBuilder builder(tools.get(), &route, preferences.GetData(), nullptr);
    EXPECT_FALSE(builder.Run());
}

} // namespace
