// Links around a position, along a path and inside a corridor against brute-force geometry;
// heading queries and the nearest-link lists.

#include "MapQueriesSupport.h"

#include <map>

using namespace mqtest;
using DBTools::CDBTools;

namespace {

class Around : public MapQueriesTest
{
protected:
    // Exact packed distance between a point and a polyline.
    static double PackedDistance(const std::vector<zp::WgsPoint>& line, const zp::WgsPoint& p)
    {
        double best = std::numeric_limits<double>::infinity();
        for (size_t i = 1; i < line.size(); ++i)
            best = std::min(best, SegmentDistance(zp::Vec2<int32>(line[i - 1].x, line[i - 1].y),
                                                  zp::Vec2<int32>(line[i].x, line[i].y),
                                                  zp::Vec2<int32>(p.x, p.y)));
        if (line.size() == 1)
            best = std::hypot(double(line[0].x) - p.x, double(line[0].y) - p.y);
        return best;
    }
    static bool Cross(const zp::WgsPoint& a, const zp::WgsPoint& b, const zp::WgsPoint& c,
                      const zp::WgsPoint& d)
    {
        auto side = [](const zp::WgsPoint& p, const zp::WgsPoint& q, const zp::WgsPoint& r) {
            const double v = (double(q.x) - p.x) * (double(r.y) - p.y) -
                             (double(q.y) - p.y) * (double(r.x) - p.x);
            return v > 0 ? 1 : v < 0 ? -1 : 0;
        };
        return side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0;
    }
    // Exact distance between two polylines: 0 where segments cross, else a vertex is nearest.
    static double LineToLine(const std::vector<zp::WgsPoint>& a, const std::vector<zp::WgsPoint>& b)
    {
        for (size_t i = 1; i < a.size(); ++i)
            for (size_t j = 1; j < b.size(); ++j)
                if (Cross(a[i - 1], a[i], b[j - 1], b[j]))
                    return 0.0;
        double best = std::numeric_limits<double>::infinity();
        for (const auto& p : a)
            best = std::min(best, PackedDistance(b, p));
        for (const auto& p : b)
            best = std::min(best, PackedDistance(a, p));
        return best;
    }
};

TEST_F(Around, LinksAroundAPositionAreTheOraclesSet)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        const uint32 radius = 60;
        for (const zp::WgsPoint& p : RandomPositions(400, 5000, 31)) {
            std::set<uint64> got;
            bool duplicate = false;
            ASSERT_TRUE(tools->GetMMLinksAroundPosition(
                p, radius,
                CDBTools::TMMLinkCallback([&](uint64 id, TLinkAllData& l, TLinkRoutingData& r) {
                    duplicate = duplicate || !got.insert(id).second;
                    EXPECT_EQ(id, (uint64(l.dwSquare) << 32) | l.dwUniqueLinkID);
                    EXPECT_EQ(r.dwLinkOffset, l.dwUniqueLinkID);
                    return true;
                })));
            EXPECT_FALSE(duplicate);
            for (const OracleLink& l : links) {
                const double d = LinkDistance(l, p);
                const uint64 id = (uint64(l.tile) << 32) | l.offset;
                if (d <= 2.0 * radius - 2) {
                    EXPECT_TRUE(got.count(id)) << "missing link " << l.offset;
                }
                if (got.count(id)) { // nothing beyond the radius
                    EXPECT_LE(d, 2.0 * radius + 2);
                }
            }
        }
        // radius 0: nothing
        int calls = 0;
        ASSERT_TRUE(tools->GetMMLinksAroundPosition(
            links[0].points[0], 0,
            CDBTools::TMMLinkCallback([&](uint64, TLinkAllData&, TLinkRoutingData&) {
                ++calls;
                return true;
            })));
        EXPECT_EQ(calls, 0);
        // a callback answering false ends the query with false
        EXPECT_FALSE(tools->GetMMLinksAroundPosition(
            links[0].points[0], 50,
            CDBTools::TMMLinkCallback(
                [](uint64, TLinkAllData&, TLinkRoutingData&) { return false; })));
    }
}

TEST_F(Around, CorridorHoldsTheLinksNearThePath)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        // the path: a few links' points one after the other (not necessarily connected)
        std::vector<zp::WgsPoint> path;
        for (size_t k = 0; k < links.size() && path.size() < 12; k += 3)
            for (const auto& q : links[k].points)
                path.push_back(q);
        const uint32 boundaries[] = {0, uint32(path.size() / 2), uint32(path.size() - 1)};
        const uint32 width = 15;
        zp::vector<zp::vector<CDBTools::TSectionLink>> out;
        ASSERT_TRUE(tools->FindMapLinksAroundCorridor(path.data(), uint32(path.size()), boundaries,
                                                      3, width, false, 10, out));
        ASSERT_EQ(out.size(), 2u);
        const double J =
            std::max(zp::UnitsForMetres(zp::Vec2<int32>(path[0].x, path[0].y), width, true),
                     zp::UnitsForMetres(zp::Vec2<int32>(path[0].x, path[0].y), width, false));
        for (uint32 s = 0; s < 2; ++s) {
            std::vector<zp::WgsPoint> section(path.begin() + boundaries[s],
                                              path.begin() + boundaries[s + 1] + 1);
            std::map<uint64, int> listed;
            for (const auto& r : out[s]) {
                listed[(uint64(r.tileId) << 32) | r.linkId] |= 1 << r.direction;
                // all link points (unmatched ones counted at J) over the matched ones
                EXPECT_GE(r.averageDistance, 0);
            }
            for (const auto& e : listed)
                EXPECT_EQ(e.second, 3); // both directions, one average
            for (const OracleLink& l : links) {
                const uint64 id = (uint64(l.tile) << 32) | l.offset;
                double nearestPoint = std::numeric_limits<double>::infinity();
                for (const auto& q : l.points)
                    nearestPoint = std::min(nearestPoint, PackedDistance(section, q));
                if (nearestPoint < J - 2) {
                    EXPECT_TRUE(listed.count(id)) << "section " << s << " link " << l.offset;
                }
                if (listed.count(id)) {
                    EXPECT_LT(LineToLine(l.points, section), J + 2);
                }
            }
        }
    }
}

TEST_F(Around, PathDirectionsAndWaypointCover)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    // along one long link, then the same points backwards
    const OracleLink* longest = &links[0];
    for (const OracleLink& l : links)
        if (l.points.size() >= longest->points.size() && LinkDistance(l, l.points.front()) == 0)
            longest = &l;
    std::vector<zp::WgsPoint> path = {longest->points.front(), longest->points.back()};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        std::vector<zp::WgsPoint> p = path;
        if (reversed)
            std::reverse(p.begin(), p.end());
        // a third boundary far from every link
        zp::WgsPoint far = p.back();
        far.y += 3200000 / 100; // 0.01 degree north
        p.push_back(far);
        const uint32 boundaries[] = {0, 1, 2};
        zp::vector<zp::vector<CDBTools::TSectionLink>> out;
        zp::vector<uint8> covered;
        ASSERT_TRUE(tools->FindMapLinksAroundPath(p.data(), 3, boundaries, 3, 10, false, 20.0, 0.5,
                                                  10, out, covered));
        ASSERT_EQ(covered.size(), 3u);
        EXPECT_EQ(covered[0], 1);
        EXPECT_EQ(covered[1], 1);
        EXPECT_EQ(covered[2], 0);
        bool found = false;
        for (const auto& r : out[0])
            if (r.linkId == longest->offset && r.tileId == longest->tile) {
                found = true;
                EXPECT_EQ(r.direction, reversed ? 0 : 1);
            }
        EXPECT_TRUE(found);
    }
}

TEST_F(Around, HeadingRangesWithOneWayAndTwoWayLinks)
{
    ASSERT_TRUE(Open(RoadFixtures()[0])); // the road grid: rows run east, odd rows one-way
    struct Row
    {
        const OracleLink* link;
        bool oneway;
    };
    std::vector<Row> rows;
    for (const OracleLink& l : links)
        if (l.points.size() == 2 && l.points[0].y == l.points[1].y && l.points[0].x < l.points[1].x)
            rows.push_back({&l, (l.routeFlags & 3) != 0});
    ASSERT_FALSE(rows.empty());
    int checked[2] = {0, 0};
    for (const Row& r : rows) {
        const zp::WgsPoint a = r.link->points[0], b = r.link->points[1];
        zp::WgsPoint p;
        p.x = (a.x + b.x) / 2;
        p.y = a.y + 40; // a few metres north of the row
        TLinkAllDataEx out(reader);
        // its own heading (90): found
        ASSERT_TRUE(tools->FindNearestLinkInHeading(p, out, -1, 0, 20, 85, 95));
        ASSERT_NE(out.dwSquare, 0u);
        EXPECT_EQ(out.dwUniqueLinkID, r.link->offset);
        // the reversed heading (270): only a two-way row qualifies
        ASSERT_TRUE(tools->FindNearestLinkInHeading(p, out, -1, 0, 20, 265, 275));
        if (r.oneway)
            EXPECT_TRUE(out.dwSquare == 0 || out.dwUniqueLinkID != r.link->offset);
        else
            EXPECT_EQ(out.dwUniqueLinkID, r.link->offset);
        // a range that no grid link runs in
        ASSERT_TRUE(tools->FindNearestLinkInHeading(p, out, -1, 0, 20, 95, 105));
        EXPECT_EQ(out.dwSquare, 0u);
        ++checked[r.oneway];
    }
    EXPECT_GT(checked[0], 0);
    EXPECT_GT(checked[1], 0);
}

TEST_F(Around, NearestAddressLinksAndStartLinks)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        const uint32 radius = 300, count = 5;
        for (const zp::WgsPoint& p : RandomPositions(200, 2000, 41)) {
            zp::vector<CDBTools::TMapObject> out;
            ASSERT_TRUE(tools->FindNearestAddressLinks(p, radius, count, out));
            std::vector<double> want;
            for (const OracleLink& l : links)
                if (l.nameOffset != 0xFFFFFFFFu)
                    want.push_back(LinkDistance(l, p) / 2.0);
            std::sort(want.begin(), want.end());
            if (want.size() < count || want[count - 1] > radius - 2)
                continue; // only where the five nearest lie well inside the walked square
            ASSERT_EQ(out.size(), count);
            std::vector<uint32> got;
            for (const auto& o : out) {
                got.push_back(o.distance);
                EXPECT_NE(o.nameOffset, 0xFFFFFFFFu);
            }
            std::sort(got.begin(), got.end());
            for (uint32 i = 0; i < count; ++i)
                EXPECT_NEAR(got[i], want[i], 1.01);
            // start links: the last record is the nearest link of the lowest class walked
            zp::vector<CDBTools::TMapObject> start;
            ASSERT_TRUE(tools->FindStartLinks(p, radius, 100, start));
            ASSERT_FALSE(start.empty());
            uint8 lowest = 255;
            for (const OracleLink& l : links)
                if (l.drawType != 5 && l.drawType <= 7)
                    lowest = std::min(lowest, l.drawType);
            if (lowest != 255 && start.back().drawType == lowest) {
                double nearest = std::numeric_limits<double>::infinity();
                for (const OracleLink& l : links)
                    if (l.drawType == lowest)
                        nearest = std::min(nearest, LinkDistance(l, p) / 2.0);
                // never nearer than the class's nearest link; equal when the walk saw every
                // tile (one tile of links)
                EXPECT_GE(start.back().distance + 1.01, nearest);
                std::set<uint32> linkTiles;
                for (const OracleLink& l : links)
                    linkTiles.insert(l.tile);
                if (linkTiles.size() == 1) {
                    EXPECT_NEAR(start.back().distance, nearest, 1.01);
                }
            }
        }
    }
}

TEST_F(Around, StreetNameInHeading)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    const OracleLink* row = nullptr;
    for (const OracleLink& l : links)
        if (l.points.size() == 2 && l.points[0].y == l.points[1].y && l.nameOffset != 0xFFFFFFFFu) {
            row = &l;
            break;
        }
    ASSERT_NE(row, nullptr);
    zp::WgsPoint p;
    p.x = (row->points[0].x + row->points[1].x) / 2;
    p.y = row->points[0].y + 30;
    zp::StringW name;
    ASSERT_TRUE(tools->GetStreetNameInHeading(p, 90.f, 10.f, 25.f, name));
    TLinkAllDataEx road(reader);
    ASSERT_TRUE(tools->GetLinkDrawData(row->offset, road, row->tile, 0x1401));
    ASSERT_FALSE(road.vNames.empty());
    EXPECT_EQ(Utf8(name.GetPtr()), Utf8(road.vNames[0].strName.GetPtr()));
    // no street runs at 45 degrees
    EXPECT_FALSE(tools->GetStreetNameInHeading(p, 45.f, 10.f, 25.f, name));
}

} // namespace
