// Readers on 8 threads while a writer appends and commits tiles: every read answers either
// nothing (a tile not committed yet) or exactly the tile's bytes. Also run under
// ThreadSanitizer (build/tsan).

#include "StorageTestSupport.h"

#include <atomic>
#include <thread>

using namespace dbtest;

namespace {

class StorageThreads : public StorageTest
{
};

Bytes TileOf(uint32 id)
{
    Bytes s0(16 + id % 200), s6(8 + id % 300);
    for (size_t i = 0; i < s0.size(); ++i)
        s0[i] = static_cast<uint8_t>(id + i);
    for (size_t i = 0; i < s6.size(); ++i)
        s6[i] = static_cast<uint8_t>(id * 7 + i);
    return MakeTile(id, {{0, s0}, {6, s6}});
}

TEST_F(StorageThreads, ReadersWhileAWriterCommits)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
    CQTreeZones zones;
    zones.Init(12, 8);
    // Region tiles in two zones, online tiles written while the readers run in those zones and
    // a third.
    uint32 zoneKeys[3] = {qttools::MakeTileId(30, 30, 6), qttools::MakeTileId(31, 30, 6),
                          qttools::MakeTileId(32, 30, 6)};
    std::vector<uint32> stored, written;
    std::vector<std::pair<uint32, Bytes>> regionZones;
    for (int z = 0; z < 2; ++z) {
        std::map<uint32, Bytes> tiles;
        for (uint32 i = 0; i < 40; ++i) {
            uint32 id = zones.GetTileIdInZone(zoneKeys[z], i * 7);
            tiles[i * 7] = TileOf(id);
            stored.push_back(id);
        }
        regionZones.push_back({zoneKeys[z], ZoneBlock(5461, tiles)});
    }
    PutRegion("r.cmap", 1, ZoneList(regionZones));
    for (int z = 0; z < 3; ++z)
        for (uint32 i = 0; i < 30; ++i)
            written.push_back(zones.GetTileIdInZone(zoneKeys[z], 3000 + i * 11));
    ASSERT_TRUE(Open());
    IDBStorageUpdate* update = reader->GetStorage()->GetUpdate();

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            TReaderCustomization c;
            std::vector<uint8_t> buf(1024);
            for (int round = 0; round < 200 || !done; ++round) {
                const std::vector<uint32>& set = (round + t) % 2 ? stored : written;
                uint32 id = set[static_cast<size_t>(round * 13 + t * 5) % set.size()];
                Bytes want = TileOf(id);
                int32 n = reader->ReadMapData(id, 0, buf.data(), static_cast<uint32>(want.size()),
                                              KMapDataTile, c);
                bool isStored = &set == &stored;
                if ((isStored && n != static_cast<int32>(want.size())) ||
                    (n > 0 && !std::equal(want.begin(), want.end(), buf.begin())))
                    ++mismatches;
                int32 s = reader->ReadMapData(id, 2, buf.data(), 8, KMapDataStrings, c);
                if (isStored && s != 8)
                    ++mismatches;
                if (round > 100000)
                    break; // a stuck writer ends the test instead of hanging it
            }
        });
    for (uint32 id : written) {
        Bytes tile = TileOf(id);
        uint32 start = update->NewTileStart(id, static_cast<uint32>(tile.size()), false);
        uint32 length = static_cast<uint32>(tile.size());
        if (start == 0xFFFFFFFF ||
            !update->NewTileData(id, start, tile.data(), length, false, start))
            ++mismatches;
    }
    done = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(mismatches.load(), 0);
    // every written tile reads back whole
    for (uint32 id : written) {
        Bytes want = TileOf(id);
        EXPECT_EQ(Read(id, KMapDataTile, 0, static_cast<uint32>(want.size())), want) << id;
    }
}

} // namespace
