#pragma once

// dp::cache::CVolatileOnlineCache: the online tile cache of the weather types (4 "weather", 5
// "weather_forecast"). Its store is one streams-cache file "prv%u_prm%u.vdb" in the cache
// folder: 65534 chunks of the chunk size, the least recently used streams evicted when full.
// Stream 1 holds the latest information reply (time: the dataset's valid-until); any other
// stream is a tile record under its tile id (time: the tile stamp); a stored tile without data is
// a stream without bytes. The file's owner header is the format version (uint32); a file of
// another version is not taken.
//
// The first information that arrives while no version is kept reopens the file empty, with the
// chunk size the dataset's storage settings ask for (512 x (size / 512 + 1)).
//
// Creation: zp::make_shared, SetWeakSelf, then Open (false: no cache).
// Threads: m_storeLock guards every access to the streams cache; any thread.

#include "DataProvider/OnlineCache.h"

#include "Platform/IO/StreamsCache.h"

namespace dp::cache {

class CVolatileOnlineCache : public COnlineCache
{
public:
    static constexpr zp::uint16 KChunkCount = 65534;
    static constexpr zp::uint64 KInfoKey = 1;

    // The zone bands of the tiles (root level and last level of each).
    class CQTreeZones
    {
    public:
        struct TBand
        {
            zp::int32 rootLevel;
            zp::int32 lastLevel;
            zp::uint32 zoneTiles; // (4^(last - root + 1) - 1) / 3
        };
        static constexpr TBand KBands[4] = {{11, 17, 5461}, {7, 10, 85}, {3, 6, 85}, {0, 2, 21}};
        static constexpr zp::uint32 KLargestZone = 5461;

        virtual ~CQTreeZones() = default;
        // Not used by this cache: they report the assertion "false" and answer 0.
        virtual zp::uint64 BuildID(zp::uint32 column, zp::uint32 row, zp::uint32 level);
        virtual zp::uint32 UnbuildID(zp::uint64 id, zp::uint32& column, zp::uint32& row);
        virtual zp::int32 GetLevel(zp::uint64 id);
        // The zone root level of a tile level.
        static zp::int32 ZoneRootLevel(zp::int32 level);
    };

    // chunkSize in bytes (the providers give 1024); version: the file's format version.
    CVolatileOnlineCache(const zp::shared_ptr<online::IEnvironment>& env, zp::uint8 type,
                         zp::uint32 param, zp::uint32 chunkSize, zp::uint32 version,
                         TLevelFn getLevel = nullptr, TAncestorFn ancestor = nullptr);
    ~CVolatileOnlineCache() override;

    // Opens (creates) the file, loads the kept information and joins the tiles timer.
    bool Open();
    zp::StringW GetFilePath() const;
    zp::uint32 GetChunkSize() const { return m_chunkSize; }

    bool CanDownloadTile(zp::uint64 tileId) override;
    bool GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size) override;
    bool GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp) override;
    bool GetDatasetInfo(zp::BinMem& stream) override;
    bool GetTile(zp::uint64 tileId, zp::uint32 dataType, zp::BinMem& stream,
                 bool hashOnly) override;
    TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, zp::uint32) override
    {
        return TStoreFileAnswer();
    }
    zp::StringW GetStoreName() override { return zp::StringW(); }
    zp::int64 GetStoreUsage(const zp::StringW&) override { return -1; }

protected:
    bool StoreInfo(zp::BinMem& reply) override;
    bool LoadInfo(zp::uint32& version, zp::Time& validUntil, bool& sendHashes) override;
    bool StoreTile(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) override;
    bool SetTileStamp(zp::uint64 tileId, zp::uint32 stamp) override;

private:
    bool OpenStore(zp::uint32 chunkSize);
    // Under m_storeLock: the whole stream; false when missing, empty or short.
    bool ReadStream(zp::uint64 key, zp::BinMem& out);
    bool WriteStream(zp::uint64 key, const zp::Time& time, const zp::BinMem& data);

    zp::ThreadSync m_storeLock;
    zp::CStreamsCache<zp::uint64> m_store;
    zp::shared_ptr<CQTreeZones> m_zones;
    zp::uint32 m_formatVersion;
    zp::uint32 m_chunkSize;
};

} // namespace dp::cache
