#pragma once

// dp::cache::CPersistentOnlineCache: the online tile cache of the types whose tiles are kept
// between runs (2 elevation, 3 satellite, 6 overlays, 11 WMTS, 12 and 13 foreign data). Its
// store is one generic tiles cache "prv%u_prm%u" (.toc and .bin) in the cache folder: tile
// records under their ids with the tile stamp as each tile's user value, and the information
// reply as tile 1 with valid-until (seconds since 1970) as its user value.
//
// The first information that arrives while the store is empty or no version is kept reopens
// the files empty with pages of 512 x (size / 512 + 1) bytes, the dataset's storage size.
//
// Creation: zp::make_shared, SetWeakSelf, then Init (false: no cache).
// Threads: any thread. The generic tiles cache locks its tile operations; m_storeLock is taken
// for reading around them and for writing around StoreInfo's reopen and the final close, which
// must not meet any other call of the generic cache.

#include "DataProvider/GenericTilesCache.h"
#include "DataProvider/OnlineCache.h"

#include "Platform/Threads/ReadWriteLock.h"

namespace dp::cache {

class CPersistentOnlineCache : public COnlineCache
{
public:
    static constexpr zp::uint64 KInfoTileId = 1;

    // pageSize: the providers give 1024 (satellite 10240, elevation 32784); version: the files'
    // format version; levelLimit: the deepest level kept (17, elevation 8, offscreen 11). The
    // tile-id functions left empty are the map's.
    CPersistentOnlineCache(const zp::shared_ptr<online::IEnvironment>& env, zp::uint8 type,
                           zp::uint32 param, zp::uint32 pageSize, zp::uint32 version,
                           zp::uint32 levelLimit, TLevelFn getLevel = nullptr,
                           TAncestorFn ancestor = nullptr, TTileMakeKeyFn buildId = nullptr,
                           TTileSplitKeyFn unbuildId = nullptr);
    ~CPersistentOnlineCache() override;

    // Creates the folder when missing and opens the files; then loads the kept information and
    // joins the tiles timer. Logs "Init cache failed ..." and answers false when the open fails.
    bool Init();
    const CGenericTilesCache& GetStore() const { return m_store; }

    bool CanDownloadTile(zp::uint64 tileId) override;
    bool GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size) override;
    bool GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp) override;
    bool GetDatasetInfo(zp::BinMem& stream) override;
    bool GetTile(zp::uint64 tileId, zp::uint32 dataType, zp::BinMem& stream,
                 bool hashOnly) override;
    TStoreFileAnswer QueryStoreFile(const zp::StringW& path, double fraction,
                                    zp::uint32 budgetMs) override;
    zp::StringW GetStoreName() override { return zp::StringW(u"bin"); }
    zp::int64 GetStoreUsage(const zp::StringW& path) override;

protected:
    bool StoreInfo(zp::BinMem& reply) override;
    bool LoadInfo(zp::uint32& version, zp::Time& validUntil, bool& sendHashes) override;
    bool StoreTile(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) override;
    bool SetTileStamp(zp::uint64 tileId, zp::uint32 stamp) override;

private:
    // The generic cache's failure procedure: the listener hears OnCacheChanged.
    void OnStorageFailed();
    bool IsStoragePath(const zp::StringW& path);

    zp::ReadWriteLock m_storeLock{false};
    CGenericTilesCache m_store;
    TTilesCacheSettings m_settings;
};

} // namespace dp::cache
