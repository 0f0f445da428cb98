// Link records: the field cursor over both encodings and the route part of detailed link
// records (header, flags, length, connections, CDMs, speeds, turn values, position, terrain).
//
// Connection and CDM references are record references in the connected link's tile; the tile is
// the link's own unless the record's border flags say the reference carries a 4-bit neighbour
// selector (bit 0 column + 1, else bit 1 column - 1; bit 2 row + 1, else bit 3 row - 1).

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kColumnsLevel0 = 6;
constexpr uint32 kRowsLevel0 = 3;

} // namespace

bool CLinkRouteParser::OffsetTile(uint32 tileId, int32 dc, int32 dr, uint32& out)
{
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId(tileId, xy))
        return false;
    int64 columns = static_cast<int64>(kColumnsLevel0) << xy.level;
    int64 rows = static_cast<int64>(kRowsLevel0) << xy.level;
    int64 c = (static_cast<int64>(xy.column) + dc) % columns;
    if (c < 0)
        c += columns;
    int64 r = static_cast<int64>(xy.row) + dr;
    if (r < 0 || r >= rows)
        return false;
    out = qttools::MakeTileId(static_cast<uint32>(c), static_cast<uint32>(r), xy.level);
    return true;
}

namespace {

bool FeatureTerrain(const CMapBaseValues& v)
{
    return v.SupportsFeature(3);
}

bool FeatureProfileSpeeds(const CMapBaseValues& v)
{
    return v.SupportsFeature(10);
}

} // namespace

// --- the field cursor ---

bool TLinkCursor::Leb128Slow(uint32& out)
{
    uint64 value = 0;
    for (uint32 i = 0; i < 5; ++i) {
        uint32 b = 0;
        if (!ReadBits32(m_Span, m_Pos, 8, b))
            return false;
        value |= static_cast<uint64>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            if (value > 0xFFFFFFFFull)
                return false;
            out = static_cast<uint32>(value);
            return true;
        }
    }
    return false;
}

bool TLinkCursor::Word16Bytes(uint16& out)
{
    uint32 v = 0;
    if (!Leb128(v))
        return false;
    out = static_cast<uint16>(v & 0xFFFFu);
    return true;
}

bool TLinkCursor::Word(uint16& out)
{
    if (m_pDecoder)
        return m_pDecoder->ReadVarint16(m_Span, m_Pos, out);
    uint32 v = 0;
    if (!ReadBits32(m_Span, m_Pos, 16, v))
        return false;
    out = static_cast<uint16>(v);
    return true;
}

bool TLinkCursor::U24(uint32& out)
{
    return ReadBits32(m_Span, m_Pos, 24, out);
}

bool TLinkCursor::SlavePlacement(uint32& position, uint32& count)
{
    if (IsBitCoded()) {
        if (!Varint(position) || !Varint(count))
            return false;
        position += 1;
        count += 2;
        return true;
    }
    // Byte-coded: bit 0 set, the count above it and the position in a second number; clear, a
    // 7-bit count and the position above it.
    uint32 q = 0;
    if (!Leb128(q))
        return false;
    if (q & 1) {
        count = (q >> 1) + 2;
        if (!Leb128(position))
            return false;
        position += 1;
    } else {
        count = ((q >> 1) & 0x7F) + 2;
        position = (q >> 8) + 1;
    }
    return true;
}

bool TLinkCursor::SignedAVarint(int32& out)
{
    if (m_pDecoder)
        return m_pDecoder->ReadSignedVarint(m_Span, m_Pos, true, out);
    return Signed(out);
}

// --- the route part ---

uint32 CLinkRouteParser::NeighbourTile(uint32 tileId, uint32 bits)
{
    int32 dc = (bits & 1) ? 1 : (bits & 2) ? -1 : 0;
    int32 dr = (bits & 4) ? 1 : (bits & 8) ? -1 : 0;
    uint32 out = 0;
    if (dc == 0 && dr == 0)
        return tileId;
    return OffsetTile(tileId, dc, dr, out) ? out : 0xFFFFFFFFu;
}

uint32 CLinkRouteParser::BuildRouteFlags(uint16 w, uint16 w2, uint8 drawType)
{
    static const uint32 kExt[16] = {kLRF_SERVICE_ROAD,
                                    kLRF_IN_CONSTRUCTION,
                                    kLRF_FOOTWAY_CROSSING,
                                    kLRF_CYCLEWAY_CROSSING,
                                    0x40000000u,
                                    kLRF_NO_THROUGH_TRAFFIC_ESCAPE_REF,
                                    kLRF_NO_THROUGH_TRAFFIC_ESCAPE_NREF,
                                    kLRF_CARPOOL,
                                    0,
                                    0x4000000u,
                                    0x8000000u,
                                    0x2000000u,
                                    0x10000000u,
                                    0x20000000u,
                                    0x80000000u,
                                    0};
    uint32 flags = w & 0x1FFFu;
    for (uint32 b = 0; b < 16; ++b)
        if (w2 >> b & 1)
            flags |= kExt[b];
    if (drawType == 0 || drawType == 8)
        flags |= kLRF_MOTORWAY;
    if (drawType == 15 || drawType == 21 || drawType == 23 || drawType == 24)
        flags |= kLRF_UNPAVED;
    if (drawType == 25)
        flags |= kLRF_FERRY;
    return flags;
}

void CLinkRouteParser::PackLinkFlags(uint16 w, uint16 w2, uint16 r, uint32& drawFlags,
                                     uint32& routeFlags)
{
    routeFlags = BuildRouteFlags(w, w2, 0xFF); // no draw type: none of its bits
    drawFlags = (r & 0x3Fu) | (r >> 7 & 0x1Fu) << 6 | (w & 1u) << 11 | (w >> 1 & 1u) << 12 |
                (w >> 12 & 1u) << 13 | (w >> 13 & 1u) << 14 | (r >> 14 & 1u) << 15 |
                (w2 & 1u) << 16 | (w2 >> 1 & 1u) << 17 | (r >> 15 & 1u) << 18;
}

uint8 CLinkRouteParser::GetDrawTypeRank(uint8 drawType)
{
    if (drawType <= 4)
        return static_cast<uint8>(2 * drawType);
    if (drawType >= 8 && drawType <= 12)
        return static_cast<uint8>(2 * (drawType - 8) + 1);
    return 255;
}

double CLinkRouteParser::PositionScale(uint32 form, int64 width) const
{
    if (m_ScaleWidth[form] != width) {
        m_ScaleWidth[form] = width;
        m_Scale[form] = form == 0 ? static_cast<double>(width) / 255.0
                                  : (static_cast<double>(width) + 1000.0) / 65535.0;
    }
    return m_Scale[form];
}

bool CLinkRouteParser::ReadHeader(TLinkCursor& c, TLinkParseState& st, uint8& n1,
                                  uint8& n2) const
{
    uint8 h0 = 0;
    if (!c.Byte(h0))
        return false;
    if (!(h0 & 1)) {
        static const uint8 kTable[8][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1},
                                           {2, 3}, {3, 2}, {2, 0}, {0, 2}};
        st.nbScheme = static_cast<uint8>(h0 >> 1 & 7);
        st.nbVariant = static_cast<uint8>(h0 >> 4 & 3);
        st.nbKind = static_cast<uint8>(h0 >> 6);
        n1 = kTable[st.nbScheme][0];
        n2 = kTable[st.nbScheme][1];
        return true;
    }
    uint8 h1 = 0;
    if (!c.Byte(h1))
        return false;
    uint32 h = h0 | static_cast<uint32>(h1) << 8;
    n2 = static_cast<uint8>(h >> 1 & 15);
    n1 = static_cast<uint8>(h >> 6 & 15);
    st.nbVariant = static_cast<uint8>(h >> 12 & 3);
    st.nbKind = static_cast<uint8>(h >> 14 & 3);
    st.nbScheme = 8;
    uint8 ext = 0;
    if (n1 == 15) {
        if (!c.Byte(ext))
            return false;
        n1 = static_cast<uint8>(n1 + ext < 256 ? n1 + ext : 255);
    }
    if (n2 == 15) {
        if (!c.Byte(ext))
            return false;
        n2 = static_cast<uint8>(n2 + ext < 256 ? n2 + ext : 255);
    }
    return true;
}

bool CLinkRouteParser::ReadConnections(TLinkCursor& c, TLinkRoutingData& link,
                                       const TLinkParseState& st, uint8 n1, uint8 n2) const
{
    uint32 sum = 0;
    bool restart = true;
    for (uint32 i = 0; i < static_cast<uint32>(n1) + n2; ++i) {
        uint32 raw = 0;
        if (!c.AVarint(raw))
            return false;
        sum = (i == 0 || i == n1 || restart) ? raw : sum + raw;
        uint32 m = sum;
        TLinkConnection& out = link.aConnections[i];
        out.nbExtra = 0;
        if (st.nbKind & 1) {
            out.nbExtra = static_cast<uint8>(m & 7);
            m >>= 3;
        }
        bool border = (st.nbBorder & (i < n1 ? 1 : 2)) != 0;
        out.dwTileId = st.dwTileId;
        restart = border;
        if (border) {
            out.dwTileId = NeighbourTile(st.dwTileId, m & 15);
            if (out.dwTileId == 0xFFFFFFFFu)
                return false; // no tile there: the record is corrupt
            m >>= 4;
        }
        out.dwRef = m;
        out.nbTurn = 0;
    }
    return true;
}

bool CLinkRouteParser::ParseCdm(TLinkCursor& c, TLinkRoutingData& link,
                                uint32 recordOffset) const
{
    TLinkCdm& cdm = link.aCdms[link.wCdmCount];
    auto word = [&c](uint16& out) {
        // the kind word and the time values: 2 bytes, or prefix-coded up to 0xFFFF
        return c.IsBitCoded() ? c.Word16(out) : c.Word(out);
    };
    uint32 value = 0;
    if (!word(cdm.wKind) || !c.AVarint(value))
        return false;
    cdm.dwValue = static_cast<int32>(value);
    cdm.dwViaRef = -1;
    if (cdm.wKind & 0x240) {
        uint32 via = 0;
        if (!c.AVarint(via))
            return false;
        cdm.dwViaRef = static_cast<int32>(via);
    }
    cdm.nbTimeCount = 0;
    if (!(cdm.wKind & 0x100))
        return true;
    uint8 count = 0;
    if (!c.Small(count))
        return false;
    if (count > kCdmMaxTimes) {
        ZP_LOG(Log::Error,
               "<%s><%s> Number CDM datetime records is exceeding the maximum limit at offset %d",
               "DBReader", "DBReader::CDBReader::ParseLinkCdm", static_cast<int32>(recordOffset));
        return false;
    }
    for (uint32 t = 0; t < count; ++t) {
        TCdmTime& time = cdm.aTimes[t];
        uint8 flags = 0;
        if (!c.Small(flags))
            return false;
        for (uint32 k = 0; k < 6; ++k) {
            time.aValues[k] = 0xFFFF;
            if (flags >> (7 - k) & 1)
                if (!word(time.aValues[k]))
                    return false;
        }
        for (uint32 k = 0; k < 2; ++k) {
            time.aBytes[k] = 0xFF;
            if (flags >> (1 - k) & 1)
                if (!c.Small(time.aBytes[k]))
                    return false;
        }
    }
    cdm.nbTimeCount = count;
    return true;
}

bool CLinkRouteParser::ReadCdms(TLinkCursor& c, TLinkRoutingData& link,
                                const TLinkParseState& st) const
{
    link.wCdmCount = 0;
    if (!(st.wRouteFlags & kLRF_HAS_CDMS))
        return true;
    uint8 count = 0;
    if (!c.Small(count))
        return false;
    if (count > kLinkMaxCdms) {
        ZP_LOG(Log::Error,
               "<%s><%s> Number CDM is exceeding the maximum limit at offset %d, tile %u",
               "DBReader", "DBReader::CDBReader::ParseLinkRut", static_cast<int32>(st.dwOffset),
               st.dwTileId);
        return false;
    }
    for (uint32 i = 0; i < count; ++i) {
        if (!ParseCdm(c, link, st.dwOffset))
            return false;
        TLinkCdm& cdm = link.aCdms[i];
        cdm.dwTileId = st.dwTileId;
        if ((cdm.wKind & 0xE01) == 0) {
            uint32 v = static_cast<uint32>(cdm.dwValue);
            if (st.nbBorder) {
                // The to-link may lie in a neighbour tile: the 4 bits shifted off name it.
                cdm.dwTileId = NeighbourTile(st.dwTileId, v & 15);
                if (cdm.dwTileId == 0xFFFFFFFFu)
                    return false;
                v >>= 4;
            }
            cdm.dwValue = static_cast<int32>(v) - 1;
        }
        if (cdm.wKind & 0x40) {
            uint32 a = static_cast<uint32>(cdm.dwViaRef);
            if (a == 0) {
                cdm.dwViaRef = -1;
                cdm.dwViaTileId = st.dwTileId;
            } else if (a & 1) {
                int32 dc = static_cast<int32>(a >> 2 & 7);
                int32 dr = static_cast<int32>(a >> 6 & 7);
                if (a & 2)
                    dc = -dc;
                if (a & 0x20)
                    dr = -dr;
                if (!OffsetTile(st.dwTileId, dc, dr, cdm.dwViaTileId))
                    return false;
                cdm.dwViaRef = static_cast<int32>(a >> 9) - 1;
            } else {
                cdm.dwViaTileId = st.dwTileId;
                cdm.dwViaRef = static_cast<int32>(a >> 1) - 1;
            }
        }
        link.wCdmCount = static_cast<int16>(i + 1);
    }
    return true;
}

bool CLinkRouteParser::ParseSpeeds(TLinkCursor& c, bool plainBytes, uint8& fwd, uint8& bwd,
                                   uint32 profile) const
{
    if (!plainBytes && !c.IsBitCoded()) {
        ZP_LOG(Log::Error, "<%s><%s> Routing roads encoded without bit encoder. Update maps!",
               "DBReader", "DBReader::CDBReader::ParseLinkSpeeds");
        return false;
    }
    uint32 mask = 0;
    if (!(plainBytes ? c.Leb128(mask) : c.Varint(mask)))
        return false;
    auto speed = [&c, plainBytes](uint8& out) {
        if (!(plainBytes ? c.Byte(out) : c.Small(out)))
            return false;
        if (out == 0)
            out = kNoSpeed;
        return true;
    };
    uint8 firstFwd = kNoSpeed;
    fwd = kNoSpeed;
    bwd = kNoSpeed;
    for (uint32 i = 0; i < m_Values.m_SpeedSlotCount; ++i, mask >>= 2) {
        uint8 f = firstFwd, b = 0;
        if ((mask & 1) && !speed(f))
            return false;
        bool hasBack = (mask & 2) != 0;
        if (hasBack && !speed(b))
            return false;
        if (!hasBack)
            b = f;
        if (i == 0)
            firstFwd = f;
        if (i == profile) {
            fwd = f;
            bwd = b;
        }
    }
    return true;
}

bool CLinkRouteParser::ReadProfileEntries(TLinkCursor& c, TTimeSpeed* out, uint8& outCount,
                                          uint32 profile) const
{
    static const uint32 kMultiplier[4] = {60, 15, 5, 1};
    outCount = 0;
    for (uint32 i = 0; i < m_Values.m_SpeedSlotCount; ++i) {
        uint8 count = 0;
        if (!c.Small(count))
            return false;
        if (i == profile && count > kLinkMaxTimeSpeeds)
            return false; // more entries than the holder keeps: refuse the record
        for (uint32 e = 0; e < count; ++e) {
            TTimeSpeed t;
            uint32 kind = 0, unit = 0;
            uint16 start = 0, length = 0;
            if (!c.Small(t.nbA) || !c.Bits(2, kind) || !c.Small(t.nbC) || !c.Bits(2, unit) ||
                !c.Word16(start) || !c.Word16(length))
                return false;
            t.nbKind = static_cast<uint8>(kind);
            uint32 from = start * kMultiplier[unit];
            t.wStart = static_cast<int16>(from);
            t.wEnd = static_cast<int16>(from + length * kMultiplier[unit]);
            if (i == profile)
                out[outCount++] = t;
        }
    }
    return true;
}

bool CLinkRouteParser::ReadSpeedsTurnsPosition(TLinkCursor& c, TLinkRoutingData& link,
                                               const TLinkParseState& st,
                                               const TTileHeader& tile, uint32 profile) const
{
    link.nbTimeSpeeds = 0;
    if (FeatureProfileSpeeds(m_Values)) {
        if (!ParseSpeeds(c, false, link.nbSpeedFwd, link.nbSpeedBwd, profile))
            return false;
        if (!ReadProfileEntries(c, link.aTimeSpeeds, link.nbTimeSpeeds, profile))
            return false;
    } else {
        if (!c.Small(link.nbSpeedFwd))
            return false;
        link.nbSpeedBwd = link.nbSpeedFwd;
        if ((st.wRouteFlags & 0x8000) && !c.Small(link.nbSpeedBwd))
            return false;
    }

    uint32 n1 = link.nbStartConnections, n2 = link.nbEndConnections;
    uint32 direction = st.wRouteFlags & 3;
    bool groups[2] = {n1 >= 2 && direction != 1, n2 >= 2 && direction != 2};
    uint32 nibbles = 0;
    uint8 packed = 0;
    for (uint32 g = 0; g < 2; ++g) {
        if (!groups[g])
            continue;
        uint32 first = g == 0 ? 0 : n1, count = g == 0 ? n1 : n2;
        for (uint32 k = 0; k < count; ++k) {
            uint32 value = 0;
            if (c.IsBitCoded()) {
                if (!c.Bits(4, value))
                    return false;
            } else {
                if ((nibbles & 1) == 0 && !c.Byte(packed))
                    return false;
                value = (nibbles & 1) ? packed >> 4 : packed & 15u;
                ++nibbles;
            }
            link.aConnections[first + k].nbTurn = static_cast<uint8>(2 * value);
        }
    }

    uint8 a = 0, b = 0;
    if (!c.Byte(a) || !c.Byte(b))
        return false;
    if (st.wRequest & kLinkRequestPosition) {
        const double scale = PositionScale(0, static_cast<int64>(tile.m_Rect.x1) - tile.m_Rect.x0);
        int32 x = tile.m_Rect.x0 + DoubleToInt<int32>(scale * a);
        int32 y = tile.m_Rect.y0 + DoubleToInt<int32>(scale * b);
        link.rcPosition[0] = link.rcPosition[2] = x;
        link.rcPosition[1] = link.rcPosition[3] = y;
    }
    return true;
}

bool CLinkRouteParser::ReadTerrainProfile(TLinkRoutingData* link, TLinkCursor& c,
                                          bool surfaceOnly) const
{
    if (!c.IsBitCoded())
        return false;
    uint32 flags = 0;
    if (!c.AVarint(flags))
        return false;
    uint32 raw = 0;
    uint8 surface = kNoSpeed, terrainC = kNoSpeed, terrainB = kNoSpeed;
    if (flags & 2) {
        if (!c.Bits(8, raw))
            return false;
        surface = static_cast<uint8>(raw);
    }
    if (link && (flags & 2)) {
        if (surface < 3)
            link->dwRouteFlags &= ~static_cast<uint32>(kLRF_UNPAVED);
        else
            link->dwRouteFlags |= kLRF_UNPAVED;
    }
    if (surfaceOnly && link && !link->pElevation) {
        link->nbSurface = surface;
        return true;
    }
    if (flags & 4) {
        if (!c.Bits(8, raw))
            return false;
        terrainC = static_cast<uint8>(raw);
    }
    if (flags & 1) {
        if (!c.Bits(8, raw))
            return false;
        terrainB = static_cast<uint8>(raw);
    }
    uint32 count = 0;
    float* samples = link ? link->pElevation : nullptr;
    if (flags & 8) {
        if (!c.AVarint(count) || count > 0xFFFF)
            return false;
        uint32 capacity = link ? link->dwElvCapacity : 0;
        if (capacity > m_Values.LINK_MAX_SHAPE_POINTS)
            capacity = m_Values.LINK_MAX_SHAPE_POINTS;
        if (samples && count > capacity)
            return false; // more samples than the holder's array: refuse the record
        const double scale = m_Values.m_ElevationScale ? m_Values.m_ElevationScale : 1;
        // A power-of-two scale divides exactly as its reciprocal multiplies: the same samples
        // without a division per sample.
        const uint32 scaleBits = m_Values.m_ElevationScale ? m_Values.m_ElevationScale : 1u;
        const bool exactInverse = (scaleBits & (scaleBits - 1)) == 0;
        const double inverse = 1.0 / scale;
        auto step = [scale, exactInverse, inverse](int32 v) {
            return exactInverse ? v * inverse : v / scale;
        };
        // Every stored value is a step from the previous sample; a 0 bit repeats the last
        // value read.
        int32 last = 0;
        if (!c.SignedAVarint(last))
            return false;
        double previous = step(last);
        if (samples && count > 0)
            samples[0] = static_cast<float>(previous);
        for (uint32 i = 1; i < count; ++i) {
            uint32 bit = 1;
            if (count >= 3 && !c.Bits(1, bit))
                return false;
            if (bit && !c.Signed(last))
                return false;
            previous = step(last) + previous;
            if (samples)
                samples[i] = static_cast<float>(previous);
        }
    }
    if (link) {
        if (!(flags & 2))
            surface = !(link->dwRouteFlags & kLRF_UNPAVED) ? kNoSpeed
                      : link->nbDrawType == 24             ? 3
                                                           : 4;
        link->nbSurface = surface;
        link->nbTerrainB = terrainB;
        link->nbTerrainC = terrainC;
        link->unElvSampleCount = samples ? static_cast<uint16>(count) : 0;
    }
    return true;
}

namespace {

struct TScratch : TLinkRoutingData, zpAlloc
{
};

} // namespace

CLinkRouteParser::~CLinkRouteParser()
{
    delete static_cast<TScratch*>(m_pScratch);
}

bool CLinkRouteParser::Parse(TLinkCursor& c, TLinkRoutingData* link, TLinkParseState& st,
                             const TTileHeader& tile, uint32 speedProfile) const
{
    // Without a holder the fields go to the parser's scratch holder.
    const bool discard = link == nullptr;
    if (discard) {
        if (!m_pScratch)
            m_pScratch = new TScratch();
        if (!m_pScratch)
            return false;
        link = m_pScratch;
    }

    st.dwTileId = tile.m_uiID;
    uint8 n1 = 0, n2 = 0;
    if (!ReadHeader(c, st, n1, n2))
        return false;
    if (n1 > kLinkMaxConnections || n2 > kLinkMaxConnections ||
        static_cast<uint32>(n1) + n2 > kLinkMaxConnections) {
        ZP_LOG(Log::Error,
               "<%s><%s> Route connections are exceeding the maximum limit at offset %d, tile %u",
               "DBReader", "DBReader::CDBReader::ParseLinkRut", static_cast<int32>(st.dwOffset),
               st.dwTileId);
        return false;
    }
    link->nbStartConnections = n1;
    link->nbEndConnections = n2;

    if (!c.Small(st.nbContent))
        return false;
    st.bMaster = (st.nbKind & 2) != 0;
    st.bInverted = (st.nbContent & 0x80) != 0;
    st.wRouteFlags = st.nbVariant == 0 ? 0
                                       : m_Values.m_RouteFlagDefaults[st.nbScheme][st.nbVariant - 1];
    if (st.nbVariant == 0 && !c.Word(st.wRouteFlags))
        return false;
    st.wExtFlags = 0;
    if ((st.nbContent & 4) && !c.Word(st.wExtFlags))
        return false;
    uint8 cls = 0;
    if (!c.Small(cls))
        return false;
    st.nbDrawType = cls & 31;
    st.nbRouteClass = static_cast<uint8>(cls >> 5);
    link->nbDrawType = st.nbDrawType;
    link->nbRouteClass = st.nbRouteClass;

    link->dwUnifiedId = -1;
    if (st.wRouteFlags & kLRF_UNIFIED_CONNECT) {
        uint32 u = 0;
        if (!c.U24(u))
            return false;
        link->dwUnifiedId = static_cast<int32>(u << 2 | ((st.nbTable - 1u) & 3u));
    }
    uint32 length = 0;
    if (c.IsBitCoded()) {
        uint32 border = 0;
        if (!c.Varint(length) || !c.Bits(2, border))
            return false;
        st.nbBorder = static_cast<uint8>(border);
    } else {
        if (!c.Leb128(length))
            return false;
        st.nbBorder = static_cast<uint8>(length & 3);
        length >>= 2;
    }
    link->dwLength = length;
    link->dwOffset = st.dwOffset;
    link->dwRouteFlags = BuildRouteFlags(st.wRouteFlags, st.wExtFlags, st.nbDrawType);

    if (!ReadConnections(c, *link, st, n1, n2))
        return false;
    if (!ReadCdms(c, *link, st))
        return false;
    if (!ReadSpeedsTurnsPosition(c, *link, st, tile, speedProfile))
        return false;
    if (FeatureTerrain(m_Values))
        return ReadTerrainProfile(discard ? nullptr : link, c, false);
    link->nbTerrainB = link->nbSurface = link->nbTerrainC = kNoSpeed;
    link->unElvSampleCount = 0;
    return true;
}

bool CLinkRouteParser::ParseWithEndNodes(TLinkCursor& c, TLinkRoutingData& link,
                                         TLinkParseState& st, const TTileHeader& tile,
                                         uint32 speedProfile) const
{
    if (!Parse(c, &link, st, tile, speedProfile))
        return false;
    if (!(st.wRequest & kLinkRequestPosition))
        return true;
    TLinkAllData road; // no point array: only the end points are kept
    TLinkParseState rs = st;
    rs.wRequest = 0;
    if (!ParseRoad(c, road, rs, tile, speedProfile)) {
        st.dwMasterAt = rs.dwMasterAt;
        return false;
    }
    link.aEndNodes[0] = road.aEndNodes[0];
    link.aEndNodes[1] = road.aEndNodes[1];
    return true;
}

} // namespace DBReader
