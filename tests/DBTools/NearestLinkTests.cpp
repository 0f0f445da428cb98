// The nearest link of a position against a brute-force scan of every decoded link, the class
// rules, and the per-link reads.

#include "MapQueriesSupport.h"

using namespace mqtest;
using DBTools::CDBTools;

namespace {

class NearestLink : public MapQueriesTest
{
};

TEST_F(NearestLink, AnyClassMatchesTheBruteForceScan)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        TLinkAllDataEx out(reader);
        // positions over the roads and up to ~1.5 km around them
        for (const zp::WgsPoint& p : RandomPositions(2000, 50000, 17)) {
            int32 distance = 0, segment = 0;
            ASSERT_TRUE(tools->FindNearestMapObjects(p, &out, distance, segment, 0x402, -1, 0,
                                                     CDBTools::TLinkFilter()));
            double best = std::numeric_limits<double>::infinity();
            for (const OracleLink& l : links)
                best = std::min(best, LinkDistance(l, p));
            if (best > 10000.0) { // beyond 5000 m: no match
                EXPECT_EQ(distance, 2147483647);
                continue;
            }
            ASSERT_NE(distance, 2147483647) << p.x << "," << p.y;
            // metres are the local distance halved; projection in 1/1024 steps may move the
            // local distance by one unit
            EXPECT_NEAR(distance, best / 2.0, 1.01) << p.x << "," << p.y;
            const OracleLink* chosen = FindLink(out.dwSquare, out.dwUniqueLinkID);
            ASSERT_NE(chosen, nullptr);
            EXPECT_NEAR(LinkDistance(*chosen, p), best, 1.5);
            ASSERT_GE(segment, 0);
            ASSERT_LT(segment + 1, out.nNumPoints);
            EXPECT_EQ(out.dwQueryTile, out.dwSquare);
            EXPECT_GE(out.dQuery1, 0.0);
            EXPECT_LE(out.dQuery1, 1.0);
            // the projected point lies on the matched segment, about the distance away
            const zp::Vec2<int32> q = scale.ToLocal(zp::Vec2<int32>(out.ptQuery.x, out.ptQuery.y));
            const zp::Vec2<int32> pl = scale.ToLocal(zp::Vec2<int32>(p.x, p.y));
            EXPECT_NEAR(std::hypot(double(q.x) - pl.x, double(q.y) - pl.y), best, 2.5);
        }
    }
}

TEST_F(NearestLink, RadiusIsOnePassAndNothingBeyondIt)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    TLinkAllDataEx out(reader);
    for (const zp::WgsPoint& p : RandomPositions(300, 20000, 5)) {
        int32 distance = 0, segment = 0;
        ASSERT_TRUE(tools->FindNearestMapObjects(p, &out, distance, segment, 0x402, -1, 40,
                                                 CDBTools::TLinkFilter()));
        double best = std::numeric_limits<double>::infinity();
        for (const OracleLink& l : links)
            best = std::min(best, LinkDistance(l, p));
        if (distance == 2147483647) {
            EXPECT_EQ(segment, 2147483647);
            EXPECT_GT(best, 80.0 - 2); // nothing within 40 m
        } else {
            EXPECT_LE(distance, 40);
            EXPECT_NEAR(distance, best / 2.0, 1.01);
        }
    }
}

TEST_F(NearestLink, PositionOnALinkAndExcludedDrawTypes)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    TLinkAllDataEx out(reader);
    // a shape point of every link: distance 0, side 0
    for (const OracleLink& l : links) {
        const zp::WgsPoint p = l.points[l.points.size() / 2];
        int32 distance = 0, segment = 0;
        ASSERT_TRUE(tools->FindNearestMapObjects(p, &out, distance, segment, 0x402, -1, 0,
                                                 CDBTools::TLinkFilter()));
        EXPECT_EQ(distance, 0);
        EXPECT_EQ(out.nQuerySide, 0);
        EXPECT_EQ(out.ptQuery, p);
    }
    // a filter that refuses every link of one draw type: never chosen
    const uint8 refused = links[0].drawType;
    CDBTools::TLinkFilter filter([&](const TLinkAllData& l, const CDBTools::TMapObject*) {
        return l.nbLinkDrawType != refused;
    });
    for (const zp::WgsPoint& p : RandomPositions(200, 2000, 9)) {
        int32 distance = 0, segment = 0;
        ASSERT_TRUE(tools->FindNearestMapObjects(p, &out, distance, segment, 0x402, -1, 0, filter));
        if (distance != 2147483647) {
            EXPECT_NE(out.nbLinkDrawType, refused);
        }
    }
}

TEST_F(NearestLink, NoReaderAndNoOutput)
{
    auto empty = CDBTools::Create(4, zp::shared_ptr<CDBReader>());
    ASSERT_TRUE(empty);
    TLinkAllData out;
    int32 distance = 0, segment = 0;
    EXPECT_FALSE(empty->FindNearestMapObjects(zp::WgsPoint(), &out, distance, segment, 2, -1, 0,
                                              CDBTools::TLinkFilter()));
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    EXPECT_FALSE(tools->FindNearestMapObjects(zp::WgsPoint(), nullptr, distance, segment, 2, -1, 0,
                                              CDBTools::TLinkFilter()));
    // far from every map: 50 passes up to 5000 m, true without a match
    zp::WgsPoint far;
    far.x = bounds.left - 3200000;
    far.y = bounds.top;
    EXPECT_TRUE(tools->FindNearestMapObjects(far, &out, distance, segment, 2, -1, 0,
                                             CDBTools::TLinkFilter()));
    EXPECT_EQ(distance, 2147483647);
    EXPECT_EQ(segment, 2147483647);
}

TEST_F(NearestLink, PerLinkReads)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    TLinkRoutingDataEx route(reader);
    TLinkAllDataEx road(reader);
    for (const OracleLink& l : links) {
        ASSERT_TRUE(tools->ReadLinkRouteData(route, (uint64(l.tile) << 32) | l.offset));
        EXPECT_EQ(route.dwLinkOffset, l.offset);
        EXPECT_EQ(route.dwLinkTileId, l.tile);
        EXPECT_EQ(route.dwRouteFlags, l.routeFlags);
        ASSERT_TRUE(tools->GetLinkDrawData(l.offset, road, l.tile, 0x402));
        ASSERT_EQ(size_t(road.nNumPoints), l.points.size());
        EXPECT_EQ(tools->ReadLinkPoints(l.offset, road, l.tile), l.points.size());
        // projecting a shape point: distance 0 on a segment ending or starting there
        uint32 distance = 1;
        int32 segment = -2;
        ASSERT_TRUE(tools->ProjectOnLink(l.points.back(), (uint64(l.tile) << 32) | l.offset, road,
                                         distance, segment));
        EXPECT_EQ(distance, 0u);
        EXPECT_EQ(road.ptQuery, l.points.back());
        EXPECT_NEAR(road.dQuery1, 1.0, 1e-9);
    }
    // ids without a tile: 0 has no marker bit, 0xFFFFFFFF is none
    EXPECT_FALSE(tools->ReadLinkRouteData(route, 0));
    EXPECT_FALSE(tools->ReadLinkRouteData(route, 0xFFFFFFFFull << 32));
    EXPECT_FALSE(tools->GetLinkDrawData(0, road, 0, 2));
    EXPECT_FALSE(tools->GetLinkDrawData(0, road, 0xFFFFFFFFu, 2));
    // a tile of the composed-link level without a UF header of its kind: true, empty id
    const CMapBaseValues& v = *reader->GetBaseValues();
    if (v.m_UFTableIndex != 0) {
        const uint32 ufTile = qttools::MakeTileId(3, 3, v.m_MaxLevel - v.m_UFLevelShift);
        route.dwLinkOffset = 1;
        ASSERT_TRUE(tools->ReadLinkRouteData(route, (uint64(ufTile) << 32) | 2));
        EXPECT_EQ(route.dwLinkOffset, 2147483647u);
        EXPECT_EQ(route.dwLinkTileId, 0xFFFFFFFFu);
        EXPECT_EQ(route.nbDrawType, 0xFF);
    }
    // a tile the map does not hold: true with the empty id
    const uint32 absent = qttools::MakeTileId(1, 1, reader->GetBaseValues()->m_MaxLevel);
    ASSERT_TRUE(tools->ReadLinkRouteData(route, uint64(absent) << 32));
    EXPECT_EQ(route.dwLinkOffset, 2147483647u);
    EXPECT_EQ(route.dwLinkTileId, 0xFFFFFFFFu);
}

} // namespace

namespace {

TEST_F(NearestLink, ComposedLinksAndCountries)
{
    for (const char* dir : {"roadgrid-byte", "roadgrid-bit"}) {
        SCOPED_TRACE(dir);
        ASSERT_TRUE(
            Open({dir, std::string(dir) == "roadgrid-byte" ? "WM_7_271.map" : "WM_7_409.map"}));
        const CMapBaseValues& v = *reader->GetBaseValues();
        ASSERT_NE(v.m_UFTableIndex, 0);
        // the writer's composed link: the chain of the grid's primary column, south to north
        TLinkRoutingDataEx route(reader);
        std::vector<const OracleLink*> chain;
        for (const OracleLink& l : links) {
            ASSERT_TRUE(tools->ReadLinkRouteData(route, (uint64(l.tile) << 32) | l.offset));
            if (route.nbRouteClass == 1)
                chain.push_back(&l);
        }
        ASSERT_EQ(chain.size(), 4u);
        std::sort(chain.begin(), chain.end(), [](const OracleLink* a, const OracleLink* b) {
            return a->points.front().y < b->points.front().y;
        });
        qttools::TTileXY xy;
        ASSERT_TRUE(qttools::DecodeTileId(chain[0]->tile, xy));
        const uint32 shift = v.m_UFLevelShift;
        const uint32 ufTile =
            qttools::MakeTileId(xy.column >> shift, xy.row >> shift, xy.level - shift);
        uint32 header[4];
        ASSERT_TRUE(reader->FindUFHeader(0, ufTile, header));
        const uint64 ufLink = uint64(ufTile) << 32; // record 0 of kind 0
        ASSERT_TRUE(tools->ReadLinkRouteData(route, ufLink));
        EXPECT_EQ(route.dwLinkTileId, ufTile);
        EXPECT_EQ(route.dwLinkOffset, 0u);
        EXPECT_EQ(route.dwOffset, 0u);
        EXPECT_EQ(route.nbDrawType, 0xFF);
        uint32 length = 0;
        for (const OracleLink* l : chain) {
            TLinkRoutingDataEx member(reader);
            ASSERT_TRUE(tools->ReadLinkRouteData(member, (uint64(l->tile) << 32) | l->offset));
            length += member.dwLength;
        }
        EXPECT_EQ(route.dwLength, length);
        if (route.nbConnExtra == 0) {
            EXPECT_EQ(tools->VerifyUFLink(route, ufLink), route.nbMaster == 0                  ? 0
                                                          : reader->HasNextUFHeader(0, ufTile) ? 2
                                                                                               : 1);
        }
        // its components in travel order, each entered at its start
        std::vector<uint64> out(v.m_UFDataLimit);
        ASSERT_EQ(tools->GetUFComponentLinks(ufLink, header[2], ufTile, 0, out.data()), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], (uint64(chain[i]->tile) << 32) | (chain[i]->offset << 1 | 1)) << i;
        // a member list that is not there
        EXPECT_EQ(tools->GetUFComponentLinks(ufLink, header[2], ufTile + 1, 0, out.data()),
                  0xFFFFFFFFu);

        // country codes on request (0x2000): three letters for links with an admin area
        TLinkAllDataEx road(reader);
        ASSERT_TRUE(tools->GetLinkDrawData(chain[0]->offset, road, chain[0]->tile, 0x2402));
        if (road.dwAdminRef != 0xFFFFFFFFu) {
            EXPECT_NE(road.wszCountryISO3[0], 0);
            EXPECT_NE(road.wszCountryISO3[2], 0);
            EXPECT_EQ(road.wszCountryISO3[3], 0);
        } else {
            EXPECT_EQ(road.wszCountryISO3[0], 0);
        }
    }
}

} // namespace
