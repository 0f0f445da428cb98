#pragma once

// Partitioning the world among many polygons (countries, time zones): server tiles that tell
// which polygons meet a tile and with which piece, the builder that refines tiles until each is
// decided, the merge of several polygons' tiler results into one owner per tile, and the
// ordering of polygons by size.
//
// A server tile is decided (final) when it holds one polygon, when some polygon covers it
// entirely (its entry has an empty ring), or when it lies at the builder's maximum level:
//
//   level L tile with A and B crossing  ->  four children at L + 1, each cut from the pieces of
//                                           A and B in the parent, until decided
//
// No locks: a builder or a merge runs on one thread.

#include "QTreeTools/QTPolygonTiler.h"

#include "Platform/STL/stl_deque.h"

namespace qttools {

// One polygon's part in a tile.
struct PolygonWrapper
{
    int32 m_id = 0;
    TRing m_ring; // closed piece clipped to the tile; empty: the polygon covers the whole tile
};

struct CQTServerTile
{
    uint32 m_id = 0xFFFFFFFFu;             // 32-bit tile id
    zp::vector<PolygonWrapper> m_polygons; // in the order they were added
};

class CQTServerTilesBuilder
{
public:
    using TTiles = zp::map<uint32, CQTServerTile>;

    // levelSizes: the 18 sizes of InitLevelTileSizes, owned by the caller and kept alive.
    // Needs 0 <= startLevel <= maximumLevel <= 12; AddPolygon and Build refuse other levels.
    CQTServerTilesBuilder(int32 startLevel, int32 maximumLevel, const uint32* levelSizes);

    // Cuts the ring (consumed) into the tiles of the start level. false when the levels are
    // refused or a container could not grow.
    bool AddPolygon(TRing ring, int32 id);
    // Refines the work tiles until all are final; they end in the output map. false as above.
    bool Build();

    bool IsFinalTile(const CQTServerTile& tile) const;
    // output[tile.m_id] = a copy of the tile.
    bool AddOutputTile(const CQTServerTile& tile);

    const TTiles& GetOutputTiles() const { return m_output; }

    bool _AddPolygonAtLevel(const TPoint* ring, int32 n, int32 id, int32 level);

private:
    bool CheckLevels(const char* function) const;

    int32 m_startLevel = 0;
    int32 m_maximumLevel = 0;
    const uint32* m_levelSizes = nullptr;
    TTiles m_work;
    TTiles m_output;
    CQTPolygonClipper m_clipper;
};

// One row of a merge of tiler results.
struct TRowOwners
{
    int32 m_firstColumn = INT_MAX;
    int32 m_lastColumn = INT_MIN;
    zp::vector<TTilerResultPtr> m_results;      // results whose scanline of this row is not empty
    zp::deque<zp::pair<int32, int32>> m_owners; // (polygon id, column), ascending columns
};

using TRowOwnersMap = zp::map<int32, TRowOwners>;

// A polygon competing for a tile in a merge.
struct TOwnerCandidate
{
    int32 m_id = -1;      // the polygon's (result's) id
    CQTClientTile m_tile; // column, mark and ring of the tile query (empty ring: covers it)
};

// Merges results of several polygons (each with its id set, all of one level 0..12) into one
// owner per tile of each row. Fewer than two results give an empty map. false (map empty) when
// the results' levels differ or lie outside 0..12, or a container could not grow.
bool MergeTilerResults(const zp::vector<TTilerResultPtr>& results, TRowOwnersMap& out);

// The winner among non-empty candidates: the crossing piece of the largest area, unless a
// covering candidate exists and that area is below half the tile; then the covering candidate
// of the largest id (unsigned, the first on ties). tileArea in square units.
const TOwnerCandidate& PickTileOwner(const zp::vector<TOwnerCandidate>& candidates,
                                     double tileArea);

// Ranks of polygons by decreasing size (the diagonal of the envelope): ranks[i] = position of
// ring i, 0 = largest. An empty ring counts as the smallest (diagonal 0).
class CQTPolygonOrder
{
public:
    explicit CQTPolygonOrder(zp::vector<const TRing*> rings);
    const zp::vector<uint32>& GetRanks() const { return m_ranks; }
    bool Failed() const { return m_failed; }

private:
    zp::vector<uint32> m_ranks;
    bool m_failed = false;
};

// The element whose m_id is largest as an unsigned 32-bit number, the first on ties. The list
// must not be empty.
template <class T> const T* PickLargestId(const zp::vector<const T*>& list)
{
    const T* best = list[0];
    for (uint64 i = 1; i < list.size(); ++i) {
        if (static_cast<uint32>(list[i]->m_id) > static_cast<uint32>(best->m_id))
            best = list[i];
    }
    return best;
}

// Sorts a tile's polygons by descending id (the order of equal ids is not defined).
void SortByDescendingId(zp::vector<PolygonWrapper>& polygons);

} // namespace qttools
