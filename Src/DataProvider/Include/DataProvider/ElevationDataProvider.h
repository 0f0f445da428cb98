#pragma once

// dp::CElevationDataProvider: terrain heights for the elevation and hillshade layers and the
// globe's culling. Tiles come from the elevation online cache (type 2, param 3), which stores
// them in the internal form (ElevationTileFormat.h) after RepackTileData. Each tile keeps its
// N x N samples and a 65 x 65 grid resampled from them, in 1/32 height units (the grid value is
// 32 x the interpolated sample minus 13,824, i.e. 432 x 32).
//
// Beside ordinary loads it answers, for tiles not loaded yet: the nearest held ancestor
// (GetTileOrAncestor), the height range read from the cache's 16-byte header (GetTileBox, with a
// cache of 5,000 boxes) and the level-0 tile loaded on the calling thread (SyncGetTile, 10 kept).
//
// Threads: Process runs on the loading thread. GetTileOrAncestor, GetTileBox and SyncGetTile
// take no lock of the provider except the level-0 lock around the insert into the level-0
// cache: their callers (the elevation layer, under its own lock) serialise them.

#include "DataProvider/DataProvider.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Utils/ThreadSync.h"

namespace dp {

// Lowest and highest height of a tile, in 1/32 height units.
struct TTileBox
{
    zp::int32 low = 0;
    zp::int32 high = 0;
};

class CElevationDataProvider : public CDataProvider
{
public:
    // Grid points per side and cells per side of the resampled grid.
    static constexpr zp::int32 KGridSide = 65;
    static constexpr zp::int32 KGridCells = 64;
    // Samples per side above which a stored payload is treated as damaged (no samples).
    static constexpr zp::int32 KMaxSamplesSide = 4096;

    class CElevationTile : public ITile
    {
    public:
        using TSamples = zp::shared_ptr<zp::vector<zp::int16>>;
        using TGrid = zp::shared_ptr<zp::vector<zp::int32>>;

        explicit CElevationTile(zp::uint64 tileId) : ITile(tileId) {}

        zp::int32 GetLow() const { return m_low; }
        zp::int32 GetHigh() const { return m_high; }
        zp::int32 GetSize() const { return m_size; }
        zp::int32 GetShift() const { return m_shift; }
        TSamples GetSamples() const { return m_samples; }
        TGrid GetGrid() const { return m_grid; }
        zp::int32 GetGridCells() const { return m_gridCells; }

    private:
        friend class CElevationDataProvider;

        zp::int32 m_low = -1;
        zp::int32 m_high = -1;
        TSamples m_samples;
        TGrid m_grid;
        zp::int32 m_size = 0;
        zp::int32 m_shift = 0;
        zp::int32 m_gridCells = 0;
    };
    using TElevationTilePtr = zp::shared_ptr<CElevationTile>;

    CElevationDataProvider();
    ~CElevationDataProvider() override;

    // The cache's hook before a downloaded record is stored: the record with the internal
    // payload, or null (not stored) after logging "Error re-packing elevation tile data".
    zp::shared_ptr<zp::BinMem> RepackTileData(const zp::BinMem& record) override;
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    TTilePtr CreateTile(zp::uint64 tileId) override;
    zp::uint32 GetCachePageSize() override { return 32784; }
    zp::uint32 GetCacheVersion() override { return 2; }
    zp::uint32 GetCacheLevelLimit() override { return 8; }

    // The held tile of tileId or of its nearest ancestor whose level is at least minLevel; with
    // minLevel 0 only tileId itself; with -1 down to level 1, then the level-0 ancestor loaded
    // synchronously. Empty when none.
    TElevationTilePtr GetTileOrAncestor(zp::uint64 tileId, zp::int32 minLevel);
    // A tile with at least low and high: a held tile or ancestor, a cached box, a box read from
    // the cache, or the level-0 tile. Empty for a level-0 id or without a cache.
    TElevationTilePtr GetTileBox(zp::uint64 tileId);
    // The tile loaded on the calling thread (level-0 tiles are kept), or empty on failure.
    TElevationTilePtr SyncGetTile(zp::uint64 tileId);

    // Decodes an internal payload into the tile (Process without the provider).
    static void DecodePayload(CElevationTile& tile, const zp::uint8* data, zp::uint64 size);

private:
    static zp::uint64 Parent(zp::uint64 tileId);

    zp::ThreadSync m_level0Lock;
    zp::data_cache<TTileBox, zp::uint64> m_boxes;
    zp::data_cache<TElevationTilePtr, zp::uint64> m_level0Tiles;
};

} // namespace dp
