// The queries' small pieces: result orders, the nearest-N list, chain keys, corridor boxes, the
// polyline position ratio and the search flag masks.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/DBTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace DBTools;

namespace {

class QueryPieces : public zptest::PlatformTest
{
};

CDBTools::TMapObject Object(uint32 distance, uint32 lowPriority = 0)
{
    CDBTools::TMapObject o;
    o.distance = distance;
    o.lowPriority = lowPriority;
    return o;
}

TEST_F(QueryPieces, MapObjectBeforeKeepsNearPreferredLinksFirst)
{
    struct Case
    {
        uint32 preferred, other; // distances of a preferred and a less preferred record
        bool preferredFirst;
    };
    const Case cases[] = {{25, 16, true}, {30, 16, false}, {19, 1, true},
                          {5, 9, true},   {40, 29, false}, {40, 31, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preferred << " vs " << c.other);
        const auto a = Object(c.preferred, 0), b = Object(c.other, 1);
        EXPECT_EQ(MapObjectBefore(a, b), c.preferredFirst);
        EXPECT_EQ(MapObjectBefore(b, a), !c.preferredFirst);
    }
    // one priority: the nearer first, equal ones equivalent
    EXPECT_TRUE(MapObjectBefore(Object(3, 1), Object(4, 1)));
    EXPECT_FALSE(MapObjectBefore(Object(4, 0), Object(4, 0)));
}

TEST_F(QueryPieces, PushNearestResultKeepsTheNNearest)
{
    struct Case
    {
        uint32 n;
        std::vector<uint32> offered;
        std::vector<uint32> kept; // in list order
    };
    const Case cases[] = {
        {3, {50, 10, 30, 20, 40}, {30, 10, 20}}, // a max-heap, the farthest first
        {3, {50, 10}, {50, 10}},                 // below N: arrival order
        {1, {7, 3, 3, 9}, {3}},
        {2, {5, 5, 5}, {5, 5}},
    };
    for (const Case& c : cases) {
        zp::vector<CDBTools::TMapObject> list;
        for (uint32 i = 0; i < c.offered.size(); ++i) {
            CDBTools::TMapObject o = Object(c.offered[i]);
            o.linkId = i;
            PushNearestResult(list, c.n, o);
        }
        ASSERT_EQ(list.size(), c.kept.size());
        std::vector<uint32> got;
        for (const auto& o : list)
            got.push_back(o.distance);
        if (list.size() == c.n && c.n > 1) {
            EXPECT_EQ(got[0], *std::max_element(c.kept.begin(), c.kept.end()));
            std::sort(got.begin(), got.end());
            std::vector<uint32> want = c.kept;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(got, c.kept);
        }
        // an equally near newcomer never displaces a kept record
        if (c.n == 1) {
            EXPECT_EQ(list[0].linkId, 1u);
        }
        SortByDistance(list);
        for (uint64 i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].distance, list[i].distance);
    }
}

TEST_F(QueryPieces, ChainKeysAndCandidateOrders)
{
    zp::deque<uint64> chain;
    uint32 total = 0;
    TLinkRoutingData link;
    link.dwLinkOffset = 5;
    link.dwLinkTileId = 0x1234;
    link.dwLength = 40;
    ASSERT_TRUE(AppendChainLink(chain, total, link, true, false));
    ASSERT_TRUE(AppendChainLink(chain, total, link, false, false));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], (uint64(0x1234) << 32) | 10); // backward: at the front
    EXPECT_EQ(chain[1], (uint64(0x1234) << 32) | 11);
    EXPECT_EQ(total, 80u);
    link.dwLinkOffset = 0x80000001u; // the top bit is lost in 32 bits
    ASSERT_TRUE(AppendChainLink(chain, total, link, true, true));
    EXPECT_EQ(chain[2], (uint64(0x1234) << 32) | 2);

    std::vector<TSectionCandidate> c(3);
    c[0].tileId = 2;
    c[0].squaredDistance = 1;
    c[1].tileId = 1;
    c[1].linkId = 7;
    c[1].squaredDistance = 9;
    c[2].tileId = 1;
    c[2].linkId = 7;
    c[2].squaredDistance = 4;
    std::make_heap(c.begin(), c.end(), SectionCandidateBefore);
    std::sort_heap(c.begin(), c.end(), SectionCandidateBefore);
    EXPECT_EQ(c[0].squaredDistance, 4u);
    EXPECT_EQ(c[1].squaredDistance, 9u);
    EXPECT_EQ(c[2].tileId, 2u);

    // the gap-filling queue hands out the path nearest to the target first
    std::vector<zp::shared_ptr<TPathFillList>> queue;
    for (uint64 d : {40, 10, 25}) {
        auto p = zp::make_shared<TPathFillList>();
        p->targetDistance = d;
        queue.push_back(p);
        std::push_heap(queue.begin(), queue.end(),
                       [](const auto& a, const auto& b) { return PathFillBefore(b, a); });
    }
    std::vector<uint64> order;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(),
                      [](const auto& a, const auto& b) { return PathFillBefore(b, a); });
        order.push_back(queue.back()->targetDistance);
        queue.pop_back();
    }
    EXPECT_EQ(order, (std::vector<uint64>{10, 25, 40}));
    EXPECT_FALSE(PathFillBefore(zp::shared_ptr<TPathFillList>(), zp::make_shared<TPathFillList>()));
}

TEST_F(QueryPieces, CorridorBoxes)
{
    struct Case
    {
        std::vector<zp::WgsPoint> points;
        std::vector<std::pair<uint32, uint32>> runs; // [first, end) of each box
    };
    const int32 side = 100, margin = 7;
    const Case cases[] = {
        // two points closer than the side: one box over both
        {{{1000, 1000}, {1030, 1040}}, {{0, 2}}},
        // a straight run: boxes of the side sharing their boundary points
        {{{1000, 9}, {1060, 9}, {1120, 9}, {1180, 9}, {1240, 9}}, {{0, 3}, {2, 5}}},
        // the last point closes by size and as the last: no further box
        {{{1000, 9}, {1050, 9}, {1100, 9}}, {{0, 3}}},
    };
    for (const Case& c : cases) {
        zp::vector<TCorridorBox> boxes;
        for (uint32 i = 0; i < c.points.size(); ++i)
            ASSERT_TRUE(
                AddPathPoint(boxes, c.points.data(), i, i + 1 == c.points.size(), side, margin));
        ASSERT_EQ(boxes.size(), c.runs.size());
        for (uint32 b = 0; b < boxes.size(); ++b) {
            EXPECT_EQ(boxes[b].first, c.runs[b].first);
            EXPECT_EQ(boxes[b].end, c.runs[b].second);
            int32 x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
            for (uint32 i = boxes[b].first; i < boxes[b].end; ++i) {
                x0 = std::min(x0, c.points[i].x);
                y0 = std::min(y0, c.points[i].y);
                x1 = std::max(x1, c.points[i].x);
                y1 = std::max(y1, c.points[i].y);
            }
            EXPECT_EQ(boxes[b].bounds[0], x0 - margin);
            EXPECT_EQ(boxes[b].bounds[1], y0 - margin);
            EXPECT_EQ(boxes[b].bounds[2], x1 + margin);
            EXPECT_EQ(boxes[b].bounds[3], y1 + margin);
        }
    }
}

TEST_F(QueryPieces, PositionRatioAlongAPolyline)
{
    const zp::WgsPoint line[] = {{0, 0}, {3000, 0}, {3000, 4000}};
    float segment = -1.f;
    // rounded integer distances on the given coordinates: 3000 + 2000 of 7000
    EXPECT_NEAR(PositionRatioOnPolyline(line, 3, {3000, 2000}, 1, segment), 5000.f / 7000.f, 1e-6);
    EXPECT_NEAR(segment, 0.5f, 1e-6);
    EXPECT_EQ(PositionRatioOnPolyline(line, 3, {0, 0}, 0, segment), 0.f);
    const zp::WgsPoint dot[] = {{5, 5}, {5, 5}};
    EXPECT_EQ(PositionRatioOnPolyline(dot, 2, {5, 5}, 0, segment), 0.f);
    EXPECT_EQ(segment, 0.f);
}

TEST_F(QueryPieces, CandidateTypeByClassRules)
{
    const uint32 E = 0xFFFFFFFFu;
    struct Case
    {
        uint32 l0, l1, l2; // candidate distances (local units), E empty
        uint32 preferred;
        uint8 drawType2;
        uint32 attributes2;
        int32 type;
    };
    const Case cases[] = {
        {50, 60, E, 0, 255, 0, 0},         // the nearest is preferred
        {115, 100, E, 0, 255, 0, 0},       // a usable one 15 nearer: preferred within 20 wins
        {125, 100, E, 0, 255, 0, 1},       // 25 nearer: the usable one
        {E, 100, 40, 0, 255, 0, 1},        // unusable nearest, usable within 100
        {E, 200, 40, 0, 255, 0, 2},        // usable more than 100 farther: the unusable
        {120, 150, 40, 0, 255, 0, 0},      // preferred within 100 of the best, usable beyond
        {130, 100, 40, 0, 255, 0, 1},      // preferred farther than the usable + 20
        {130, 160, 40, 0, 255, 0, 0},      // usable beyond 100 of the best
        {100, 100, 40, 0x40, 3, 0x10, 2},  // a recommended bicycle link 60 nearer
        {100, 100, 40, 0x40, 22, 0x10, 0}, // ... but not of draw type 22
        {E, E, 40, 0, 255, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l0 << "/" << c.l1 << "/" << c.l2);
        CDBTools::TMapObject k[3];
        k[0].distance = c.l0;
        k[1].distance = c.l1;
        k[2].distance = c.l2;
        k[2].drawType = c.drawType2;
        k[2].attributes = c.attributes2;
        const uint32 g = std::min(c.l0, std::min(c.l1, c.l2));
        EXPECT_EQ(CDBTools::ChooseMapObjectType(g, k, c.preferred, false), c.type);
    }
    // classification off: candidate 0 or nothing
    CDBTools::TMapObject k[3];
    EXPECT_EQ(CDBTools::ChooseMapObjectType(5, k, 0, true), -1);
    k[0].distance = 5;
    EXPECT_EQ(CDBTools::ChooseMapObjectType(5, k, 0, true), 0);
}

TEST_F(QueryPieces, SearchFlagMasks)
{
    struct Case
    {
        int32 flags;
        uint32 preferred, mode, drawFlags, drawType;
    };
    const Case cases[] = {
        {-1, 0, 0, 0, 255},          {0x200, 0, 0x200, 0, 255},   {0x280, 0, 0x200, 0, 255},
        {0x80, 0, 0x80, 0, 255},     {0x60, 0x40, 0x20, 0, 255},  {0x18, 0x10, 0x08, 0x44000, 22},
        {0x4000, 0, 0x4000, 0, 255}, {0x4208, 0, 0x4200, 0, 255}, {0x50, 0x10, 0, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CDBTools::TSearchMasks m = CDBTools::MasksFromSearchFlags(c.flags);
        EXPECT_EQ(m.preferred, c.preferred);
        EXPECT_EQ(m.mode, c.mode);
        EXPECT_EQ(m.excludedDrawFlags, c.drawFlags);
        EXPECT_EQ(m.excludedDrawType, c.drawType);
    }
}

} // namespace
