// Online tile writing: starting, chunking, committing, updating and aborting tiles in zone
// files, the notifications, removing zone files, and reading the tiles back after reopening.

#include "StorageTestSupport.h"

#include "DBReader/Storage/Client/OffboardCaches.h"

using namespace dbtest;

namespace {

class OnlineTiles : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        WriteWorld("grid-byte", "WM_7_271.map", nullptr);
        ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Wide(worldPath).c_str(), &version));
        ASSERT_TRUE(Open());
        update = reader->GetStorage()->GetUpdate();
        ASSERT_NE(update, nullptr);
    }
    void TearDown() override
    {
        TTilesDiskCache::InjectShortWrite(-1);
        StorageTest::TearDown();
    }
    std::string ZonePath(uint32 key)
    {
        return cache + "WM_" + std::to_string(version) + "_" + std::to_string(key) + ".dat1";
    }
    uint32 Tile(uint32 column, uint32 row, uint32 level = 12)
    {
        return qttools::MakeTileId((zoneColumn << (level - 6)) + column,
                                   (zoneRow << (level - 6)) + row, level);
    }
    // Writes a whole tile in one commit; its start offset.
    uint32 Put(uint32 id, const Bytes& bytes)
    {
        uint32 start = update->NewTileStart(id, static_cast<uint32>(bytes.size()), false);
        EXPECT_NE(start, 0xFFFFFFFFu);
        uint32 length = static_cast<uint32>(bytes.size());
        EXPECT_TRUE(update->NewTileData(id, start, bytes.data(), length, false, start));
        return start;
    }
    void Deliver() { Client().GetDiskCache().DeliverNotifications(); }

    uint32 zoneColumn = 50, zoneRow = 20;
    uint32 zoneKey() const { return qttools::MakeTileId(zoneColumn, zoneRow, 6); }
    IDBStorageUpdate* update = nullptr;
};

TEST_F(OnlineTiles, StartOffsetsAndBlocks)
{
    uint32 a = Tile(0, 0), b = Tile(1, 0);
    // a deep zone: 5461 tiles, a table of 21844 bytes padded to 22016
    EXPECT_EQ(update->NewTileStart(a, 1000, false), 22016u);
    EXPECT_EQ(ReadFile(ZonePath(zoneKey())).size(), 22016u + 1024);
    EXPECT_EQ(update->NewTileStart(b, 0, false), 22016u + 1024);
    Bytes file = ReadFile(ZonePath(zoneKey()));
    ASSERT_EQ(file.size(), 22016u + 1024 + 512);
    EXPECT_EQ(ReadU32At(file, 22016 + 1024), b); // the empty-tile block names its tile
    EXPECT_EQ(update->NewTileStart(b, 0, true), 22016u + 1024 + 512); // appends nothing
    EXPECT_EQ(ReadFile(ZonePath(zoneKey())).size(), 22016u + 1024 + 512);
    // a top zone (levels 0..5, 1365 tiles): 5460 bytes of table padded to 5632
    uint32 top = qttools::MakeTileId(3, 1, 0);
    EXPECT_EQ(update->NewTileStart(top, 10, false), 5632u);
    // an update for a zone without a file fails
    EXPECT_EQ(update->NewTileStart(qttools::MakeTileId(7, 7, 6), 10, true), 0xFFFFFFFFu);
    EXPECT_EQ(zptest::LinesWith("NewTileStart failed: 0 ( out of disk space )").size(), 1u);
    for (uint32 t : {a, b, b, top})
        update->AbortTile(t, false);
}

TEST_F(OnlineTiles, ChunksCommitNotifyAndReadBackAfterReopening)
{
    uint32 id = Tile(2, 3);
    Bytes tile = MakeTile(id, {{0, Bytes(600, 1)}, {6, Bytes(690, 2)}});
    ASSERT_EQ(tile.size(), 1300u); // a header of 10 bytes and the sections
    uint32 start = update->NewTileStart(id, 1300, false);
    uint32 length = 1300;
    ASSERT_TRUE(update->NewTileData(id, start, tile.data(), length, false, 0xFFFFFFFF));
    EXPECT_EQ(length, 1024u); // the rest comes with the last call
    uint32 rest = 276;
    ASSERT_TRUE(update->NewTileData(id, start + 1024, tile.data() + 1024, rest, false, start));
    EXPECT_EQ(rest, 276u);
    // another tile at index 6 first: the commit of index 5 rewrites only 24 bytes
    Deliver();
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"written " + std::to_string(id) + " 1300"}));
    // an online tile's read limit is its zone file's end; the sections are clipped exactly
    EXPECT_EQ(Read(id, KMapDataTile, 0, 1300), tile);
    EXPECT_EQ(Read(id, KMapDataLinks, 0, 4096), Bytes(690, 2));
    // opening again without a folder keeps the cache folder
    ASSERT_TRUE(reader->OpenMaps(nullptr));
    EXPECT_EQ(Read(id, KMapDataTile, 0, 1300), tile);
    reader.reset();
    ASSERT_TRUE(Open());
    int32 source = -1;
    EXPECT_EQ(Read(id, KMapDataTile, 0, 1300, &source), tile);
    EXPECT_EQ(source, 0);
}

TEST_F(OnlineTiles, CommitRewritesOnlyItsPartOfTheTable)
{
    uint32 i5 = Zones().GetTileIdInZone(zoneKey(), 5), i6 = Zones().GetTileIdInZone(zoneKey(), 6);
    Put(i6, MakeTile(i6, {{0, Bytes(3, 6)}}));
    Bytes before = ReadFile(ZonePath(zoneKey()));
    Put(i5, MakeTile(i5, {{0, Bytes(3, 5)}}));
    Bytes after = ReadFile(ZonePath(zoneKey()));
    EXPECT_EQ(ReadU32At(after, 24), ReadU32At(before, 24)); // entry 6 kept
    EXPECT_NE(ReadU32At(after, 20), 0u);
    EXPECT_EQ(Read(i5, KMapDataStrings, 0, 16), Bytes(3, 5));
    EXPECT_EQ(Read(i6, KMapDataStrings, 0, 16), Bytes(3, 6));
}

TEST_F(OnlineTiles, UpdatesReplaceSectionFour)
{
    uint32 id = Tile(4, 4);
    // stored in the online form: section 0 (10 bytes) and section 4 (5 bytes) after it
    TTileHeader h;
    h.m_uiID = id;
    h.m_Flags = 0x11;
    h.m_Sizes[0] = 10;
    h.m_Sizes[4] = 5;
    uint8 head[128];
    uint32 n = h.Encode(head, sizeof(head));
    h.m_Offsets[4] = static_cast<int32>(n + 10);
    ASSERT_EQ(h.Encode(head, sizeof(head)), n);
    Bytes stored(head, head + n);
    stored.insert(stored.end(), 10, 0xA0);
    stored.insert(stored.end(), 5, 0xB0);
    uint32 p = Put(id, stored);
    Bytes patch(7, 0xC0);
    uint32 start = update->NewTileStart(id, 7, true);
    uint32 length = 7;
    ASSERT_TRUE(update->NewTileData(id, start, patch.data(), length, true, start));
    Deliver();
    EXPECT_EQ(listener.events.back(), "written " + std::to_string(id) + " update 7");
    Bytes now = Read(id, KMapDataTile, 0, 64);
    TTileHeader parsed;
    parsed.m_uiID = id;
    ASSERT_TRUE(ReadTileHeader(parsed, now.data(), static_cast<uint32>(now.size()), true));
    EXPECT_EQ(parsed.m_Sizes[4], 7u);
    EXPECT_EQ(static_cast<uint32>(parsed.m_Offsets[4]), start - p);
    EXPECT_EQ(Read(id, KMapDataTile, start - p, 7), patch);

    // A stored header whose flags take two varint bytes would be re-encoded shorter: refused,
    // the stored tile stays as it was.
    uint32 other = Tile(5, 4);
    Writer w;
    w.U32(other).U8(0x91).U8(0x00).U8(4).U32(19).U32(3);
    w.b.insert(w.b.end(), {1, 1, 1, 1, 2, 2, 2});
    Bytes regionForm = w.b;
    Put(other, regionForm);
    start = update->NewTileStart(other, 7, true);
    length = 7;
    EXPECT_FALSE(update->NewTileData(other, start, patch.data(), length, true, start));
    EXPECT_EQ(Read(other, KMapDataTile, 0, static_cast<uint32>(regionForm.size())), regionForm);
    EXPECT_EQ(zptest::LinesWith("NewTileData failed: err 4").size(), 1u);
}

TEST_F(OnlineTiles, AbortingATileThatNeverStartedLeavesTheZoneWriterOpen)
{
    uint32 a = Tile(0, 2), never = Tile(1, 2);
    uint32 sa = update->NewTileStart(a, 20, false);
    ASSERT_NE(sa, 0xFFFFFFFFu);
    // Another downloader gives up a tile of the same zone it never started, twice.
    update->AbortTile(never, false);
    update->AbortTile(never, true);
    Bytes tile = MakeTile(a, {{0, Bytes(15, 1)}});
    tile.resize(20);
    uint32 length = 20;
    EXPECT_TRUE(update->NewTileData(a, sa, tile.data(), length, false, sa));
    // A settled tile abandoned afterwards changes nothing either.
    update->AbortTile(a, false);
    EXPECT_EQ(Read(a, KMapDataTile, 0, 20), tile);
}

TEST_F(OnlineTiles, AbortsRemovalsAndTwoTilesInOneZone)
{
    uint32 a = Tile(0, 1), b = Tile(1, 1);
    uint32 sa = update->NewTileStart(a, 20, false);
    uint32 sb = update->NewTileStart(b, 20, false);
    ASSERT_NE(sa, sb);
    bool recognised = true;
    EXPECT_FALSE(update->RemoveZoneFile(u"/tmp/whatever.txt", recognised));
    EXPECT_FALSE(recognised);
    std::u16string path = Wide(ZonePath(zoneKey()));
    EXPECT_FALSE(update->RemoveZoneFile(path.c_str(), recognised)); // tiles in progress
    EXPECT_TRUE(recognised);
    Bytes tile = MakeTile(a, {{0, Bytes(15, 1)}});
    uint32 length = 20;
    tile.resize(20);
    ASSERT_TRUE(update->NewTileData(a, sa, tile.data(), length, false, sa));
    EXPECT_FALSE(update->RemoveZoneFile(path.c_str(), recognised)); // b still in progress
    update->AbortTile(b, false);
    update->AbortTile(b, true);
    Deliver();
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"written " + std::to_string(a) + " 20",
                                        "aborted " + std::to_string(b),
                                        "aborted " + std::to_string(b) + " update"}));
    // a file of the same name outside the cache folder is never touched
    std::string elsewhere = root + "/" + ZonePath(zoneKey()).substr(cache.size());
    WriteFile(elsewhere, Bytes(10, 1));
    EXPECT_FALSE(update->RemoveZoneFile(Wide(elsewhere).c_str(), recognised));
    EXPECT_TRUE(Exists(elsewhere));
    listener.allowRemove = false;
    EXPECT_FALSE(update->RemoveZoneFile(path.c_str(), recognised));
    listener.allowRemove = true;
    ASSERT_TRUE(update->RemoveZoneFile(path.c_str(), recognised));
    EXPECT_FALSE(Exists(ZonePath(zoneKey())));
    EXPECT_EQ(listener.events.back(), "removed " + std::to_string(zoneKey()));
    EXPECT_TRUE(Read(a, KMapDataTile, 0, 16).empty());
    EXPECT_TRUE(reader->GetStorage()->IsTileCacheIdle());
}

TEST_F(OnlineTiles, DiscardedTilesAreForgotten)
{
    uint32 id = Tile(6, 6);
    Put(id, MakeTile(id, {{0, Bytes(8, 1)}}));
    ASSERT_FALSE(Read(id, KMapDataTile, 0, 16).empty());
    EXPECT_TRUE(reader->RemoveOnlineTile(id));
    EXPECT_TRUE(Read(id, KMapDataTile, 0, 16).empty());
    EXPECT_EQ(listener.events.back(), "discarded " + std::to_string(id));
    EXPECT_EQ(ReadU32At(ReadFile(ZonePath(zoneKey())), 0), 0u);
}

// A write that fails half-way leaves no truncated zone file, and the listener hears of it once.
TEST_F(OnlineTiles, ShortWriteLeavesNoTruncatedZoneFile)
{
    TTilesDiskCache::InjectShortWrite(1000);
    EXPECT_EQ(update->NewTileStart(Tile(0, 0), 100, false), 0xFFFFFFFFu);
    EXPECT_FALSE(Exists(ZonePath(zoneKey())));
    Deliver();
    EXPECT_EQ(listener.events, std::vector<std::string>{"failed"});
    // a chunk cut short fails the tile; the zone file keeps its whole table
    uint32 id = Tile(0, 0);
    uint32 start = update->NewTileStart(id, 2048, false);
    ASSERT_NE(start, 0xFFFFFFFFu);
    Bytes data(2048, 9);
    uint32 length = 2048;
    TTilesDiskCache::InjectShortWrite(100);
    EXPECT_FALSE(update->NewTileData(id, start, data.data(), length, false, 0xFFFFFFFF));
    EXPECT_GE(ReadFile(ZonePath(zoneKey())).size(), 22016u);
    // later calls for the zone fail: its write entry is gone
    length = 512;
    EXPECT_FALSE(update->NewTileData(id, start, data.data(), length, false, start));
}

} // namespace
