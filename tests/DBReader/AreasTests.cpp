// Area records against the map fixture writer: the writer's area sections (tools/mapwriter,
// mapwriter.areas) in both encodings, over tiles whose raw unit is 4 (the area data's top level)
// and 8 (one level below the maximum), decoded with each profile's world header and compared with
// what the writer says the reader must hand out; triangulations cover their polygons. Broken
// sections: a byte too many, a triangle index past the outline, no allocator, a refused Reserve.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

#include "DBReader/MapDBReader_Area.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/TileHeader.h"

#include <cstdlib>
#include <memory>
#include <sstream>

using namespace dbtest;

namespace {

// Blocks for the record arrays, freed with the allocator.
struct TestAllocator : IAllocator
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    int failAfter = -1; // allocations left before the next one fails (-1: never)
    void* Allocate(zp::uint64 bytes) override
    {
        if (failAfter == 0)
            return nullptr;
        if (failAfter > 0)
            --failAfter;
        // Garbage first: the reader must zero what it hands out.
        blocks.emplace_back(new uint8_t[bytes ? bytes : 1]);
        std::memset(blocks.back().get(), 0xA5, bytes);
        return blocks.back().get();
    }
};

struct TestAreas : IAreasProvider
{
    std::vector<std::unique_ptr<TDrawArea>> made;
    std::vector<std::pair<uint8, TDrawArea*>> added;
    std::vector<uint8> kinds;
    uint32 reserved = 0;
    bool refuse = false;
    bool Reserve(uint32 count) override
    {
        reserved = count;
        return !refuse;
    }
    TDrawArea* GetArea(uint32) override { return nullptr; }
    TDrawArea* GetStartArea(uint8) override { return nullptr; }
    TDrawArea* NewArea(uint8 kind) override
    {
        made.emplace_back(new TDrawArea);
        kinds.push_back(kind);
        return made.back().get();
    }
    void AddArea(TDrawArea* a) override { added.push_back({kinds.back(), a}); }
};

struct Expected
{
    int kind, type, flags;
    uint32 name, count;
    std::vector<std::pair<int32, int32>> points;
    std::vector<int> triangles;
};

std::string AreaDir()
{
    return FixtureDir("areas");
}

std::vector<Expected> ReadExpected(int level)
{
    std::vector<Expected> out;
    for (const auto& row : ReadTsv(AreaDir() + "/areas-" + std::to_string(level) + ".tsv")) {
        Expected e;
        e.kind = std::stoi(row[0]);
        e.type = std::stoi(row[1]);
        e.flags = std::stoi(row[2]);
        e.name = static_cast<uint32>(std::stoul(row[3]));
        e.count = static_cast<uint32>(std::stoul(row[4]));
        std::istringstream pts(row[5]);
        std::string p;
        while (pts >> p) {
            const size_t comma = p.find(',');
            e.points.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
        }
        if (row.size() > 6) {
            std::istringstream tris(row[6]);
            int i;
            while (tris >> i)
                e.triangles.push_back(i);
        }
        out.push_back(e);
    }
    return out;
}

// Twice the signed area of a ring or a triangle (64-bit shoelace).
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

struct Tile
{
    int level;
    uint32 id;
    qttools::TTileRect rect;
};

class Areas : public ReaderTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        for (const auto& row : ReadTsv(AreaDir() + "/meta.tsv")) {
            if (row[0] == "areas_decoder") {
                p = static_cast<uint16>(std::stoi(row[1]));
                n = static_cast<uint16>(std::stoi(row[2]));
            } else if (row[0] == "tile") {
                Tile t;
                t.level = std::stoi(row[1]);
                t.id = static_cast<uint32>(std::stoul(row[2]));
                t.rect.x0 = std::stoi(row[3]);
                t.rect.y0 = std::stoi(row[4]);
                t.rect.x1 = std::stoi(row[5]);
                t.rect.y1 = std::stoi(row[6]);
                tiles.push_back(t);
            }
        }
        ASSERT_EQ(tiles.size(), 2u);
        // Encoding 1 with the byte profile's header, its areas decoder the fixture's; encoding 2
        // with the bit profile's (feature 4).
        const bool second = GetParam() == 2;
        const std::string fixture = second ? "grid-bit" : "grid-byte";
        const std::string file = second ? "WM_7_409.map" : "WM_7_271.map";
        std::vector<TSection> sections;
        for (const TSection& s : ParseSections(ReadFile(FixtureDir(fixture.c_str()) + "/" + file)))
            if (s.id != 7)
                sections.push_back(s);
        if (!second) {
            Writer w;
            w.U16(p).U16(n);
            sections.push_back({7, w.b});
        }
        utils.reset(new FakeLanguageUtils(FixtureDir(fixture.c_str())));
        reader = zp::make_shared<CDBReader>(utils.get());
        ASSERT_TRUE(reader->Create(Wide(root.Put(file, BuildHeader(sections))).c_str(), nullptr));
        ASSERT_EQ(reader->GetBaseValues()->SupportsFeature(4), second);
    }

    TTileHeader Header(const Tile& t, uint32 size) const
    {
        TTileHeader h;
        h.m_uiID = t.id;
        h.m_Rect = t.rect;
        h.m_Level = static_cast<uint8>(t.level);
        h.m_Sizes[1] = size;
        return h;
    }
    Bytes Section(const Tile& t) const
    {
        return ReadFile(AreaDir() + "/areas-" + std::to_string(GetParam()) + "-" +
                        std::to_string(t.level) + ".bin");
    }

    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    uint16 p = 0, n = 0;
    std::vector<Tile> tiles;
};

TEST_P(Areas, RecordsAsTheWriterWroteThem)
{
    for (const Tile& t : tiles) {
        SCOPED_TRACE(testing::Message() << "level " << t.level);
        const Bytes section = Section(t);
        TestAllocator alloc;
        TReaderCustomization c;
        c.m_pAllocator = &alloc;
        TestAreas areas;
        ASSERT_TRUE(reader->LoadTileAreas(Header(t, static_cast<uint32>(section.size())),
                                          section.data(), c, areas));
        const std::vector<Expected> expected = ReadExpected(t.level);
        ASSERT_EQ(areas.added.size(), expected.size());
        EXPECT_EQ(areas.reserved, expected.size());
        const uint32 nameTile = reader->GetBaseValues()->GetDataTileId(t.id, 5);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = expected[i];
            const TDrawArea& a = *areas.added[i].second;
            EXPECT_EQ(areas.added[i].first, e.kind);
            EXPECT_EQ(a.m_usType, e.type);
            EXPECT_EQ(a.m_usFlags, e.flags);
            EXPECT_EQ(a.m_uiNameID, e.name);
            EXPECT_EQ(a.m_uiTileID, nameTile);
            EXPECT_EQ(a.m_usPointCount, e.count);
            ASSERT_NE(a.m_pPoints, nullptr);
            int32 env[4] = {e.points[0].first, e.points[0].second, e.points[0].first,
                            e.points[0].second};
            bool same = true;
            for (size_t k = 0; k < e.points.size(); ++k) { // the array keeps every point
                same = same && a.m_pPoints[k].x == e.points[k].first &&
                       a.m_pPoints[k].y == e.points[k].second;
                env[0] = std::min(env[0], e.points[k].first);
                env[1] = std::min(env[1], e.points[k].second);
                env[2] = std::max(env[2], e.points[k].first);
                env[3] = std::max(env[3], e.points[k].second);
            }
            EXPECT_TRUE(same);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(a.m_Envelope[k], env[k]);
            ASSERT_EQ(a.m_uiTriangleIndexCount, e.triangles.size());
            EXPECT_EQ(a.m_pTriangles == nullptr, e.triangles.empty());
            for (size_t k = 0; k < e.triangles.size(); ++k)
                EXPECT_EQ(a.m_pTriangles[k], e.triangles[k]);
            // The triangulation covers the polygon: the triangles' areas add up to its area.
            if (!e.triangles.empty()) {
                int64_t sum = 0;
                for (uint32 k = 0; k < a.m_uiTriangleIndexCount; k += 3)
                    sum += std::llabs(Area2(a.m_pPoints, a.m_pTriangles + k, 3));
                EXPECT_EQ(sum, std::llabs(Area2(a.m_pPoints, nullptr, a.m_usPointCount)));
            }
        }
        EXPECT_TRUE(RemovedTiles().empty());
    }
}

TEST_P(Areas, BrokenSectionsFailAndRemoveTheTile)
{
    const Tile& t = tiles[0];
    const Bytes good = Section(t);
    struct Case
    {
        const char* name;
        Bytes section;
        bool removed;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes shorter(good.begin(), good.end() - 1);
    const Bytes badIndex =
        ReadFile(AreaDir() + "/areas-" + std::to_string(GetParam()) + "-bad-index.bin");
    ASSERT_FALSE(badIndex.empty());
    std::vector<Case> cases = {{"a byte too many", longer, true},
                               {"a triangle index past the outline", badIndex, true},
                               {"cut short", shorter, true},
                               // Encoding 2 cannot set its block stream up: the tile stays.
                               {"empty", Bytes(), GetParam() == 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RemovedTiles().clear();
        TestAllocator alloc;
        TReaderCustomization c;
        c.m_pAllocator = &alloc;
        TestAreas areas;
        EXPECT_FALSE(reader->LoadTileAreas(Header(t, static_cast<uint32>(k.section.size())),
                                           k.section.data(), c, areas));
        ASSERT_EQ(RemovedTiles().size(), k.removed ? 1u : 0u);
        if (k.removed) {
            EXPECT_EQ(RemovedTiles()[0], t.id);
        }
    }
    // A byte too many is logged with the tile id.
    RemovedTiles().clear();
    zptest::ClearCapture();
    {
        TestAllocator alloc;
        TReaderCustomization c;
        c.m_pAllocator = &alloc;
        TestAreas areas;
        EXPECT_FALSE(reader->LoadTileAreas(Header(t, static_cast<uint32>(longer.size())),
                                           longer.data(), c, areas));
        const std::string text = "Error parsing area for tile : " + std::to_string(int32(t.id));
        EXPECT_EQ(zptest::LinesWith(text.c_str()).size(), 1u);
    }
    // No allocator, a refused Reserve: false, and the tile stays.
    RemovedTiles().clear();
    {
        TReaderCustomization c;
        TestAreas areas;
        EXPECT_FALSE(reader->LoadTileAreas(Header(t, static_cast<uint32>(good.size())), good.data(),
                                           c, areas));
        TestAllocator alloc;
        c.m_pAllocator = &alloc;
        areas.refuse = true;
        EXPECT_FALSE(reader->LoadTileAreas(Header(t, static_cast<uint32>(good.size())), good.data(),
                                           c, areas));
        EXPECT_TRUE(areas.added.empty());
        // A failed point allocation: logged, the records before it stay added.
        areas.refuse = false;
        alloc.failAfter = 1;
        EXPECT_FALSE(reader->LoadTileAreas(Header(t, static_cast<uint32>(good.size())), good.data(),
                                           c, areas));
        EXPECT_EQ(areas.added.size(), 1u);
        EXPECT_GE(zptest::LinesWith("Memory allocation error!").size(), 1u);
    }
    EXPECT_EQ(RemovedTiles().size(), 1u); // only the failed allocation's load
}

INSTANTIATE_TEST_SUITE_P(Encodings, Areas, testing::Values(1, 2));

} // namespace
