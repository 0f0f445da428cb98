// Link records: the field cursor over both encodings and the route part of detailed link
// records (header, flags, length, connections, CDMs, speeds, turn values, position, terrain).
//
// Connection and CDM references are record references in the connected link's tile; the tile is
// the link's own unless the record's border flags say the reference carries a 4-bit neighbour
// selector (bit 0 column + 1, else bit 1 column - 1; bit 2 row + 1, else bit 3 row - 1).

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kColumnsLevel0 = 6;
constexpr uint32 kRowsLevel0 = 3;

// The tile dc columns and dr rows away at the same level. Columns wrap around the world; a row
// outside it has no tile (false).
bool OffsetTile(uint32 tileId, int32 dc, int32 dr, uint32& out)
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

bool TLinkCursor::Bits(uint32 n, uint32& out)
{
    return ReadBits32(m_Span, m_Pos, n, out);
}

bool TLinkCursor::Leb128(uint32& out)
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

bool TLinkCursor::Byte(uint8& out)
{
    uint32 v = 0;
    if (!ReadBits32(m_Span, m_Pos, 8, v))
        return false;
    out = static_cast<uint8>(v);
    return true;
}

bool TLinkCursor::Small(uint8& out)
{
    return m_pDecoder ? m_pDecoder->ReadUInt8(m_Span, m_Pos, out) : Byte(out);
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

bool TLinkCursor::Word16(uint16& out)
{
    if (m_pDecoder)
        return m_pDecoder->ReadUInt16(m_Span, m_Pos, out);
    uint32 v = 0;
    if (!Leb128(v))
        return false;
    out = static_cast<uint16>(v & 0xFFFFu);
    return true;
}

bool TLinkCursor::U24(uint32& out)
{
    return ReadBits32(m_Span, m_Pos, 24, out);
}

bool TLinkCursor::Varint(uint32& out)
{
    return m_pDecoder ? m_pDecoder->ReadValue(m_Span, m_Pos, out) : Leb128(out);
}

bool TLinkCursor::AVarint(uint32& out)
{
    return m_pDecoder ? m_pDecoder->ReadVarint(m_Span, m_Pos, out) : Leb128(out);
}

bool TLinkCursor::Signed(int32& out)
{
    if (m_pDecoder)
        return m_pDecoder->ReadSigned(m_Span, m_Pos, true, out);
    uint32 v = 0;
    if (!Leb128(v))
        return false;
    out = static_cast<int32>(v >> 1) ^ -static_cast<int32>(v & 1);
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
        double scale = (tile.m_Rect.x1 - tile.m_Rect.x0) / 255.0;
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
        // Every stored value is a step from the previous sample; a 0 bit repeats the last
        // value read.
        int32 last = 0;
        if (!c.SignedAVarint(last))
            return false;
        double previous = last / scale;
        if (samples && count > 0)
            samples[0] = static_cast<float>(previous);
        for (uint32 i = 1; i < count; ++i) {
            uint32 bit = 1;
            if (count >= 3 && !c.Bits(1, bit))
                return false;
            if (bit && !c.Signed(last))
                return false;
            previous = last / scale + previous;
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

bool CLinkRouteParser::Parse(TLinkCursor& c, TLinkRoutingData* link, TLinkParseState& st,
                             const TTileHeader& tile, uint32 speedProfile) const
{
    // Without a holder the fields go to a scratch holder (about 14 KiB, off the stack).
    struct TScratch : TLinkRoutingData, zpAlloc
    {
    };
    TScratch* scratch = nullptr;
    if (!link) {
        scratch = new TScratch();
        if (!scratch)
            return false;
        link = scratch;
    }
    struct TFree
    {
        TScratch* p;
        ~TFree() { delete p; }
    } freeScratch{scratch};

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
        return ReadTerrainProfile(scratch ? nullptr : link, c, false);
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

// --- elevations ---

float CLinkRouteParser::ElevationAtPosition(const WgsPoint& position, const WgsPoint* points,
                                            uint32 pointCount, uint32 length,
                                            const float* samples, uint32 sampleCount, uint32 step)
{
    constexpr float kUnknown = -32640.f;
    constexpr double kUnitsPerDegree = 3200000.0;
    if (!points || !samples || pointCount == 0 || sampleCount == 0 || length == 0)
        return kUnknown;
    if (position == points[0])
        return samples[0];
    if (position == points[pointCount - 1])
        return samples[sampleCount - 1];
    // distance along the link to the position, in metres
    double walked = 0, d = -1;
    for (uint32 i = 0; i + 1 < pointCount; ++i) {
        const WgsPoint& a = points[i];
        const WgsPoint& b = points[i + 1];
        double segment = 0;
        GeoMath::Distance(a.y / kUnitsPerDegree, a.x / kUnitsPerDegree, b.y / kUnitsPerDegree,
                          b.x / kUnitsPerDegree, segment);
        const double vx = static_cast<double>(b.x) - a.x, vy = static_cast<double>(b.y) - a.y;
        const double px = static_cast<double>(position.x) - a.x,
                     py = static_cast<double>(position.y) - a.y;
        const double len2 = vx * vx + vy * vy;
        double t = len2 > 0 ? (px * vx + py * vy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const double ex = px - t * vx, ey = py - t * vy;
        if (ex * ex + ey * ey <= 1.0) {
            d = walked + segment * t;
            break;
        }
        walked += segment;
    }
    if (d < 0)
        return kUnknown;
    if (sampleCount == 1)
        return samples[0]; // one sample holds for the whole link
    for (uint32 k = 1; k + 2 <= sampleCount; ++k) {
        const double at = static_cast<double>(k) * step;
        if (at >= d)
            return static_cast<float>((1 - (at - d) / step) * (samples[k] - samples[k - 1]) +
                                      samples[k - 1]);
    }
    const double rounded = static_cast<double>(DoubleToIntRound<int64>(d));
    const double from = static_cast<double>(sampleCount - 2) * step;
    if (rounded < from || rounded > length)
        return kUnknown;
    if (length <= from)
        return samples[sampleCount - 1];
    const double f = (d - from) / (length - from);
    return static_cast<float>(samples[sampleCount - 2] +
                              f * (samples[sampleCount - 1] - samples[sampleCount - 2]));
}

// --- composed (UF) links ---

bool CLinkRouteParser::ParseUf(TLinkCursor& c, TLinkRoutingData& link, TLinkParseState& st,
                               uint32 tileId, const qttools::TTileRect& rect,
                               uint32 baseLinkOffset, uint32 profile) const
{
    if (c.IsBitCoded())
        return false;
    const uint32 table = st.nbTable & 3u;
    st.dwTileId = tileId;
    uint32 delta = 0;
    if (!c.Leb128(delta))
        return false;
    link.dwOffset = delta + baseLinkOffset;
    uint8 n1 = 0, n2 = 0;
    if (!ReadHeader(c, st, n1, n2))
        return false;
    if (n1 > kLinkMaxConnections || n2 > kLinkMaxConnections ||
        static_cast<uint32>(n1) + n2 > kLinkMaxConnections) {
        ZP_LOG(Log::Error,
               "<%s><%s> UF route connections are exceeding the maximum limit at offset %d, "
               "tile %u",
               "DBReader", "DBReader::CDBReader::ParseLinkUfRut", static_cast<int32>(st.dwOffset),
               tileId);
        return false;
    }
    link.nbStartConnections = n1;
    link.nbEndConnections = n2;
    link.nbConnExtra = st.nbKind & 1;
    link.nbMaster = st.nbKind & 2;
    st.wRouteFlags = st.nbVariant == 0 ? 0
                                       : m_Values.m_RouteFlagDefaults[st.nbScheme][st.nbVariant - 1];
    if (st.nbVariant == 0 && !c.Word(st.wRouteFlags))
        return false;
    const uint16 w = st.wRouteFlags;
    uint32 flags = w & 0x7FFFu;
    if (FeatureTerrain(m_Values)) {
        uint32 x = 0;
        if (!c.Leb128(x))
            return false;
        if (x & 0x80)
            flags |= kLRF_CARPOOL;
        if (x & 0x100)
            flags |= kLRF_UNPAVED;
    } else {
        flags &= ~0x500u;
        if (w & 0x100)
            flags |= kLRF_CARPOOL;
        if (w & 0x400)
            flags |= kLRF_UNPAVED;
    }
    link.dwRouteFlags = flags;
    link.dwUnifiedId = -1;
    if (w & kLRF_UNIFIED_CONNECT) {
        uint32 u = 0;
        if (!c.Leb128(u))
            return false;
        link.nbUnifiedNibble = static_cast<uint8>(u & 0xF);
        link.dwUnifiedId = static_cast<int32>((u >> 4) << 2 | ((st.nbTable - 1u) & 3u));
    }
    uint32 length = 0;
    if (!c.Leb128(length))
        return false;
    link.dwLength = length >> 2;
    st.nbBorder = static_cast<uint8>(length & 3);
    uint8 cdms = 0;
    link.wCdmCount = 0;
    if ((w & kLRF_HAS_CDMS) && !c.Byte(cdms))
        return false;
    if (cdms > kLinkMaxCdms)
        return false; // more than the holder holds: refuse the record
    for (uint32 i = 0; i < cdms; ++i) {
        TLinkCdm& cdm = link.aCdms[i];
        if (!c.Word(cdm.wKind))
            return false;
        cdm.nbTimeCount = 0;
        if (!(cdm.wKind & 0x100))
            continue;
        uint8 count = 0;
        if (!c.Byte(count))
            return false;
        if (count > kCdmMaxTimes) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Number CDM datetime records is exceeding the maximum limit at "
                   "offset %d, tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkUfRut",
                   static_cast<int32>(st.dwOffset), tileId);
            return false;
        }
        for (uint32 t = 0; t < count; ++t) {
            TCdmTime& time = cdm.aTimes[t];
            uint8 tf = 0;
            if (!c.Byte(tf))
                return false;
            for (uint32 k = 0; k < 6; ++k) {
                time.aValues[k] = 0xFFFF;
                if ((tf >> (7 - k) & 1) && !c.Word(time.aValues[k]))
                    return false;
            }
            for (uint32 k = 0; k < 2; ++k) {
                time.aBytes[k] = 0xFF;
                if ((tf >> (1 - k) & 1) && !c.Byte(time.aBytes[k]))
                    return false;
            }
        }
        cdm.nbTimeCount = count;
    }
    // connections: no extra bits; references carry the table
    st.nbKind &= 2;
    if (!ReadConnections(c, link, st, n1, n2))
        return false;
    for (uint32 i = 0; i < static_cast<uint32>(n1) + n2; ++i) {
        link.aConnections[i].dwRef = link.aConnections[i].dwRef << 2 | table;
        link.aConnections[i].nbExtra = link.nbRouteClass;
    }
    for (uint32 i = 0; i < cdms; ++i) {
        TLinkCdm& cdm = link.aCdms[i];
        uint32 value = 0;
        if (!c.Leb128(value))
            return false;
        cdm.dwTileId = tileId;
        if (cdm.wKind & 0xE01) {
            cdm.dwValue = (cdm.wKind & 0x600) ? static_cast<int32>(value)
                                              : static_cast<int32>(value << 2 | table);
        } else if (value == 0) {
            cdm.dwValue = -1;
        } else {
            if (st.nbBorder) {
                cdm.dwTileId = NeighbourTile(tileId, value & 15);
                if (cdm.dwTileId == 0xFFFFFFFFu)
                    return false;
                value >>= 4;
            }
            cdm.dwValue = static_cast<int32>((value * 4 - 4) | table);
        }
        cdm.dwViaRef = -1;
        cdm.dwViaTileId = tileId;
        if (cdm.wKind & 0x40) {
            uint32 a = 0;
            if (!c.Leb128(a))
                return false;
            if (a != 0) {
                int32 ref = -1;
                if (!DecodeLinkRef(a, tileId, ref, cdm.dwViaTileId))
                    return false;
                cdm.dwViaRef = static_cast<int32>((static_cast<uint32>(ref) * 4 - 4) | table);
            }
        } else if (cdm.wKind & 0x200) {
            uint32 a = 0;
            if (!c.Leb128(a))
                return false;
            cdm.dwViaRef = static_cast<int32>(a);
        }
        link.wCdmCount = static_cast<int16>(i + 1);
    }
    // speeds
    link.nbTimeSpeeds = 0;
    if (FeatureProfileSpeeds(m_Values)) {
        if (!ParseSpeeds(c, true, link.nbSpeedFwd, link.nbSpeedBwd, profile))
            return false;
        for (uint32 i = 0; i < m_Values.m_SpeedSlotCount; ++i) {
            uint8 count = 0;
            if (!c.Byte(count))
                return false;
            if (i == profile && count > kLinkMaxTimeSpeeds)
                return false;
            for (uint32 e = 0; e < count; ++e) {
                TTimeSpeed t;
                uint8 d = 0;
                uint32 start = 0, end = 0;
                if (!c.Byte(t.nbA) || !c.Byte(t.nbC) || !c.Byte(d) || !c.Leb128(start) ||
                    !c.Leb128(end))
                    return false;
                t.nbKind = d & 3;
                const uint32 mult = d < 4 ? 60 : (d >> 2) == 1 ? 15 : (d >> 2) == 2 ? 5 : 1;
                t.wStart = static_cast<int16>(start * mult);
                t.wEnd = static_cast<int16>(end * mult);
                if (i == profile)
                    link.aTimeSpeeds[link.nbTimeSpeeds++] = t;
            }
        }
    } else {
        if (!c.Byte(link.nbSpeedFwd))
            return false;
        link.nbSpeedBwd = link.nbSpeedFwd;
        if ((w & 0x8000) && !c.Byte(link.nbSpeedBwd))
            return false;
    }
    // turn values wherever the direction allows, packed two to a byte
    const uint32 direction = w & 3;
    const bool groups[2] = {direction != 1, direction != 2};
    uint32 nibbles = 0;
    uint8 packed = 0;
    for (uint32 g = 0; g < 2; ++g) {
        if (!groups[g])
            continue;
        const uint32 first = g == 0 ? 0 : n1, count = g == 0 ? n1 : n2;
        for (uint32 k = 0; k < count; ++k) {
            if ((nibbles & 1) == 0 && !c.Byte(packed))
                return false;
            uint32 value = (nibbles & 1) ? packed >> 4 : packed & 15u;
            ++nibbles;
            link.aConnections[first + k].nbTurn = static_cast<uint8>(2 * value);
        }
    }
    uint16 box[4];
    for (uint16& v : box)
        if (!c.Word(v))
            return false;
    if (st.wRequest & kLinkRequestPosition) {
        const double scale = (static_cast<double>(rect.x1) - rect.x0 + 1000.0) / 65535.0;
        link.rcPosition[0] = rect.x0 + DoubleToInt<int32>(scale * box[0]);
        link.rcPosition[1] = rect.y0 + DoubleToInt<int32>(scale * box[1]);
        link.rcPosition[2] = rect.x0 + DoubleToInt<int32>(scale * box[2]);
        link.rcPosition[3] = rect.y0 + DoubleToInt<int32>(scale * box[3]);
    }
    link.nbTerrainB = link.nbSurface = link.nbTerrainC = kNoSpeed;
    link.unElvSampleCount = 0;
    return true;
}

int32 CLinkRouteParser::DecodeUFMembers(const uint8* data, uint32 size, uint32 composedTile,
                                        uint32 levelShift, uint32 memberLevel,
                                        uint32 limit, uint64* out, uint32& consumed)
{
    TLinkCursor c(TBitSpan(data, size), 0, nullptr);
    qttools::TTileXY xy;
    uint32 count = 0;
    if (!qttools::DecodeTileId(composedTile, xy) || !c.Leb128(count) || count > limit)
        return -1;
    const uint32 level = memberLevel;
    if (level > 12 || levelShift > 12)
        return -1;
    for (uint32 i = 0; i < count; ++i) {
        uint8 dc = 0, dr = 0;
        uint32 offset = 0;
        if (!c.Byte(dc) || !c.Byte(dr) || !c.Leb128(offset))
            return -1;
        uint32 tile = qttools::MakeTileId((xy.column << levelShift) + dc,
                                          (xy.row << levelShift) + dr, level);
        out[i] = static_cast<uint64>(tile) << 32 | offset;
    }
    consumed = c.BytesSince(0);
    return static_cast<int32>(count);
}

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

// count chain points (first unsigned offsets from the tile's left and top edges, then deltas;
// bit-coded: second-order deltas after the first); out (when given) receives them all, ends
// receives chain points first and last. Coordinates outside 32 bits refuse the record.
bool CLinkRouteParser::ReadChain(TLinkCursor& c, const TTileHeader& tile, uint32 count,
                                 WgsPoint* out, uint32 first, uint32 last, WgsPoint ends[2]) const
{
    int64 u = 0, v = 0, pu = 0, pv = 0;
    for (uint32 i = 0; i < count; ++i) {
        if (i == 0) {
            uint32 a = 0, b = 0;
            bool ok = c.IsBitCoded()
                          ? m_pDecoder->ReadCoordinate(c.Span(), c.Pos(), a) &&
                                m_pDecoder->ReadCoordinate(c.Span(), c.Pos(), b)
                          : c.Leb128(a) && c.Leb128(b);
            if (!ok)
                return false;
            u = a;
            v = b;
        } else {
            int32 du = 0, dv = 0;
            if (!c.Signed(du) || !c.Signed(dv))
                return false;
            int64 nu = (c.IsBitCoded() && i >= 2 ? 2 * u - pu : u) + du;
            int64 nv = (c.IsBitCoded() && i >= 2 ? 2 * v - pv : v) + dv;
            pu = u;
            pv = v;
            u = nu;
            v = nv;
        }
        int64 x = tile.m_Rect.x0 + u, y = tile.m_Rect.y1 - v;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX ||
            u < INT32_MIN || u > INT32_MAX || v < INT32_MIN || v > INT32_MAX)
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
        if (c.IsBitCoded()) {
            if (!c.Varint(position) || !c.Varint(count))
                return false;
            position += 1;
            count += 2;
        } else {
            uint32 q = 0;
            if (!c.Leb128(q))
                return false;
            if (q & 1) {
                count = (q >> 1) + 2;
                if (!c.Leb128(position))
                    return false;
                position += 1;
            } else {
                count = ((q >> 1) & 0x7F) + 2;
                position = (q >> 8) + 1;
            }
        }
        if (distance > st.dwOffset || distance == 0) {
            ZP_LOG(Log::Error, "<%s><%s> Corrupt master link position %d for offset %d, tile %u",
                   "DBReader", "DBReader::CDBReader::ParseLinkRoa", static_cast<int32>(distance),
                   static_cast<int32>(st.dwOffset), own);
            return false;
        }
        const uint32 masterAt = st.dwOffset - distance;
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
        return ReadRoadTail(c, road, st);
    }

    uint16 r = 0, r2 = 0;
    if (!c.Word16(r) || ((st.nbContent & 8) && !c.Word16(r2)))
        return false;
    if (!st.bMasterLookup && (st.wRequest & kRoadRequestFlags)) {
        road.bRoadBit6 = r >> 6 & 1;
        road.bRoadBit12 = r >> 12 & 1;
        road.bRoadBit13 = r >> 13 & 1;
        uint32 w = st.wRouteFlags, w2 = st.wExtFlags;
        road.dwRouteFlags = BuildRouteFlags(st.wRouteFlags, st.wExtFlags, st.nbDrawType);
        road.dwDrawFlags = (r & 0x3Fu) | (r >> 7 & 0x1Fu) << 6 | (w & 1) << 11 |
                           (w >> 1 & 1) << 12 | (w >> 12 & 1) << 13 | (w >> 13 & 1) << 14 |
                           (r >> 14 & 1u) << 15 | (w2 & 1) << 16 | (w2 >> 1 & 1) << 17 |
                           (r >> 15 & 1u) << 18;
    }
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

    road.dwNameOffset = 0xFFFFFFFFu;
    if (st.nbContent & 0x20) {
        uint32 name = 0;
        if (!c.AVarint(name))
            return false;
        road.dwNameOffset = name >> 1;
    }
    uint32 g = 0;
    if (!c.Varint(g))
        return false;
    road.dwAdminRef = g | 1;
    road.nbSpeedLimitFwd = road.nbSpeedLimitBwd = 0xFF;
    const bool profiles = FeatureProfileSpeeds(m_Values);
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
    if (profiles &&
        !ReadProfileEntries(c, road.aSpeedLimitIntervals, road.nbSpeedLimitIntervals, profile))
        return false;
    if (st.bMasterLookup)
        return true;
    return ReadRoadTail(c, road, st);
}

bool CLinkRouteParser::ReadRoadTail(TLinkCursor& c, TLinkAllData& road,
                                    const TLinkParseState& st) const
{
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
        // house numbers: skipped here (three values per point, eight per range)
        if (!c.IsBitCoded())
            return false;
        uint32 points = 0, ranges = 0, v = 0;
        int32 sv = 0;
        if (!c.Varint(points))
            return false;
        for (uint32 i = 0; i < points; ++i)
            if (!c.Signed(sv) || !c.Signed(sv) || !c.Varint(v))
                return false;
        if (!c.Varint(ranges))
            return false;
        for (uint32 i = 0; i < ranges; ++i)
            if (!c.Signed(sv) || !c.Signed(sv) || !c.Signed(sv) || !c.Signed(sv) ||
                !c.Varint(v) || !c.Varint(v) || !c.Varint(v) || !c.Varint(v))
                return false;
    }
    return true;
}

bool SplitLinkNames(const wchar16* text, vector<TLinkName>& out)
{
    out.clear();
    if (!text)
        return true;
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
        bool ok = name.nKind == 0 ? out.insert(out.begin(), name) != nullptr
                                  : out.push_back(name);
        if (!ok)
            return false;
    }
    return true;
}

// --- per-link reads through the storage ---

// Reads the record at offset through a window of the tile's record area that starts at the
// record (or at its master, for a slave) and grows while the record runs past its end.
int32 CDBReader::ReadLinkRecord(uint32 tileId, uint32 offset, TLinkRoutingData* link,
                                TLinkAllData* road, uint16 request,
                                const TReaderCustomization& customization, uint32 speedProfile)
{
    TTileHeader header;
    bool found = false;
    const TTileHeader* h = GetTileHeader(tileId, &header, &found, customization);
    m_LastReadOk = found;
    if (!found)
        return 0;
    if (!h || !h->HasSection(6) || !m_pBaseValues || h->m_Extra >= h->m_Sizes[6]) {
        RemoveOnlineTile(tileId);
        return -1;
    }
    const uint32 start = h->m_Extra, area = h->m_Sizes[6] - start;
    if (offset >= area)
        return -1;
    CLinkRouteParser parser(*m_pBaseValues, m_pLinksDecoder);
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
            ZP_LOG(Log::Error,
                   "<%s><%s> ReadLinkRoute: failed to read record from offset %u, tile %u",
                   "DBReader", "DBReader::CDBReader::ReadLinkRoute", start + offset, tileId);
            RemoveOnlineTile(tileId);
            return -1;
        }
        TBitSpan span(buffer.Get(), static_cast<uint32>(got));
        const uint64 at = static_cast<uint64>(offset - base) * 8;
        TLinkCursor c(span, at, m_pLinksDecoder);
        TLinkParseState st;
        st.dwOffset = offset;
        st.dwSpanBase = base;
        st.wRequest = request;
        bool ok = false;
        if (road) {
            ok = parser.Parse(c, nullptr, st, *h, speedProfile) &&
                 parser.ParseRoad(c, *road, st, *h, speedProfile);
        } else {
            link->dwUnifiedId = -1;
            link->dwOffset = offset;
            link->wCdmCount = 0;
            ok = parser.ParseWithEndNodes(c, *link, st, *h, speedProfile);
        }
        if (ok)
            return static_cast<int32>(c.BytesSince(at));
        if (st.dwMasterAt < base) {
            base = st.dwMasterAt; // a slave: read again from its master on
            continue;
        }
        if (static_cast<uint32>(got) == size && base + size < area) {
            window *= 2; // the record may run past the window
            continue;
        }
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
    road.dwSquare = tileId;
    road.dwUniqueLinkID = offset;
    road.nbLinkDrawType = 0;
    return ReadLinkRecord(tileId, offset, nullptr, &road, request, customization, speedProfile);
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

} // namespace DBReader
