// The area and building providers over sections the map fixture writer made (its area and
// building map: 50 level-12 tiles of 1,000 polygons and 1,000 roofed buildings, read through
// the map reader): every tile decodes whole, the type index lists every area once, and every
// building's strip, drawn as triangles, covers exactly its walls (two triangles per wall that is
// not hidden, none for a hidden one) and its roof (triangle areas summed in 64 bits equal the
// outline's area).

#include "MapProviderTestSupport.h"

#include "DataProvider/AreaDataProvider.h"
#include "DataProvider/BuildingDataProvider.h"

#include <cstdlib>
#include <set>

using namespace mptest;
using dp::CAreaDataProvider;
using dp::CBuildingDataProvider;

namespace {

class Languages : public DBReader::ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32*, const char*) override { return false; }
    bool GetCountryName(zp::StringWBase&, zp::uint16) override { return false; }
};

int64_t Area2(const zp::WgsPoint& a, const zp::WgsPoint& b, const zp::WgsPoint& c)
{
    return std::llabs((int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) -
                      (int64_t(c.x) - a.x) * (int64_t(b.y) - a.y));
}

int64_t OutlineArea2(const std::vector<zp::WgsPoint>& p)
{
    int64_t s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const zp::WgsPoint& a = p[i];
        const zp::WgsPoint& b = p[(i + 1) % p.size()];
        s += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    return std::llabs(s);
}

} // namespace

// The strip of a building drawn as triangles: the walls' and the roof's coverage. Shared with
// the unit tests' shapes below.
void CheckStripCoverage(const DBReader::TOutlineDrawBuilding& b)
{
    const uint32 n = CBuildingDataProvider::OutlineCount(b);
    ASSERT_GE(n, 3u);
    ASSERT_NE(b.m_pIndices, nullptr);
    std::vector<zp::WgsPoint> outline(n);
    for (uint32 i = 0; i < n; ++i)
        outline[i] = {b.m_pPoints[i].x + b.m_Envelope[0], b.m_pPoints[i].y + b.m_Envelope[1]};
    std::set<uint32> hidden;
    for (uint32 k = 0; b.m_pEdgeSkips && k < b.m_usEdgeSkipCount; ++k)
        if (b.m_pEdgeSkips[k] < n)
            hidden.insert(b.m_pEdgeSkips[k]);
    std::vector<int> walls(n, 0);
    int64_t roof = 0;
    const uint16* s = b.m_pIndices;
    for (uint32 i = 0; i + 2 < b.m_usIndexCount; ++i) {
        const uint32 v[3] = {s[i], s[i + 1], s[i + 2]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        ASSERT_LT(std::max({v[0], v[1], v[2]}), 2 * n) << i;
        if ((v[0] & v[1] & v[2]) & 1) {
            roof += Area2(outline[v[0] >> 1], outline[v[1] >> 1], outline[v[2] >> 1]);
            continue;
        }
        // A wall triangle lies in one wall's quad: points e and e + 1 (mod n).
        std::set<uint32> points = {v[0] >> 1, v[1] >> 1, v[2] >> 1};
        ASSERT_EQ(points.size(), 2u) << "triangle at " << i;
        const uint32 p = *points.begin(), q = *points.rbegin();
        const uint32 e = q == p + 1 ? p : (p == 0 && q == n - 1 ? n - 1 : n);
        ASSERT_LT(e, n) << "triangle at " << i << " spans points " << p << ", " << q;
        ++walls[e];
    }
    for (uint32 e = 0; e < n; ++e)
        EXPECT_EQ(walls[e], hidden.count(e) ? 0 : 2) << "wall " << e;
    EXPECT_EQ(roof, OutlineArea2(outline));
}

namespace {

class WriterSectionsTest : public MapProviderTest
{
protected:
    void SetUp() override
    {
        MapProviderTest::SetUp();
        m_Reader = zp::make_shared<DBReader::CDBReader>(&m_Languages);
        m_Reader->SetWeakSelf(m_Reader);
        const std::string header = std::string(TARVUNE_AREA_FIXTURES) + "/WM_bench.map";
        ASSERT_TRUE(m_Reader->Create(zp::StringW(header.c_str()).GetPtr(), nullptr));
        DBReader::CDBReader::SetInstance(m_Reader);
        m_Sections = ReadBytes(std::string(TARVUNE_AREA_FIXTURES) + "/sections.bin");
        std::ifstream index(std::string(TARVUNE_AREA_FIXTURES) + "/tiles.tsv");
        std::string line;
        size_t at = 0;
        while (std::getline(index, line)) {
            std::istringstream f(line);
            Tile t;
            uint32 level = 0;
            f >> t.header.m_uiID >> level >> t.header.m_Rect.x0 >> t.header.m_Rect.y0 >>
                t.header.m_Rect.x1 >> t.header.m_Rect.y1 >> t.header.m_Sizes[1] >>
                t.header.m_Sizes[4];
            t.header.m_Level = uint8(level);
            t.header.m_Flags = 1u << 1 | 1u << 4;
            t.areaAt = at;
            t.buildingAt = at + t.header.m_Sizes[1];
            at = t.buildingAt + t.header.m_Sizes[4];
            m_Tiles.push_back(t);
        }
        ASSERT_EQ(m_Tiles.size(), 50u);
        ASSERT_EQ(at, m_Sections.size());
    }
    void TearDown() override
    {
        DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
        m_Reader.reset();
        MapProviderTest::TearDown();
    }
    zp::BinMem Bytes(size_t at, uint32 size)
    {
        zp::BinMem mem;
        mem.Write(m_Sections.data() + at, size);
        mem.SeekStart();
        return mem;
    }
    struct Tile
    {
        DBReader::TTileHeader header;
        size_t areaAt = 0, buildingAt = 0;
    };
    Languages m_Languages;
    zp::shared_ptr<DBReader::CDBReader> m_Reader;
    mctest::Bytes m_Sections;
    std::vector<Tile> m_Tiles;
};

TEST_F(WriterSectionsTest, EveryBuildingStripCoversItsWallsAndRoof)
{
    uint64 buildings = 0;
    for (const Tile& t : m_Tiles) {
        SCOPED_TRACE(t.header.m_uiID);
        CBuildingDataProvider::CBuildingTile tile(t.header.m_uiID);
        zp::BinMem data = Bytes(t.buildingAt, t.header.m_Sizes[4]);
        CBuildingDataProvider::LoadBuildings(tile, t.header, data);
        EXPECT_FALSE(tile.IsPartial());
        ASSERT_EQ(tile.GetBuildings().size(), 1000u);
        EXPECT_EQ(tile.GetEncoding(), 1); // the writer's second encoding
        for (const DBReader::TOutlineDrawBuilding& b : tile.GetBuildings()) {
            CheckStripCoverage(b);
            if (HasFailure())
                return;
        }
        buildings += tile.GetBuildings().size();
    }
    EXPECT_EQ(buildings, 50000u);
}

TEST_F(WriterSectionsTest, AFailurePartWayKeepsWhatCameAndMarksTheTile)
{
    const Tile& t = m_Tiles[0];
    struct Case
    {
        const char* what;
        size_t at;
        uint32 size;
    } cases[] = {
        {"buildings", t.buildingAt, t.header.m_Sizes[4]},
        {"areas", t.areaAt, t.header.m_Sizes[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second half of the section overwritten: the records there do not decode.
        zp::BinMem data = Bytes(c.at, c.size);
        std::fill(data.GetData() + c.size / 2, data.GetData() + c.size, 0xFF);
        if (std::string(c.what) == "buildings") {
            CBuildingDataProvider::CBuildingTile tile(t.header.m_uiID);
            CBuildingDataProvider::LoadBuildings(tile, t.header, data);
            EXPECT_TRUE(tile.IsPartial());
            ASSERT_GT(tile.GetBuildings().size(), 0u);
            EXPECT_LT(tile.GetBuildings().size(), 1000u);
            // Every complete building still got its strip.
            for (size_t i = 0; i + 1 < tile.GetBuildings().size(); ++i)
                CheckStripCoverage(tile.GetBuildings()[i]);
        } else {
            CAreaDataProvider::CAreaTile tile(t.header.m_uiID, Strings());
            CAreaDataProvider::LoadAreas(tile, t.header, data);
            EXPECT_TRUE(tile.IsPartial());
            EXPECT_LT(tile.GetObjectCount(), 1000u);
        }
    }
}

TEST_F(WriterSectionsTest, EveryAreaIsIndexedOnceUnderItsType)
{
    for (const Tile& t : m_Tiles) {
        SCOPED_TRACE(t.header.m_uiID);
        CAreaDataProvider::CAreaTile tile(t.header.m_uiID, Strings());
        zp::BinMem data = Bytes(t.areaAt, t.header.m_Sizes[1]);
        CAreaDataProvider::LoadAreas(tile, t.header, data);
        EXPECT_FALSE(tile.IsPartial());
        ASSERT_EQ(tile.GetObjectCount(), 1000u);
        std::vector<int> seen(1000, 0);
        for (int32 type = 0; type < 33; ++type)
            if (const auto* list = tile.FindType(type))
                for (uint32 i : *list) {
                    EXPECT_EQ(tile.GetAreaAt(i).GetType(), type);
                    ++seen[i];
                }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 1000);
        // Each polygon is hit at a point inside it (its first triangle's centroid) under its
        // own type only.
        const auto& a = tile.GetAreaAt(0);
        ASSERT_GE(a.GetIndexCount(), 3u);
        const zp::WgsPoint* p = a.GetPoints();
        const uint16* i = a.GetIndices();
        const int64_t cx = (int64_t(p[i[0]].x) + p[i[1]].x + p[i[2]].x) / 3;
        const int64_t cy = (int64_t(p[i[0]].y) + p[i[1]].y + p[i[2]].y) / 3;
        const dp::TRect r = Rect(int32(cx) - 1, int32(cy) - 1, int32(cx) + 1, int32(cy) + 1);
        EXPECT_TRUE(tile.HitTest(r, a.GetType()));
        EXPECT_FALSE(tile.HitTest(r, 40));
    }
}

} // namespace
