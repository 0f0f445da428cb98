// The map fixture writer against the reader: the world map's own tiles and two region maps of
// one zone, read back through ReadMapData as whole tiles and by section, for both profiles;
// the region map headers, covered countries and composed-link headers the writer put in.

#include "StorageTestSupport.h"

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
