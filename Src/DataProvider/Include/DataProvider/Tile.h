#pragma once

// The tiles a data provider hands out. A tile is reference counted: the provider's tile map holds
// one reference, each listener and caller that asked for it holds others; a tile that only its
// provider still references is unused and may be purged.
//
// Tile ids: a 32-bit id holds levels 0 to 12 (marker bit at 2L + 7, row above the column); a
// 64-bit id extends a level-12-or-coarser id by up to 15 levels (QTreeTools/QTreeIdOps.h).
// Rectangles are integer WGS coordinates (x0, y0) minimum longitude and latitude, (x1, y1)
// maximum; two rectangles intersect when they touch.
//
// Threads: the state is read and written by the callers the engine's mutex serialises (the main
// and the render thread); the load session is set by the requesting thread and waited for by it.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Types.h"
#include "QTreeTools/QTreeIdOps.h"

namespace zp {
class StructDecoder;
}

namespace dp {

using TRect = qttools::TTileRect;

// Touching rectangles intersect.
inline bool RectsIntersect(const TRect& a, const TRect& b)
{
    return a.x1 >= b.x0 && b.x1 >= a.x0 && a.y1 >= b.y0 && b.y1 >= a.y0;
}

// The level of any tile id: (id >> 60) plus the level of its low 32 bits; -1 when it is none.
zp::int32 TileLevel(zp::uint64 tileId);
// The ancestor of the id at a level not deeper than its own.
zp::uint64 TileParent(zp::uint64 tileId, zp::uint32 level);
// The rectangle of a tile id (zeros when the value is not an id).
TRect TileRect(zp::uint64 tileId);

// The base of the objects inside tiles (links, nodes, areas, symbols, polylines, polygons).
class ITileObject : public zp::zpAlloc
{
public:
    virtual ~ITileObject() = default;
};

class ITile : public zp::zpAlloc
{
public:
    // 0: loaded or being loaded; 1: invalidated, loaded again at its next request.
    enum TState : zp::uint8 {
        KLoaded = 0,
        KInvalidated = 1,
    };

    explicit ITile(zp::uint64 tileId) : m_tileId(tileId) {}
    virtual ~ITile();
    ITile(const ITile&) = delete;
    ITile& operator=(const ITile&) = delete;

    // Distance from the area to the tile's nearest object; the largest double without objects.
    virtual double GetDistance(const TRect& area);
    virtual bool HitTest(const TRect& rect, zp::uint32 flags);
    virtual bool IsCombo() { return false; }
    virtual zp::uint8 GetState() { return m_state; }
    virtual void SetState(zp::uint8 state) { m_state = state; }

    zp::uint64 GetTileId() const { return m_tileId; }
    // Blocks until the tile's most recent load job has finished (at once without one).
    void Wait();
    TRect GetRect() const { return TileRect(m_tileId); }

    // The tile's most recent load job (the provider replaces it with each queued load).
    void SetSession(const zp::ThreadsPool::TSessionPtr& session) { m_session = session; }
    zp::ThreadsPool::TSessionPtr GetSession() const { return m_session; }

private:
    zp::uint64 m_tileId;
    zp::ThreadsPool::TSessionPtr m_session;
    zp::uint8 m_state = KLoaded;
};

// IComboTile, the tile of three sub-tiles, is in ProviderKinds.h.

// The data stamps of a dataset (seconds since 1970-01-01 UTC, ascending as delivered). Wire
// form: a main message whose field 1 holds the stamps as repeated signed 32-bit integers (packed,
// zigzag-coded, as the core's struct decoder reads them).
struct TTimestamps
{
    zp::vector<zp::int32> m_stamps;

    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
};

} // namespace dp
