#pragma once

// dp::CNodeDataProvider: the point features of an offline map tile (places, points of interest
// and the other nodes) as the node layers and the info tool read them. Process hands the
// tile's node section to the map database reader, which pushes the records into the tile
// (DBReader::INodesProvider); the tile indexes them by node type and, for the two point-of-
// interest types 11 and 12, by the generic category of their map category. Names are read on
// first use, in six forms.
//
// A node's record is the reader's DBReader::TDrawNode: kind is the node type, A the category
// (a POI's map category; a place's rank: 1 capital, 7 region capital, 10 federal state), B the
// sub-category and C the icon group of the POI icon, flags bits 12-15 the number of name
// references.
//
// Threads: see MapTileProvider.h. The category mapping is looked up for every POI read.

#include "DataProvider/MapTileProvider.h"

#include "DBReader/NodeData.h"

#include "Platform/STL/stl_map.h"

namespace dp {

// The generic category of a map POI category, as the SDK's customization answers it.
class IPoiCategoryMapping
{
public:
    virtual ~IPoiCategoryMapping() = default;
    virtual zp::int64 MapCategory(zp::uint32 category) = 0;
};

// The published mapping, or nothing (a POI is then listed under its own category). Held weakly:
// the SDK keeps the strong reference. Any thread.
zp::shared_ptr<IPoiCategoryMapping> GetPoiCategoryMapping();
void SetPoiCategoryMapping(const zp::shared_ptr<IPoiCategoryMapping>& mapping);

class CNodeDataProvider : public CMapTileProvider
{
public:
    class CNodeTile;

    class CNodeData : public ITileObject
    {
    public:
        // The name slots: first name (alternative reading, plain), full name (alternative,
        // plain), two-language name with "qaa" first, with the map language first.
        enum : zp::uint32 { KSlots = 6 };

        explicit CNodeData(CNodeTile* owner) : m_owner(owner) {}
        CNodeData(CNodeData&& other) noexcept;
        CNodeData(const CNodeData&) = delete;
        CNodeData& operator=(const CNodeData&) = delete;

        zp::uint16 GetType() const { return m_record.kind; }
        zp::uint16 GetIconGroup() const { return m_record.C; }
        zp::uint16 GetCategory() const { return m_record.A; }
        zp::uint16 GetSubCategory() const { return m_record.B; }
        const zp::WgsPoint& GetPosition() const { return m_record.pos; }
        // Filled on the first request that finds a text (one thread at a time per node); an
        // empty text ("") otherwise.
        const zp::wchar16* GetName(bool alternative, bool full);
        const zp::wchar16* GetTwoLanguageName(bool localFirst);
        bool IsCapital() const { return m_record.kind <= 7 && m_record.A == 1; }
        bool IsFederalState() const { return m_record.kind <= 7 && m_record.A == 10; }
        bool IsRegionCapital() const { return m_record.A == 7; }
        bool HasCategory5() const { return m_record.A == 5; }
        bool HasCategory6() const { return m_record.A == 6; }
        bool HasCategory8() const { return m_record.A == 8; }
        DBReader::TDrawNode& GetRecord() { return m_record; }

    private:
        // The i-th name reference; false when the node has none at that position.
        bool NameReference(zp::uint32 i, zp::uint32& ref) const;

        DBReader::TDrawNode m_record;
        CNodeTile* m_owner;
        const zp::wchar16* m_names[KSlots] = {};
    };

    class CNodeTile : public ITile, public DBReader::IAllocator, public DBReader::INodesProvider
    {
    public:
        using TIndexes = zp::vector<zp::uint32>;
        using TNodes = zp::vector<CNodeData, zp::block_allocator>;

        CNodeTile(zp::uint64 tileId, const zp::shared_ptr<IMapStrings>& strings);
        ~CNodeTile() override;

        // --- DBReader::IAllocator ---
        void* Allocate(zp::uint64 bytes) override { return m_arena.Alloc(bytes); }

        // --- DBReader::INodesProvider (the reader's calls, on the loading thread) ---
        bool Reserve(zp::uint32 count) override;
        DBReader::TDrawNode* GetNode(zp::uint32 index) override;
        DBReader::TDrawNode* GetStartNode() override;
        DBReader::TDrawNode* NewNode() override;
        void AddNode(DBReader::TDrawNode* node) override;

        TNodes& GetNodes() { return m_nodes; }
        // No bounds check: indexes come from the index maps.
        CNodeData& GetNodeAt(zp::uint32 index) { return m_nodes[index]; }
        const TIndexes* FindType(zp::int32 type) const;
        // Types 11 and 12 only; null for any other type or an absent category.
        const TIndexes* FindPoiCategory(zp::int32 type, zp::int32 genericCategory) const;

        bool IsPartial() const { return m_partial; }
        void SetPartial() { m_partial = true; }
        CTileArena& GetArena() { return m_arena; }
        IMapStrings* GetStrings() const { return m_strings.get(); }

    private:
        CTileArena m_arena;
        TNodes m_nodes;
        zp::map<zp::int32, TIndexes> m_typeIndex;
        zp::map<zp::int32, TIndexes> m_poi11;
        zp::map<zp::int32, TIndexes> m_poi12;
        zp::shared_ptr<IMapStrings> m_strings;
        bool m_partial = false;
    };

    TTilePtr CreateTile(zp::uint64 tileId) override;
    // tile: made by CreateTile; data: the tile's node section from the map tile cache.
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    // The reader's part of Process for a tile whose header was found.
    static void LoadNodes(CNodeTile& tile, const DBReader::TTileHeader& header, zp::BinMem& data);
};

} // namespace dp
