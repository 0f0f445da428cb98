#pragma once

// dp::CAreaDataProvider: the surface features of an offline map tile (land use, water, parks),
// stored as filled polygons with a ready-made triangulation or as line-shaped areas, as the
// area layers and the info tool read them. Process hands the tile's area section to the map
// database reader, which pushes every area into the tile (DBReader::IAreasProvider): first
// the polygons, then the line-shaped areas. The tile indexes them by area type; an area's
// name is read on first use.
//
// Threads: see MapTileProvider.h.

#include "DataProvider/MapTileProvider.h"

#include "DBReader/MapDBReader_Area.h"

#include "Platform/STL/stl_map.h"

namespace dp {

class CAreaDataProvider : public CMapTileProvider
{
public:
    class CAreaTile;

    class CAreaData : public ITileObject
    {
    public:
        CAreaData(CAreaTile* owner, bool line) : m_owner(owner), m_line(line) {}
        CAreaData(CAreaData&& other) noexcept
            : m_area(other.m_area), m_owner(other.m_owner), m_name(other.m_name),
              m_line(other.m_line)
        {
        }
        CAreaData(const CAreaData&) = delete;
        CAreaData& operator=(const CAreaData&) = delete;

        zp::uint16 GetPointCount() const { return m_area.m_usPointCount; }
        const zp::WgsPoint* GetPoints() const { return m_area.m_pPoints; }
        zp::uint32 GetIndexCount() const { return m_area.m_uiTriangleIndexCount; }
        const zp::uint16* GetIndices() const { return m_area.m_pTriangles; }
        bool IsLine() const { return m_line; }
        zp::uint16 GetType() const { return m_area.m_usType; }
        bool HasName() const { return (m_area.m_usFlags & 1) != 0; }
        const zp::int32* GetBoundingBox() const { return m_area.m_Envelope; }
        // Read on the first call that finds a text (one thread at a time per area); "" when
        // the area has no name id or the map has no text for it.
        const zp::wchar16* GetName();
        DBReader::TDrawArea& GetRecord() { return m_area; }

    private:
        DBReader::TDrawArea m_area;
        CAreaTile* m_owner;
        const zp::wchar16* m_name = nullptr;
        bool m_line;
    };

    class CAreaTile : public ITile, public DBReader::IAllocator, public DBReader::IAreasProvider
    {
    public:
        using TIndexes = zp::vector<zp::uint32>;
        using TAreas = zp::vector<CAreaData, zp::block_allocator>;

        CAreaTile(zp::uint64 tileId, const zp::shared_ptr<IMapStrings>& strings);
        ~CAreaTile() override;

        // --- ITile: flags is the area type ---
        bool HitTest(const TRect& area, zp::uint32 flags) override;
        zp::uint32 GetObjectCount() const { return zp::uint32(m_areas.size()); }
        // No bounds check; flags ignored.
        CAreaData* GetObject(zp::uint32 index, zp::uint32 flags);

        // --- DBReader::IAllocator ---
        void* Allocate(zp::uint64 bytes) override { return m_arena.Alloc(bytes); }

        // --- DBReader::IAreasProvider (the reader's calls, on the loading thread) ---
        bool Reserve(zp::uint32 count) override;
        DBReader::TDrawArea* GetArea(zp::uint32 index) override;
        DBReader::TDrawArea* GetStartArea(zp::uint8 kind) override;
        DBReader::TDrawArea* NewArea(zp::uint8 kind) override;
        void AddArea(DBReader::TDrawArea* area) override;

        TAreas& GetAreas() { return m_areas; }
        CAreaData& GetAreaAt(zp::uint32 index) { return m_areas[index]; }
        const TIndexes* FindType(zp::int32 type) const;

        bool IsPartial() const { return m_partial; }
        void SetPartial() { m_partial = true; }
        CTileArena& GetArena() { return m_arena; }
        IMapStrings* GetStrings() const { return m_strings.get(); }

    private:
        CTileArena m_arena;
        TAreas m_areas;
        zp::map<zp::int32, TIndexes> m_typeIndex;
        zp::shared_ptr<IMapStrings> m_strings;
        bool m_partial = false;
    };

    TTilePtr CreateTile(zp::uint64 tileId) override;
    // tile: made by CreateTile; data: the tile's area section from the map tile cache.
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    // The reader's part of Process for a tile whose header was found.
    static void LoadAreas(CAreaTile& tile, const DBReader::TTileHeader& header, zp::BinMem& data);
};

} // namespace dp
