// The nearest link of several positions against the brute-force scan, candidate lists around a
// crossing of the road grid, and the verification of matched points.

#include "MapQueriesSupport.h"

#include <map>

using namespace mqtest;
using DBTools::CDBTools;

namespace {

class Candidates : public MapQueriesTest
{
protected:
    // A crossing of four axis-parallel links of the road grid.
    bool FindCrossing(zp::WgsPoint& out)
    {
        std::map<std::pair<int32, int32>, int> ends;
        for (const OracleLink& l : links) {
            ++ends[{l.points.front().x, l.points.front().y}];
            ++ends[{l.points.back().x, l.points.back().y}];
        }
        for (const auto& e : ends)
            if (e.second == 4) {
                out.x = e.first.first;
                out.y = e.first.second;
                return true;
            }
        return false;
    }
    zp::WgsPoint Offset(const zp::WgsPoint& p, int32 eastUnits, int32 northUnits)
    {
        zp::Vec2<int32> l = tools->GetLocalScale().ToLocal(zp::Vec2<int32>(p.x, p.y));
        zp::Vec2<int32> q =
            tools->GetLocalScale().FromLocal(zp::Vec2<int32>(l.x + eastUnits, l.y + northUnits));
        zp::WgsPoint out;
        out.x = q.x;
        out.y = q.y;
        return out;
    }
};

TEST_F(Candidates, SeveralPositionsMatchTheBruteForceScan)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        const uint32 radius = 150;
        std::vector<zp::WgsPoint> positions = RandomPositions(2000, 5000, 23);
        std::vector<CDBTools::TMapObject> out(positions.size());
        ASSERT_TRUE(tools->FindNearestMapObjects(positions.data(), uint32(positions.size()),
                                                 out.data(), -1, radius));
        for (size_t i = 0; i < positions.size(); ++i) {
            double best = std::numeric_limits<double>::infinity();
            for (const OracleLink& l : links)
                best = std::min(best, LinkDistance(l, positions[i]));
            if (best > 2.0 * radius + 1) {
                EXPECT_EQ(out[i].distance, 0xFFFFFFFFu);
                continue;
            }
            if (best < 2.0 * radius - 1) {
                ASSERT_NE(out[i].distance, 0xFFFFFFFFu) << i;
                // the projection in 1/1024 steps and the rounded point: within 1.5 units
                EXPECT_NEAR(double(out[i].distance), best, 1.5);
                const OracleLink* l = FindLink(out[i].tileId, out[i].linkId);
                ASSERT_NE(l, nullptr);
                EXPECT_NEAR(LinkDistance(*l, positions[i]), best, 1.5);
                EXPECT_LT(out[i].uiSegment + 1, l->points.size());
            }
        }
    }
}

TEST_F(Candidates, DistanceAndDirectionRulesAtACrossing)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    zp::WgsPoint crossing;
    ASSERT_TRUE(FindCrossing(crossing));
    struct Case
    {
        int32 east, north; // local units (half metres) from the crossing
        std::vector<uint32> metres;
    };
    const Case cases[] = {
        // 10 m north of a row, its columns 30 m and 34 m away (a grid step is ~64 m east):
        // dropped (> 25 and > 2 x 10)
        {60, 20, {10}},
        // 10 m from the row, 18 m from the column, at right angles: both; the crossing itself
        // (the other two links' nearest point) is an end point of those already taken
        {36, 20, {10, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.east);
        CDBTools::TMapObject out[5];
        uint32 count = 5;
        ASSERT_TRUE(tools->FindNearestLinkCandidates(Offset(crossing, c.east, c.north), out, count,
                                                     0, 200));
        ASSERT_EQ(count, c.metres.size());
        for (uint32 i = 0; i < count; ++i) {
            EXPECT_NEAR(out[i].distance, c.metres[i], 1.0);
            EXPECT_EQ(out[i].lowPriority, 1u); // no preferred mask asked for
        }
    }
    // nothing within the radius: true, no candidate
    zp::WgsPoint far = Offset(crossing, 0, -4000000);
    CDBTools::TMapObject out[3];
    uint32 count = 3;
    ASSERT_TRUE(tools->FindNearestLinkCandidates(far, out, count, 0, 50));
    EXPECT_EQ(count, 0u);
}

TEST_F(Candidates, SecondCandidateWithinFortyFiveDegreesIsDropped)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    // 120 m north of the grid's top row: the row below it lies 231 m away in the same
    // direction (within the distance rule, 231 <= 2 x 120, but at an angle of 0 degrees), and
    // the ends of the taken row are used points
    const OracleLink* top = nullptr;
    for (const OracleLink& l : links)
        if (l.points.size() == 2 && l.points[0].y == l.points[1].y &&
            (!top || l.points[0].y > top->points[0].y))
            top = &l;
    ASSERT_NE(top, nullptr);
    zp::WgsPoint middle;
    middle.x = (top->points[0].x + top->points[1].x) / 2;
    middle.y = top->points[0].y;
    CDBTools::TMapObject out[5];
    uint32 count = 5;
    ASSERT_TRUE(tools->FindNearestLinkCandidates(Offset(middle, 0, 240), out, count, 0, 400));
    ASSERT_GE(count, 1u);
    EXPECT_NEAR(out[0].distance, 120, 1.0);
    EXPECT_EQ(out[0].position.y, top->points[0].y);
    // the row below (straight south, passing the distance rule) is not among them; column ends
    // far to the side (more than 45 degrees off in packed coordinates) may be
    for (uint32 i = 1; i < count; ++i) {
        EXPECT_NE(out[i].position.x, out[0].position.x);
        EXPECT_EQ(out[i].position.y, top->points[0].y);
    }
}

TEST_F(Candidates, VerifiedPointsOnTheirOwnLinksStay)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    zp::WgsPoint crossing;
    ASSERT_TRUE(FindCrossing(crossing));
    CDBTools::TMapObject objects[5];
    uint32 count = 5;
    ASSERT_TRUE(tools->FindNearestLinkCandidates(Offset(crossing, 36, 20), objects, count, 0, 200));
    ASSERT_EQ(count, 2u);
    CDBTools::TMapObject before[2] = {objects[0], objects[1]};
    ASSERT_TRUE(tools->VerifyMapObjects(objects, count, 0, 100));
    ASSERT_EQ(count, 2u);
    for (uint32 i = 0; i < count; ++i) {
        EXPECT_EQ(objects[i].linkId, before[i].linkId);
        EXPECT_EQ(objects[i].position, before[i].position);
    }
    // an object claiming a link its point does not lie on is nudged along that link until
    // the re-match agrees (or put back after three tries)
    CDBTools::TMapObject wrong = before[1];
    wrong.position = before[0].position;
    uint32 one = 1;
    ASSERT_TRUE(tools->VerifyMapObjects(&wrong, one, 0, 100));
    ASSERT_EQ(one, 1u);
    EXPECT_EQ(wrong.linkId, before[1].linkId);
    const OracleLink* own = FindLink(wrong.tileId, wrong.linkId);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(LinkDistance(*own, wrong.position) < 2.0 || wrong.position == before[0].position);
}

} // namespace
