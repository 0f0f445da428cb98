#pragma once

// dp::CBuildingDataProvider: the buildings of an offline map tile as the extruded-building
// layer draws them. Process hands the tile's building section to the map database reader,
// which pushes every building into the tile (DBReader::IBuildingsProvider): an outline relative
// to its box's minimum corner, optionally a roof triangulation and the outline edges that get
// no wall. Then every building's walls and roof become one triangle strip:
//
//   vertex 2i = foot of outline point i, vertex 2i + 1 = its top
//   walls: 1, 1,0, 3,2, ..., 2n-1,2n-2, 1,0   (foot/top zigzag around the ring)
//   joint: 1 (repeated vertex), then the roof over the top vertices
//
// The strip replaces the reader's roof triangulation in the record (m_pIndices and
// m_usIndexCount hold the strip afterwards); hidden walls are made degenerate in place, which
// keeps the strip's parity. A building's height is KHeight: outline buildings carry none.
//
// The reader's outline repeats its first point at the end; the strip numbers the n distinct
// points (a roof vertex of the repeated point is the first point's).
//
// Threads: see MapTileProvider.h.

#include "DataProvider/MapTileProvider.h"

#include "DBReader/MapDBReader_Buildings.h"

namespace dp {

class CBuildingDataProvider : public CMapTileProvider
{
public:
    static constexpr zp::uint32 KHeight = 3;

    class CBuildingTile : public ITile,
                          public DBReader::IAllocator,
                          public DBReader::IBuildingsProvider
    {
    public:
        using TBuildings = zp::vector<DBReader::TOutlineDrawBuilding, zp::block_allocator>;

        explicit CBuildingTile(zp::uint64 tileId);
        ~CBuildingTile() override;

        // --- ITile: any building containing the area's centre; flags are not used ---
        bool HitTest(const TRect& area, zp::uint32 flags) override;

        // --- DBReader::IAllocator ---
        void* Allocate(zp::uint64 bytes) override { return m_arena.Alloc(bytes); }

        // --- DBReader::IBuildingsProvider (the reader's calls, on the loading thread) ---
        bool Reserve(zp::uint32 count) override;
        DBReader::TOutlineDrawBuilding* NewBuilding() override;
        // The map's building format byte, kept for the layer.
        void SetEncoding(const zp::uint8* encoding) override;
        zp::uint8 GetEncoding() override { return m_mapFlag; }

        TBuildings& GetBuildings() { return m_buildings; }
        bool IsPartial() const { return m_partial; }
        void SetPartial() { m_partial = true; }
        CTileArena& GetArena() { return m_arena; }

    private:
        CTileArena m_arena;
        TBuildings m_buildings;
        zp::uint8 m_mapFlag = 0;
        bool m_partial = false;
    };

    // The distinct outline points: the point count's low 15 bits, less the closing repeat.
    static zp::uint32 OutlineCount(const DBReader::TOutlineDrawBuilding& building);
    // Replaces the building's roof triangulation by its strip, allocated from arena. False
    // when memory ran out (the record is left as it was) or when the building cannot have a
    // strip: fewer than 3 points, roof vertices that are not top vertices of the outline, or
    // more entries than 16-bit counts hold (the building is then left without a strip).
    static bool BuildStrip(DBReader::TOutlineDrawBuilding& building, CTileArena& arena);

    TTilePtr CreateTile(zp::uint64 tileId) override;
    // tile: made by CreateTile; data: the tile's building section from the map tile cache.
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    // The reader's part of Process for a tile whose header was found, then the strips.
    static void LoadBuildings(CBuildingTile& tile, const DBReader::TTileHeader& header,
                              zp::BinMem& data);
};

} // namespace dp
