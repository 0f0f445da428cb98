// The building provider: the strips of walls and roof (without and with the reader's roof
// triangulation, hidden walls made degenerate, sizes refused past 16 bits), the hit test that
// ignores its flags, and the tile's reader interface.

#include "MapProviderTestSupport.h"

#include "DataProvider/BuildingDataProvider.h"

using namespace mptest;
using dp::CBuildingDataProvider;
using Building = DBReader::TOutlineDrawBuilding;
using BuildingTile = dp::CBuildingDataProvider::CBuildingTile;
using Strip = std::vector<int>;

// MapProviderWriterTests.cpp: walls and roof of the strip drawn as triangles.
void CheckStripCoverage(const Building& b);

namespace {

class BuildingProviderTest : public MapProviderTest
{
protected:
    void SetUp() override
    {
        MapProviderTest::SetUp();
        m_Tile = zp::make_shared<BuildingTile>(0x1234);
        ASSERT_TRUE(m_Tile->Reserve(4));
    }
    // A building at (x0, y0) with the outline given relative to it (as the reader makes it).
    Building& Add(const std::vector<std::pair<int, int>>& outline, int32 x0 = 0, int32 y0 = 0,
                  std::vector<uint16> roof = {}, std::vector<uint16> hidden = {})
    {
        Building* b = m_Tile->NewBuilding();
        EXPECT_NE(b, nullptr);
        b->m_pPoints = Points(*m_Tile, outline);
        b->m_usPointCount = uint16(outline.size());
        const dp::TRect box = dp::maptile::PointsBox(b->m_pPoints, b->m_usPointCount);
        b->m_Envelope[0] = x0;
        b->m_Envelope[1] = y0;
        b->m_Envelope[2] = x0 + box.x1;
        b->m_Envelope[3] = y0 + box.y1;
        b->m_pIndices = Copy(roof);
        b->m_usIndexCount = uint16(roof.size());
        b->m_pEdgeSkips = Copy(hidden);
        b->m_usEdgeSkipCount = uint16(hidden.size());
        return *b;
    }
    uint16* Copy(const std::vector<uint16>& v)
    {
        if (v.empty())
            return nullptr;
        auto* p = static_cast<uint16*>(m_Tile->Allocate(v.size() * sizeof(uint16)));
        std::copy(v.begin(), v.end(), p);
        return p;
    }
    static Strip StripOf(const Building& b)
    {
        return Strip(b.m_pIndices, b.m_pIndices + b.m_usIndexCount);
    }
    Strip Built(Building& b)
    {
        EXPECT_TRUE(CBuildingDataProvider::BuildStrip(b, m_Tile->GetArena()));
        return StripOf(b);
    }
    zp::shared_ptr<BuildingTile> m_Tile;
};

const std::vector<std::pair<int, int>> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<std::pair<int, int>> kClosedSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const std::vector<std::pair<int, int>> kTriangle = {{0, 0}, {10, 0}, {5, 8}};

TEST_F(BuildingProviderTest, StripsWithoutRoofTriangulation)
{
    const Strip square = {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5};
    EXPECT_EQ(Built(Add(kSquare)), square);
    // The reader's form repeats the first point: the same strip.
    EXPECT_EQ(Built(Add(kClosedSquare)), square);
    EXPECT_EQ(Built(Add(kTriangle)), (Strip{1, 1, 0, 3, 2, 5, 4, 1, 0, 1, 1, 5, 3, 3}));
    for (const Building& b : m_Tile->GetBuildings())
        CheckStripCoverage(b);
    // A convex hexagon: the zigzag roof covers it.
    Building& hexagon = Add({{4, 0}, {8, 0}, {12, 4}, {8, 8}, {4, 8}, {0, 4}});
    EXPECT_EQ(Built(hexagon).size(), 3u * 8);
    CheckStripCoverage(hexagon);
}

TEST_F(BuildingProviderTest, HiddenWallsBecomeDegenerate)
{
    struct Case
    {
        std::vector<uint16> hidden;
        Strip strip;
    } cases[] = {
        {{0}, {1, 1, 0, 0, 3, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        // The wall that closes the ring, from the last point back to the first.
        {{3}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 6, 1, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        {{1, 2}, {1, 1, 0, 3, 2, 2, 5, 5, 4, 4, 7, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        // The edge after the reader's closing repeat has no wall.
        {{4}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        m_Tile = zp::make_shared<BuildingTile>(0x1234);
        ASSERT_TRUE(m_Tile->Reserve(1));
        EXPECT_EQ(Built(Add(kSquare, 0, 0, {}, c.hidden)), c.strip) << c.hidden[0];
        CheckStripCoverage(m_Tile->GetBuildings()[0]);
    }
}

TEST_F(BuildingProviderTest, RoofTrianglesJoinByTheStripsParity)
{
    const Strip walls = {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 0, 0, 1, 1, 3, 5};
    struct Case
    {
        std::vector<uint16> second;
        Strip tail;
    } cases[] = {
        {{}, {5}},                    // one triangle: the last entry repeated once
        {{5, 3, 7}, {7, 7, 7}},       // shares the last edge as the parity wants: appended
        {{3, 5, 7}, {5, 3, 7, 7, 7}}, // the same edge turned the wrong way: joined
        // No shared vertex: y, b, b, a, c restarts the strip (roof index 9 fits n = 5).
        {{9, 9, 9}, {5, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        m_Tile = zp::make_shared<BuildingTile>(0x1234);
        ASSERT_TRUE(m_Tile->Reserve(1));
        std::vector<uint16> roof = {1, 3, 5};
        roof.insert(roof.end(), c.second.begin(), c.second.end());
        const bool pentagon = !c.second.empty() && c.second[0] == 9;
        Building& b = pentagon ? Add({{0, 0}, {10, 0}, {12, 6}, {5, 10}, {-2, 6}}, 0, 0, roof)
                               : Add(kSquare, 0, 0, roof);
        Strip expected = walls;
        if (pentagon)
            expected = {1, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 1, 0, 0, 0, 1, 1, 3, 5};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        const Strip strip = Built(b);
        EXPECT_EQ(strip, expected) << c.second.size();
        EXPECT_EQ(strip.size() % 2, 0u);
    }
}

TEST_F(BuildingProviderTest, BuildingsThatCannotHaveAStrip)
{
    // 32,767 points: the strip would need 98,307 entries.
    Building& huge = Add(std::vector<std::pair<int, int>>(0x7FFF, {0, 0}));
    for (uint32 i = 0; i < 0x7FFF; ++i)
        huge.m_pPoints[i].x = int32(i);
    EXPECT_FALSE(CBuildingDataProvider::BuildStrip(huge, m_Tile->GetArena()));
    EXPECT_EQ(huge.m_pIndices, nullptr);
    EXPECT_EQ(huge.m_usIndexCount, 0);
    Building& line = Add({{0, 0}, {5, 5}, {0, 0}});
    EXPECT_FALSE(CBuildingDataProvider::BuildStrip(line, m_Tile->GetArena()));
    EXPECT_EQ(line.m_usIndexCount, 0);
    // A roof vertex that is no top vertex of the outline.
    Building& bad = Add(kSquare, 0, 0, {1, 3, 8});
    EXPECT_FALSE(CBuildingDataProvider::BuildStrip(bad, m_Tile->GetArena()));
    EXPECT_EQ(bad.m_pIndices, nullptr);
}

TEST_F(BuildingProviderTest, HitTestIgnoresItsFlags)
{
    Add(kSquare, 1000, 2000);
    struct Case
    {
        int32 x, y;
        bool hit;
    } cases[] = {
        {1005, 2005, true},  {1000, 2000, true}, {1010, 2010, false},
        {1010, 2005, false}, {995, 2005, false},
    };
    for (const Case& c : cases)
        for (uint32 flags : {0u, 7u, 0xFFFFFFFFu})
            EXPECT_EQ(m_Tile->HitTest(Rect(c.x - 2, c.y - 2, c.x + 2, c.y + 2), flags), c.hit)
                << c.x << "," << c.y << " flags " << flags;
}

TEST_F(BuildingProviderTest, ReaderInterface)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(m_Tile->NewBuilding(), nullptr);
    EXPECT_EQ(m_Tile->NewBuilding(), nullptr);
    const Building& fresh = m_Tile->GetBuildings()[3];
    EXPECT_EQ(fresh.m_Envelope[2], 0);
    EXPECT_EQ(fresh.m_pIndices, nullptr);
    const uint8 second = 1;
    m_Tile->SetEncoding(&second);
    EXPECT_EQ(m_Tile->GetEncoding(), 1);
    EXPECT_EQ(CBuildingDataProvider::KHeight, 3u);
}

TEST_F(BuildingProviderTest, MissingHeaderLeavesTheTileEmpty)
{
    MakeCache();
    zp::shared_ptr<CBuildingDataProvider> provider = dp::MakeProvider<CBuildingDataProvider>();
    provider->SetMapCache(m_Cache);
    CBuildingDataProvider::TTilePtr tile = provider->CreateTile(qttools::MakeTileId(0, 0, 12));
    zp::BinMem none;
    zptest::ClearCapture();
    provider->Process(tile, none);
    auto* t = static_cast<BuildingTile*>(tile.get());
    EXPECT_TRUE(t->GetBuildings().empty());
    EXPECT_FALSE(t->HitTest(Rect(-1000, -1000, 1000, 1000), 0));
    EXPECT_TRUE(Logged("tileData != nullptr"));
}

} // namespace
