// The map fixture writer against the reader: the world map's own tiles and two region maps of
// one zone, read back through ReadMapData as whole tiles and by section, for both profiles;
// the region map headers, covered countries and composed-link headers the writer put in.

#include "StorageTestSupport.h"

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader_Link.h"

#include <algorithm>
#include <deque>

#include <filesystem>

using namespace dbtest;

namespace {

struct Stored
{
    uint32 id;
    char source; // 'w', 'a' or 'b'
    Bytes bytes;
    uint32 sizes[7];
};

std::vector<Stored> ReadManifest(const std::string& dir)
{
    std::vector<Stored> out;
    for (const auto& row : ReadTsv(dir + "/tiles.tsv")) {
        Stored s;
        s.id = static_cast<uint32>(std::stoul(row[0]));
        s.source = row[1][0];
        for (size_t i = 0; i + 1 < row[2].size(); i += 2)
            s.bytes.push_back(static_cast<uint8_t>(std::stoul(row[2].substr(i, 2), nullptr, 16)));
        std::stringstream sizes(row[3]);
        std::string v;
        for (int n = 0; n < 7 && std::getline(sizes, v, ','); ++n)
            s.sizes[n] = static_cast<uint32>(std::stoul(v));
        out.push_back(s);
    }
    return out;
}

class WriterReader : public StorageTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(WriterReader, TilesOfTheWorldAndTwoRegions)
{
    std::string fixture = GetParam();
    std::string file = fixture == "grid-byte" ? "WM_7_271.map" : "WM_7_409.map";
    std::string dir = FixtureDir(fixture.c_str());
    worldPath = root + "/" + file;
    WriteFile(worldPath, ReadFile(dir + "/" + file)); // with the writer's own world tiles
    for (const char* name : {"a.cmap", "b.cmap"})
        WriteFile(maps + name, ReadFile(dir + "/Data/Maps/" + name));
    ASSERT_TRUE(Open());
    CInstalledMapsList* list = reader->GetStorage()->GetInstalledMaps();
    ASSERT_EQ(list->GetCount(), 2u);
    char first = list->GetRegion(0)->m_RegionId == 1 ? 'a' : 'b';

    std::vector<Stored> stored = ReadManifest(dir);
    ASSERT_FALSE(stored.empty());
    std::map<uint32, std::vector<const Stored*>> byTile;
    for (const Stored& s : stored)
        byTile[s.id].push_back(&s);
    int shared = 0;
    for (const auto& t : byTile) {
        // a region wins over the world; of two regions the one listed first
        const Stored* want = t.second[0];
        for (const Stored* s : t.second)
            if ((want->source == 'w' && s->source != 'w') ||
                (want->source != 'w' && s->source == first))
                want = s;
        shared += t.second.size() > 1;
        SCOPED_TRACE(testing::Message() << t.first << " from " << want->source);
        int32 source = -1;
        EXPECT_EQ(Read(t.first, KMapDataTile, 0, 4096, &source), want->bytes);
        EXPECT_EQ(source, want->source == 'w' ? 2 : 1);
        // sections back to back after the header, in the region form
        uint32 at = static_cast<uint32>(want->bytes.size());
        for (uint32 n = 0; n < 7; ++n)
            at -= want->sizes[n];
        uint32 offsets[7];
        for (uint32 n = 0; n < 7; ++n) {
            offsets[n] = at;
            at += want->sizes[n];
        }
        const std::pair<TMapDataTypes, uint32> kinds[] = {
            {KMapDataStrings, 0}, {KMapDataNodes, 3}, {KMapDataAdminAreas, 5}, {KMapDataLinks, 6}};
        for (const auto& k : kinds) {
            auto b = want->bytes.begin() + offsets[k.second];
            EXPECT_EQ(Read(t.first, k.first, 0, 4096), Bytes(b, b + want->sizes[k.second]))
                << "kind " << k.first;
        }
    }
    EXPECT_EQ(shared, 2); // one tile in the world and a region, one in both regions

    // The regions' map headers in the profile's format, with two parts each.
    ASSERT_EQ(reader->GetMapHeaderCount(), 2u);
    const TMapEntry& e = reader->GetMapHeader(0);
    EXPECT_EQ(e.m_Parts, reader->GetBaseValues()->SupportsFeature(4) ? 2u : 1u);
    // composed-link headers: table 1 from region a's first block, key 0x5678 in a and b
    uint32 out[4];
    EXPECT_TRUE(reader->FindUFHeader(1, 0x1234, out));
    EXPECT_EQ(out[1], 1u);
    ASSERT_TRUE(reader->FindUFHeader(0, 0x5678, out));
    int entries = 1;
    while (reader->NextUFHeader(0, 0x5678, out))
        ++entries;
    EXPECT_EQ(entries, 3);

    // The reader's forwarders to the storage.
    EXPECT_EQ(reader->FindRegionByName(u"/any/folder/b.cmap"), 2u);
    EXPECT_EQ(reader->GetMapFilesSize(), static_cast<int64>(ReadFile(maps + "a.cmap").size() +
                                                            ReadFile(maps + "b.cmap").size()));
    uint32 index = 0;
    uint32 zone = reader->GetZoneKey(stored[0].id, &index);
    uint32 count = 0;
    EXPECT_TRUE(reader->EnumZoneTiles(zone, zp::function<bool, uint32>([&](uint32 id) {
                                          uint32 i = 0;
                                          EXPECT_EQ(reader->GetZoneKey(id, &i), zone);
                                          EXPECT_EQ(i, count);
                                          ++count;
                                          return true;
                                      })));
    EXPECT_EQ(count, 5461u);
    EXPECT_FALSE(
        reader->EnumZoneTiles(zone, zp::function<bool, uint32>([](uint32) { return false; })));
    EXPECT_EQ(reader->GetTileSource(stored[0].id), 2);
    EXPECT_TRUE(reader->IsTileAvailable(stored[0].id));
    EXPECT_FALSE(reader->StopOnMissingTile());
    EXPECT_TRUE(reader->DeleteRegion(2));
    EXPECT_FALSE(Exists(maps + "b.cmap"));
    EXPECT_FALSE(reader->DeleteRegion(2));
}

INSTANTIATE_TEST_SUITE_P(Profiles, WriterReader, testing::Values("grid-byte", "grid-bit"));

} // namespace

namespace {

// The road grid's composed link: one over the primary column's chain (route class 1), in
// region a's table 0, read back with the reader's composed-link reads.
class RoadGridComposed : public StorageTest, public testing::WithParamInterface<const char*>
{
};

struct TKeep : ILinksProvider, IAllocator
{
    bool Reserve(uint32) override { return true; }
    TDrawLink* GetLink(uint32) override { return nullptr; }
    TDrawLink* GetStartLink(uint32) override { return nullptr; }
    TDrawLink* NewLink() override
    {
        links.emplace_back();
        return &links.back();
    }
    void AddLinkGroup(uint32, uint32) override {}
    void BeginTile(const TTileHeader&, const uint8*, const TReaderCustomization&) override {}
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(bytes);
        return blocks.back().data();
    }
    std::deque<TDrawLink> links;
    std::deque<Bytes> blocks;
};

TEST_P(RoadGridComposed, OneComposedLinkOverThePrimaryColumn)
{
    std::string fixture = GetParam();
    std::string file = fixture == "roadgrid-byte" ? "WM_7_271.map" : "WM_7_409.map";
    std::string dir = FixtureDir(fixture.c_str());
    worldPath = root + "/" + file;
    WriteFile(worldPath, ReadFile(dir + "/" + file));
    for (const char* name : {"a.cmap", "b.cmap"})
        WriteFile(maps + name, ReadFile(dir + "/Data/Maps/" + name));
    ASSERT_TRUE(Open());
    TReaderCustomization custom;
    TKeep keep;
    custom.m_pAllocator = &keep;

    // every link of the road tiles (the tile ids as the writer lists them), through the loader
    struct Link
    {
        uint32 tile, offset, length;
        zp::WgsPoint start, end;
    };
    std::vector<Link> primary;
    TLinkRoutingData route;
    for (const auto& row : ReadTsv(dir + "/links.tsv")) {
        if (row[0] != "tile")
            continue;
        const uint32 tile = static_cast<uint32>(std::stoul(row[1]));
        TTileHeader header;
        bool found = false;
        ASSERT_TRUE(reader->GetTileHeader(tile, &header, &found, custom) && found);
        Bytes section(header.m_Sizes[6]);
        ASSERT_EQ(
            reader->ReadMapData(tile, 0, section.data(), header.m_Sizes[6], KMapDataLinks, custom),
            static_cast<int32>(section.size()));
        keep.links.clear();
        ASSERT_TRUE(reader->LoadTileDetailedLinks(header, section.data(), custom, keep));
        for (const TDrawLink& d : keep.links) {
            ASSERT_TRUE(reader->ReadLinkRoute(tile, d.m_uiOffset, route, 0, custom, 0));
            if (route.nbRouteClass == 1)
                primary.push_back({tile, d.m_uiOffset, route.dwLength, d.m_pPoints[0],
                                   d.m_pPoints[d.m_uiNumPoints - 1]});
        }
    }
    // the column runs south to north over the grid's five rows: four links, end to end
    ASSERT_EQ(primary.size(), 4u);
    std::sort(primary.begin(), primary.end(),
              [](const Link& a, const Link& b) { return a.start.y < b.start.y; });
    uint32 length = 0;
    for (size_t i = 0; i < primary.size(); ++i) {
        EXPECT_EQ(primary[i].start.x, primary[0].start.x);
        if (i) {
            EXPECT_EQ(primary[i].start, primary[i - 1].end);
        }
        length += primary[i].length;
    }

    qttools::TTileXY xy;
    ASSERT_TRUE(qttools::DecodeTileId(primary[0].tile, xy));
    const uint32 shift = reader->GetBaseValues()->m_UFLevelShift;
    ASSERT_EQ(shift, 2u);
    const uint32 ufTile =
        qttools::MakeTileId(xy.column >> shift, xy.row >> shift, xy.level - shift);
    uint32 header[4];
    ASSERT_TRUE(reader->FindUFHeader(0, ufTile, header));
    // the route record: kind 2, no connections, the chain's length and its envelope
    TUFLocation where;
    where.dwTileId = ufTile;
    where.dwBaseOffset = header[1];
    TLinkRoutingDataEx composed(reader);
    const int32 bytes = reader->ReadUFRutData(0, 0, composed, where, custom, 0);
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(static_cast<uint32>(bytes), header[3]);
    EXPECT_EQ(composed.dwOffset, 0u);
    EXPECT_EQ(composed.nbMaster, 2);
    EXPECT_EQ(composed.nbStartConnections + composed.nbEndConnections, 0);
    EXPECT_EQ(composed.dwLength, length);
    EXPECT_EQ(composed.nbSpeedFwd, 70);
    EXPECT_EQ(composed.dwRouteFlags & 3u, 0u);
    qttools::TTileRect rect;
    ASSERT_TRUE(qttools::TileIdToRect(reader->GetBaseValues()->m_LevelTileSizes, ufTile, rect));
    const double unit = (static_cast<double>(rect.x1) - rect.x0 + 1000) / 65535 + 1;
    EXPECT_LE(composed.rcPosition[0], primary[0].start.x);
    EXPECT_GT(composed.rcPosition[0] + unit, primary[0].start.x);
    EXPECT_LE(composed.rcPosition[1], primary[0].start.y);
    EXPECT_GT(composed.rcPosition[1] + unit, primary[0].start.y);
    EXPECT_LE(composed.rcPosition[3], primary[3].end.y);
    EXPECT_GT(composed.rcPosition[3] + unit, primary[3].end.y);
    // a table the manager does not have, and no record there
    EXPECT_EQ(reader->ReadUFRutData(2, 0, composed, where, custom, 0), -1);

    // the members: the chain in travel order
    std::vector<uint64> members(reader->GetBaseValues()->m_UFDataLimit);
    uint32 consumed = 0;
    ASSERT_EQ(reader->ReadUFComposedData(header[2], ufTile, 0, members.data(), custom, &consumed),
              4);
    EXPECT_GT(consumed, 4u * 3);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(members[i], uint64(primary[i].tile) << 32 | primary[i].offset) << i;
    EXPECT_EQ(reader->ReadUFComposedData(header[2], ufTile + 1, 0, members.data(), custom), -1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RoadGridComposed,
                         testing::Values("roadgrid-byte", "roadgrid-bit"));

} // namespace
