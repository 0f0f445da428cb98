// The area provider: polygons and line-shaped areas as the reader pushes them, the type index,
// names read once, and the hit test's two rules (half-open box and point in polygon for
// polygons, the link rule for line-shaped areas).

#include "MapProviderTestSupport.h"

#include "DataProvider/AreaDataProvider.h"

using namespace mptest;
using dp::CAreaDataProvider;
using Area = dp::CAreaDataProvider::CAreaData;
using AreaTile = dp::CAreaDataProvider::CAreaTile;

namespace {

const std::vector<std::pair<int, int>> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

class AreaProviderTest : public MapProviderTest
{
protected:
    void SetUp() override
    {
        MapProviderTest::SetUp();
        m_Tile = zp::make_shared<AreaTile>(0x1234, Strings());
        ASSERT_TRUE(m_Tile->Reserve(4));
    }
    Area& Add(bool line, uint16 type, const std::vector<std::pair<int, int>>& xy)
    {
        DBReader::TDrawArea* r = m_Tile->NewArea(line ? DBReader::IAreasProvider::KPolyline
                                                      : DBReader::IAreasProvider::KPolygon);
        EXPECT_NE(r, nullptr);
        r->m_usType = type;
        r->m_pPoints = Points(*m_Tile, xy);
        r->m_usPointCount = uint16(xy.size());
        const dp::TRect box = dp::maptile::PointsBox(r->m_pPoints, r->m_usPointCount);
        r->m_Envelope[0] = box.x0;
        r->m_Envelope[1] = box.y0;
        r->m_Envelope[2] = box.x1;
        r->m_Envelope[3] = box.y1;
        m_Tile->AddArea(r);
        return m_Tile->GetAreas().back();
    }
    zp::shared_ptr<AreaTile> m_Tile;
};

// A 10-unit square around (x, y).
dp::TRect Around(int32 x, int32 y)
{
    return Rect(x - 5, y - 5, x + 5, y + 5);
}

TEST_F(AreaProviderTest, AreasAreIndexedByTypeAndKeepTheirKind)
{
    Add(false, 7, kSquare);
    Add(true, 9, kSquare);
    Add(true, 7, kSquare);
    ASSERT_NE(m_Tile->FindType(7), nullptr);
    ASSERT_EQ(m_Tile->FindType(7)->size(), 2u);
    EXPECT_EQ((*m_Tile->FindType(7))[1], 2u);
    EXPECT_EQ(m_Tile->FindType(8), nullptr);
    EXPECT_FALSE(m_Tile->GetAreaAt(0).IsLine());
    EXPECT_TRUE(m_Tile->GetAreaAt(1).IsLine());
    EXPECT_EQ(m_Tile->GetObjectCount(), 3u);
    EXPECT_EQ(m_Tile->GetObject(2, 0)->GetType(), 7);
    ASSERT_NE(m_Tile->NewArea(0), nullptr);
    EXPECT_EQ(m_Tile->NewArea(0), nullptr); // the reserved room is used up
    EXPECT_EQ(m_Tile->GetArea(0), nullptr);
    EXPECT_EQ(m_Tile->GetStartArea(0), nullptr);
}

TEST_F(AreaProviderTest, HitTestsOfPolygonsAndLineShapedAreas)
{
    Add(false, 1, kSquare);
    Add(true, 2, kSquare);
    struct Case
    {
        uint32 type;
        dp::TRect area;
        bool hit;
    } cases[] = {
        {1, Around(0, 0), true},      // the box's lower-left corner
        {1, Around(100, 100), false}, // its upper-right corner: never
        {1, Around(100, 50), false},  // its right edge
        {1, Around(50, 50), true},
        {1, Around(50, -3), false}, // just outside: a polygon is hit only inside
        {2, Around(50, -3), true},  // a line-shaped area near its outline
        {2, Around(50, 3), true},
        {2, Around(50, 50), false}, // inside, but 50 from the outline
        {3, Around(50, 50), false}, // no area of the type
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Tile->HitTest(c.area, c.type), c.hit)
            << "type " << c.type << " at " << c.area.x0 + 5 << "," << c.area.y0 + 5;
}

TEST_F(AreaProviderTest, NamesAreReadOnce)
{
    m_Strings->Put(55, 9, "Stadtpark");
    Area& park = Add(false, 1, kSquare);
    park.GetRecord().m_uiNameID = 9;
    park.GetRecord().m_uiTileID = 55;
    park.GetRecord().m_usFlags = DBReader::TDrawArea::KFlagName;
    EXPECT_TRUE(park.HasName());
    EXPECT_EQ(Narrow(park.GetName()), "Stadtpark");
    EXPECT_EQ(Narrow(park.GetName()), "Stadtpark");
    EXPECT_EQ(m_Strings->m_reads, 1);

    Area& nameless = Add(false, 1, kSquare);
    EXPECT_FALSE(nameless.HasName());
    zptest::ClearCapture();
    EXPECT_EQ(Narrow(nameless.GetName()), "");
    EXPECT_TRUE(Logged("m_area.m_uiNameID != -1"));
    EXPECT_EQ(m_Strings->m_reads, 1);
}

TEST_F(AreaProviderTest, MissingHeaderLeavesTheTileEmpty)
{
    MakeCache();
    zp::shared_ptr<CAreaDataProvider> provider = dp::MakeProvider<CAreaDataProvider>();
    provider->SetMapCache(m_Cache);
    CAreaDataProvider::TTilePtr tile = provider->CreateTile(qttools::MakeTileId(0, 0, 12));
    zp::BinMem none;
    zptest::ClearCapture();
    provider->Process(tile, none);
    auto* t = static_cast<AreaTile*>(tile.get());
    EXPECT_EQ(t->GetObjectCount(), 0u);
    EXPECT_FALSE(t->HitTest(Rect(-1000, -1000, 1000, 1000), 1));
    EXPECT_TRUE(Logged("tileData != nullptr"));
}

} // namespace
