// Search limits: the row by distance key and mode, the free modes, the debug switches, the
// alternating window steps, the cap, and rules that name UF levels the map lacks.

#include "LinkEvalSupport.h"

#include "Routing/Dijkstra/RoutingDijkstraLimits.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace evaltest;

namespace {

class SearchLimitsTest : public zptest::PlatformTest
{
protected:
    void TearDown() override
    {
        SetRoutingDebugFlags(0);
        zptest::PlatformTest::TearDown();
    }
    static CRouteWaypoint At(int32 x, int32 y)
    {
        CRouteWaypoint w(0);
        CCoordinate c;
        c.SetLatitude(y / 3200000.0);
        c.SetLongitude(x / 3200000.0);
        w.SetPosition(c);
        return w;
    }
    // A destination due north of (0, 0) at the first unit whose distance reaches metres.
    static CRouteWaypoint North(int32 metres)
    {
        int32 lo = 0, hi = 200000000; // 62.5 degrees: beyond any test distance
        while (lo < hi) {
            const int32 mid = lo + (hi - lo) / 2;
            Vec2<int32> a(0, 0), b(0, mid);
            if (GeoDistancePackedInt(&a, &b) >= metres)
                hi = mid;
            else
                lo = mid + 1;
        }
        return At(0, lo);
    }
};

TEST_F(SearchLimitsTest, RowsByDistance)
{
    CDefRoutingParams params;
    const TestPrefs car = MakePrefs(&params, Request());
    const CRouteWaypoint origin = At(0, 0);
    struct Row
    {
        int32 metres;
        uint32 mode, maxVisited;
    } rows[] = {
        {2499, 0, 12000},    {2500, 0, 1000000}, {10000, 1, 1500000}, {40000, 1, 1500000},
        {49000, 0, 1000000}, {50000, 0, 1500000}, {5000, 2, 3000000},  {3000000, 0, 10000000},
    };
    for (const Row& row : rows) {
        CRoutingDijkstraLimits limits;
        ASSERT_TRUE(limits.Init(origin, North(row.metres), car, nullptr, row.mode));
        EXPECT_EQ(limits.GetMaxVisited(), row.maxVisited) << row.metres << " mode " << row.mode;
        EXPECT_TRUE(limits.UseUF());
        EXPECT_FALSE(limits.IsNoLimits());
    }
    // Walking and cycling: no window and no cap, yet four times the row's cap as the size.
    Request bike;
    bike.mode = kTransportBicycle;
    CRoutingDijkstraLimits free;
    ASSERT_TRUE(free.Init(origin, North(2000), MakePrefs(&params, bike), nullptr, 0));
    EXPECT_EQ(free.GetMaxVisited(), 48000u);
    EXPECT_TRUE(free.IsNoLimits());
    EXPECT_FALSE(free.UseUF());
    for (int i = 0; i < 50000; ++i)
        free.CountSettled(true, 4);
    EXPECT_TRUE(free.Allows(true, 4));
    // The debug switches: bit 0 no UF replacement, bit 1 no limits.
    SetRoutingDebugFlags(3);
    CRoutingDijkstraLimits debug;
    ASSERT_TRUE(debug.Init(origin, North(2000), car, nullptr, 0));
    EXPECT_FALSE(debug.UseUF());
    EXPECT_TRUE(debug.IsNoLimits());
    EXPECT_EQ(debug.GetMaxVisited(), 48000u);
}

TEST_F(SearchLimitsTest, CapAndWindowSteps)
{
    CDefRoutingParams params;
    CRoutingDijkstraLimits limits;
    ASSERT_TRUE(limits.Init(At(0, 0), North(1000), MakePrefs(&params, Request()), nullptr, 0));
    // A map without UF levels: only the class-4 rule can fire (against class 3).
    EXPECT_EQ(limits.GetDirection(true).sUFLevelLimit, -1);
    for (int i = 0; i < 3999; ++i)
        limits.CountSettled(false, 4);
    for (int i = 0; i < 1000; ++i)
        limits.CountSettled(false, 3);
    EXPECT_EQ(limits.GetDirection(false).sClassFloor, 4); // 3999 class-4 links: not yet
    limits.CountSettled(false, 4);
    for (int i = 0; i < 256; ++i) // steps alternate: the backward one comes within two
        limits.CountSettled(true, 0);
    EXPECT_EQ(limits.GetDirection(false).sClassFloor, 3);
    EXPECT_EQ(limits.GetDirection(false).sUFReplaceLimit, 0);
    EXPECT_EQ(limits.GetDirection(true).sClassFloor, 4);
    EXPECT_FALSE(limits.Allows(false, 4));
    EXPECT_TRUE(limits.Allows(false, 3));
    EXPECT_TRUE(limits.Allows(true, 4));
    EXPECT_TRUE(limits.Allows(false, 5));
    // Class 3 against the missing UF level never holds, however many links.
    for (int i = 0; i < 6000; ++i)
        limits.CountSettled(false, 3);
    EXPECT_EQ(limits.GetDirection(false).sClassFloor, 3);
    // The cap: 12,000 settled links in all.
    while (limits.GetVisited() < 12000)
        limits.CountSettled(true, 0);
    EXPECT_FALSE(limits.Allows(true, 0));
    EXPECT_FALSE(limits.Allows(false, 3));
}

TEST_F(SearchLimitsTest, RulesAndUFLevels)
{
    CDefRoutingParams params;
    CRoutingDijkstraLimits limits;
    ASSERT_TRUE(limits.Init(At(0, 0), North(1000), MakePrefs(&params, Request()), nullptr, 0));
    CRoutingDijkstraLimits::TLimitsDirection rec = {};
    rec.sClassFloor = 4;
    rec.sUFLevelLimit = 1; // two UF levels
    rec.auiVisited[2] = 3000;
    rec.auiVisited[6] = 60;   // UF level 1
    rec.auiVisited[5] = 2940; // UF level 0
    EXPECT_EQ(limits.CountClass(rec, 2), 3000u);
    EXPECT_EQ(limits.CountClass(rec, 254), 60u);
    EXPECT_EQ(limits.CountClassAndAbove(rec, 254), 3000u); // UF levels 0 and 1
    EXPECT_EQ(limits.CountClassAndAbove(rec, 255), 2940u);
    EXPECT_EQ(limits.CountClassAndAbove(rec, 2), 3000u + 2940u + 60u);
    // class 2 against UF level 1 (255 - 1 = 254): 3000, 3000, 50
    EXPECT_TRUE(limits.IsRuleMet(rec, 2, 254));
    rec.auiVisited[6] = 40;
    EXPECT_FALSE(limits.IsRuleMet(rec, 2, 254));
    EXPECT_FALSE(limits.IsRuleMet(rec, 2, 256)); // a level the map cannot have
    EXPECT_FALSE(limits.IsRuleMet(rec, 5, 4));   // class 5 has no rules
    // UF-only windows drop the lowest levels, never level 0.
    limits.SetClassLimit(true, 254);
    const auto& fwd = limits.GetDirection(true);
    EXPECT_EQ(fwd.sClassFloor, -1);
    EXPECT_EQ(fwd.sUFLevelLimit, 1);
    EXPECT_EQ(fwd.sUFReplaceLimit, 0);
    EXPECT_FALSE(limits.Allows(true, 0));
    EXPECT_TRUE(limits.Allows(true, 254));
    EXPECT_FALSE(limits.Allows(true, 253));
    limits.SetClassLimit(true, 255);
    EXPECT_EQ(fwd.sUFLevelLimit, 0);
    EXPECT_FALSE(limits.Allows(true, 254));
    EXPECT_TRUE(limits.Allows(true, 255));
}

} // namespace
