// Link draw records: the tile loaders of the upper link section (section 2) and the detailed
// link section (section 6) for the map's link data provider. One pass over the section in
// memory; point arrays come from the caller's allocator.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/MapDBReader_Link.h"

#include "Platform/Utils/Log.h"

#include <string.h>

namespace DBReader {

using namespace zp;

namespace {

void ComputeBounds(const WgsPoint* p, uint32 n, int32 rc[4])
{
    if (!n) {
        rc[0] = rc[1] = rc[2] = rc[3] = 0;
        return;
    }
    rc[0] = rc[2] = p[0].x;
    rc[1] = rc[3] = p[0].y;
    for (uint32 i = 1; i < n; ++i) {
        rc[0] = p[i].x < rc[0] ? p[i].x : rc[0];
        rc[1] = p[i].y < rc[1] ? p[i].y : rc[1];
        rc[2] = p[i].x > rc[2] ? p[i].x : rc[2];
        rc[3] = p[i].y > rc[3] ? p[i].y : rc[3];
    }
}

// Offset (u, v) from the rectangle's top-left corner in units of 1 << levelShift, to the point,
// clamped into the rectangle.
inline void PlaceUpperPoint(const qttools::TTileRect& rect, uint32 levelShift, int64 u, int64 v,
                            WgsPoint& point)
{
    // offsets are at most 32 bits and the shift below 30: no overflow in 64 bits
    int64 x = rect.x0 + u * (int64(1) << levelShift);
    int64 y = rect.y1 - v * (int64(1) << levelShift);
    x = x > rect.x1 ? rect.x1 : x;
    y = y > rect.y1 ? rect.y1 : y;
    x = x < rect.x0 ? rect.x0 : x;
    y = y < rect.y0 ? rect.y0 : y;
    point.x = static_cast<int32>(x);
    point.y = static_cast<int32>(y);
}

bool ReadUpperPointsBits(const CLinkRouteParser& parser, TLinkCursor& c,
                         const qttools::TTileRect& rect, uint32 levelShift, WgsPoint* points,
                         uint32 count)
{
    int64 u = 0, v = 0, pu = 0, pv = 0;
    for (uint32 i = 0; i < count; ++i) {
        if (!parser.ReadPointOffset(c, i, u, v, pu, pv))
            return false;
        PlaceUpperPoint(rect, levelShift, u, v, points[i]);
    }
    return true;
}

// The byte-coded shape, as CLinkRouteParser::ReadPointOffset reads it without a decoder (the
// first point as two LEB128 offsets, then zigzag LEB128 deltas), in one inlined loop: nearly
// all the time of a byte-coded upper tile goes here.
bool ReadUpperPointsBytes(TLinkCursor& c, const qttools::TTileRect& rect, uint32 levelShift,
                          WgsPoint* points, uint32 count)
{
    uint32 a = 0, b = 0;
    if (!c.Leb128(a) || !c.Leb128(b) || a > INT32_MAX || b > INT32_MAX)
        return false;
    int64 u = a, v = b;
    PlaceUpperPoint(rect, levelShift, u, v, points[0]);
    for (uint32 i = 1; i < count; ++i) {
        int32 du = 0, dv = 0;
        if (!c.Signed(du) || !c.Signed(dv))
            return false;
        u += du;
        v += dv;
        if (u < INT32_MIN || u > INT32_MAX || v < INT32_MIN || v > INT32_MAX)
            return false;
        PlaceUpperPoint(rect, levelShift, u, v, points[i]);
    }
    return true;
}


// The scratch holders the detailed loader decodes the parts it does not keep into (about
// 75 KiB: off the stack, once per load).
struct TDrawScratch : public zpAlloc
{
    TLinkRoutingData route;
    TLinkAllData road;
};

} // namespace

WgsPoint* CDBReader::AllocPoints(IAllocator* allocator, uint32 n)
{
    if (!allocator)
        return nullptr;
    const uint64 bytes = static_cast<uint64>(n ? n : 1) * sizeof(WgsPoint);
    void* p = allocator->Allocate(bytes);
    if (p)
        memset(p, 0, static_cast<size_t>(bytes));
    return static_cast<WgsPoint*>(p);
}

// --- upper links ---

bool CDBReader::ReadUpperLink(TLinkCursor& c, const qttools::TTileRect& rect, uint32 levelShift,
                              bool topLevel, TDrawLink& link,
                              const TReaderCustomization& customization) const
{
    uint8 flags = 0, ext = 0;
    if (!c.Small(flags))
        return false;
    link.m_uiFlags = (flags >> 6 & 1u ? TDrawLink::KOneWayFromTo : 0u) |
                     (flags >> 7 & 1u ? TDrawLink::KOneWayToFrom : 0u) |
                     (flags >> 5 & 1u ? TDrawLink::KTunnel : 0u) |
                     (flags >> 1 & 1u ? TDrawLink::KTollway : 0u) |
                     (flags >> 2 & 1u ? TDrawLink::KBridge : 0u) |
                     (flags >> 3 & 1u ? TDrawLink::KInConstruction : 0u);
    if (flags & 0x10) {
        if (!c.Small(ext))
            return false;
        link.m_nbDrawType = static_cast<uint8>(ext >> 1);
    }
    uint32 count = 0;
    if (!c.Varint(count))
        return false;
    const uint32 limit = m_pBaseValues->LINK_MAX_SHAPE_POINTS;
    if (count > 0xFFFF || count + 2 > limit) {
        ZP_LOG(Log::Error,
               "<%s><%s> CDBReader::ReadUpperLink : m_uiNumPoints(%u) > LINK_MAX_SHAPE_POINTS(%u)",
               "DBReader", "DBReader::CDBReader::ReadUpperLink", count + 2, limit);
        return false;
    }
    count += 2;
    if (topLevel) {
        link.m_uiFlags |= TDrawLink::KMaster;
        link.m_uiChainPoints = static_cast<uint16>(count);
    }
    if (ext & 1) {
        uint32 value = 0;
        if (!c.Varint(value))
            return false;
        link.m_nbCountry = static_cast<uint8>(value);
    }
    WgsPoint* points = AllocPoints(customization.m_pAllocator, count);
    if (!points) {
        ZP_LOG(Log::Error, "<%s><%s> Memory allocation failed!", "DBReader",
               "DBReader::CDBReader::ReadUpperLink");
        return false;
    }
    bool read = false;
    if (c.IsBitCoded()) {
        CLinkRouteParser parser(*m_pBaseValues, m_pLinksDecoder);
        read = ReadUpperPointsBits(parser, c, rect, levelShift, points, count);
    } else {
        read = ReadUpperPointsBytes(c, rect, levelShift, points, count);
    }
    if (!read)
        return false;
    link.m_pPoints = points;
    link.m_uiNumPoints = static_cast<uint16>(count);
    ComputeBounds(points, count, link.m_rcBounds);
    link.m_uiNameOffset = 0xFFFFFFFFu;
    if (flags & 1) {
        uint32 name = 0;
        if (!c.Varint(name))
            return false;
        link.m_uiNameOffset = name >> 1;
        if (name & 1)
            link.m_uiFlags |= TDrawLink::KNameFlag;
    }
    return true;
}

bool CDBReader::LoadTileUpperLinks(const TTileHeader& header, const uint8* section,
                                   const TReaderCustomization& customization,
                                   ILinksProvider& provider)
{
    const CMapBaseValues* mbv = m_pBaseValues;
    const uint32 size = header.m_Sizes[2];
    if (!mbv || !customization.m_pAllocator || !header.HasSection(2) || (!section && size))
        return false;
    auto fail = [&]() {
        ZP_LOG(Log::Error, "<%s><%s> Error parsing upper links for tile : %d", "DBReader",
               "DBReader::CDBReader::LoadTileUpperLinks", static_cast<int32>(header.m_uiID));
        RemoveOnlineTile(header.m_uiID);
        return false;
    };
    if (header.m_Level > mbv->m_MaxLevel || mbv->m_MaxLevel - header.m_Level > 29)
        return fail(); // a level the map does not have
    const uint32 shift = static_cast<uint32>(mbv->m_MaxLevel - header.m_Level);
    provider.BeginTile(header, section, customization);
    uint32 pos = 0, count = 0;
    if (!ReadVarint(section, size, pos, count))
        return fail();
    if (!provider.Reserve(count))
        return false;
    if (shift == 0)
        provider.AddLinkGroup(0, count);
    TLinkCursor c(TBitSpan(section, size), static_cast<uint64>(pos) * 8, m_pLinksDecoder);
    uint8 drawType = 255, extValue = 0;
    for (uint32 i = 0; i < count; ++i) {
        TDrawLink* link = provider.NewLink();
        if (!link)
            return fail();
        link->m_nbDrawType = drawType;
        link->m_nbCountry = extValue;
        link->m_uiOffset = static_cast<uint32>(c.GetBitPos() / 8) - pos;
        link->m_uiTileId = header.m_uiID;
        link->m_uiNumPoints = 0;
        if (!ReadUpperLink(c, header.m_Rect, shift, shift == 0, *link, customization))
            return fail();
        c.SetBitPos((c.GetBitPos() + 7) & ~uint64(7)); // records start on a byte
        drawType = link->m_nbDrawType;
        extValue = link->m_nbCountry;
        provider.LinkDone(link);
    }
    if (c.GetBitPos() != static_cast<uint64>(size) * 8)
        return fail();
    return true;
}

// --- detailed links ---

bool CDBReader::ProcessStreetPoints(TDrawLink& link, TLinkCursor& c, const TTileHeader& tile,
                                    uint32 chainPoints, const TReaderCustomization& customization,
                                    WgsPoint*& chain) const
{
    chain = AllocPoints(customization.m_pAllocator, chainPoints);
    if (!chain) {
        ZP_LOG(Log::Error, "<%s><%s> ProcessStreetPoints: Memory allocation failed!", "DBReader",
               "DBReader::CDBReader::ProcessStreetPoints");
        return false;
    }
    CLinkRouteParser parser(*m_pBaseValues, m_pLinksDecoder);
    WgsPoint ends[2];
    if (!parser.ReadChain(c, tile, chainPoints, chain, 0, chainPoints - 1, ends))
        return false;
    const uint32 own = link.m_uiNumPoints;
    link.m_pPoints = chain;
    if (link.m_uiFlags & TDrawLink::KInverted) {
        // the whole chain reversed: the own points (stored first) end up last, in link order
        for (uint32 i = 0, j = chainPoints - 1; i < j; ++i, --j) {
            WgsPoint t = chain[i];
            chain[i] = chain[j];
            chain[j] = t;
        }
        link.m_pPoints = chain + (chainPoints - own);
    }
    ComputeBounds(link.m_pPoints, own, link.m_rcBounds);
    return true;
}

bool CDBReader::ReadDetailedLink(TLinkCursor& c, const TTileHeader& tile, TDrawLink& link,
                                 TDetailedLinkState& state,
                                 const TReaderCustomization& customization)
{
    const CLinkRouteParser& parser = *state.m_pParser;
    const uint64 recordBit = c.GetBitPos();
    TLinkParseState st;
    st.dwOffset = link.m_uiOffset;
    st.wRequest = kRoadRequestRelated; // the tail counts the related links
    if (!parser.Parse(c, state.m_pRoute, st, tile, 0))
        return false;
    const uint16 w = st.wRouteFlags, w2 = st.wExtFlags;
    link.m_uiFlags = (w & 3u) | (w >> 13 & 1u ? TDrawLink::KTunnel : 0u) |
                     (w >> 12 & 1u ? TDrawLink::KTollway : 0u) |
                     (w2 >> 1 & 1u ? TDrawLink::KInConstruction : 0u) |
                     (w2 & 1u ? TDrawLink::KServiceRoad : 0u) |
                     (st.bInverted ? TDrawLink::KInverted : 0u);
    link.m_nbDrawType = st.nbDrawType;
    TLinkAllData& road = *state.m_pRoad;
    if (st.bMaster) {
        link.m_uiFlags |= TDrawLink::KMaster;
        link.m_nbSlaves = 0;
        uint16 r = 0, r2 = 0;
        if (!c.Word16(r) || ((st.nbContent & 8) && !c.Word16(r2)))
            return false;
        if (r & 0x8000)
            link.m_uiFlags |= TDrawLink::KBridge;
        uint32 chainValue = 0, own = 0;
        if (!c.Varint(chainValue))
            return false;
        const uint32 total = (chainValue >> 1) + 2;
        if (chainValue & 1) {
            if (!c.Varint(own))
                return false;
            own += 2;
        } else {
            own = total;
        }
        if (total > m_pBaseValues->LINK_MAX_SHAPE_POINTS || total > 0xFFFF || own > total) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Road points are exceeding the polyline capability at offset %d, "
                   "tile %u",
                   "DBReader", "DBReader::CDBReader::ReadDetailedLink",
                   static_cast<int32>(link.m_uiOffset), tile.m_uiID);
            return false;
        }
        link.m_uiChainPoints = static_cast<uint16>(total);
        link.m_uiNumPoints = static_cast<uint16>(own);
        if (st.bInverted && !(chainValue & 1)) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Strange link %u:%u. Points are inverted and no slave links exist",
                   "DBReader", "DBReader::CDBReader::ReadDetailedLink", link.m_uiOffset,
                   tile.m_uiID);
            return false;
        }
        WgsPoint* chain = nullptr;
        if (!ProcessStreetPoints(link, c, tile, total, customization, chain)) {
            ZP_LOG(Log::Error, "<%s><%s> Points reading for link %u:%u failed!", "DBReader",
                   "DBReader::CDBReader::ReadDetailedLink", link.m_uiOffset, tile.m_uiID);
            return false;
        }
        uint32 nameValue = 0;
        if (!parser.ReadNameAdminLimits(c, road, st, 0, nameValue))
            return false;
        link.m_uiNameOffset = 0xFFFFFFFFu;
        if (nameValue != 0xFFFFFFFFu) {
            if ((nameValue >> 1) > 0xFFFFFFu) {
                ZP_LOG(Log::Error,
                       "<%s><%s> LoadDetailedLevelStreets - string offset(%i) > 0x00FFFFFF !",
                       "DBReader", "DBReader::CDBReader::ReadDetailedLink",
                       static_cast<int32>(nameValue >> 1));
                return false;
            }
            link.m_uiNameOffset = nameValue >> 1;
            if (nameValue & 1)
                link.m_uiFlags |= TDrawLink::KNameFlag;
        }
        link.m_uiAdminRef = road.dwAdminRef;
        if ((st.nbContent & 0x20) && road.dwAdminRef != state.m_LastAdmin) {
            uint16 country =
                GetAdminAreaCountryId(road.dwAdminRef, state.m_ParentTileId, customization);
            state.m_PrevCountry = static_cast<uint8>(country > 0xFF ? 0xFF : country);
            state.m_LastAdmin = road.dwAdminRef;
        }
        link.m_nbCountry = state.m_PrevCountry;
        state.m_pMaster = &link;
        state.m_pChain = chain;
    } else {
        uint32 distance = 0, position = 0, count = 0;
        if (!c.AVarint(distance))
            return false;
        if (!state.m_pMaster) {
            ZP_LOG(
                Log::Error, "<%s><%s> Invalid slave road record: Pos = %d - could not find master",
                "DBReader", "DBReader::CDBReader::ReadDetailedLink", static_cast<int32>(distance));
            return false;
        }
        if (!c.SlavePlacement(position, count))
            return false;
        const TDrawLink& master = *state.m_pMaster;
        const uint32 total = master.m_uiChainPoints, own = master.m_uiNumPoints;
        if (position >= total || count > total - position) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Road points are exceeding the polyline capability at offset %d, "
                   "tile %u",
                   "DBReader", "DBReader::CDBReader::ReadDetailedLink",
                   static_cast<int32>(link.m_uiOffset), tile.m_uiID);
            return false;
        }
        WgsPoint* points = AllocPoints(customization.m_pAllocator, count);
        if (!points) {
            ZP_LOG(Log::Error, "<%s><%s> Memory allocation failed!", "DBReader",
                   "DBReader::CDBReader::ReadDetailedLink");
            return false;
        }
        ++state.m_pMaster->m_nbSlaves;
        // chain point j in the master's array (held reversed when the master is inverted)
        const bool reversedChain = (master.m_uiFlags & TDrawLink::KInverted) != 0;
        auto chainPoint = [&](uint32 j) {
            return state.m_pChain[reversedChain ? total - 1 - j : j];
        };
        for (uint32 k = 0; k < count; ++k)
            points[k] = chainPoint(k == 0 && position < own ? own - 1 : position + k);
        if (st.bInverted)
            for (uint32 i = 0, j = count - 1; i < j; ++i, --j) {
                WgsPoint t = points[i];
                points[i] = points[j];
                points[j] = t;
            }
        link.m_pPoints = points;
        link.m_uiNumPoints = static_cast<uint16>(count);
        link.m_uiNameOffset = master.m_uiNameOffset;
        link.m_uiFlags |= master.m_uiFlags & TDrawLink::KNameFlag;
        link.m_uiAdminRef = master.m_uiAdminRef;
        link.m_nbCountry = master.m_nbCountry;
        ComputeBounds(points, count, link.m_rcBounds);
    }
    uint64 addressBit = ~uint64(0);
    if (!parser.ReadRoadTail(c, road, st, &addressBit))
        return false;
    link.m_nbRelatedLinks = road.nbRelatedLinks;
    link.m_uiAddressPos = 0xFFFFFFFFu;
    if (addressBit != ~uint64(0))
        link.m_uiAddressPos = static_cast<uint32>(addressBit - recordBit);
    return true;
}

bool CDBReader::LoadTileDetailedLinks(const TTileHeader& header, const uint8* section,
                                      const TReaderCustomization& customization,
                                      ILinksProvider& provider)
{
    const CMapBaseValues* mbv = m_pBaseValues;
    const uint32 size = header.m_Sizes[6], start = header.m_Extra;
    if (!mbv || !customization.m_pAllocator || !header.HasSection(6) || (!section && size))
        return false;
    auto fail = [&]() {
        ZP_LOG(Log::Error, "<%s><%s> Error parsing detailed links for tile : %d", "DBReader",
               "DBReader::CDBReader::LoadTileDetailedLinks", static_cast<int32>(header.m_uiID));
        RemoveOnlineTile(header.m_uiID);
        return false;
    };
    provider.BeginTile(header, section, customization);
    uint32 pos = 0, total = 0, index = 0;
    for (;;) {
        uint32 word = 0;
        if (!ReadVarint(section, size, pos, word))
            return fail();
        if (word & 2)
            index = 0;
        const uint32 count = word >> 2;
        if (count > size || total + count > size)
            return fail(); // more records than bytes: no such section
        provider.AddLinkGroup(index++, count);
        total += count;
        if (!(word & 1))
            break;
    }
    if (pos != start)
        return fail(); // the records would not start where the tile header says
    if (!provider.Reserve(total))
        return false;
    TDetailedLinkState state;
    state.m_ParentTileId = mbv->GetDataTileId(header.m_uiID, 5);
    CLinkRouteParser parser(*mbv, m_pLinksDecoder);
    TDrawScratch* scratch = new TDrawScratch();
    if (!scratch)
        return false;
    struct TFree
    {
        TDrawScratch* p;
        ~TFree() { delete p; }
    } freeScratch{scratch};
    state.m_pParser = &parser;
    state.m_pRoute = &scratch->route;
    state.m_pRoad = &scratch->road;
    // the records only: a master distance cannot reach into the group prefix
    TLinkCursor c(TBitSpan(section + start, size - start), 0, m_pLinksDecoder);
    for (uint32 i = 0; i < total; ++i) {
        TDrawLink* link = provider.NewLink();
        if (!link)
            return fail();
        link->m_uiOffset = static_cast<uint32>(c.GetBitPos() / 8);
        link->m_uiTileId = header.m_uiID;
        link->m_uiNumPoints = 0;
        if (!ReadDetailedLink(c, header, *link, state, customization))
            return fail();
        c.SetBitPos((c.GetBitPos() + 7) & ~uint64(7)); // records start on a byte
        if (link->m_uiAddressPos != 0xFFFFFFFFu)
            link->m_uiAddressPos += 8 * start;
        provider.LinkDone(link);
    }
    if (c.GetBitPos() != static_cast<uint64>(size - start) * 8)
        return fail();
    return true;
}

} // namespace DBReader
