#pragma once

// dp::CForeignOffscreenDataProvider: raster imagery published as slippy-map tiles, shown on the
// map's quadtree tiles (type 11). For each quadtree tile it picks the slippy level whose tiles
// are about the tile's size, decodes every slippy tile covering it once, pastes them into one
// mosaic and records in the texture rectangle which part of the mosaic covers the tile.
//
// Schemes: 1 the Web-Mercator slippy grid (bounds ±85.051°), 2 the geographic grid (two tiles
// across and one down at level 0), any other value the map's own quadtree tiles.
// Slippy tile keys use the quadtree id encoding for column x, row y (from the north) and level
// (QTreeIdOps.h: 32-bit form up to level 12, 64-bit beyond). Whole precomputed quadtree tiles of
// scheme 1 (slippy levels below 6) are stored under the tile id with bit 63 set.
//
// Threads: SyncLoadTile runs on several pool workers at once. m_components is touched only under
// m_lock, which is never held while a slippy tile is read or decoded; each component is read by
// the load that inserted it, before that load waits for any component, so a load only waits for
// components whose loader is already at work. A component's ready flag and waiter count are
// guarded by its own lock.

#include "DataProvider/OffscreenDataProvider.h"

#include "Platform/STL/stl_map.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Utils/ThreadSync.h"

namespace dp {

class CForeignOffscreenDataProvider : public COffscreenDataProvider
{
public:
    // Columns x0 to x1 and rows y0 to y1 (exclusive ends, rows from the north) at level.
    struct TSlippyRange
    {
        zp::int32 x0 = 0;
        zp::int32 y0 = 0;
        zp::int32 x1 = 0;
        zp::int32 y1 = 0;
        zp::uint32 level = 0;
    };
    // The share of the request inside the scheme's bounds, and whether the north was cut.
    struct TClipInfo
    {
        double ratio = 1.0;
        bool clippedTop = false;
    };
    // Web-Mercator metres for scheme 1, degrees otherwise.
    struct TBox
    {
        double west = 0.0;
        double south = 0.0;
        double east = 0.0;
        double north = 0.0;
    };

    // One decoded slippy tile shared by the loads that need it.
    struct TComponent : public zp::zpAlloc
    {
        zp::Offscreen image;
        zp::Semaphore wake{0};
        zp::int32 waiters = 0;
        bool ready = false;
        zp::ThreadSync lock;
    };

    static constexpr zp::uint64 KWholeTileBit = zp::uint64(1) << 63;

    CForeignOffscreenDataProvider(zp::int32 scheme, zp::int32 tileSize, bool exactLevel);
    ~CForeignOffscreenDataProvider() override;

    void GetGrabRootTiles(zp::vector<zp::uint64>& ids) override;
    bool FindCachedTile(zp::uint64 tileId, zp::uint64& found) override;
    void RefreshTile(const TTilePtr&) override {}
    void PurgeUnusedTiles() override;
    // The images are made in SyncLoadTile.
    void Process(const TTilePtr&, zp::BinMem&) override {}
    void SyncLoadTile(const TTilePtr& tile, const TOnLoaded& done) override;

    // rect in integer world coordinates (degrees x 3,200,000).
    TSlippyRange GetSlippyRange(const TRect& rect, TBox* request, TClipInfo* clip) const;
    TBox GetSlippyTileRect(zp::int32 x, zp::int32 y, zp::uint32 level) const;
    static zp::uint64 SlippyKey(zp::uint32 x, zp::uint32 y, zp::uint32 level);

    zp::int32 GetScheme() const { return m_scheme; }
    zp::uint64 GetComponentCount();

private:
    using TComponentPtr = zp::shared_ptr<TComponent>;

    // Loads the slippy tile into the component, then wakes its waiters.
    void LoadComponent(TComponent& component, zp::uint32 x, zp::uint32 y, zp::uint32 level);
    bool LoadWholeTile(COffscreenTile& tile);
    // Fills the mosaic of the range into the tile; false when a component cannot be had.
    bool BuildMosaic(COffscreenTile& tile, const TSlippyRange& range, TBox request,
                     const TClipInfo& clip);
    bool AskCached(zp::uint64 key, bool& query, zp::int32& status);

    zp::ThreadSync m_lock;
    zp::map<zp::uint64, TComponentPtr> m_components;
    zp::int32 m_tileSize;
    TBox m_bounds;
    zp::int32 m_scheme;
    bool m_exactLevel;
};

} // namespace dp
