// Filling route links from writer-made maps: the road grid's first link (0_0 to 1_0, 3200 units
// eastwards, 111 m, residential, ground rising from 100 m to 132 m along it) read whole, reversed,
// with and without a route-calculation link, for time and distance only; cuts and names over a
// hand-made draw record handed in as the builder's cache, with the grid link's route record.

#include "RouteMapSupport.h"

#include "Routing/Description/RDRouteLink.h"
#include "Routing/Module/RCLink.h"
#include "Routing/Module/RoutePreferences.h"

#include "DBTools/CountryDataResource.h"

#include "Platform/Math/GeoMath.h"
#include "Platform/Math/LocalScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace zp;
using dbtest::Wide;

namespace {

constexpr uint32 kGridTile = 2550083582u;
constexpr int64 kGridLink = int64(uint64(kGridTile) << 32); // record offset 0
constexpr double kUnits = 3200000.0;
const WgsPoint kFrom{4960, -12960}; // 0_0, ground 100 m
const WgsPoint kTo{8160, -12960};   // 1_0, ground 132 m

struct Profile
{
    const char* fixture;
    const char* world;
    bool elevations; // the bit-coded profile stores terrain profiles
};
const Profile kProfiles[] = {{"roadgrid-byte", "WM_7_271.map", false},
                             {"roadgrid-bit", "WM_7_409.map", true}};
const Profile& kWithElevations = kProfiles[1];

double Metres(const WgsPoint& a, const WgsPoint& b)
{
    double d = 0.0;
    GeoMath::Distance(a.y / kUnits, a.x / kUnits, b.y / kUnits, b.x / kUnits, d);
    return d;
}

// The builder's cache stand-in: always the same hand-made record.
class FixedDraw : public IRDLinkDataCache
{
public:
    bool Load(uint32 low, uint32 high) override
    {
        loads.push_back(uint64(high) << 32 | low);
        return readable;
    }
    const DBReader::TLinkAllData& GetCurrent() const override { return record; }

    DBReader::TLinkAllData record;
    std::vector<WgsPoint> points;
    std::vector<uint64> loads;
    bool readable = true;

    void SetPoints(std::vector<WgsPoint> p)
    {
        points = std::move(p);
        record.pPoints = points.data();
        record.nNumPoints = static_cast<int32>(points.size());
    }
};

class RDLinkAssignTest : public routetest::MapRootTest
{
protected:
    void Open(const Profile& p)
    {
        InstallFixture(p.fixture, p.world, p.world);
        ASSERT_TRUE(OpenTools(p.fixture, p.world));
    }
    // altitude NaN: the map has no elevation samples, the point no altitude. units: the
    // tolerance of the position in map units.
    static void ExpectPoint(const CCoordinate& c, const WgsPoint& p, double altitude,
                            double units = 0.01, double metres = 0.3)
    {
        EXPECT_NEAR(c.GetLatitude(), p.y / kUnits, units / kUnits);
        EXPECT_NEAR(c.GetLongitude(), p.x / kUnits, units / kUnits);
        ASSERT_EQ(c.HasAltitude(), !std::isnan(altitude));
        if (c.HasAltitude()) {
            EXPECT_NEAR(c.GetAltitude(), altitude, metres); // samples in quarter metres
        }
    }
};

TEST_F(RDLinkAssignTest, RefusesWithoutLinkToolsOrRecord)
{
    Open(kProfiles[0]);
    CRDRouteLink link;
    EXPECT_FALSE(IRDRouteLink::Assign(link, tools.get(), nullptr, -1, 0, 100, nullptr, nullptr));
    EXPECT_FALSE(IRDRouteLink::Assign(link, nullptr, nullptr, kGridLink, 0, 100, nullptr, nullptr));
    EXPECT_EQ(link.GetLinkKind(), 6u);
    EXPECT_EQ(link.GetLinkId(), -1);
    // no such record in the tile; a cache that cannot load the link
    EXPECT_FALSE(IRDRouteLink::Assign(link, tools.get(), nullptr, kGridLink | 0x7FFFFF, 0, 100,
                                      nullptr, nullptr));
    FixedDraw cache;
    cache.readable = false;
    EXPECT_FALSE(
        IRDRouteLink::Assign(link, tools.get(), &cache, kGridLink | 7, 0, 100, nullptr, nullptr));
    ASSERT_EQ(cache.loads.size(), 1u);
    EXPECT_EQ(cache.loads[0], uint64(kGridLink | 7));
}

TEST_F(RDLinkAssignTest, WholeLinkFromTheMapBothWays)
{
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(p.fixture);
        Open(p);
        const double metres = Metres(kFrom, kTo);
        struct Case
        {
            double start, end;
            bool reversed;
        } cases[] = {{0, 100, false}, {100, 0, true}};
        for (const Case& c : cases) {
            CRDRouteLink link;
            ASSERT_TRUE(IRDRouteLink::Assign(link, tools.get(), nullptr, kGridLink, c.start, c.end,
                                             nullptr, nullptr));
            EXPECT_EQ(link.GetLinkKind(), 3u);
            EXPECT_EQ(link.GetLinkId(), kGridLink);
            EXPECT_EQ(link.IsReversed(), c.reversed);
            ASSERT_EQ(link.GetShape().size(), 2u);
            const double none = std::nan("");
            ExpectPoint(*link.GetShape()[0], c.reversed ? kTo : kFrom,
                        p.elevations ? (c.reversed ? 132 : 100) : none);
            ExpectPoint(*link.GetShape()[1], c.reversed ? kFrom : kTo,
                        p.elevations ? (c.reversed ? 100 : 132) : none);
            // residential: draw type 5, 20 km/h by default; two-way, plain road
            const IRDRouteLinkAttributes& a = link.GetAttributes();
            EXPECT_EQ(a.GetMapDrawTypeFromClass(), 5u);
            EXPECT_DOUBLE_EQ(a.GetSpeed(), 20 / 3.6);
            EXPECT_FALSE(a.IsOneWay());
            EXPECT_FALSE(a.IsManoeuvre());
            ASSERT_EQ(a.GetNames().size(), 1u);
            EXPECT_EQ(a.GetNames()[0].nKind, 0);
            const CRDTimeDistance& td = link.GetTimeDistance();
            EXPECT_TRUE(td.IsValid());
            EXPECT_EQ(td.GetDistanceM(0), static_cast<uint32>(std::lround(metres)));
            EXPECT_EQ(td.GetTimeS(0), static_cast<uint32>(std::lround(metres / (20 / 3.6))));
            EXPECT_EQ(link.GetEnvelope().minX, kFrom.x);
            EXPECT_EQ(link.GetEnvelope().maxX, kTo.x);
        }
        CloseTools();
    }
}

TEST_F(RDLinkAssignTest, CalculationLinkGivesSpeedTimeAndRestriction)
{
    Open(kWithElevations);
    struct Case
    {
        uint16 code;
        uint32 restrictedPart; // 1 unrestricted, 2 restricted
        bool restricted;       // the code word passes as the restriction word
    } cases[] = {{0x0000, 1, false}, {0x0012, 2, true}, {0x0024, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CRCLink rc;
        rc.m_nLinkId = kGridLink;
        rc.m_ucDirection = 1;
        rc.m_dSpeed = 10.0;
        rc.m_uiLength = 111;
        rc.m_nTimeCost = 4;
        rc.m_usCode = c.code;
        rc.m_ucSideRoads = 2;
        CRDRouteLink link;
        ASSERT_TRUE(
            IRDRouteLink::Assign(link, tools.get(), nullptr, kGridLink, 100, 0, &rc, nullptr));
        EXPECT_EQ(link.GetLinkKind(), 0u);
        EXPECT_TRUE(link.IsReversed());
        EXPECT_TRUE(link.IsPlain());
        EXPECT_EQ(link.GetExtraTimeS(), 4u);
        EXPECT_EQ(link.GetPassedSideRoads(), 2u);
        EXPECT_DOUBLE_EQ(link.GetAttributes().GetSpeed(), 10.0);
        EXPECT_EQ(link.GetAttributes().HasRestriction(0xFFFF), c.restricted);
        EXPECT_EQ(link.GetTimeDistance().GetTimeS(c.restrictedPart), 11u);
        EXPECT_EQ(link.GetTimeDistance().GetDistanceM(c.restrictedPart), 111u);
        EXPECT_EQ(link.GetTimeDistance().GetDistanceM(0), 111u);
        ASSERT_EQ(link.GetShape().size(), 2u);
        ExpectPoint(*link.GetShape()[0], kTo, 132);
    }
}

TEST_F(RDLinkAssignTest, TimeAndDistanceOnlyKeepsTheEnvelope)
{
    Open(kProfiles[0]);
    CRoutePreferencesModule module(nullptr);
    module.SetResultDetails(1);
    CRDRouteLink link;
    ASSERT_TRUE(IRDRouteLink::Assign(link, tools.get(), nullptr, kGridLink, 0, 100, nullptr,
                                     &module.GetData()));
    EXPECT_TRUE(link.GetShape().empty());
    EXPECT_TRUE(link.GetAttributes().GetNames().empty());
    EXPECT_EQ(link.GetEnvelope().minX, kFrom.x);
    EXPECT_EQ(link.GetEnvelope().maxX, kTo.x);
    EXPECT_EQ(link.GetEnvelope().minY, kFrom.y);
    EXPECT_EQ(link.GetTimeDistance().GetTimeS(0), 0u);
    EXPECT_EQ(link.GetTimeDistance().GetDistanceM(0), 0u);
}

// A three-point record along the grid link, its two pieces equally long on the map tools' grid
// (percentages are measured there): cut points replace the first point of their piece (forward)
// or the one after it (reversed); altitudes follow the running distance from the start
// percentage over the grid link's elevation samples.
TEST_F(RDLinkAssignTest, CutsAtPercentagesReplaceTheirPiecesPoints)
{
    Open(kWithElevations);
    // kFrom, then points 63 and 126 grid units east of it (the last a little short of kTo)
    const LocalScale& grid = tools->GetLocalScale();
    const Vec2<int32> a = grid.ToLocal(Vec2<int32>(kFrom.x, kFrom.y));
    auto east = [&](int32 units) {
        const Vec2<int32> w = grid.FromLocal(Vec2<int32>(a.x + units, a.y));
        EXPECT_EQ(grid.ToLocal(Vec2<int32>(w.x, kFrom.y)).x, a.x + units);
        return WgsPoint{w.x, kFrom.y};
    };
    const WgsPoint mid = east(63);
    const WgsPoint end = east(126);
    // share of the whole link: on piece 0 below one half, else on piece 1
    auto at = [&](double share) {
        const WgsPoint& p = share < 0.5 ? kFrom : mid;
        const WgsPoint& q = share < 0.5 ? mid : end;
        const double t = share < 0.5 ? share * 2 : share * 2 - 1;
        return WgsPoint{static_cast<int32>(std::lround(p.x * (1 - t) + q.x * t)), kFrom.y};
    };
    auto ground = [](const WgsPoint& p) { return 100.0 + (p.x - kFrom.x) / 100.0; };
    struct Case
    {
        double start, end;
        std::vector<WgsPoint> expected;
    } cases[] = {
        {0, 100, {kFrom, mid, end}},         {50, 100, {mid, end}},
        {25, 75, {at(0.25), mid, at(0.75)}}, {10, 40, {at(0.1), at(0.4)}},
        {75, 25, {at(0.75), mid, at(0.25)}}, {100, 50, {end, mid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        FixedDraw cache;
        cache.SetPoints({kFrom, mid, end});
        cache.record.nbLinkDrawType = 2; // primary
        cache.record.nNumPoints = 3;
        CRDRouteLink link;
        ASSERT_TRUE(IRDRouteLink::Assign(link, tools.get(), &cache, kGridLink, c.start, c.end,
                                         nullptr, nullptr));
        ASSERT_EQ(link.GetShape().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectPoint(*link.GetShape()[i], c.expected[i], ground(c.expected[i]), 1.0, 0.6);
        double metres = 0.0;
        for (size_t i = 1; i < c.expected.size(); ++i)
            metres += Metres(c.expected[i - 1], c.expected[i]);
        EXPECT_EQ(link.GetTimeDistance().GetDistanceM(0), static_cast<uint32>(std::lround(metres)));
    }
}

TEST_F(RDLinkAssignTest, NamesByPriorityLimitsAndFlagsFromTheDrawRecord)
{
    Open(kProfiles[0]);
    FixedDraw cache;
    cache.SetPoints({kFrom, kTo});
    cache.record.nbLinkDrawType = 0; // motorway
    cache.record.dwDrawFlags =
        DBReader::kLDF_ONEWAY_FROM_TO | DBReader::kLDF_TUNNEL | DBReader::kLDF_ROUNDABOUT;
    cache.record.nbSpeedLimitFwd = 90;
    cache.record.nbSpeedLimitBwd = 255;
    struct Name
    {
        const char16_t* text;
        int32 kind;
    } names[] = {{u"Main", 0}, {u"B7", 7}, {u"A3", 3}, {u"Side", 0}, {u"E9", 9}};
    for (const Name& n : names) {
        DBReader::TLinkName name;
        name.strName.Set(n.text);
        name.nKind = n.kind;
        ASSERT_TRUE(cache.record.vNames.push_back(name));
    }
    struct Case
    {
        double start, end;
        double limit; // m/s, -1 none
    } cases[] = {{0, 100, 90 / 3.6}, {100, 0, -1.0}};
    for (const Case& c : cases) {
        CRDRouteLink link;
        ASSERT_TRUE(IRDRouteLink::Assign(link, tools.get(), &cache, kGridLink, c.start, c.end,
                                         nullptr, nullptr));
        const IRDRouteLinkAttributes& a = link.GetAttributes();
        // without a shield of the link's country, a route number's kind is its priority; plain
        // names (255) come last in the map's order
        std::vector<std::u16string> order;
        for (const DBReader::TLinkName& n : a.GetNames())
            order.push_back(n.strName.GetPtr());
        EXPECT_EQ(order, (std::vector<std::u16string>{u"A3", u"B7", u"E9", u"Main", u"Side"}));
        EXPECT_DOUBLE_EQ(a.GetSpeedLimit(Time::TSystemTime()), c.limit);
        EXPECT_TRUE(a.IsOneWay());
        EXPECT_TRUE(a.IsTunnel());
        EXPECT_TRUE(a.IsRoundabout());
        EXPECT_TRUE(a.IsManoeuvre()); // a roundabout without the manoeuvre mark
        EXPECT_FALSE(link.IsPlain() && link.GetLinkKind() == 0);
        EXPECT_DOUBLE_EQ(a.GetSpeed(), 110 / 3.6);
    }
}

// Route numbers of a country with shields of kinds 1 (priority 10) and 2 (priority 20) in the
// generated country data: those rank by their shield, other kinds by their value.
TEST_F(RDLinkAssignTest, ShieldsOfTheLinksCountryRankRouteNumbers)
{
    Open(kProfiles[0]);
    const std::string path = std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/Countries.proto";
    shared_ptr<CCountryDataResource> countries = make_shared<CCountryDataResource>();
    ASSERT_TRUE(countries->Load(Wide(path).c_str(), TLanguageCode("eng", 2)));
    CCountryDataResource::SetInstance(countries);
    uint16 germany = 0;
    for (uint16 n = 1; n < 255 && germany == 0; ++n) {
        const char* iso = reader->GetAdminCountryIso(n);
        if (iso != nullptr && std::string(iso) == "DEU")
            germany = n;
    }
    ASSERT_NE(germany, 0);
    FixedDraw cache;
    cache.SetPoints({kFrom, kTo});
    cache.record.nbLinkDrawType = 2;
    const std::pair<const char16_t*, int32> names[] = {
        {u"Main", 0}, {u"N2", 2}, {u"Y30", 30}, {u"M1", 1}, {u"X7", 7}};
    for (const auto& n : names) {
        DBReader::TLinkName name;
        name.strName.Set(n.first);
        name.nKind = n.second;
        ASSERT_TRUE(cache.record.vNames.push_back(name));
    }
    struct Case
    {
        int16 country;
        std::vector<std::u16string> order;
    } cases[] = {
        {static_cast<int16>(germany), {u"X7", u"M1", u"N2", u"Y30", u"Main"}},
        {255, {u"M1", u"N2", u"X7", u"Y30", u"Main"}}, // no country: kinds only
    };
    for (const Case& c : cases) {
        cache.record.wCountry = c.country;
        CRDRouteLink link;
        ASSERT_TRUE(
            IRDRouteLink::Assign(link, tools.get(), &cache, kGridLink, 0, 100, nullptr, nullptr));
        std::vector<std::u16string> order;
        uint32 previous = 0;
        for (const DBReader::TLinkName& n : link.GetAttributes().GetNames()) {
            order.push_back(n.strName.GetPtr());
            // Each name carries the priority it was ranked by; a plain name has none.
            EXPECT_GE(n.nbPriority, previous);
            previous = n.nbPriority;
            if (n.nKind == 0) {
                EXPECT_EQ(n.nbPriority, 255u);
            }
        }
        EXPECT_EQ(order, c.order);
    }
    CCountryDataResource::SetInstance(shared_ptr<CCountryDataResource>());
}

} // namespace
