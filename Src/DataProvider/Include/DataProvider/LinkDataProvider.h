#pragma once

// dp::CLinkDataProvider: the road links of an offline map tile, as the link render layers and
// the info tool read them. Process hands the tile's link section (the upper links, or at the
// detailed level 12 the detailed links) to the map database reader, which pushes the records
// one by one into the tile (DBReader::ILinksProvider); the tile keeps them in delivery order,
// indexes them by road class and keeps the reader's group words. Names are read on first use.
//
// A link's record is the reader's DBReader::TDrawLink: m_nbDrawType is the road class,
// m_uiNumPoints the point count at m_pPoints and, with flag bit 7 (KMaster), m_uiChainPoints
// the draw run: the points drawn at this level. With bits 7 and 5 the draw run ends where the
// link's points end (it starts point count - draw run points after them, which is before them
// when the run is the longer), else it starts at the link's first point.
//
// Threads: see MapTileProvider.h.

#include "DataProvider/MapTileProvider.h"

#include "DBReader/MapDBReader_Link.h"

#include "Platform/STL/stl_map.h"

namespace dp {

class CLinkDataProvider : public CMapTileProvider
{
public:
    class CLinkTile;

    class CLinkData : public ITileObject
    {
    public:
        // Kind 0: the street name; 1 to 9: the further names of road shields.
        struct TName
        {
            zp::int32 m_kind = 0;
            const zp::wchar16* m_text =
                nullptr; // in the tile's arena, never null in a stored entry
        };
        // The entries in the tile's arena; empty until read.
        struct TNames
        {
            TName* m_items = nullptr;
            zp::uint32 m_count = 0;

            zp::uint32 size() const { return m_count; }
            bool empty() const { return m_count == 0; }
            const TName& operator[](zp::uint32 i) const { return m_items[i]; }
            const TName* begin() const { return m_items; }
            const TName* end() const { return m_items + m_count; }
        };

        explicit CLinkData(CLinkTile* owner) : m_owner(owner) {}
        CLinkData(CLinkData&& other) noexcept = default;
        CLinkData(const CLinkData&) = delete;
        CLinkData& operator=(const CLinkData&) = delete;

        // The drawn shape (see the file comment).
        zp::uint16 GetPointCount() const;
        const zp::WgsPoint* GetPoints() const;

        zp::uint8 GetClass() const { return m_record.m_nbDrawType; }
        zp::uint8 GetCountry() const { return m_record.m_nbCountry; }
        const zp::int32* GetBoundingBox() const { return m_record.m_rcBounds; }
        bool HasDrawRun() const { return Flag(DBReader::TDrawLink::KMaster); }
        bool IsTollway() const { return Flag(DBReader::TDrawLink::KTollway); }
        bool IsTunnel() const { return Flag(DBReader::TDrawLink::KTunnel); }
        bool IsBridge() const { return Flag(DBReader::TDrawLink::KBridge); }
        bool IsOneWayForward() const { return Flag(DBReader::TDrawLink::KOneWayFromTo); }
        bool IsOneWayBackward() const { return Flag(DBReader::TDrawLink::KOneWayToFrom); }
        bool IsUnderConstruction() const { return Flag(DBReader::TDrawLink::KInConstruction); }
        // Bit 10, which the reader names after its source bit.
        bool IsRoundabout() const { return Flag(DBReader::TDrawLink::KServiceRoad); }
        bool HasName() const { return m_record.m_uiNameOffset != 0xFFFFFFFFu; }
        bool HasShieldFlag() const { return Flag(DBReader::TDrawLink::KNameFlag); }
        // Read and split on the first call that finds a text (one thread at a time per link).
        const TNames& GetNames();
        CTileArena& GetAllocator();
        DBReader::TDrawLink& GetRecord() { return m_record; }
        const DBReader::TDrawLink& GetRecord() const { return m_record; }

        // Splits a name string at commas into entries (kind, text) copied into arena; a piece
        // that starts with a digit has that digit as its kind. False when the arena ran out
        // (out is then left empty).
        static bool SplitNames(const zp::wchar16* text, CTileArena& arena, TNames& out);

    private:
        bool Flag(zp::uint32 bit) const { return (m_record.m_uiFlags & bit) != 0; }

        DBReader::TDrawLink m_record;
        CLinkTile* m_owner;
        TNames m_names;
    };

    class CLinkTile : public ITile, public DBReader::IAllocator, public DBReader::ILinksProvider
    {
    public:
        using TIndexes = zp::vector<zp::uint32>;
        using TLinks = zp::vector<CLinkData, zp::block_allocator>;
        using TGroups = zp::vector<zp::uint32, zp::block_allocator>;

        CLinkTile(zp::uint64 tileId, const zp::shared_ptr<IMapStrings>& strings);
        ~CLinkTile() override;

        // --- ITile: flags is the road class ---
        bool HitTest(const TRect& area, zp::uint32 flags) override;
        zp::uint32 GetObjectCount() const { return zp::uint32(m_links.size()); }
        // index < GetObjectCount().
        CLinkData* GetObject(zp::uint32 index, zp::uint32 flags);

        // --- DBReader::IAllocator ---
        void* Allocate(zp::uint64 bytes) override { return m_arena.Alloc(bytes); }

        // --- DBReader::ILinksProvider (the reader's calls, on the loading thread) ---
        bool Reserve(zp::uint32 count) override;
        DBReader::TDrawLink* GetLink(zp::uint32 index) override;
        DBReader::TDrawLink* GetStartLink(zp::uint32 group) override;
        DBReader::TDrawLink* NewLink() override;
        // Group word: bits 0-3 the group number, 4-31 the count.
        void AddLinkGroup(zp::uint32 index, zp::uint32 count) override;
        void BeginTile(const DBReader::TTileHeader& header, const zp::uint8* section,
                       const DBReader::TReaderCustomization& customization) override;
        void LinkDone(DBReader::TDrawLink* link) override;

        TLinks& GetLinks() { return m_links; }
        const TGroups& GetLinkGroups() const { return m_groups; }
        // The links of a road class in delivery order; null when the tile has none.
        const TIndexes* FindClass(zp::int32 linkClass) const;
        // Bisection over the record offsets (the reader delivers them ascending); null if none.
        DBReader::TDrawLink* FindLink(zp::uint32 recordOffset);

        zp::uint32 GetStringTile() const { return m_stringTile; }
        void SetStringTile(zp::uint32 id) { m_stringTile = id; }
        // The reader failed part-way: the links delivered before the failure are all there is.
        bool IsPartial() const { return m_partial; }
        void SetPartial() { m_partial = true; }
        CTileArena& GetArena() { return m_arena; }
        IMapStrings* GetStrings() const { return m_strings.get(); }

    private:
        CTileArena m_arena;
        TLinks m_links;
        TGroups m_groups;
        zp::uint32 m_stringTile = 0;
        zp::map<zp::int32, TIndexes> m_classIndex;
        // The list of the class met last: links of one class tend to come together.
        zp::int32 m_lastClass = -1;
        TIndexes* m_lastList = nullptr;
        zp::shared_ptr<IMapStrings> m_strings;
        bool m_partial = false;
    };

    TTilePtr CreateTile(zp::uint64 tileId) override;
    // tile: made by CreateTile; data: the tile's link section from the map tile cache.
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    // The reader's part of Process for a tile whose header was found: the detailed links of a
    // level-12 tile without upper links (header flag bit 2, section 2), else the upper links.
    static void LoadLinks(CLinkTile& tile, const DBReader::TTileHeader& header, zp::BinMem& data);
};

} // namespace dp
