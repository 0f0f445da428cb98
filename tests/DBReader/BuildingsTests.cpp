// Building records against the map fixture writer: the writer's building sections
// (mapwriter.buildings) and its Huffman tables in the world header, both encodings; kind-2 boxes
// within a few units of the writer's spherical box (the reader measures on the ellipsoid).
// Refusals: an empty stored edge skip list, a wrong type bit, a load without building tables,
// no allocator, a refused Reserve, a section with a byte too many.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

#include "DBReader/MapDBReader_Buildings.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/TileHeader.h"

#include <memory>
#include <sstream>

using namespace dbtest;

namespace {

struct Blocks : IAllocator
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(new uint8_t[bytes ? bytes : 1]);
        std::memset(blocks.back().get(), 0xA5, bytes);
        return blocks.back().get();
    }
};

struct TestBuildings : IBuildingsProvider
{
    std::vector<std::unique_ptr<TOutlineDrawBuilding>> made;
    std::vector<uint8> encodings;
    uint32 reserved = 0;
    bool refuse = false;
    bool Reserve(uint32 count) override
    {
        reserved = count;
        return !refuse;
    }
    TOutlineDrawBuilding* NewBuilding() override
    {
        made.emplace_back(new TOutlineDrawBuilding);
        return made.back().get();
    }
    void SetEncoding(const uint8* e) override { encodings.push_back(*e); }
    uint8 GetEncoding() override { return encodings.empty() ? 0 : encodings.back(); }
};

std::vector<int> Ints(const std::string& text)
{
    std::vector<int> out;
    std::istringstream in(text);
    std::string v;
    while (in >> v) {
        const size_t comma = v.find(',');
        out.push_back(std::stoi(v.substr(0, comma)));
        if (comma != std::string::npos)
            out.push_back(std::stoi(v.substr(comma + 1)));
    }
    return out;
}

class Buildings : public ReaderTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        dir = FixtureDir("areas");
        for (const auto& row : ReadTsv(dir + "/buildings-meta.tsv")) {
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
        Open(true);
    }
    void Open(bool withTables)
    {
        const bool second = GetParam() == 2;
        const std::string fixture = second ? "grid-bit" : "grid-byte";
        const std::string file = second ? "WM_7_409.map" : "WM_7_271.map";
        std::vector<TSection> sections;
        for (const TSection& s : ParseSections(ReadFile(FixtureDir(fixture.c_str()) + "/" + file)))
            if (s.id != 11)
                sections.push_back(s);
        if (withTables)
            sections.push_back({11, ReadFile(dir + "/buildings-tables.bin")});
        utils.reset(new FakeLanguageUtils(FixtureDir(fixture.c_str())));
        reader = zp::make_shared<CDBReader>(utils.get());
        ASSERT_TRUE(reader->Create(Wide(root.Put(file, BuildHeader(sections))).c_str(), nullptr));
        ASSERT_EQ(reader->GetBaseValues()->SupportsFeature(12), second);
        ASSERT_EQ(reader->GetBaseValues()->m_BuildingScale, step);
    }
    bool Load(const Bytes& section, TestBuildings& out, IAllocator* alloc)
    {
        TReaderCustomization c;
        c.m_pAllocator = alloc;
        header.m_Sizes[4] = static_cast<uint32>(section.size());
        return reader->LoadTileBuildings(header, section.data(), c, out);
    }

    std::string dir;
    TTileHeader header;
    int32 step = 0;
    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
};

TEST_P(Buildings, RecordsAsTheWriterWroteThem)
{
    const std::string enc = std::to_string(GetParam());
    Blocks alloc;
    TestBuildings out;
    ASSERT_TRUE(Load(ReadFile(dir + "/buildings-" + enc + ".bin"), out, &alloc));
    const auto rows = ReadTsv(dir + "/buildings-" + enc + ".tsv");
    ASSERT_EQ(out.made.size(), rows.size());
    EXPECT_EQ(out.reserved, rows.size());
    EXPECT_EQ(out.encodings, std::vector<uint8>(2, GetParam() == 2 ? 1 : 0));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const TOutlineDrawBuilding& b = *out.made[i];
        const int kind = std::stoi(rows[i][0]);
        // The writer's box is spherical, the reader's distance ellipsoidal: a few units apart.
        const int tolerance = kind == 2 ? 3 : 0;
        const std::vector<int> env = Ints(rows[i][1]), pts = Ints(rows[i][2]);
        const std::vector<int> roof = Ints(rows.at(i).size() > 3 ? rows[i][3] : "");
        const std::vector<int> skips = Ints(rows.at(i).size() > 4 ? rows[i][4] : "");
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(b.m_Envelope[k], env[k], tolerance);
        ASSERT_EQ(b.m_usPointCount * 2u, pts.size());
        for (size_t k = 0; k < pts.size() / 2; ++k) {
            EXPECT_NEAR(b.m_pPoints[k].x, pts[2 * k], tolerance) << k;
            EXPECT_NEAR(b.m_pPoints[k].y, pts[2 * k + 1], tolerance) << k;
        }
        EXPECT_EQ(b.m_pPoints[0], b.m_pPoints[b.m_usPointCount - 1]);
        EXPECT_EQ(b.m_uiAttributes, 0x80808080u);
        ASSERT_EQ(b.m_usIndexCount, roof.size());
        EXPECT_EQ(b.m_pIndices == nullptr, roof.empty());
        for (size_t k = 0; k < roof.size(); ++k)
            EXPECT_EQ(b.m_pIndices[k], roof[k]);
        ASSERT_EQ(b.m_usEdgeSkipCount, skips.size());
        EXPECT_EQ(b.m_pEdgeSkips == nullptr, skips.empty());
        for (size_t k = 0; k < skips.size(); ++k)
            EXPECT_EQ(b.m_pEdgeSkips[k], skips[k]);
    }
}

TEST_P(Buildings, RefusedSections)
{
    const Bytes good = ReadFile(dir + "/buildings-" + std::to_string(GetParam()) + ".bin");
    Blocks alloc;
    {
        TestBuildings out;
        Bytes longer = good;
        longer.push_back(0);
        EXPECT_FALSE(Load(longer, out, &alloc));
        Bytes shorter(good.begin(), good.end() - 1);
        EXPECT_FALSE(Load(shorter, out, &alloc));
    }
    {
        TestBuildings out;
        EXPECT_FALSE(Load(good, out, nullptr)); // no allocator
        out.refuse = true;
        EXPECT_FALSE(Load(good, out, &alloc));
        EXPECT_TRUE(out.made.empty());
    }
    if (GetParam() == 2) {
        TestBuildings out;
        EXPECT_FALSE(Load(ReadFile(dir + "/buildings-2-empty-skips.bin"), out, &alloc));
    } else {
        // The type bit (bit 0 of the first record's byte) set: logged with the value 1.
        Bytes typed = good;
        typed[1] |= 1;
        TestBuildings out;
        zptest::ClearCapture();
        EXPECT_FALSE(Load(typed, out, &alloc));
        EXPECT_EQ(zptest::LinesWith("LoadTileBuildings: Invalid building type: 1").size(), 1u);
    }
    // A failed building load leaves the tile in the online cache.
    EXPECT_TRUE(RemovedTiles().empty());
    // Without the building tables nothing is decoded.
    Open(false);
    TestBuildings out;
    EXPECT_FALSE(Load(good, out, &alloc));
    EXPECT_TRUE(out.made.empty());
}

INSTANTIATE_TEST_SUITE_P(Encodings, Buildings, testing::Values(1, 2));

} // namespace
