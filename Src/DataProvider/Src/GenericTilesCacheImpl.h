#pragma once

// The generic tiles cache's implementation: the table of contents (SQLite, one row per zone of
// tiles), the paged storage file, the in-memory zone cache through which every tile operation
// reaches its zone's records, the flush timer, trimming and the integrity check.
//
// Storage file: a 512-byte header (page size, end offset, free count), then pages of P bytes at
// 512 + k * P. The last 20 bytes of a page are its trailer: CRC-32 of the whole tile, tile id,
// offset of the next page (-1 in the last one). A page belongs to a tile's record only while its
// trailer carries the record's tile id and CRC-32; every offset read from disk is checked against
// the end offset before it is followed.
//
// Threads: tile operations from any thread; the flush timer on the background timer thread;
// trimming on the storage clean-up's thread. Lock order: zones lock, a zone entry's lock, then
// the storage lock or the free-list lock (the trim's finish nests zones, free list, storage).
// OpenCache, CloseCache and DeleteCacheFiles must not meet any other operation.

#include "DataProvider/GenericTilesCache.h"

#include "QTreeTools/QTreeZonesDef.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/IO/FileStream.h"
#include "Platform/SQL/SQLDatabase.h"
#include "Platform/SQL/SQLTable.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/Chronometer.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/ReadWriteLock.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace zp {
class BinMem;
class Stream;
} // namespace zp

namespace dp::cache {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;

// One tile's access record; a zone keeps them sorted by tile id. On disk 32 bytes little-endian:
// id, CRC, size, first page, last access, user value.
struct TTileAccess
{
    static constexpr uint32 kEncodedSize = 32;

    uint64 unTileId = 0;
    int64 nFirstPage = -1; // -1: no data
    uint32 nCrc = 0;
    uint32 nSize = 0; // 0: known to have no data
    uint32 nLastAccess = 0;
    uint32 nUserValue = 0;
};

// A copy of a record read under a zone's shared lock, where other readers stamp the last access.
inline TTileAccess CopyRecord(const TTileAccess& r)
{
    TTileAccess copy;
    copy.unTileId = r.unTileId;
    copy.nFirstPage = r.nFirstPage;
    copy.nCrc = r.nCrc;
    copy.nSize = r.nSize;
    copy.nLastAccess = __atomic_load_n(&r.nLastAccess, __ATOMIC_RELAXED);
    copy.nUserValue = r.nUserValue;
    return copy;
}

// The zone rule: four level bands, each zone the subtree under one tile of its band's root level.
// The three tile-id operations forward to the open settings' functions (the map's scheme for any
// the settings leave empty). Set at open, read-only afterwards: any thread may then ask.
class CQTreeZones : public qttools::CQTreeZonesDef<uint64>
{
public:
    struct TBand
    {
        uint32 nRootLevel;
        uint32 nLastLevel;
        uint32 nTilesPerZone;
    };
    static constexpr uint32 kBands = 4;
    static const TBand s_bands[kBands];
    static constexpr uint32 kMaxTilesPerZone = 5461;

    CQTreeZones();
    void Set(const TTilesCacheSettings& settings);
    // Tile id 1 is zone 1; otherwise the ancestor at the root level of the tile's band.
    uint64 GetZoneId(uint64 tileId) const;

    uint64 BuildTileId(unsigned int column, unsigned int row, unsigned int level) const override;
    // False when the level function gives the id no level (< 0); column, row and level are
    // still what the split function gave.
    bool SplitTileId(uint64 tileId, unsigned int& column, unsigned int& row,
                     unsigned int& level) const override;
    int GetTileLevel(uint64 tileId) const override;

private:
    TTileLevelFn m_getLevel;
    TTileMakeKeyFn m_build;
    TTileSplitKeyFn m_unbuild;
};

// The level of a tile id by the map's scheme: the top four bits add to the level found from the
// marker bit of the low 32 bits; 255 when the low word has no marker.
uint32 LevelOfTileId(uint64 tileId);

// The in-memory records of one zone.
struct TTZoneTilesInfo
{
    uint64 unZoneId = 0;
    zp::vector<TTileAccess> tiles;
    zp::ReadWriteLock lock{false}; // writer preference
    std::atomic<int32> useCount{0};
    uint32 nAccessStamp = 0;
    uint32 nFlushStamp = 0;
    bool bDirty = false;
    bool bHasZone = false;
};

class CGenericTilesCacheImpl;

class CZonesCache : public zp::data_cache<TTZoneTilesInfo, uint64>
{
public:
    CZonesCache(uint32 capacity, CGenericTilesCacheImpl* owner)
        : zp::data_cache<TTZoneTilesInfo, uint64>(capacity, true, 0.5f), m_owner(owner)
    {
    }
    // OnEvict: asked before the entry is given to another zone.
    bool MayReuse(_chunk_data& chunk) override;

private:
    CGenericTilesCacheImpl* m_owner;
};

class CGenericTilesCacheImpl : public zp::EmulTimer
{
public:
    static constexpr uint32 kUnit = 512; // storage unit: header size and page granularity
    static constexpr uint32 kTrailer = 20;
    static constexpr uint32 kMaxPageSize = 16u << 20;

    CGenericTilesCacheImpl();
    ~CGenericTilesCacheImpl() override;

    // --- Files and table of contents ---
    bool OpenCache(const zp::wchar16* folder, const zp::wchar16* name,
                   const TTilesCacheSettings& settings);
    void CloseCache(bool flush);
    bool DeleteCacheFiles();
    void SuddenDeath();
    bool IsOpen() const { return m_bOpen; }

    const TTilesCacheSettings& GetParams() const { return m_params; }
    const zp::StringW& GetFolder() const { return m_folder; }
    const zp::StringW& GetName() const { return m_name; }
    zp::StringW GetTocPath() const;
    zp::StringW GetStoragePath() const;
    int64 GetStorageSize() const { return m_endOffset.load(); }
    uint32 GetPageSize() const { return m_pageSize; }
    uint64 GetZoneId(uint64 tileId) const { return m_zones.GetZoneId(tileId); }
    uint64 GetMemoryUsage();
    uint32 GetFreePageCount();

    // --- Tile operations ---
    bool GetTileInfo(uint64 tileId, uint32& size, uint32& userValue);
    bool GetCachedTile(uint64 tileId, zp::BinMem& out, uint32& userValue);
    bool AddCachedTile(uint64 tileId, const void* data, uint32 size, uint32 userValue);
    bool SetTileUserValue(uint64 tileId, uint32 value);
    bool DelCachedTile(uint64 tileId);
    // Rewrites the tile into the lowest free pages; pages counts the pages read; the cursor
    // becomes 0 when the page it names is freed.
    bool RelCachedTile(uint64 tileId, uint32& pages, int64& cursor);

    // --- Trimming and integrity ---
    TTrimResult TrimStorage(double fraction, uint32 budgetMs, bool allowDrop, bool limit);
    bool DropCache();
    // Under the zones lock: returns when no tile operation holds a zone entry.
    void WaitForIdleZones();
    bool IntegrityCheck();

    // --- Zone cache and flushing ---
    bool OnEvict(TTZoneTilesInfo& entry);
    void FlushZones(bool closing);
    void NotifyTimer() override { OnTimer(); }
    void OnTimer();

    static bool DecodeTilesBlob(const zp::uint8* data, uint64 size,
                                zp::vector<TTileAccess>& records, const char* name);
    static void EncodeTilesBlob(const zp::vector<TTileAccess>& records, zp::vector<zp::uint8>& out);
    uint32 PagesOf(uint32 size) const
    {
        return size == 0 ? 0 : (size + (m_pageSize - kTrailer) - 1) / (m_pageSize - kTrailer);
    }

private:
    friend class CZonesCache;

    // A held zone entry during one tile operation.
    struct TAccess
    {
        TTZoneTilesInfo* entry = nullptr;
        bool exclusive = false;
        uint32 now = 0;
    };
    enum EPreset { kShared, kExclusive };

    bool OpenTocDb(bool exists);
    bool OpenZonesTable();
    bool OpenStorageDb(bool exists);
    bool ReadStorageHeader();
    bool WriteStorageHeader(bool withList);

    bool AcquireZone(uint64 tileId, bool shared, bool create, TAccess& access);
    void ReleaseZone(TAccess& access);
    void Raise(TAccess& access);
    void Lower(TAccess& access);
    // The index of the tile's valid record (invalid ones are removed), else -1; with create a
    // blank record is inserted and answered with created set.
    // checkPage false: the caller checks the first page's trailer itself.
    int64 FindValid(TAccess& access, uint64 tileId, bool create, bool& created,
                    bool checkPage = true);
    static int64 LowerBound(const zp::vector<TTileAccess>& tiles, uint64 tileId);
    int64 FindRecord(TTZoneTilesInfo& entry, uint64 tileId);
    void RemoveRecord(TTZoneTilesInfo& entry, uint64 tileId);
    void MarkDirty(TTZoneTilesInfo& entry);
    bool IsPageOffset(int64 offset) const;
    bool CheckFirstPage(const TTileAccess& record);
    // Reads the record's chain into out (only pages that carry the record's id and CRC);
    // pages counts the pages read. True when the whole size was read.
    bool ReadChain(const TTileAccess& record, zp::BinMem& out, uint32* pages);
    bool LoadZone(TTZoneTilesInfo& entry, uint64 zoneId, bool create, uint32 now);
    bool DeleteZoneRow(uint64 zoneId);
    void NoteSqlError(const char* where);

    bool AllocStoragePage(int64& page, bool& isNew);
    bool WriteTileToStorage(TTileAccess& record, const zp::uint8* data, uint32 size);
    bool FreeTilePages(int64 firstPage, uint32 pageCount, uint64 tileId, uint32 crc, int64* cursor);
    void InsertFreePage(int64 page);
    bool FlushZoneEntry(TTZoneTilesInfo& entry);

    // Trim helpers
    struct TTrimData
    {
        zp::deque<uint64> tilesToDelete;
        int64 nRequest = 0;
        uint32 nPhase = 0;
        zp::Chronometer chron;
        double dMs = 0;
        uint32 nSteps = 0;
        uint32 nOrphanPages = 0;
        uint32 nOrphanTiles = 0;
        void Reset();
    };
    void StopChron();
    bool TrimCollect(uint32 pagesToFind);
    int64 MeasureFreeTail(int64& cursor);
    TTrimResult TrimFinish();
    // Whether the tile's valid record reaches the page through its chain.
    bool ChainHolds(uint64 tileId, int64 page);
    void CollectZoneTiles(zp::vector<TTileAccess>& tiles, uint32& pagesToFind);

    TTilesCacheSettings m_params;
    zp::StringW m_folder;
    zp::StringW m_name;
    zp::StringA m_nameA; // for log lines
    CQTreeZones m_zones;

    zp::shared_ptr<zp::SQLDatabase> m_db;
    zp::shared_ptr<zp::SQLTable> m_zonesTable;
    zp::shared_ptr<zp::SQLTransaction> m_transaction;
    zp::shared_ptr<zp::SQLStatement> m_upsert;

    zp::BinFile m_storage;
    uint32 m_pageSize = TTilesCacheSettings::kDefaultPageSize;
    std::atomic<int64> m_endOffset{0};
    // Tile writes between taking their pages and finishing: while any runs, the relocation
    // does not declare pages orphans (a page just taken from the free list looks like one).
    std::atomic<int32> m_writesInFlight{0};
    std::atomic<uint64> m_reuseCount{0}; // pages taken from the free list (under its lock)
    zp::set<int64> m_freePages;

    CZonesCache* m_zonesCache = nullptr;
    std::atomic<int32> m_pending{0};
    zp::ThreadSync m_zonesLock;
    zp::ThreadSync m_storageLock;
    zp::ThreadSync m_freeLock;
    zp::ThreadSync m_timerLock;        // OnTimer against closing
    std::atomic<uint32> m_lastTrim{0}; // seconds since 1970 (UTC) of the last finished trim
    TTrimData m_trim;
    bool m_bOpen = false;
    std::atomic<bool> m_bTimerLive{false}; // the flush timer may tick (set under m_timerLock)
};

uint32 NowUtcSeconds();

} // namespace dp::cache

// One line of the core log with the component tag and the qualified operation name.
#define DP_CACHE_LOG(level, function, format, ...)                                                 \
    ZP_LOG((level), "<%s><%s> " format, "DataProvider", (function), ##__VA_ARGS__)
