// Node sections: headers at and below the node top level, positions, names, value fields, the
// packed block, the feature-4 tail and sections cut short.

#include "DBReaderTestSupport.h"

#include "DBReader/NodeData.h"

#include <deque>
#include <memory>

using namespace dbtest;
using Bytes = std::vector<uint8_t>;

namespace {

struct Allocator : IAllocator
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(new uint8_t[bytes ? bytes : 1]);
        return blocks.back().get();
    }
};

struct Provider : INodesProvider
{
    std::deque<TDrawNode> nodes;
    uint32 reserved = 0;
    bool Reserve(uint32 count) override
    {
        reserved = count;
        return true;
    }
    TDrawNode* GetNode(uint32) override { return nullptr; }
    TDrawNode* GetStartNode() override { return nullptr; }
    TDrawNode* NewNode() override
    {
        nodes.emplace_back();
        return &nodes.back();
    }
};

class NodeRecords : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        values.reset(new CMapBaseValues());
        values->m_MaxLevel = 12;
        values->m_DataTypes[3].TopLevel = 12;
        values->m_Format = 2;
        values->m_MapVersion = 271u << 16 | 7;
        custom.m_pAllocator = &allocator;
    }
    void TearDown() override
    {
        provider.nodes.clear();
        values.reset();
        zptest::PlatformTest::TearDown();
    }
    TTileHeader Tile(uint8 level)
    {
        TTileHeader t;
        t.m_uiID = qttools::MakeTileId(3, 2, level);
        t.m_Level = level;
        t.m_Rect = {1000, 2000, 1000 + 4096, 2000 + 4096};
        return t;
    }
    bool Load(const Bytes& section, uint8 level)
    {
        provider.nodes.clear();
        CNodeSectionReader r(*values);
        return r.LoadTileNodes(Tile(level), section.data(), static_cast<uint32>(section.size()),
                               custom, provider);
    }
    std::unique_ptr<CMapBaseValues> values;
    Allocator allocator;
    TReaderCustomization custom;
    Provider provider;
};

TEST_F(NodeRecords, HeadersAtAndBelowTheTopLevel)
{
    // one plain record: kind 5, dx 1, dy 1, name 4, w 0
    const Bytes rec = {5 << 3, 1, 1, 4, 0};
    struct Case
    {
        const char* name;
        uint8 level;
        Bytes head;
        size_t nodes;
    } cases[] = {
        // top: 0x0B = group-1 count and group-2 count follow, group 0 holds 1
        {"top 0x0B", 12, {0x0B, 1, 1}, 3},
        // below: 0x0B = group 0 holds 5, a group-1 count follows
        {"below 0x0B", 10, {0x0B, 1}, 6},
        {"top, nothing", 12, {0x00}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes section = c.head;
        for (size_t i = 0; i < c.nodes; ++i)
            section.insert(section.end(), rec.begin(), rec.end());
        ASSERT_TRUE(Load(section, c.level));
        EXPECT_EQ(provider.nodes.size(), c.nodes);
        EXPECT_EQ(provider.reserved, c.nodes + 2);
        section.pop_back(); // the last record (or the header) runs past the section
        EXPECT_FALSE(Load(section, c.level));
    }
}

TEST_F(NodeRecords, PositionsNamesAndValues)
{
    struct Case
    {
        const char* name;
        uint8 level;
        Bytes record;
        int32 x, y;
        std::vector<int32> names;
        int32 valueField;
        bool wide;
        int32 x2, y2;
    } cases[] = {
        // level 10: shift 2, dx 1024 << 2 is the tile width
        {"right edge", 10, {5 << 3, 0x80, 0x08, 0, 4, 7}, 1000 + 4095, 2000 + 4095, {2}, 14,
         false, 1000 + 4095, 2000 + 4095},
        {"three names", 12, {5 << 3, 3, 5, 5, 7, 9, 7}, 1003, 6096 - 5, {2, 3, 9}, 15, false,
         1003, 6096 - 5},
        {"kind 12 with a second position", 12, {12 << 3, 3, 5, 4, 7, 5, 8}, 1003, 6091, {2}, 7,
         false, 1003 + 2, 6091 + 4},
        {"kind 5 keeps w whole", 12, {5 << 3, 3, 5, 4, 7}, 1003, 6091, {2}, 15, false, 1003,
         6091},
        // w = 35000 below the top level: 70000 needs 32 bits
        {"wide value field", 10, {5 << 3, 1, 1, 4, 0xB8, 0x91, 0x02}, 1004, 6092, {2}, 70000,
         true, 1004, 6092},
        {"attributes", 12, {(11 << 3) | 7, 1, 1, 9, 4, 0x8B, 0x80, 0x04, 4, 0},
         1001, 6095, {2}, 1, false, 1001, 6095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes section = {0x08};
        section.insert(section.end(), c.record.begin(), c.record.end());
        if (c.level != 12)
            section[0] = 0x02;
        ASSERT_TRUE(Load(section, c.level));
        ASSERT_EQ(provider.nodes.size(), 1u);
        const TDrawNode& n = provider.nodes[0];
        EXPECT_EQ(n.pos.x, c.x);
        EXPECT_EQ(n.pos.y, c.y);
        EXPECT_EQ(n.pos2.x, c.x2);
        EXPECT_EQ(n.pos2.y, c.y2);
        ASSERT_EQ(n.GetNameCount(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(n.GetNameId(static_cast<uint32>(i)), c.names[i]);
        EXPECT_EQ(n.GetValueField(), c.valueField);
        EXPECT_EQ((n.flags & 1) == 0, c.wide);
        EXPECT_EQ(n.GetE(), -1);
    }
    // the attributes case: A 9, B 4, C 5, D 1
    const Bytes attr = {0x08, (11 << 3) | 7, 1, 1, 9, 4, 0x8B, 0x80, 0x04, 4, 0};
    ASSERT_TRUE(Load(attr, 12));
    EXPECT_EQ(provider.nodes[0].A, 9);
    EXPECT_EQ(provider.nodes[0].B, 4);
    EXPECT_EQ(provider.nodes[0].C, 5);
    EXPECT_EQ(provider.nodes[0].D, 1);
}

TEST_F(NodeRecords, PackedBlocks)
{
    TDrawNode n;
    const int32 names[3] = {10, 8, 15};
    const zp::WgsPoint p;
    ASSERT_TRUE(n.Init(5, p, 0, 0, 3, names, 7, 0, 0, 4, 20, 77, 0, p, custom, 0, nullptr));
    const uint8* b = n.pBlock;
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[3], 3);  // zigzag of -2
    EXPECT_EQ(b[4], 10); // zigzag of 5
    EXPECT_EQ(b[5], 5);  // E + 1
    EXPECT_EQ(b[6], 21); // extension offset + 1, then the tile
    EXPECT_EQ(b[7], 77);
    EXPECT_EQ(n.GetNameId(1), 8);
    EXPECT_EQ(n.GetNameId(2), 15);
    EXPECT_EQ(n.GetE(), 4);
    int32 offset = 0;
    uint32 tile = 0;
    n.GetExtensionRef(offset, tile);
    EXPECT_EQ(offset, 20);
    EXPECT_EQ(tile, 77u);
    TReaderCustomization none;
    EXPECT_FALSE(n.Init(5, p, 0, 0, 0, names, 7, 0, 0, -1, -1, 0, 0, p, none, 0, nullptr));
}

TEST_F(NodeRecords, FeatureFourTailAndEnumeration)
{
    values->m_Format = 12;
    values->m_MapVersion = 409u << 16 | 7;
    // header 0x08 | bit 0 (group 1 follows): group 0 one record, group 1 one record, skipped
    // varint; group 0: a place (kind 3) with E, two pairs, F and an extension; group 1: kind 11
    const Bytes section = {0x09, 1, 0x55,
                           3 << 3, 1, 1, 4, 0, /*E*/ 3, /*pairs*/ 2, 1, 2, 3, 4, /*F*/ 6,
                           /*k*/ 2, /*k2*/ 1, 0, 0, 5, 6, 7, 8,
                           11 << 3, 1, 1, 4, 0, /*E*/ 0, /*pairs*/ 0, /*F*/ 1, /*k*/ 0};
    ASSERT_TRUE(Load(section, 12));
    ASSERT_EQ(provider.nodes.size(), 2u);
    const TDrawNode& place = provider.nodes[0];
    EXPECT_EQ(place.GetE(), 2);
    ASSERT_EQ(place.pairCount, 2);
    EXPECT_EQ(place.pairs[1].first, 3u);
    EXPECT_EQ(place.F, 6);
    int32 offset = 0;
    uint32 tile = 0;
    place.GetExtensionRef(offset, tile);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(tile, Tile(12).m_uiID);
    provider.nodes[1].GetExtensionRef(offset, tile);
    EXPECT_EQ(offset, -1);

    CNodeSectionReader r(*values);
    std::vector<std::pair<uint16, uint32>> seen;
    EXPECT_TRUE(r.EnumerateTileNodes(
        Tile(12), section.data(), static_cast<uint32>(section.size()), custom,
        CNodeSectionReader::TNodeCallback([&](TDrawNode& n, uint32 group) {
            seen.emplace_back(n.kind, group);
            return true;
        }),
        2));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(uint16(11), 2u));

    // The group-0 list: the place alone, as the full load decoded it.
    zp::vector<TDrawNode> list;
    ASSERT_TRUE(r.ReadTileNodeList(Tile(12), section.data(), static_cast<uint32>(section.size()),
                                   custom, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 3);
    EXPECT_EQ(list[0].F, 6);
    EXPECT_EQ(list[0].pairCount, 2);
    // a record cut short and a group-0 count larger than the section are refused
    EXPECT_FALSE(r.ReadTileNodeList(Tile(12), section.data(), 10, custom, list));
    const Bytes huge = {0xF8, 0xFF, 0xFF, 0x7F, 0x55, 0};
    EXPECT_FALSE(r.ReadTileNodeList(Tile(12), huge.data(), static_cast<uint32>(huge.size()),
                                    custom, list));
    EXPECT_FALSE(r.ReadTileNodeList(Tile(12), section.data(),
                                    static_cast<uint32>(section.size()), TReaderCustomization(),
                                    list));
}

TEST_F(NodeRecords, FullRecordForm)
{
    values->m_Format = 12;
    values->m_MapVersion = 409u << 16 | 7;
    CNodeSectionReader r(*values);
    const qttools::TTileRect rect = Tile(12).m_Rect;
    // a place (kind 3) with E, two pairs, F and an extension of k 2, k2 1; then kind 12 with
    // C and D, three names, a value w = 7 (V 3, second position follows) and no extension
    const Bytes records = {3 << 3, 1, 1, 4, 0, /*E*/ 3, /*pairs*/ 2, 1, 2, 3, 4, /*F*/ 6,
                           /*k*/ 2, /*k2*/ 1, 9, 10, /*lists*/ 5, 6, 7, 8,
                           12 << 3 | 4, 0, 0, /*t*/ 0x83, 0x80, 0x04, /*names*/ 5, 7, 9,
                           /*w*/ 7, /*a*/ 5, /*b*/ 4, /*E*/ 0, /*pairs*/ 0, /*F*/ 1, /*k*/ 0};
    TNodeRecord place, poi;
    uint32 pos = 0;
    ASSERT_TRUE(r.ReadNodeRecord(records.data(), static_cast<uint32>(records.size()), pos, rect,
                                 false, place));
    EXPECT_EQ(pos, 16u); // left at the extension's k values
    EXPECT_EQ(place.kind, 3);
    EXPECT_EQ(place.pos.x, rect.x0 + 1);
    EXPECT_EQ(place.pos.y, rect.y1 - 1);
    EXPECT_EQ(place.nameCount, 1u);
    EXPECT_EQ(place.names[0], 2);
    EXPECT_EQ(place.valueField, 1);
    EXPECT_EQ(place.E, 2);
    ASSERT_EQ(place.pairs.size(), 2u);
    EXPECT_EQ(place.pairs[1].second, 4u);
    EXPECT_EQ(place.F, 6);
    EXPECT_EQ(std::make_pair(place.k, place.k2), std::make_pair(2u, 1u));
    EXPECT_EQ(std::make_pair(place.extension[0], place.extension[1]), std::make_pair(9u, 10u));
    uint32 sums[2] = {0, 0};
    ASSERT_TRUE(r.ReadNodeExtension(place.pos, place.k, place.k2, sums, nullptr, records.data(),
                                    static_cast<uint32>(records.size()), pos));
    EXPECT_EQ(sums[1], 11u);
    const uint32 second = pos;
    pos = 0;
    ASSERT_TRUE(r.ReadNodeRecord(records.data(), static_cast<uint32>(records.size()), pos, rect,
                                 true, place));
    EXPECT_EQ(pos, second); // skipped to the next record
    ASSERT_TRUE(r.ReadNodeRecord(records.data(), static_cast<uint32>(records.size()), pos, rect,
                                 true, poi));
    EXPECT_EQ(pos, records.size());
    EXPECT_EQ(poi.kind, 12);
    EXPECT_EQ(std::make_pair(poi.C, poi.D), std::make_pair(uint16(1), uint16(1)));
    EXPECT_EQ(poi.nameCount, 3u);
    EXPECT_EQ(poi.names[1], 3);
    EXPECT_EQ(poi.names[2], 9);
    EXPECT_EQ(poi.valueField, 7);
    EXPECT_EQ(poi.pos2.x, poi.pos.x + 2);
    EXPECT_EQ(poi.pos2.y, poi.pos.y + 2);
    EXPECT_EQ(poi.k, 0u);
    // every shorter cut is refused
    for (uint32 cut = second; cut < records.size(); ++cut) {
        pos = second;
        EXPECT_FALSE(r.ReadNodeRecord(records.data(), cut, pos, rect, true, poi)) << cut;
    }
}

TEST_F(NodeRecords, ExtensionListsAndWrap)
{
    // coverage x from -1000 (wraps by 2001), y from -500 (wraps by 1001)
    values->m_CoverageRect[0] = -1000;
    values->m_CoverageRect[1] = -500;
    CNodeSectionReader r(*values);
    struct Case
    {
        const char* name;
        zp::WgsPoint start;
        uint32 k, k2;
        Bytes block;
        std::vector<uint32> values;
        std::vector<std::pair<int32, int32>> points;
    } cases[] = {
        {"running sums", {0, 0}, 3, 0, {5, 2, 0x81, 0x01}, {5, 7, 136}, {}},
        // zigzag deltas: 4 -> +2, 3 -> -2; each from the one before
        {"points", {10, 20}, 0, 2, {4, 3, 4, 4}, {}, {{12, 18}, {14, 20}}},
        // 990 + 20 = 1010 > 1000: back in at -991; -490 - 20 = -510 < -500: to 491
        {"wrap", {990, -490}, 1, 1, {9, 40, 39}, {9}, {{-991, 491}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> got(c.k);
        std::vector<zp::WgsPoint> pts(c.k2);
        uint32 pos = 0;
        ASSERT_TRUE(r.ReadNodeExtension(c.start, c.k, c.k2, got.data(), pts.data(),
                                        c.block.data(), static_cast<uint32>(c.block.size()),
                                        pos));
        EXPECT_EQ(pos, c.block.size());
        EXPECT_EQ(got, c.values);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(pts[i].x, c.points[i].first);
            EXPECT_EQ(pts[i].y, c.points[i].second);
        }
        // skipped without outputs; cut short refused
        pos = 0;
        EXPECT_TRUE(r.ReadNodeExtension(c.start, c.k, c.k2, nullptr, nullptr, c.block.data(),
                                        static_cast<uint32>(c.block.size()), pos));
        EXPECT_EQ(pos, c.block.size());
        pos = 0;
        EXPECT_FALSE(r.ReadNodeExtension(c.start, c.k, c.k2, nullptr, nullptr, c.block.data(),
                                         static_cast<uint32>(c.block.size() - 1), pos));
    }
}


// Node lookups through a reader: the writer's named points (the extract's node section, placed
// in a deepest-level tile of the memory storage with the writer's strings) found again by record
// (and by name, for place kinds); a name no record has is not found; a tile that is not there
// is reported missing.
class NodeLookups : public ReaderTest
{
protected:
    void TearDown() override
    {
        reader.reset();
        ReaderTest::TearDown();
    }
    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
};

TEST_F(NodeLookups, WriterPointsFoundAgain)
{
    if (!TARVUNE_HAVE_OSM)
        GTEST_SKIP() << "python-osmnx-doc's extracts are not installed";
    const std::string dir = FixtureDir("oakland-byte");
    utils.reset(new FakeLanguageUtils(dir));
    reader = zp::make_shared<CDBReader>(utils.get());
    utils->reader = reader.get();
    ASSERT_TRUE(reader->Create(
        Wide(root.Put("WM_7_271.map", ReadFile(dir + "/WM_7_271.map"))).c_str(), nullptr));
    const CMapBaseValues& values = *reader->GetBaseValues();
    // the road tile's node section, from the writer's manifest
    uint32 roadTile = 0;
    for (const auto& row : ReadTsv(dir + "/links.tsv"))
        if (row[0] == "tile") {
            roadTile = static_cast<uint32>(std::stoul(row[1]));
            break;
        }
    Bytes tileBytes;
    for (const auto& row : ReadTsv(dir + "/tiles.tsv"))
        if (static_cast<uint32>(std::stoul(row[0])) == roadTile && row[1] == "w")
            for (size_t i = 0; i + 1 < row[2].size(); i += 2)
                tileBytes.push_back(
                    static_cast<uint8_t>(std::stoul(row[2].substr(i, 2), nullptr, 16)));
    TTileHeader road;
    road.m_uiID = roadTile;
    ASSERT_TRUE(ReadTileHeader(road, tileBytes.data(), static_cast<uint32>(tileBytes.size()),
                               false));
    ASSERT_TRUE(road.HasSection(3));
    const Bytes nodes(tileBytes.begin() + road.m_Offsets[3],
                      tileBytes.begin() + road.m_Offsets[3] + road.m_Sizes[3]);
    // placed in a deepest-level tile, its strings in that tile's string tile
    const uint32 deep = qttools::MakeTileId(1000, 700, static_cast<int32>(values.m_MaxLevel));
    TileData()[{deep, KMapDataNodes}] = nodes;
    TileData()[{values.GetDataTileId(deep, 5), KMapDataStrings}] = ReadFile(dir + "/strings.bin");

    Allocator allocator;
    TReaderCustomization custom;
    custom.m_pAllocator = &allocator;
    bool found = false;
    TTileHeader tile;
    ASSERT_NE(reader->GetTileHeader(deep, &tile, &found, custom), nullptr);
    ASSERT_TRUE(found);
    CNodeSectionReader sections(values);
    zp::vector<TDrawNode> list;
    ASSERT_TRUE(sections.ReadTileNodeList(tile, nodes.data(), static_cast<uint32>(nodes.size()),
                                          custom, list));
    // the full record form walks the same records: past the section header, one record after
    // the other to the section's end, each as the section decoder saw it (shift 0 here)
    {
        const bool top = tile.m_Level == values.m_DataTypes[3].TopLevel;
        uint32 pos = 0, h = 0, skipped = 0;
        auto varint = [&](uint32& out) {
            out = 0;
            for (uint32 shift = 0; pos < nodes.size(); shift += 7) {
                out |= static_cast<uint32>(nodes[pos] & 0x7F) << shift;
                if (!(nodes[pos++] & 0x80))
                    return;
            }
        };
        varint(h);
        for (uint32 bit = 1; bit <= (top ? 4u : 1u); bit <<= 1)
            if (h & bit)
                varint(skipped);
        if (top && values.SupportsFeature(4))
            varint(skipped);
        uint32 count = 0;
        for (TNodeRecord record; pos < nodes.size(); ++count) {
            SCOPED_TRACE(count);
            ASSERT_TRUE(sections.ReadNodeRecord(nodes.data(), static_cast<uint32>(nodes.size()),
                                                pos, tile.m_Rect, true, record));
            if (count >= list.size())
                continue;
            const TDrawNode& n = list[count];
            EXPECT_EQ(record.kind, n.kind);
            EXPECT_EQ(record.A, n.A);
            EXPECT_EQ(record.B, n.B);
            EXPECT_EQ(record.pos.x, n.pos.x);
            EXPECT_EQ(record.pos.y, n.pos.y);
            EXPECT_EQ(record.nameCount, n.GetNameCount());
            for (uint32 k = 0; k < record.nameCount; ++k)
                EXPECT_EQ(record.names[k], n.GetNameId(k));
            EXPECT_EQ(record.valueField >> 1, n.GetValueField() >> 1);
        }
        EXPECT_EQ(pos, nodes.size());
        EXPECT_GE(count, list.size());
    }
    size_t named = 0;
    for (uint32 i = 0; i < list.size(); ++i) {
        const TDrawNode& n = list[i];
        SCOPED_TRACE(i);
        TDrawNode again;
        bool missing = true;
        ASSERT_TRUE(reader->FindNode(n, again, custom, missing));
        EXPECT_FALSE(missing);
        EXPECT_EQ(again.kind, n.kind);
        EXPECT_EQ(again.pos.x, n.pos.x);
        EXPECT_EQ(again.pos.y, n.pos.y);
        EXPECT_EQ(again.GetNameCount(), n.GetNameCount());
        if (n.GetNameCount()) {
            EXPECT_EQ(again.GetNameId(0), n.GetNameId(0));
        }
        // by name only places (kinds 0-7) and kinds 11 and 12: the extract's points of interest
        // (kinds 13-15) are not among them
        if (!n.GetNameCount() || n.kind > 7)
            continue;
        ++named;
        const std::string name = Utf8(reinterpret_cast<const char16_t*>(reader->ReadString(
            static_cast<uint32>(n.GetNameId(0)), n.stringTile, custom, 0)));
        const std::u16string wide = Wide(name);
        TDrawNode byName;
        ASSERT_TRUE(reader->FindNodeByName(n.pos, true, n.A, wide.c_str(), byName, custom,
                                           missing));
        EXPECT_FALSE(missing);
        EXPECT_EQ(byName.pos.x, n.pos.x) << name;
        EXPECT_EQ(byName.pos.y, n.pos.y) << name;
        EXPECT_EQ(byName.GetNameId(0), n.GetNameId(0));
    }
    EXPECT_FALSE(list.empty());
    (void)named;
    // a name no record has; a position in a tile that is not there
    TDrawNode none;
    bool missing = true;
    EXPECT_FALSE(reader->FindNodeByName(list[0].pos, true, list[0].A, u"No Such Place", none,
                                        custom, missing));
    EXPECT_FALSE(missing);
    zp::WgsPoint away = list[0].pos;
    away.x += static_cast<int32>(values.m_LevelTileSizes[values.m_MaxLevel]) * 3;
    missing = false;
    EXPECT_TRUE(reader->FindNodeByName(away, true, list[0].A, u"", none, custom, missing));
    EXPECT_TRUE(missing);
}

} // namespace
