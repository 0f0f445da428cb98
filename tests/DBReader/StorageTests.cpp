// The storage client end to end: tiles in the world tiles section, in two regions and in zone
// files, resolved per zone; raw reads by data kind; cache sizes; damaged blocks and zone files;
// the folder scan; composed-link headers across regions.

#include "StorageTestSupport.h"

#include "DBReader/Storage/Client/MultiFileCache.h"

#include "Platform/IO/MemStream.h"

#include <sys/stat.h>
#include <thread>

using namespace dbtest;

namespace {

constexpr uint32 kDeepColumn = 100, kDeepRow = 40; // the level-6 zone of most tiles

uint32 Deep(uint32 column, uint32 row)
{
    return qttools::MakeTileId((kDeepColumn << 6) + column, (kDeepRow << 6) + row, 12);
}

Bytes Fill(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + 31 * i);
    return b;
}

// --- cache sizes and pages ---

TEST_F(StorageTest, ResizeFileCachesSizesAndLog)
{
    CDBStorage_Client client(nullptr);
    struct Case
    {
        uint32 main, aux;
        uint32 mainBuckets, mainPages, auxBuckets, auxPages;
        const char* log;
    } cases[] = {
        {50, 10, 101, 50, 23, 11, "Main cache size: 402.75 KB, Aux cache size: 88.62 KB"},
        {1500, 10, 3001, 1500, 23, 11, "Main cache size: 12082.05 KB, Aux cache size: 88.62 KB"},
        {1, 1, 7, 3, 7, 3, "Main cache size: 24.18 KB, Aux cache size: 24.18 KB"},
        {0, 0, 0, 0, 0, 0, "Main cache size: 0.00 KB, Aux cache size: 0.00 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        zptest::ClearCapture();
        EXPECT_TRUE(client.ResizeFileCaches(c.main, c.aux));
        EXPECT_EQ(client.GetMainCache().GetBucketCount(), c.mainBuckets);
        EXPECT_EQ(client.GetMainCache().GetPageCount(), c.mainPages);
        EXPECT_EQ(client.GetAuxCache().GetBucketCount(), c.auxBuckets);
        EXPECT_EQ(client.GetAuxCache().GetPageCount(), c.auxPages);
        EXPECT_EQ(zptest::LinesWith(c.log).size(), 1u);
    }
}

// One file of 20000 bytes behind every zone key.
struct MemResolver : IFileResolver
{
    Bytes data = Fill(20000, 3);
    zp::BinMem mem{data.data(), data.size(), false};
    zp::Stream* GetStream(uint32, uint32 location, uint32&, uint32& fileId, uint32& fileLength,
                          uint32& limit) override
    {
        fileId = location;
        fileLength = limit = static_cast<uint32>(data.size());
        return &mem;
    }
};

using MultiFileCache = zptest::PlatformTest;

TEST_F(MultiFileCache, PagesOfARead)
{
    MemResolver r;
    TMultiFileCache cache(r);
    ASSERT_TRUE(cache.Resize(10));
    Bytes out(100);
    ASSERT_EQ(cache.Read(5, 7, 8150, out.data(), 100), 100u);
    EXPECT_EQ(out, Bytes(r.data.begin() + 8150, r.data.begin() + 8250));
    EXPECT_EQ(cache.GetMisses(), 2u); // 42 bytes of page 0, 58 of page 1
    EXPECT_TRUE(cache.IsCached(5, 7, 0));
    EXPECT_TRUE(cache.IsCached(5, 7, 1));
    ASSERT_EQ(cache.Read(5, 7, 8150, out.data(), 100), 100u);
    EXPECT_EQ(cache.GetHits(), 2u);
    EXPECT_EQ(cache.Read(5, 7, 20000, out.data(), 100), 0u);  // at the length
    EXPECT_EQ(cache.Read(5, 7, 19990, out.data(), 100), 10u); // clipped to it
    EXPECT_FALSE(cache.IsCached(6, 7, 0));                    // another zone key: other keys
    ASSERT_EQ(cache.Read(6, 7, 0, out.data(), 1), 1u);
    EXPECT_TRUE(cache.IsCached(6, 7, 0));
    cache.InvalidateRange(5, 7, 8192, 16384);
    EXPECT_TRUE(cache.IsCached(5, 7, 0));
    EXPECT_FALSE(cache.IsCached(5, 7, 1));
    cache.InvalidateFile(5, 7, 1);
    EXPECT_FALSE(cache.IsCached(5, 7, 0));
    EXPECT_TRUE(cache.IsCached(6, 7, 0));
}

// --- sources of a zone ---

class Sources : public StorageTest, public testing::WithParamInterface<const char*>
{
protected:
    std::string Fixture() const { return GetParam(); }
    std::string File() const { return Fixture() == "grid-byte" ? "WM_7_271.map" : "WM_7_409.map"; }
};

TEST_P(Sources, PrecedencePerZoneAndReadsByKind)
{
    WriteWorld(Fixture(), File(), nullptr);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
    CQTreeZones zones;
    ASSERT_TRUE(zones.Init(12, 8));
    uint32 zone = qttools::MakeTileId(kDeepColumn, kDeepRow, 6);
    uint32 n = zones.GetTilesInZone(zone);
    auto index = [&](uint32 tile) {
        uint32 i = 0;
        EXPECT_EQ(zones.GetZoneKey(tile, &i), zone);
        return i;
    };
    // Tiles and where each is stored.
    const uint32 worldOnly = Deep(0, 0), worldAndRegion = Deep(1, 0), twoRegions = Deep(2, 0),
                 online = Deep(3, 0), missing = Deep(4, 0);
    std::map<int, Bytes> sections = {
        {0, Fill(40, 1)}, {3, Fill(20, 2)}, {5, Fill(9, 3)}, {6, Fill(30, 4)}};
    auto tile = [&](uint32 id, uint8_t tag) {
        std::map<int, Bytes> s = sections;
        s[1] = Bytes(1, tag); // which source the bytes came from
        return MakeTile(id, s);
    };
    Bytes world =
        ZoneList({{zone, ZoneBlock(n, {{index(worldOnly), tile(worldOnly, 'w')},
                                       {index(worldAndRegion), tile(worldAndRegion, 'w')}})}});
    // A top zone that the world covers completely: its zone file is never read.
    uint32 top = qttools::MakeTileId(2, 1, 0);
    uint32 topTiles = zones.GetTilesInZone(top);
    std::map<uint32, Bytes> all;
    for (uint32 i = 0; i < topTiles; ++i)
        all[i] = MakeTile(zones.GetTileIdInZone(top, i), {{1, Bytes(1, 'w')}});
    Bytes worldList =
        ZoneList({{zone, ZoneBlock(n, {{index(worldOnly), tile(worldOnly, 'w')},
                                       {index(worldAndRegion), tile(worldAndRegion, 'w')}})},
                  {top, ZoneBlock(topTiles, all)}});
    WriteWorld(Fixture(), File(), &worldList);
    PutRegion("a.cmap", 1,
              ZoneList({{zone, ZoneBlock(n, {{index(worldAndRegion), tile(worldAndRegion, 'a')},
                                             {index(twoRegions), tile(twoRegions, 'a')}})}}));
    PutRegion("b.cmap", 2,
              ZoneList({{zone, ZoneBlock(n, {{index(twoRegions), tile(twoRegions, 'b')}})}}));
    // The online file: the online-only tile, and a tile of the fully covered top zone.
    auto zoneFile = [&](uint32 key, uint32 count, uint32 idx, const Bytes& t) {
        uint32 header = (4 * count + 511) / 512 * 512;
        Bytes f(header, 0);
        for (int k = 0; k < 4; ++k)
            f[4 * idx + k] = static_cast<uint8_t>(header >> (8 * k));
        f.insert(f.end(), t.begin(), t.end());
        WriteFile(cache + "WM_" + std::to_string(version) + "_" + std::to_string(key) + ".dat1", f);
    };
    zoneFile(zone, n, index(online), tile(online, 'o'));
    zoneFile(top, topTiles, 0, MakeTile(zones.GetTileIdInZone(top, 0), {{1, Bytes(1, 'o')}}));
    ASSERT_TRUE(Open());
    ASSERT_EQ(reader->GetStorage()->GetInstalledMaps()->GetCount(), 2u);
    // The region listed first wins over the later one; both over the world.
    char first =
        reader->GetStorage()->GetInstalledMaps()->GetRegion(0)->m_RegionId == 1 ? 'a' : 'b';
    struct Case
    {
        uint32 tile;
        char from;
        int32 source;
    } cases[] = {
        {worldOnly, 'w', 2}, {worldAndRegion, 'a', 1}, {twoRegions, first, 1}, {online, 'o', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        int32 source = -1;
        Bytes whole = Read(c.tile, KMapDataTile, 0, 4096, &source);
        EXPECT_EQ(whole, tile(c.tile, static_cast<uint8_t>(c.from)));
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(reader->GetStorage()->GetTileSource(c.tile), c.source);
        // every kind reads its section, clipped to it
        EXPECT_EQ(Read(c.tile, KMapDataStrings, 0, 4096), sections[0]);
        EXPECT_EQ(Read(c.tile, KMapDataNodes, 5, 4096),
                  Bytes(sections[3].begin() + 5, sections[3].end()));
        EXPECT_EQ(Read(c.tile, KMapDataAdminAreas, 0, 4),
                  Bytes(sections[5].begin(), sections[5].begin() + 4));
        EXPECT_EQ(Read(c.tile, KMapDataLinks, 0, 4096), sections[6]);
        EXPECT_TRUE(Read(c.tile, KMapDataLinks, 30, 10).empty());
        uint64 word = 0;
        uint32 at = 0;
        EXPECT_TRUE(reader->ReadMapByte(c.tile, at, word, KMapDataLinks, TReaderCustomization()));
        EXPECT_EQ(at, 8u);
    }
    int32 source = -1;
    EXPECT_TRUE(Read(missing, KMapDataTile, 0, 16, &source).empty());
    EXPECT_EQ(source, 3);
    EXPECT_EQ(Read(missing, KMapDataStrings, 0, 16).size(), 0u);
    EXPECT_EQ(reader->GetStorage()->GetTileSource(missing), 3);
    EXPECT_FALSE(reader->GetStorage()->IsTileAvailable(missing));
    // the top zone's tile 0 comes from the world although the zone file has it too
    EXPECT_EQ(Read(zones.GetTileIdInZone(top, 0), KMapDataTile, 0, 64),
              MakeTile(zones.GetTileIdInZone(top, 0), {{1, Bytes(1, 'w')}}));
    zp::vector<uint32> regions;
    reader->GetStorage()->GetRegionsOfTile(twoRegions, regions);
    EXPECT_EQ(regions.size(), 2u);
    EXPECT_FALSE(reader->GetStorage()->IsTileCacheIdle());
    EXPECT_EQ(reader->GetStorage()->FindRegionByName(u"a.cmap"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Sources, testing::Values("grid-byte", "grid-bit"));

TEST_F(StorageTest, WithoutWorldTilesEveryWorldTileIsAbsent)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Read(Deep(0, 0), KMapDataTile, 0, 16).empty());
    EXPECT_TRUE(reader->GetStorage()->IsTileCacheIdle());
}

// Damaged blocks and zone files leave their tiles absent with the error code, never a read past
// the data.
TEST_F(StorageTest, DamagedZonesLeaveTilesAbsent)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
    CQTreeZones zones;
    zones.Init(12, 8);
    uint32 zoneA = qttools::MakeTileId(10, 10, 6), zoneB = qttools::MakeTileId(11, 10, 6);
    uint32 tileA = zones.GetTileIdInZone(zoneA, 0), tileB = zones.GetTileIdInZone(zoneB, 0);
    // zone A: a size that runs past the file; zone B: a zone file with a short offset table
    Bytes block = ZoneBlock(5461, {{0, Bytes(4, 1)}});
    Bytes damaged = block;
    damaged[(5461 - 1) / 8 + 1] = 0x7F; // tile 0 claims 127 bytes
    PutRegion("a.cmap", 1, ZoneList({{zoneA, damaged}}));
    WriteFile(cache + "WM_" + std::to_string(version) + "_" + std::to_string(zoneB) + ".dat1",
              Bytes(100, 0));
    ASSERT_TRUE(Open());
    zptest::ClearCapture();
    EXPECT_TRUE(Read(tileA, KMapDataTile, 0, 16).empty());
    EXPECT_TRUE(Read(tileB, KMapDataTile, 0, 16).empty());
    auto lines = zptest::LinesWith("Error loading zone");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("( Err : 4 )"), std::string::npos);
    EXPECT_NE(lines[1].find("( Err : 6 )"), std::string::npos);
}

TEST_F(StorageTest, FolderScanKeepsOnlyThisVersionsZoneFiles)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
    uint32 zone = qttools::MakeTileId(10, 10, 6);
    Bytes some(22016 + 16, 0);
    std::string mine =
        cache + "WM_" + std::to_string(version) + "_" + std::to_string(zone) + ".dat1";
    std::string other =
        cache + "WM_" + std::to_string(version + 1) + "_" + std::to_string(zone) + ".dat1";
    std::string empty =
        cache + "WM_" + std::to_string(version) + "_" + std::to_string(zone + 1) + ".dat1";
    std::string noZone = cache + "WM_" + std::to_string(version) + "_77.dat1";
    std::string odd = cache + "notes.dat1";
    std::string outside = root + "/outside.dat1";
    for (const std::string& p : {mine, other, odd, outside, noZone})
        WriteFile(p, some);
    WriteFile(empty, Bytes());
    ASSERT_EQ(symlink(outside.c_str(), (cache + "WM_1_2.dat1").c_str()), 0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Exists(mine));
    EXPECT_FALSE(Exists(other));
    EXPECT_FALSE(Exists(empty));
    EXPECT_FALSE(Exists(noZone)); // 77 is no zone's key
    EXPECT_FALSE(Exists(odd));
    EXPECT_TRUE(Exists(outside)); // links are never listed, so never followed
    struct stat st;
    EXPECT_EQ(lstat((cache + "WM_1_2.dat1").c_str(), &st), 0);
}

// The storage lock is released on every path of a read, also when a tile access answers an
// invalid header.
struct BrokenAccess : ITileAccess
{
    bool InitTileAccess(uint8, int32) override { return true; }
    const TTileHeader* GetTileHeader(uint32, bool* found, int32) override
    {
        *found = true;
        return nullptr;
    }
    bool RequestTiles(const zp::vector<uint32>&, int32) override { return false; }
};

TEST_F(StorageTest, LockReleasedOnEveryPath)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(Open());
    BrokenAccess access;
    TReaderCustomization c;
    c.m_pTileAccess = &access;
    uint8 b[4];
    EXPECT_EQ(reader->ReadMapData(Deep(0, 0), 0, b, 4, KMapDataStrings, c), -1);
    EXPECT_EQ(reader->ReadMapData(Deep(0, 0), 0, b, 4, KMapDataStrings, TReaderCustomization()), 0);
    EXPECT_EQ(reader->ReadMapData(99, 0, b, 4, KMapDataLevelTable1, c), -1); // no region 99
    EXPECT_EQ(reader->ReadMapData(Deep(0, 0), 0, b, (4 << 2) | 2, KMapDataUFComposed, c), -1);
    bool taken = false;
    std::thread other([&] {
        taken = Client().GetDiskCache().IsTileCacheIdle(); // takes the storage lock
    });
    other.join();
    EXPECT_TRUE(taken);
}

// Composed-link headers: table 1 from the first of two blocks, lookup order across regions.
TEST_F(StorageTest, UFHeadersAcrossRegions)
{
    WriteWorld("grid-byte", "WM_7_271.map", nullptr);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
    constexpr uint32 K = 0x1234, K1 = 0x99;
    auto section3 = [](const std::vector<std::vector<std::array<uint32_t, 4>>>& blocks) {
        Writer w;
        w.U8(static_cast<uint32_t>(blocks.size()));
        for (const auto& b : blocks)
            w.U32(4 + 16 * static_cast<uint32_t>(b.size())).U32(0).U32(3); // 3 trailing bytes
        for (const auto& b : blocks) {
            w.U32(static_cast<uint32_t>(b.size()));
            for (const auto& e : b)
                w.U32(e[0]).U32(e[1]).U32(e[2]).U32(e[3]);
            w.U8(0).U8(0).U8(0);
        }
        return w.b;
    };
    PutRegion("a.cmap", 1, ZoneList({}),
              {{3, section3({{{K1, 1, 2, 3}}, {{K, 10, 11, 12}, {K + 1, 0, 0, 0}}})}});
    PutRegion("b.cmap", 2, ZoneList({}), {{3, section3({{{K, 20, 21, 22}, {K - 1, 0, 0, 0}}})}});
    ASSERT_TRUE(Open());
    EXPECT_EQ(reader->GetUFHeaderCount(1), 1u);
    EXPECT_EQ(reader->GetUFHeaderCount(0), 4u);
    uint32 out[4];
    ASSERT_TRUE(reader->FindUFHeader(1, K1, out));
    EXPECT_EQ(out[3], 3u);
    ASSERT_TRUE(reader->FindUFHeader(0, K, out));
    uint32 firstValue = out[1];
    EXPECT_TRUE(reader->HasNextUFHeader(0, K));
    ASSERT_TRUE(reader->NextUFHeader(0, K, out));
    EXPECT_NE(out[1], firstValue);
    EXPECT_TRUE(firstValue == 10 || firstValue == 20);
    EXPECT_FALSE(reader->HasNextUFHeader(0, K));
    EXPECT_FALSE(reader->NextUFHeader(0, K, out));
    reader->RewindUFHeader(0);
    ASSERT_TRUE(reader->FindUFHeader(0, K, out));
    EXPECT_EQ(out[1], firstValue);
    EXPECT_FALSE(reader->FindUFHeader(0, 0x5555, out));
    // A composed-link read: 12 bytes from table 1's region, at a file offset.
    Bytes fileA = ReadFile(maps + "a.cmap");
    Bytes got(12);
    ASSERT_EQ(reader->ReadMapData(K1, 64, got.data(), (12 << 2) | 1, KMapDataUFComposed,
                                  TReaderCustomization()),
              12);
    EXPECT_EQ(got, Bytes(fileA.begin() + 64, fileA.begin() + 76));
    EXPECT_EQ(reader->ReadMapData(K, 0, got.data(), (12 << 2) | 1, KMapDataUFComposed,
                                  TReaderCustomization()),
              0);
}

} // namespace
