#pragma once

// Pieces the map tools' sources share: a tile's link records held in memory, heap-held link
// holders and local-grid conversions. Used by one query on one thread.

#include "DBTools/DBTools.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/STL/stl_map.h"

namespace DBTools {

// A tile's link section read once; records are parsed from its bytes, the way the reader's
// per-link read parses them from a window of the same bytes.
class TLinkSection
{
public:
    // scratch: where the route part of each record goes while its road part is read (null: the
    // parser makes and clears a 14 KiB holder per record).
    explicit TLinkSection(DBReader::CDBReader& reader, TLinkRoutingData* scratch = nullptr)
        : m_Reader(reader), m_Buffer(reader), m_pScratch(scratch)
    {
    }
    ~TLinkSection() { delete m_pParser; }
    TLinkSection(const TLinkSection&) = delete;
    TLinkSection& operator=(const TLinkSection&) = delete;
    // False when the section cannot be read or its count prefix does not parse.
    bool Read(uint32 tileId, const DBReader::TTileHeader& header,
              const DBReader::TReaderCustomization& customization);
    uint64 Count() const { return m_Count; }
    // The record at offset (from the first record) into link, with the name parts when the
    // request asks for them; the record's byte count, or 0 or less when it does not parse.
    int32 ReadDraw(uint32 offset, TLinkAllData& link, zp::uint16 request,
                   const DBReader::TReaderCustomization& customization, uint32 speedProfile);

private:
    DBReader::CDBReader& m_Reader;
    DBReader::TReadBuffer m_Buffer;
    DBReader::TTileHeader m_Header;
    uint32 m_Start = 0;
    uint32 m_Size = 0;
    uint64 m_Count = 0;
    TLinkRoutingData* m_pScratch;
    // One parser for the section's records, read in order: slaves take their points from the
    // last master's kept chain instead of parsing it again.
    struct TParser : zp::zpAlloc
    {
        TParser(const DBReader::CMapBaseValues& v, const DBReader::CLinksDecoder* d) : parser(v, d)
        {
            parser.KeepMasterChains(true);
        }
        DBReader::CLinkRouteParser parser;
    };
    TParser* m_pParser = nullptr;
};

// Tiles decoded by one query, kept for its later walks (CollectLinksMemo).
struct CDBTools::TLinkMemo
{
    struct TLink
    {
        uint32 offset;
        uint32 drawFlags;
        uint8 drawType;
        uint32 firstPoint;
        uint32 pointCount;
    };
    struct TTile : zp::zpAlloc
    {
        uint32 tileId = 0;
        bool missing = false; // no header, no flags or no links
        zp::vector<TLink> links;
        zp::vector<zp::WgsPoint> points;
    };
    zp::map<uint32, TTile*> tiles;
    // The record the walks hand out (ids, flags, draw type and points of a remembered link), and
    // the holder tiles are decoded into, made when a first tile needs decoding: one of each per
    // query, not per walk.
    TLinkAllData view;
    DBReader::TLinkAllDataEx* decoded = nullptr;
    TLinkMemo() = default;
    TLinkMemo(const TLinkMemo&) = delete;
    TLinkMemo& operator=(const TLinkMemo&) = delete;
    ~TLinkMemo()
    {
        for (auto it = tiles.begin(); it != tiles.end(); ++it)
            delete it->second;
        delete decoded;
    }
};

// The route scratch of the section reads, made once per tools object.
struct TRouteScratch : TLinkRoutingData, zp::zpAlloc
{
};

// A road holder on the heap (the record is large), its points from the reader's pool.
class TLinkHolder
{
public:
    explicit TLinkHolder(const zp::shared_ptr<DBReader::CDBReader>& reader)
        : m_p(new DBReader::TLinkAllDataEx(reader))
    {
    }
    ~TLinkHolder() { delete m_p; }
    TLinkHolder(const TLinkHolder&) = delete;
    TLinkHolder& operator=(const TLinkHolder&) = delete;
    bool IsBound() const { return m_p && m_p->IsBound(); }
    DBReader::TLinkAllDataEx& Get() { return *m_p; }

private:
    DBReader::TLinkAllDataEx* m_p;
};

class TRouteHolder
{
public:
    // Without a reader nothing is made (Get must not be called then).
    explicit TRouteHolder(const zp::shared_ptr<DBReader::CDBReader>& reader)
        : m_p(reader ? new DBReader::TLinkRoutingDataEx(reader) : nullptr)
    {
    }
    ~TRouteHolder() { delete m_p; }
    TRouteHolder(const TRouteHolder&) = delete;
    TRouteHolder& operator=(const TRouteHolder&) = delete;
    bool IsBound() const { return m_p && m_p->IsBound(); }
    DBReader::TLinkRoutingDataEx& Get() { return *m_p; }

private:
    DBReader::TLinkRoutingDataEx* m_p;
};

inline zp::Vec2<int32> V(const zp::WgsPoint& p)
{
    return zp::Vec2<int32>(p.x, p.y);
}
inline zp::WgsPoint W(const zp::Vec2<int32>& p)
{
    zp::WgsPoint w;
    w.x = p.x;
    w.y = p.y;
    return w;
}
inline uint64 LinkKey(uint32 tileId, uint32 offset)
{
    return static_cast<uint64>(tileId) << 32 | offset;
}
// The packed envelope of a link's points widened by margin overlaps rect (bounds inclusive).
bool LinkTouchesRect(const TLinkAllData& link, int32 margin, const int32 rect[4]);
// Metres from local units: x 0.5 rounded half up.
inline uint32 HalfUp(uint32 localUnits)
{
    return static_cast<uint32>((static_cast<uint64>(localUnits) + 1) >> 1);
}

} // namespace DBTools
