// The label occupancy map (also the label mask): marks and tests of rectangles, polygons, lines
// and paths on the bits, the text index and its radii, and a randomised overlap property.

#include "Ambrel/Labels/LabelOccupancyMap.h"

#include "../../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using zp::int32;
using zp::LabelOccupancyMap;
using R = LabelOccupancyMap::TRect;
using P = LabelOccupancyMap::TPoint;

R Rect(int32 x0, int32 y0, int32 x1, int32 y1)
{
    R r;
    r.minX = x0;
    r.minY = y0;
    r.maxX = x1;
    r.maxY = y1;
    return r;
}

class LabelOccupancyMapTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        map.reset(new LabelOccupancyMap);
        ASSERT_TRUE(map->SetRect(Rect(0, 0, 100, 80)));
        map->SetSteps(0);
    }
    void TearDown() override
    {
        map.reset();
        zptest::PlatformTest::TearDown();
    }
    int32 CountSet() const
    {
        int32 n = 0;
        for (int32 y = 0; y < map->GetHeight(); ++y)
            for (int32 x = 0; x < map->GetWidth(); ++x)
                n += map->TestPoint(x, y, true);
        return n;
    }
    std::unique_ptr<LabelOccupancyMap> map;
};

TEST_F(LabelOccupancyMapTest, RectangleMarksAndTests)
{
    const struct
    {
        R mark;
        R test;
        bool occupied;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(9, 9, 20, 20), true},
        {Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), false},
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false}, // touching edge: exclusive
        {Rect(0, 5, 100, 6), Rect(0, 4, 10, 7), false},   // rows 4 and 6 only
        {Rect(0, 5, 100, 6), Rect(0, 4, 10, 6), true},    // row 4, then the last row 5
        {Rect(0, 5, 100, 6), Rect(3, 5, 4, 6), true},     // a 1-pixel-high rectangle
        {Rect(50, 50, 60, 60), Rect(-30, -30, -1, -1), false},  // outside the map
        {Rect(-30, -30, 5, 5), Rect(4, 4, 5, 5), true},   // clipped mark keeps its inside
        {Rect(200, 200, 300, 300), Rect(0, 0, 100, 80), false}, // a mark outside marks nothing
        {Rect(90, 70, 200, 200), Rect(99, 79, 100, 80), true},  // last pixel of the map
    };
    for (const auto& c : cases) {
        map->Clear();
        map->MarkRect(c.mark);
        EXPECT_EQ(map->TestRect(c.test), c.occupied)
            << c.mark.minX << "," << c.mark.minY << " / " << c.test.minX << "," << c.test.minY;
    }
}

TEST_F(LabelOccupancyMapTest, FillRectSetsOnlyItsBitsOfOneByte)
{
    ASSERT_TRUE(map->SetRect(Rect(0, 0, 16, 2)));
    EXPECT_EQ(map->GetRowBytes(), 2);
    map->FillRect(Rect(3, 0, 5, 1));
    const zp::uint8* bits = map->GetBitmap();
    EXPECT_EQ(bits[0], 0x18);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[2], 0);
    EXPECT_EQ(bits[3], 0);
    // Across bytes: columns 6..17 of a 24-wide row.
    ASSERT_TRUE(map->SetRect(Rect(0, 0, 24, 1)));
    map->FillRect(Rect(6, 0, 18, 1));
    EXPECT_EQ(map->GetBitmap()[0], 0xC0);
    EXPECT_EQ(map->GetBitmap()[1], 0xFF);
    EXPECT_EQ(map->GetBitmap()[2], 0x03);
}

TEST_F(LabelOccupancyMapTest, NewBitsAreZeroAndClearNeedsAMark)
{
    EXPECT_EQ(CountSet(), 0);
    map->MarkRect(Rect(0, 0, 2, 2));
    map->AddText(7u, 10, 10, -1);
    map->Clear();
    EXPECT_EQ(CountSet(), 0);
    EXPECT_EQ(map->GetTextCount(), 0u);
    // Texts added without a mark survive the next clear (nothing is dirty).
    map->AddText(7u, 10, 10, -1);
    map->Clear();
    EXPECT_EQ(map->GetTextCount(), 1u);
}

TEST_F(LabelOccupancyMapTest, WithoutBitsEverythingIsFree)
{
    LabelOccupancyMap empty;
    empty.MarkRect(Rect(0, 0, 10, 10));
    EXPECT_FALSE(empty.TestRect(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(empty.HasBitmap());
    const float leaving[5] = {5, 5, 1, 0, 10};
    int32 flags = 0;
    EXPECT_FALSE(empty.TestPath(leaving, 1, flags));
    EXPECT_EQ(flags, 2);
    // A zero-sized rectangle drops the bits of the one before.
    EXPECT_TRUE(map->SetRect(Rect(0, 0, 0, 50)));
    EXPECT_FALSE(map->HasBitmap());
    map->MarkRect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(map->IsRectFree(Rect(0, 0, 1, 1)) == false); // entirely outside a 0-wide map
    EXPECT_TRUE(map->TestPoint(5, 5, false));  // outside counts as occupied
    EXPECT_FALSE(map->TestPoint(5, 5, true));
}

TEST_F(LabelOccupancyMapTest, PointsAndFreeRectangles)
{
    map->MarkRect(Rect(10, 10, 12, 12));
    const struct
    {
        int32 x, y;
        bool insideOnly, occupied;
    } cases[] = {
        {10, 10, true, true}, {11, 11, false, true}, {12, 12, true, false},
        {-1, 0, false, true}, {-1, 0, true, false},  {100, 5, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map->TestPoint(c.x, c.y, c.insideOnly), c.occupied) << c.x << "," << c.y;
    EXPECT_FALSE(map->IsRectFree(Rect(200, 200, 210, 210)));
    EXPECT_FALSE(map->IsRectFree(Rect(0, 0, 20, 20)));
    EXPECT_TRUE(map->IsRectFree(Rect(20, 20, 30, 30)));
}

TEST_F(LabelOccupancyMapTest, PolygonWithAndWithoutRepeatedLastPoint)
{
    const P open[] = {P(10, 10), P(40, 12), P(30, 50), P(5, 30)};
    const P closed[] = {P(10, 10), P(40, 12), P(30, 50), P(5, 30), P(10, 10)};
    map->MarkPolygon(open, 4);
    std::vector<zp::uint8> a(map->GetBitmap(), map->GetBitmap() + 80 * map->GetRowBytes());
    ASSERT_TRUE(map->SetRect(Rect(0, 0, 1, 1)));
    ASSERT_TRUE(map->SetRect(Rect(0, 0, 100, 80)));
    map->MarkPolygon(closed, 5);
    std::vector<zp::uint8> b(map->GetBitmap(), map->GetBitmap() + 80 * map->GetRowBytes());
    EXPECT_EQ(a, b);
    EXPECT_TRUE(map->TestPoint(20, 25, true));  // inside
    EXPECT_FALSE(map->TestPoint(45, 40, true)); // outside
    EXPECT_FALSE(map->TestPoint(2, 2, true));
}

TEST_F(LabelOccupancyMapTest, PolygonAcrossTheMapEdgeStaysInside)
{
    ASSERT_TRUE(map->SetRect(Rect(0, 0, 20, 20)));
    const P big[] = {P(-50, -50), P(70, -50), P(70, 70), P(-50, 70)};
    map->MarkPolygon(big, 4);
    EXPECT_TRUE(map->TestPoint(0, 0, true));
    EXPECT_TRUE(map->TestPoint(19, 18, true));
    EXPECT_EQ(map->GetBitmap()[0], 0xFF);
}

TEST_F(LabelOccupancyMapTest, PolylineAndSegments)
{
    const P line[] = {P(10, 40), P(90, 40)};
    map->MarkPolyline(line, 2, 6);
    EXPECT_TRUE(map->TestPoint(50, 40, true));
    EXPECT_TRUE(map->TestPoint(50, 42, true));
    EXPECT_FALSE(map->TestPoint(50, 46, true));
    EXPECT_FALSE(map->TestPoint(5, 40, true)); // no end caps
    map->Clear();
    map->SetLineWidth(1);
    map->SetSegmentStart(20, 10);
    map->MarkSegmentTo(20, 70); // width below 3: 2
    EXPECT_TRUE(map->TestPoint(20, 30, true) || map->TestPoint(19, 30, true));
    EXPECT_FALSE(map->TestPoint(25, 30, true));
}

TEST_F(LabelOccupancyMapTest, PathsAndRays)
{
    map->MarkRect(Rect(50, 0, 54, 80)); // a 4-pixel-wide wall
    const struct
    {
        std::vector<float> segments;
        bool hit;
        int32 flags;
    } cases[] = {
        {{10, 40, 1, 0, 80}, true, 1},                    // crosses the wall
        {{10, 40, 1, 0, 30}, false, 0},                   // stops before it
        {{-5, 40, 1, 0, 80, 10, 40, 1, 0, 80}, false, 2}, // starts outside
        {{10, 40, 1, 0, 30, 60, 40, 0, 1, 50}, false, 2}, // second leaves through the bottom
        {{10, 40, 1, 0, 30, 10, 10, 1, 0, 60}, true, 1},  // second segment hits
    };
    for (const auto& c : cases) {
        int32 flags = 0;
        EXPECT_EQ(map->TestPath(c.segments.data(), zp::uint32(c.segments.size() / 5), flags),
                  c.hit);
        EXPECT_EQ(flags, c.flags);
        int32 inside = 0;
        EXPECT_EQ(map->TestRaysInside(c.segments.data(), zp::uint32(c.segments.size() / 5), inside),
                  c.hit);
    }
    const float ray[5] = {10, 40, 1, 0, 80};
    const float shortRay[5] = {10, 40, 1, 0, 30};
    EXPECT_TRUE(map->TestRays(ray, 1));
    EXPECT_FALSE(map->TestRays(shortRay, 1));
}

TEST(LabelOccupancyText, HashesWorkOnTheTextsBytes)
{
    EXPECT_EQ(LabelOccupancyMap::TextHash(u""), 0u);
    // "A" = bytes 0x41, 0x00: (0 x 31 + 65) x 31 + 0.
    EXPECT_EQ(LabelOccupancyMap::TextHash(u"A"), 65u * 31u);
    EXPECT_NE(LabelOccupancyMap::TextHash(u"Main Street"), LabelOccupancyMap::TextHash(u"main street"));
    EXPECT_EQ(LabelOccupancyMap::TextHash(u"Main"), LabelOccupancyMap::TextHash(u"Main"));
}

TEST_F(LabelOccupancyMapTest, TextIndexRadii)
{
    map->SetRadii(2, 10, 30);
    EXPECT_EQ(map->GetNearRadius(), 150);
    EXPECT_EQ(map->GetFarRadius(), 30);
    map->SetTextRadii(1, 1280, 720); // near 75, far 1280
    map->InsertText(u"Elm", 100, 100, 5);
    map->InsertText(u"Oak", 100.9f, 100.9f, -1);
    const struct
    {
        const char16_t* text;
        int32 x, y;
        bool strict;
        int32 key;
        bool found;
    } cases[] = {
        {u"Elm", 1000, 600, false, -1, true},  // far radius: the whole screen
        {u"Elm", 1000, 600, false, 5, false},  // a key: near radius
        {u"Elm", 174, 100, true, 5, true},     // 74 < 75
        {u"Elm", 175, 100, true, 5, false},    // 75 is not < 75
        {u"Elm", 120, 100, true, 6, false},    // strict: another key
        {u"Elm", 120, 100, false, 6, true},    // not strict: any key
        {u"Oak", 170, 170, true, 9, true},     // key -1 entry matches any key; 100.9 -> 100
        {u"elm", 100, 100, false, -1, false},  // case differs: another hash
    };
    for (const auto& c : cases)
        EXPECT_EQ(map->FindText(c.text, c.x, c.y, c.strict, c.key), c.found)
            << c.x << "," << c.y << " key " << c.key;
}

// The duplicate distance is strict: with a far radius of 500 an entry 499 pixels away is a
// duplicate and one 500 pixels away is not (the stored point truncated from 0.9).
TEST_F(LabelOccupancyMapTest, DuplicateDistanceIsStrict)
{
    map->SetTextRadii(1, 500, 300);
    map->AddText(9u, 0.9f, 0.9f, -1);
    EXPECT_TRUE(map->FindNearText(9u, 499, 0, false, -1));
    EXPECT_TRUE(map->FindNearText(9u, 0, -499, false, -1));
    EXPECT_FALSE(map->FindNearText(9u, 500, 0, false, -1));
    EXPECT_FALSE(map->FindNearText(9u, 0, 500, false, -1));
}

TEST_F(LabelOccupancyMapTest, TextIndexMaintenance)
{
    map->SetRadii(1, 10, 10);
    map->InsertKey(42u, 10, 10, 1);
    map->InsertKey(42u, 19, 19, 2);
    map->InsertKey(42u, 30, 30, 3);
    map->RemoveNear(42u, 10, 10); // removes (10,10) and (19,19): |d| <= 9
    EXPECT_EQ(map->GetTextCount(), 1u);
    map->OffsetAll(5, -5);
    EXPECT_TRUE(map->FindKey(42u, 35, 25, true, 3));
    LabelOccupancyMap other;
    other.InsertKey(1u, 0, 0, -1);
    map->CopyIndexTo(other);
    EXPECT_EQ(other.GetTextCount(), 1u);
    EXPECT_EQ(other.GetNearRadius(), 75);
    EXPECT_TRUE(other.FindKey(42u, 35, 25, true, 3));
    other.ClearIndex();
    EXPECT_EQ(other.GetTextCount(), 0u);
}

TEST_F(LabelOccupancyMapTest, OffscreenShowsTheBits)
{
    map->MarkRect(Rect(3, 2, 5, 3));
    zp::shared_ptr<zp::Offscreen> off = map->ToOffscreen();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->GetWidth(), 100);
    EXPECT_EQ(off->GetColorDepth(), 8);
    const zp::uint8* p = off->GetImage();
    const zp::uint32 stride = off->GetRowBytes();
    EXPECT_EQ(p[2 * stride + 3], 255);
    EXPECT_EQ(p[2 * stride + 5], 0);
    EXPECT_EQ(p[1 * stride + 3], 0);
}

// For random rectangles: a mark overlapping a tested rectangle by at least 2 rows (and 1 column)
// is always seen, whatever the row stepping skips.
TEST_F(LabelOccupancyMapTest, OverlapOfTwoRowsIsAlwaysSeen)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int32> pos(-20, 110), size(1, 40);
    for (int i = 0; i < 3000; ++i) {
        map->Clear();
        const R a = Rect(pos(rng), pos(rng), 0, 0);
        R m = a;
        m.maxX = m.minX + size(rng);
        m.maxY = m.minY + size(rng);
        R t = Rect(pos(rng), pos(rng), 0, 0);
        t.maxX = t.minX + size(rng);
        t.maxY = t.minY + size(rng);
        R overlap = m;
        if (!overlap.Intersect(t) || !overlap.Intersect(map->GetRect()))
            continue;
        if (overlap.maxY - overlap.minY < 2 || overlap.maxX - overlap.minX < 1)
            continue;
        map->MarkRect(m);
        EXPECT_TRUE(map->TestRect(t));
    }
}

} // namespace
