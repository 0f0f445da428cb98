// The checker of areas and buildings written from OpenStreetMap extracts (mapwriter.osmareas):
// decoded outlines against the ways themselves (point count; every coordinate within the raw unit
// of the tile's level, or half a building step), and every triangulation covering its polygon
// (the triangles' areas add up to the polygon's, exactly in integer units). Both encodings, both
// extracts of python-osmnx-doc; skipped when the extracts are not installed. Then the same
// checks on maps the writer made whole: the tile found, read and decoded through the reader's
// storage (world map or region), its building tables from the world header.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"
#include "StorageTestSupport.h"

#include "DBReader/MapDBReader_Area.h"
#include "DBReader/MapDBReader_Buildings.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/TileHeader.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <tuple>

using namespace dbtest;

namespace {

struct Blocks : IAllocator
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(new uint8_t[bytes ? bytes : 1]);
        return blocks.back().get();
    }
};

struct Areas : IAreasProvider
{
    std::vector<std::unique_ptr<TDrawArea>> made;
    bool Reserve(uint32) override { return true; }
    TDrawArea* GetArea(uint32) override { return nullptr; }
    TDrawArea* GetStartArea(uint8) override { return nullptr; }
    TDrawArea* NewArea(uint8) override
    {
        made.emplace_back(new TDrawArea);
        return made.back().get();
    }
};

struct Houses : IBuildingsProvider
{
    std::vector<std::unique_ptr<TOutlineDrawBuilding>> made;
    uint8 encoding = 0;
    bool Reserve(uint32) override { return true; }
    TOutlineDrawBuilding* NewBuilding() override
    {
        made.emplace_back(new TOutlineDrawBuilding);
        return made.back().get();
    }
    void SetEncoding(const uint8* e) override { encoding = *e; }
    uint8 GetEncoding() override { return encoding; }
};

std::vector<std::pair<int32, int32>> Points(const std::string& text)
{
    std::vector<std::pair<int32, int32>> out;
    std::istringstream in(text);
    std::string p;
    while (in >> p) {
        const size_t comma = p.find(',');
        out.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
    return out;
}

int64_t Area2(const zp::WgsPoint* p, const uint16* idx, uint32 n)
{
    int64_t s = 0;
    for (uint32 i = 0; i < n; ++i) {
        const zp::WgsPoint& a = p[idx ? idx[i] : i];
        const zp::WgsPoint& b = p[idx ? idx[(i + 1) % n] : (i + 1) % n];
        s += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    return s;
}

// Decoded areas against the ways they were written from (osm-ways.tsv in dir).
void CheckAreas(const Areas& areas, const std::string& dir, uint8 level)
{
    const auto ways = ReadTsv(dir + "/osm-ways.tsv");
    ASSERT_EQ(areas.made.size(), ways.size());
    ASSERT_FALSE(ways.empty());
    const int32 unit = 4 << (12 - level); // raw unit of a level below the top
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        const TDrawArea& a = *areas.made[i];
        const auto way = Points(ways[i][1]);
        ASSERT_EQ(a.m_usPointCount, way.size());
        for (size_t k = 0; k < way.size(); ++k) {
            // Raw points count whole units from the tile's corner: below the way by < 1 unit.
            EXPECT_LE(a.m_pPoints[k].x, way[k].first);
            EXPECT_GT(a.m_pPoints[k].x, way[k].first - unit);
            EXPECT_LE(a.m_pPoints[k].y, way[k].second);
            EXPECT_GT(a.m_pPoints[k].y, way[k].second - unit);
        }
        if (std::stoi(ways[i][0]) == 0) {
            ASSERT_NE(a.m_pTriangles, nullptr);
            EXPECT_EQ(a.m_uiTriangleIndexCount, 3u * (a.m_usPointCount - 3));
            int64_t sum = 0;
            for (uint32 k = 0; k < a.m_uiTriangleIndexCount; k += 3)
                sum += std::llabs(Area2(a.m_pPoints, a.m_pTriangles + k, 3));
            EXPECT_EQ(sum, std::llabs(Area2(a.m_pPoints, nullptr, a.m_usPointCount)));
        }
    }
}

// Decoded buildings against the building ways (osm-buildings.tsv in dir): every point within
// half a building step, the roof covering the outline.
void CheckBuildings(const Houses& houses, const std::string& dir, int32 step)
{
    const auto ways = ReadTsv(dir + "/osm-buildings.tsv");
    ASSERT_EQ(houses.made.size(), ways.size());
    ASSERT_FALSE(ways.empty());
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        const TOutlineDrawBuilding& b = *houses.made[i];
        const auto way = Points(ways[i][0]);
        ASSERT_EQ(b.m_usPointCount, way.size());
        std::vector<zp::WgsPoint> absolute(way.size());
        for (size_t k = 0; k < way.size(); ++k) {
            absolute[k] = {b.m_pPoints[k].x + b.m_Envelope[0], b.m_pPoints[k].y + b.m_Envelope[1]};
            EXPECT_LE(std::abs(absolute[k].x - way[k].first), step / 2);
            EXPECT_LE(std::abs(absolute[k].y - way[k].second), step / 2);
        }
        // The roof covers the outline: positions from the indices (2 v + 1).
        if (b.m_usIndexCount) {
            std::vector<uint16> idx(b.m_usIndexCount);
            for (uint32 k = 0; k < b.m_usIndexCount; ++k)
                idx[k] = static_cast<uint16>((b.m_pIndices[k] - 1) / 2);
            int64_t sum = 0;
            for (uint32 k = 0; k < b.m_usIndexCount; k += 3)
                sum += std::llabs(Area2(absolute.data(), idx.data() + k, 3));
            EXPECT_EQ(sum, std::llabs(Area2(absolute.data(), nullptr, b.m_usPointCount)));
        }
    }
}

// Reads osm-meta.tsv: the tile's level, id and rectangle, and the building step.
void ReadMeta(const std::string& dir, TTileHeader& header, int32& step)
{
    for (const auto& row : ReadTsv(dir + "/osm-meta.tsv")) {
        if (row[0] == "tile") {
            header.m_Level = static_cast<uint8>(std::stoi(row[1]));
            header.m_uiID = static_cast<uint32>(std::stoul(row[2]));
            header.m_Rect.x0 = std::stoi(row[3]);
            header.m_Rect.y0 = std::stoi(row[4]);
            header.m_Rect.x1 = std::stoi(row[5]);
            header.m_Rect.y1 = std::stoi(row[6]);
        } else if (row[0] == "step") {
            step = std::stoi(row[1]);
        }
    }
}

// (extract, encoding)
class OsmAreas : public ReaderTest, public testing::WithParamInterface<std::tuple<const char*, int>>
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        if (!TARVUNE_HAVE_OSM)
            GTEST_SKIP() << "python-osmnx-doc's extracts are not installed";
        dir = FixtureDir("areas") + "/" + std::get<0>(GetParam());
        ReadMeta(dir, header, step);
        const bool second = std::get<1>(GetParam()) == 2;
        const std::string fixture = second ? "grid-bit" : "grid-byte";
        const std::string file = second ? "WM_7_409.map" : "WM_7_271.map";
        std::vector<TSection> sections;
        for (const TSection& s : ParseSections(ReadFile(FixtureDir(fixture.c_str()) + "/" + file)))
            if (s.id != 7 && s.id != 11)
                sections.push_back(s);
        Writer w;
        w.U16(3).U16(20); // the writer's fixture areas decoder
        sections.push_back({7, w.b});
        sections.push_back({11, ReadFile(dir + "/osm-buildings-tables.bin")});
        utils.reset(new FakeLanguageUtils(FixtureDir(fixture.c_str())));
        reader = zp::make_shared<CDBReader>(utils.get());
        ASSERT_TRUE(reader->Create(Wide(root.Put(file, BuildHeader(sections))).c_str(), nullptr));
    }
    std::string Enc() const { return std::to_string(std::get<1>(GetParam())); }

    std::string dir;
    TTileHeader header;
    int32 step = 0;
    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
};

TEST_P(OsmAreas, OutlinesFollowTheWays)
{
    const Bytes section = ReadFile(dir + "/osm-areas-" + Enc() + ".bin");
    header.m_Sizes[1] = static_cast<uint32>(section.size());
    Blocks alloc;
    TReaderCustomization c;
    c.m_pAllocator = &alloc;
    Areas areas;
    ASSERT_TRUE(reader->LoadTileAreas(header, section.data(), c, areas));
    CheckAreas(areas, dir, header.m_Level);
}

TEST_P(OsmAreas, BuildingsFollowTheWays)
{
    const Bytes section = ReadFile(dir + "/osm-buildings-" + Enc() + ".bin");
    header.m_Sizes[4] = static_cast<uint32>(section.size());
    Blocks alloc;
    TReaderCustomization c;
    c.m_pAllocator = &alloc;
    Houses houses;
    ASSERT_TRUE(reader->LoadTileBuildings(header, section.data(), c, houses));
    CheckBuildings(houses, dir, step);
}

INSTANTIATE_TEST_SUITE_P(Extracts, OsmAreas,
                         testing::Combine(testing::Values("osm-oakland", "osm-munich"),
                                          testing::Values(1, 2)));

// A writer-made map of an extract, opened as the application would: the area tile found through
// the storage (world map in the byte profile, region a in the bit profile), its sections 1 and 4
// read as raw tile bytes, decoded with the header's areas decoder and building tables.
class WrittenMapAreas : public StorageTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(WrittenMapAreas, AreasAndBuildingsFollowTheWays)
{
    if (!TARVUNE_HAVE_OSM)
        GTEST_SKIP() << "python-osmnx-doc's extracts are not installed";
    const std::string fixture = GetParam();
    const bool bit = fixture.size() > 3 && fixture.compare(fixture.size() - 3, 3, "bit") == 0;
    const std::string file = bit ? "WM_7_409.map" : "WM_7_271.map";
    const std::string dir = FixtureDir(fixture.c_str());
    worldPath = root + "/" + file;
    WriteFile(worldPath, ReadFile(dir + "/" + file));
    for (const char* name : {"a.cmap", "b.cmap"})
        WriteFile(maps + name, ReadFile(dir + "/Data/Maps/" + name));
    ASSERT_TRUE(Open());
    TTileHeader want;
    int32 step = 0;
    ReadMeta(dir, want, step);

    TReaderCustomization plain;
    TTileHeader header;
    bool found = false;
    ASSERT_NE(reader->GetTileHeader(want.m_uiID, &header, &found, plain), nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(reader->GetTileSource(want.m_uiID), bit ? 1 : 2); // region a or the world map
    EXPECT_EQ(header.m_Level, want.m_Level);
    EXPECT_EQ(header.m_Rect.x0, want.m_Rect.x0);
    EXPECT_EQ(header.m_Rect.y1, want.m_Rect.y1);
    ASSERT_TRUE(header.HasSection(1));
    ASSERT_TRUE(header.HasSection(4));
    const Bytes areaBytes = Read(want.m_uiID, KMapDataTile, header.m_Offsets[1], header.m_Sizes[1]);
    const Bytes houseBytes =
        Read(want.m_uiID, KMapDataTile, header.m_Offsets[4], header.m_Sizes[4]);
    ASSERT_EQ(areaBytes.size(), header.m_Sizes[1]);
    ASSERT_EQ(houseBytes.size(), header.m_Sizes[4]);

    Blocks alloc;
    TReaderCustomization c;
    c.m_pAllocator = &alloc;
    Areas areas;
    ASSERT_TRUE(reader->LoadTileAreas(header, areaBytes.data(), c, areas));
    CheckAreas(areas, dir, header.m_Level);
    Houses houses;
    ASSERT_TRUE(reader->LoadTileBuildings(header, houseBytes.data(), c, houses));
    CheckBuildings(houses, dir, step);
}

INSTANTIATE_TEST_SUITE_P(Extracts, WrittenMapAreas,
                         testing::Values("oakland-byte", "oakland-bit", "munich-byte",
                                         "munich-bit"));

} // namespace
