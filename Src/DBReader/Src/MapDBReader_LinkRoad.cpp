// Link records, continued: the road part (master chains, slaves through their master, names,
// administrative value, speed limits, lanes, related and named references, the address block),
// name parts, the per-link reads through the storage and the routing holder.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

// --- the road part ---

bool CLinkRouteParser::DecodeLinkRef(uint32 v, uint32 ownTile, int32& ref, uint32& tileId)
{
    tileId = ownTile;
    if (v == 0x3FFFFFFFu) {
        ref = -1;
        return true;
    }
    if (!(v & 1)) {
        ref = static_cast<int32>(v >> 1);
        return true;
    }
    int32 dc = static_cast<int32>(v >> 2 & 7), dr = static_cast<int32>(v >> 6 & 7);
    if (v & 2)
        dc = -dc;
    if (v & 0x20)
        dr = -dr;
    ref = static_cast<int32>(v >> 9);
    return OffsetTile(ownTile, dc, dr, tileId);
}

bool CLinkRouteParser::ReadPointOffset(TLinkCursor& c, uint32 i, int64& u, int64& v, int64& pu,
                                       int64& pv) const
{
    if (i == 0) {
        uint32 a = 0, b = 0;
        bool ok = c.IsBitCoded() ? m_pDecoder->ReadCoordinate(c.Span(), c.Pos(), a) &&
                                       m_pDecoder->ReadCoordinate(c.Span(), c.Pos(), b)
                                 : c.Leb128(a) && c.Leb128(b);
        if (!ok)
            return false;
        pu = u = a;
        pv = v = b;
        return u <= INT32_MAX && v <= INT32_MAX;
    }
    int32 du = 0, dv = 0;
    if (!c.Signed(du) || !c.Signed(dv))
        return false;
    int64 nu = (c.IsBitCoded() && i >= 2 ? 2 * u - pu : u) + du;
    int64 nv = (c.IsBitCoded() && i >= 2 ? 2 * v - pv : v) + dv;
    pu = u;
    pv = v;
    u = nu;
    v = nv;
    return u >= INT32_MIN && u <= INT32_MAX && v >= INT32_MIN && v <= INT32_MAX;
}

// count chain points converted to coordinates (x = x0 + u, y = y1 - v); coordinates outside 32
// bits refuse the record.
bool CLinkRouteParser::ReadChain(TLinkCursor& c, const TTileHeader& tile, uint32 count,
                                 WgsPoint* out, uint32 first, uint32 last, WgsPoint ends[2]) const
{
    int64 u = 0, v = 0, pu = 0, pv = 0;
    for (uint32 i = 0; i < count; ++i) {
        if (!ReadPointOffset(c, i, u, v, pu, pv))
            return false;
        int64 x = tile.m_Rect.x0 + u, y = tile.m_Rect.y1 - v;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            return false;
        WgsPoint p;
        p.x = static_cast<int32>(x);
        p.y = static_cast<int32>(y);
        if (out)
            out[i] = p;
        if (i == first)
            ends[0] = p;
        if (i == last)
            ends[1] = p;
    }
    return true;
}

void CLinkRouteParser::SetRoadFlags(TLinkAllData& road, const TLinkParseState& st, uint16 r)
{
    if (!(st.wRequest & kRoadRequestFlags))
        return;
    road.bRoadBit6 = r >> 6 & 1;
    road.bRoadBit12 = r >> 12 & 1;
    road.bRoadBit13 = r >> 13 & 1;
    uint32 route = 0;
    PackLinkFlags(st.wRouteFlags, st.wExtFlags, r, road.dwDrawFlags, route);
    const uint16 r2 = st.wRoadFlags2;
    road.bLeftHandTraffic = r2 & 1;
    road.nbLanesFwd = (r2 & 2) ? static_cast<uint8>(r2 >> 2 & 31) : kNoLanes;
    road.nbLanesBwd = (r2 & 2) ? static_cast<uint8>(r2 >> 7 & 31) : kNoLanes;
    road.dwRouteFlags = BuildRouteFlags(st.wRouteFlags, st.wExtFlags, st.nbDrawType);
}

bool CLinkRouteParser::ParseRoad(TLinkCursor& c, TLinkAllData& road, TLinkParseState& st,
                                 const TTileHeader& tile, uint32 profile) const
{
    const uint32 own = tile.m_uiID;
    if (!st.bMaster) {
        if (st.bMasterLookup) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Lookup of master link pointed to a slave record at offset %d, tile "
                   "%u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa",
                   static_cast<int32>(st.dwOffset), own);
            return false;
        }
        uint32 distance = 0, position = 0, count = 0;
        if (!c.AVarint(distance))
            return false;
        if (!c.SlavePlacement(position, count))
            return false;
        if (distance > st.dwOffset || distance == 0) {
            ZP_LOG(Log::Error, "<%s><%s> Corrupt master link position %d for offset %d, tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa", static_cast<int32>(distance),
                   static_cast<int32>(st.dwOffset), own);
            return false;
        }
        const uint32 masterAt = st.dwOffset - distance;
        const TMasterChain& kept = m_Master;
        if (m_KeepMasters && kept.valid && kept.data == c.Span().m_pData &&
            kept.limit == c.Span().m_LimitBits && kept.offset == masterAt &&
            kept.base == st.dwSpanBase && kept.tile == own && kept.x0 == tile.m_Rect.x0 &&
            kept.y1 == tile.m_Rect.y1) {
            // the master just parsed: chain points P to P + count - 1
            const uint32 total = static_cast<uint32>(kept.chain.size());
            if (position > total || count > total - position ||
                (road.pPoints && count > road.dwPointCapacity))
                return false;
            const WgsPoint* from = kept.chain.begin() + position;
            road.aEndNodes[0] = from[0];
            road.aEndNodes[1] = from[count - 1];
            if (st.bInverted) {
                road.aEndNodes[0] = from[count - 1];
                road.aEndNodes[1] = from[0];
            }
            if (road.pPoints)
                for (uint32 i = 0; i < count; ++i)
                    road.pPoints[i] = from[st.bInverted ? count - 1 - i : i];
            road.nNumPoints = road.pPoints ? static_cast<int32>(count) : 0;
            road.dwNameOffset = kept.nameOffset;
            road.dwAdminRef = kept.adminRef;
            road.nbSpeedLimitFwd = kept.limitFwd;
            road.nbSpeedLimitBwd = kept.limitBwd;
            road.nbSpeedLimitIntervals = kept.intervals;
            st.wRoadFlags = kept.roadFlags;
            st.wRoadFlags2 = kept.roadFlags2;
            SetRoadFlags(road, st, kept.roadFlags);
            for (uint32 i = 0; i < kept.intervals; ++i)
                road.aSpeedLimitIntervals[i] = kept.aIntervals[i];
            st.wSlavePos = static_cast<uint16>(position > 0xFFFF ? 0xFFFF : position);
            return ReadRoadTail(c, road, st, &st.qwAddressBit);
        }
        if (masterAt < st.dwSpanBase) {
            st.dwMasterAt = masterAt; // before the data at hand: the caller reads from there
            return false;
        }
        // the master, read from the same data with a fresh state
        TLinkCursor mc(c.Span(), static_cast<uint64>(masterAt - st.dwSpanBase) * 8, m_pDecoder);
        TLinkParseState ms;
        ms.dwOffset = masterAt;
        ms.dwSpanBase = st.dwSpanBase;
        ms.bMasterLookup = true;
        ms.wSlavePos = static_cast<uint16>(position > 0xFFFF ? 0xFFFF : position);
        ms.wSlaveCount = static_cast<uint16>(count > 0xFFFF ? 0xFFFF : count);
        ms.bSlaveInverted = st.bInverted;
        if (!Parse(mc, nullptr, ms, tile, profile) || !ParseRoad(mc, road, ms, tile, profile))
            return false;
        st.wSlavePos = ms.wSlavePos; // name and admin value came with the master
        // the slave's own W, W2 and draw type with the road attributes of its master's chain
        st.wRoadFlags = ms.wRoadFlags;
        st.wRoadFlags2 = ms.wRoadFlags2;
        SetRoadFlags(road, st, ms.wRoadFlags);
        return ReadRoadTail(c, road, st, &st.qwAddressBit);
    }

    uint16 r = 0, r2 = 0;
    if (!c.Word16(r) || ((st.nbContent & 8) && !c.Word16(r2)))
        return false;
    st.wRoadFlags = r;
    st.wRoadFlags2 = r2;
    if (!st.bMasterLookup)
        SetRoadFlags(road, st, r);
    uint32 chainValue = 0, ownCount = 0;
    if (!c.Varint(chainValue))
        return false;
    const uint32 total = (chainValue >> 1) + 2;
    const bool slaves = (chainValue & 1) != 0;
    if (total > m_Values.LINK_MAX_SHAPE_POINTS || (road.pPoints && total > road.dwPointCapacity))
        return false; // a chain longer than the holders hold: refuse the record
    if (slaves) {
        if (!c.Varint(ownCount))
            return false;
        ownCount += 2;
        if (ownCount >= total) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Road points are exceeding the polyline capability at offset %d, "
                   "tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa",
                   static_cast<int32>(st.dwOffset), own);
            return false;
        }
    } else {
        if (st.bMasterLookup) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Lookup of master link pointed to an orphan master record at offset "
                   "%d, tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa",
                   static_cast<int32>(st.dwOffset), own);
            return false;
        }
        if (st.bInverted)
            return false; // an inverted chain without slaves
        ownCount = total;
    }
    st.wChainPoints = static_cast<uint16>(total);
    uint32 first = 0, last = ownCount - 1;
    if (st.bMasterLookup) {
        // the slave's points: chain points P to P + count - 1
        if (static_cast<uint32>(st.wSlavePos) + st.wSlaveCount > total)
            return false;
        first = st.wSlavePos;
        last = first + st.wSlaveCount - 1;
    }
    if (!ReadChain(c, tile, total, road.pPoints, first, last, road.aEndNodes))
        return false;
    // a master with slaves read in order: keep its chain for them (KeepMasterChains)
    const bool keep = m_KeepMasters && slaves && !st.bMasterLookup && road.pPoints;
    if (keep) {
        m_Master.valid = false;
        if (!m_Master.chain.resize(total))
            return false;
        for (uint32 i = 0; i < total; ++i)
            m_Master.chain[i] = road.pPoints[i];
    }
    uint32 count = last - first + 1;
    bool reverse = st.bMasterLookup ? st.bSlaveInverted : st.bInverted;
    if (road.pPoints && first > 0)
        for (uint32 i = 0; i < count; ++i)
            road.pPoints[i] = road.pPoints[first + i];
    if (reverse) {
        WgsPoint t = road.aEndNodes[0];
        road.aEndNodes[0] = road.aEndNodes[1];
        road.aEndNodes[1] = t;
        if (road.pPoints)
            for (uint32 i = 0, j = count - 1; i < j; ++i, --j) {
                t = road.pPoints[i];
                road.pPoints[i] = road.pPoints[j];
                road.pPoints[j] = t;
            }
    }
    road.nNumPoints = road.pPoints ? static_cast<int32>(count) : 0;

    uint32 nameValue = 0;
    if (!ReadNameAdminLimits(c, road, st, profile, nameValue))
        return false;
    if (st.bMasterLookup)
        return true;
    if (keep) {
        TMasterChain& m = m_Master;
        m.data = c.Span().m_pData;
        m.limit = c.Span().m_LimitBits;
        m.offset = st.dwOffset;
        m.base = st.dwSpanBase;
        m.tile = own;
        m.x0 = tile.m_Rect.x0;
        m.y1 = tile.m_Rect.y1;
        m.nameOffset = road.dwNameOffset;
        m.adminRef = road.dwAdminRef;
        m.roadFlags = r;
        m.roadFlags2 = r2;
        m.limitFwd = road.nbSpeedLimitFwd;
        m.limitBwd = road.nbSpeedLimitBwd;
        m.intervals = road.nbSpeedLimitIntervals;
        for (uint32 i = 0; i < m.intervals; ++i)
            m.aIntervals[i] = road.aSpeedLimitIntervals[i];
        m.valid = true;
    }
    return ReadRoadTail(c, road, st, &st.qwAddressBit);
}

bool CLinkRouteParser::ReadNameAdminLimits(TLinkCursor& c, TLinkAllData& road,
                                           const TLinkParseState& st, uint32 profile,
                                           uint32& nameValue) const
{
    road.dwNameOffset = 0xFFFFFFFFu;
    nameValue = 0xFFFFFFFFu;
    if (st.nbContent & 0x20) {
        if (!c.AVarint(nameValue))
            return false;
        road.dwNameOffset = nameValue >> 1;
    }
    uint32 g = 0;
    if (!c.Varint(g))
        return false;
    road.dwAdminRef = g | 1;
    road.nbSpeedLimitFwd = road.nbSpeedLimitBwd = 0xFF;
    const bool profiles = m_Values.SupportsFeature(10);
    if (g & 1) {
        if (profiles) {
            if (!ParseSpeeds(c, false, road.nbSpeedLimitFwd, road.nbSpeedLimitBwd, profile))
                return false;
        } else if (c.IsBitCoded()) {
            uint32 f = 0, b = 0;
            if (!c.Varint(f) || !c.Varint(b) || f > 0xFF || b > 0xFF)
                return false;
            road.nbSpeedLimitFwd = static_cast<uint8>(f);
            road.nbSpeedLimitBwd = static_cast<uint8>(b);
        } else {
            uint32 v = 0;
            if (!c.Leb128(v))
                return false;
            road.nbSpeedLimitFwd = static_cast<uint8>(v & 0x1F);
            road.nbSpeedLimitBwd = static_cast<uint8>(v >> 5 & 0xFF);
        }
    }
    road.nbSpeedLimitIntervals = 0;
    return !profiles ||
           ReadProfileEntries(c, road.aSpeedLimitIntervals, road.nbSpeedLimitIntervals, profile);
}

bool CLinkRouteParser::ReadRoadTail(TLinkCursor& c, TLinkAllData& road, const TLinkParseState& st,
                                    uint64* addressBit) const
{
    if (addressBit)
        *addressBit = ~uint64(0);
    const uint32 own = st.dwTileId;
    const uint32 direction = st.wRouteFlags & 3;
    road.wLaneFwd = road.wLaneBwd = road.wLaneFwd2 = road.wLaneBwd2 = 0;
    if (st.nbContent & 1) {
        auto pair = [&c](uint16& a, uint16& b) {
            uint32 v = 0, w = 0;
            if (!c.Varint(v))
                return false;
            if (v && !c.Varint(w))
                return false;
            a = static_cast<uint16>(v);
            b = static_cast<uint16>(w);
            return true;
        };
        if (direction != 2 && !pair(road.wLaneFwd, road.wLaneFwd2))
            return false;
        if (direction != 1 && !pair(road.wLaneBwd, road.wLaneBwd2))
            return false;
    }
    road.nbRelatedLinks = 0;
    if (st.nbContent & 2) {
        uint8 count = 0;
        if (!c.Small(count) || count > kLinkMaxRefs)
            return false; // more than the holder keeps: refuse the record
        for (uint32 i = 0; i < count; ++i) {
            uint32 ref = 0, value = 0;
            if (!c.AVarint(ref) || !c.Varint(value))
                return false;
            TRelatedLink& out = road.aRelatedLinks[i];
            if (!DecodeLinkRef(ref, own, out.dwRef, out.dwTileId))
                return false;
            out.wValue = static_cast<uint16>(value >> 1);
            out.nbFlag = static_cast<uint8>(value & 1);
        }
        if (st.wRequest & kRoadRequestRelated)
            road.nbRelatedLinks = count;
    }
    road.nbNamedRefs = 0;
    if (st.nbContent & 0x40) {
        uint8 count = 0;
        if (!c.Small(count) || count > kLinkMaxRefs)
            return false;
        for (uint32 i = 0; i < count; ++i) {
            uint32 b = 0, value = 0, ref = 0;
            if (!c.Varint(b) || ((b & 1) && !c.Varint(value)) || !c.AVarint(ref))
                return false;
            TNamedLinkRef& out = road.aNamedRefs[i];
            out.dwNameOffset = b >> 1;
            out.wValue = static_cast<uint16>(value);
            if (!DecodeLinkRef(ref, own, out.dwRef, out.dwTileId))
                return false;
        }
        if (st.wRequest & kRoadRequestNamedRefs)
            road.nbNamedRefs = count;
    }
    road.bHasAddresses = (st.nbContent & 0x10) != 0;
    if (st.nbContent & 0x10) {
        if (addressBit)
            *addressBit = c.GetBitPos();
        // house numbers: skipped here (three values per point, eight per range)
        if (!c.IsBitCoded())
            return false;
        // every value is one prefix code, signed or not
        uint32 points = 0, ranges = 0;
        if (!c.Varint(points) || !c.SkipCodes(3ull * points))
            return false;
        if (!c.Varint(ranges) || !c.SkipCodes(8ull * ranges))
            return false;
    }
    return true;
}

bool SplitLinkNames(const wchar16* text, vector<TLinkName>& out, bool withPhoneme)
{
    out.clear();
    // an empty text has no parts; a failed read may leave nothing valid after its terminator
    if (!text || !*text)
        return true;
    // the tag text after the name's terminator, and the index of its last ']' (0: none)
    const wchar16* tag = nullptr;
    uint32 bracket = 0;
    if (withPhoneme) {
        tag = text;
        while (*tag)
            ++tag;
        ++tag;
        for (uint32 i = 0; tag[i]; ++i)
            if (tag[i] == u']')
                bracket = i;
    }
    if (text[0] == 7)
        ++text;
    const wchar16* p = text;
    while (*p) {
        while (*p == u',')
            ++p;
        const wchar16* start = p;
        while (*p && *p != u',')
            ++p;
        if (p == start)
            continue;
        TLinkName name;
        if (*start >= u'0' && *start <= u'9') {
            name.nKind = *start - u'0';
            ++start;
        }
        name.strName = StringW(start, static_cast<uint32>(p - start));
        if (bracket) {
            const wchar16 lead = name.nKind == 0 ? u'S' : u'R';
            bool ok = name.strPhoneme.Append(&lead, 1) &&
                      name.strPhoneme.Append(tag + 1, static_cast<int32>(bracket)) &&
                      name.strPhoneme.Append(start, static_cast<int32>(p - start));
            if (ok && name.nKind == 0 && tag[0] == u'P') {
                const wchar16 separator = 8;
                ok = name.strPhoneme.Append(&separator, 1) && name.strPhoneme.Append(tag);
            }
            if (!ok)
                return false;
        }
        bool ok = name.nKind == 0 ? out.insert(out.begin(), name) != nullptr
                                  : out.push_back(name);
        if (!ok)
            return false;
    }
    return true;
}
// --- per-link reads through the storage ---

// One pass of the route parser (and the road parser, for road) over span, which holds the record
// offsets base on. A slave whose master lies before base leaves it in st.dwMasterAt.
bool CDBReader::ParseLinkRecord(const CLinkRouteParser& parser, const TBitSpan& span, uint32 base,
                                const TTileHeader& h, uint32 offset, TLinkRoutingData* link,
                                TLinkAllData* road, uint16 request,
                                const TReaderCustomization& customization, uint32 speedProfile,
                                TAddressOutput* addresses, uint32 stringTile, TLinkParseState& st,
                                int32& length)
{
    const uint64 at = static_cast<uint64>(offset - base) * 8;
    TLinkCursor c(span, at, m_pLinksDecoder);
    st.dwOffset = offset;
    st.dwSpanBase = base;
    st.wRequest = request;
    bool ok = false;
    if (road) {
        ok = parser.Parse(c, nullptr, st, h, speedProfile) &&
             parser.ParseRoad(c, *road, st, h, speedProfile);
        road->nbLinkDrawType = st.nbDrawType;
        if (ok && addresses && (request & kRoadRequestAddresses) && st.qwAddressBit != ~uint64(0)) {
            // the block again, now into the output (the parse skipped it)
            TLinkCursor block(span, st.qwAddressBit, m_pLinksDecoder);
            ok = ReadAddressBlock(block, stringTile, road->aEndNodes[0], addresses, customization);
        }
    } else {
        link->dwUnifiedId = -1;
        link->dwOffset = offset;
        link->wCdmCount = 0;
        ok = parser.ParseWithEndNodes(c, *link, st, h, speedProfile);
    }
    length = ok ? static_cast<int32>(c.BytesSince(at)) : -1;
    return ok;
}

// Reads the record at offset through a window of the tile's record area that starts at the
// record (or at its master, for a slave) and grows while the record runs past its end; with
// caller data, from there only.
int32 CDBReader::ReadLinkRecord(uint32 tileId, uint32 offset, TLinkRoutingData* link,
                                TLinkAllData* road, uint16 request,
                                const TReaderCustomization& customization, uint32 speedProfile,
                                TAddressOutput* addresses, uint32 stringTile, bool report,
                                const TLinkRecordData* data)
{
    TTileHeader header;
    bool found = false;
    const TTileHeader* h =
        customization.m_pTileAccess
            ? customization.m_pTileAccess->GetTileHeader(tileId, &found, customization.m_Context)
            : GetTileHeader(tileId, &header, &found, customization);
    m_LastReadOk = found;
    if (!found)
        return 0;
    if (!h || !h->HasSection(6) || !m_pBaseValues || h->m_Extra >= h->m_Sizes[6]) {
        if (report)
            RemoveOnlineTile(tileId);
        return -1;
    }
    const uint32 start = h->m_Extra, area = h->m_Sizes[6] - start;
    if (offset >= area)
        return -1;
    const char* what = road ? "ReadLinkDraw" : "ReadLinkRoute";
    CLinkRouteParser parser(*m_pBaseValues, m_pLinksDecoder);
    if (data) {
        // the caller's records, clipped to the record area
        if (!data->pData || offset < data->dwBase || offset - data->dwBase >= data->dwSize) {
            ZP_LOG(Log::Error, "<%s><%s> %s: failed to read record from offset %i, tile %u",
                   "DBReader", "DBReader::CDBReader::ReadLinkDraw", what,
                   static_cast<int32>(start + offset), tileId);
            return -1;
        }
        const uint32 size =
            data->dwSize < area - data->dwBase ? data->dwSize : area - data->dwBase;
        TLinkParseState st;
        int32 length = -1;
        if (ParseLinkRecord(parser, TBitSpan(data->pData, size), data->dwBase, *h, offset, link,
                            road, request, customization, speedProfile, addresses, stringTile, st,
                            length))
            return length;
        if (st.dwMasterAt < data->dwBase) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Failed to read master record from position (%i) by route record %d, "
                   "tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa",
                   static_cast<int32>(start + st.dwMasterAt), static_cast<int32>(offset), tileId);
            return -1;
        }
        if (report && data->dwBase + size == area)
            RemoveOnlineTile(tileId);
        return -1;
    }
    TReadBuffer buffer(*this);
    uint32 base = offset;
    uint32 window = m_pBaseValues->m_LinkRouteRecordSize > 64 ? m_pBaseValues->m_LinkRouteRecordSize
                                                               : 64;
    for (;;) {
        uint32 size = offset - base + window;
        if (size > area - base)
            size = area - base;
        if (!buffer.Resize(size))
            return -1;
        int32 got = ReadMapData(tileId, start + base, buffer.Get(), size, KMapDataLinks,
                                customization);
        if (got <= 0) {
            if (base < offset)
                ZP_LOG(Log::Error,
                       "<%s><%s> Failed to read master record from position (%i) by route record "
                       "%d, tile %u",
                       "DBReader", "DBReader::CDBReader::ParseLinkRoa",
                       static_cast<int32>(start + base), static_cast<int32>(offset), tileId);
            else
                ZP_LOG(Log::Error, "<%s><%s> %s: failed to read record from offset %i, tile %u",
                       "DBReader", "DBReader::CDBReader::ReadLinkDraw", what,
                       static_cast<int32>(start + offset), tileId);
            if (report)
                RemoveOnlineTile(tileId);
            return -1;
        }
        TLinkParseState st;
        int32 length = -1;
        if (ParseLinkRecord(parser, TBitSpan(buffer.Get(), static_cast<uint32>(got)), base, *h,
                            offset, link, road, request, customization, speedProfile, addresses,
                            stringTile, st, length))
            return length;
        if (st.dwMasterAt < base) {
            base = st.dwMasterAt; // a slave: read again from its master on
            continue;
        }
        if (static_cast<uint32>(got) == size && base + size < area) {
            window *= 2; // the record may run past the window
            continue;
        }
        if (report)
            RemoveOnlineTile(tileId);
        return -1;
    }
}

bool CDBReader::ReadLinkRoute(uint32 tileId, uint32 offset, TLinkRoutingData& link,
                              uint16 request, const TReaderCustomization& customization,
                              uint32 speedProfile)
{
    return ReadLinkRecord(tileId, offset, &link, nullptr, request, customization,
                          speedProfile) >= 0;
}

int32 CDBReader::ReadLinkDraw(uint32 tileId, uint32 offset, TLinkAllData& road, uint16 request,
                              const TReaderCustomization& customization, uint32 speedProfile)
{
    return ReadLinkDraw(tileId, offset, road, request, nullptr, customization, speedProfile);
}

bool CDBReader::ReadLinkDrawStream(uint32 tileId, uint32 offset, TLinkAllData& road, uint16 request,
                                   const TReaderCustomization& customization, uint32 speedProfile)
{
    if (!m_pLinksDecoder)
        return false; // bit-coded maps only
    return ReadLinkDraw(tileId, offset, road, request, nullptr, customization, speedProfile,
                        false) > 0;
}

bool CDBReader::ReadLinkRouteStream(uint32 tileId, uint32 offset, TLinkRoutingData& link,
                                    uint16 request, const TReaderCustomization& customization,
                                    uint32 speedProfile)
{
    if (!m_pLinksDecoder)
        return false;
    link.dwUnifiedId = -1;
    link.dwOffset = offset;
    link.wCdmCount = 0;
    return ReadLinkRecord(tileId, offset, &link, nullptr, request, customization, speedProfile,
                          nullptr, 0, false) > 0;
}

int32 CDBReader::ReadLinkDraw(uint32 tileId, uint32 offset, const TLinkRecordData* data,
                              TLinkAllData& road, uint16 request, TAddressOutput* addresses,
                              const TReaderCustomization& customization, uint32 speedProfile)
{
    return ReadLinkDraw(tileId, offset, road, request, addresses, customization, speedProfile,
                        true, data);
}

int32 CDBReader::ReadLinkDraw(uint32 tileId, uint32 offset, TLinkAllData& road, uint16 request,
                              TAddressOutput* addresses, const TReaderCustomization& customization,
                              uint32 speedProfile, bool report, const TLinkRecordData* data)
{
    road.dwSquare = tileId;
    road.dwUniqueLinkID = offset;
    road.nbLinkDrawType = 0;
    road.vNames.clear();
    road.dwNameOffset = 0xFFFFFFFFu;
    road.dwAdminRef = 0xFFFFFFFFu;
    road.wszCountryISO3[0] = 0;
    road.wCountry = 255;
    road.dwForwardWord = road.dwBackwardWord = road.dwStateWord = 0;
    road.nbNamedRefs = road.nbRelatedLinks = 0;
    road.dwRouteFlags = road.dwDrawFlags = 0;
    road.wLaneFwd = road.wLaneBwd = road.wLaneFwd2 = road.wLaneBwd2 = 0;
    road.bLeftHandTraffic = 0;
    road.nbLanesFwd = road.nbLanesBwd = kNoLanes;
    road.nbSpeedLimitFwd = road.nbSpeedLimitBwd = 0xFF;
    road.bRoadBit12 = road.bRoadBit13 = 0;
    if (addresses) {
        addresses->vPoints.clear();
        addresses->vRanges.clear();
    }
    const uint32 stringTile =
        (request & 0x1820) && m_pBaseValues ? m_pBaseValues->GetDataTileId(tileId, 5) : tileId;
    int32 length = ReadLinkRecord(tileId, offset, nullptr, &road, request, customization,
                                  speedProfile, addresses, stringTile, report, data);
    if (length <= 0)
        return length;
    if (request & (kRoadRequestCountry | kRoadRequestNameText | kRoadRequestPhoneme)) {
        // the country of the admin area (a record of the string tile's admin data)
        const uint16 country = GetAdminAreaCountryId(road.dwAdminRef, stringTile, customization);
        road.wCountry = static_cast<int16>(country && country < 255 ? country : 255);
        const char* iso = country ? GetAdminCountryIso(country) : nullptr;
        if ((request & kRoadRequestCountry) && (request & kRoadRequestStrings) && iso)
            for (uint32 i = 0; i < 4 && iso[i]; ++i) {
                road.wszCountryISO3[i] = static_cast<wchar16>(static_cast<uint8>(iso[i]));
                road.wszCountryISO3[i + 1] = 0;
            }
    }
    if (road.dwNameOffset != 0xFFFFFFFFu && (request & kRoadRequestStrings) &&
        (request & (kRoadRequestNameText | kRoadRequestPhoneme))) {
        // A name that cannot be read leaves vNames empty; the record itself stays valid.
        const bool phoneme = (request & kRoadRequestPhoneme) != 0;
        const wchar16* text =
            phoneme ? ReadStringAndPhoneme(road.dwNameOffset, stringTile,
                                           static_cast<uint16>(road.wCountry), customization)
                    : ReadString(road.dwNameOffset, stringTile, customization, 0);
        if (text && !SplitLinkNames(text, road.vNames, phoneme))
            road.vNames.clear();
    }
    // the named references' names (and phonemes: the text after the name's terminator)
    for (uint32 i = 0; (request & kRoadRequestStrings) && i < road.nbNamedRefs; ++i) {
        TNamedLinkRef& ref = road.aNamedRefs[i];
        ref.strName.Set(u"");
        ref.strPhoneme.Set(u"");
        const bool phoneme = (request & kRoadRequestPhoneme) != 0;
        const wchar16* text =
            phoneme ? ReadStringAndPhoneme(ref.dwNameOffset, stringTile,
                                           static_cast<uint16>(road.wCountry), customization)
                    : ReadString(ref.dwNameOffset, stringTile, customization, 0);
        if (!text)
            continue;
        ref.strName.Set(text);
        if (phoneme && *text) {
            while (*text)
                ++text;
            ref.strPhoneme.Set(text + 1);
        }
    }
    return length;
}
// --- the routing holder ---

TLinkRoutingDataEx::TLinkRoutingDataEx(CDBReader* reader)
{
    if (reader)
        AttachReader(reader);
}

TLinkRoutingDataEx::TLinkRoutingDataEx(const shared_ptr<CDBReader>& reader)
{
    AttachReader(reader);
}

TLinkRoutingDataEx::~TLinkRoutingDataEx()
{
    DetachReader();
}

bool TLinkRoutingDataEx::AttachReader(CDBReader* reader)
{
    // A reader whose last strong reference is gone gives none (the weak lock fails).
    return AttachReader(reader ? reader->SharedFromThis() : shared_ptr<CDBReader>());
}

bool TLinkRoutingDataEx::AttachReader(const shared_ptr<CDBReader>& reader)
{
    if (pElevation && m_BufferOwner.get() != reader.get())
        ReturnBuffer();
    m_Reader = reader;
    if (!m_Reader)
        return true;
    if (!pElevation) {
        const CMapBaseValues* values = m_Reader->GetBaseValues();
        uint32 count = values ? values->LINK_MAX_SHAPE_POINTS : 0;
        if (count == 0)
            return false;
        pElevation = static_cast<float*>(
            m_Reader->GetBufferPool().Alloc(static_cast<int64>(count) * sizeof(float)));
        if (!pElevation)
            return false;
        dwElvCapacity = count;
        m_BufferOwner = m_Reader;
    }
    return true;
}

void TLinkRoutingDataEx::ReturnBuffer()
{
    if (pElevation && m_BufferOwner)
        m_BufferOwner->GetBufferPool().Free(pElevation);
    pElevation = nullptr;
    dwElvCapacity = 0;
    unElvSampleCount = 0;
    m_BufferOwner.reset();
}

void TLinkRoutingDataEx::DetachReader()
{
    ReturnBuffer();
    m_Reader.reset();
}

// --- the road holder ---

TLinkAllDataEx::TLinkAllDataEx(CDBReader* reader)
{
    if (reader)
        AttachReader(reader);
}

TLinkAllDataEx::TLinkAllDataEx(const shared_ptr<CDBReader>& reader)
{
    AttachReader(reader);
}

TLinkAllDataEx::~TLinkAllDataEx()
{
    DetachReader();
}

bool TLinkAllDataEx::AttachReader(CDBReader* reader)
{
    return AttachReader(reader ? reader->SharedFromThis() : shared_ptr<CDBReader>());
}

bool TLinkAllDataEx::AttachReader(const shared_ptr<CDBReader>& reader)
{
    if (pPoints && m_BufferOwner.get() != reader.get())
        ReturnBuffer();
    m_Reader = reader;
    if (!m_Reader)
        return true;
    if (!pPoints) {
        const CMapBaseValues* values = m_Reader->GetBaseValues();
        uint32 count = values ? values->LINK_MAX_SHAPE_POINTS : 0;
        if (count == 0 || count > 0x10000000u)
            return false;
        pPoints = static_cast<WgsPoint*>(
            m_Reader->GetBufferPool().Alloc(static_cast<int64>(count) * sizeof(WgsPoint)));
        if (!pPoints)
            return false;
        dwPointCapacity = count;
        m_BufferOwner = m_Reader;
    }
    return true;
}

void TLinkAllDataEx::ReturnBuffer()
{
    if (pPoints && m_BufferOwner)
        m_BufferOwner->GetBufferPool().Free(pPoints);
    pPoints = nullptr;
    dwPointCapacity = 0;
    nNumPoints = 0;
    m_BufferOwner.reset();
}

void TLinkAllDataEx::DetachReader()
{
    ReturnBuffer();
    m_Reader.reset();
}

} // namespace DBReader
