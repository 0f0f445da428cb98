// Link records, continued: composed (UF) route records and member lists (always plain bytes),
// and the elevation at a position on a link from its terrain samples.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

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
    if (m_Values.SupportsFeature(3)) {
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
    if (m_Values.SupportsFeature(10)) {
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
        const double scale = PositionScale(1, static_cast<int64>(rect.x1) - rect.x0);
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

} // namespace DBReader

namespace DBReader {

using namespace zp;

// --- composed links through the storage ---

int32 CDBReader::ReadUFRutData(uint32 table, uint32 linkOffset, TLinkRoutingData& link,
                               const TUFLocation& where, const TReaderCustomization& customization,
                               uint32 speedProfile)
{
    link.dwUnifiedId = -1;
    link.nbRouteClass = static_cast<uint8>(~table);
    link.wCdmCount = 0;
    qttools::TTileRect rect;
    if (!m_pBaseValues || table > 1 ||
        !qttools::TileIdToRect(m_pBaseValues->m_LevelTileSizes, where.dwTileId, rect))
        return -1;
    const uint64 at = static_cast<uint64>(where.dwBaseOffset) + linkOffset;
    const uint32 size =
        m_pBaseValues->m_UFRouteRecordSize ? m_pBaseValues->m_UFRouteRecordSize : 64;
    TReadBuffer buffer(*this);
    int32 got = -1;
    if (at <= 0xFFFFFFFFu && size <= 0x3FFFFFFFu && buffer.Resize(size))
        got = ReadMapData(where.dwTileId, static_cast<uint32>(at), buffer.Get(), size << 2 | table,
                          KMapDataLinks, customization);
    if (got <= 0) {
        ZP_LOG(Log::Error, "<%s><%s> Failed to read UF route record from offset(%i)", "DBReader",
               "DBReader::CDBReader::ReadUFRutData", static_cast<int32>(at));
        return -1;
    }
    CLinkRouteParser parser(*m_pBaseValues, nullptr);
    TLinkCursor c(TBitSpan(buffer.Get(), static_cast<uint32>(got)), 0, nullptr);
    TLinkParseState st;
    st.dwOffset = linkOffset;
    st.nbTable = static_cast<uint8>(table);
    st.wRequest = 0x380; // with the position box
    st.bReadsItself = true;
    if (!parser.ParseUf(c, link, st, where.dwTileId, rect, where.dwBaseLinkOffset, speedProfile)) {
        ZP_LOG(Log::Error,
               "<%s><%s> Failed to parse UF route record from offset(%i), link id + graph(%u) "
               "tile(%u)",
               "DBReader", "DBReader::CDBReader::ReadUFRutData", static_cast<int32>(at),
               linkOffset << 2 | table, where.dwTileId);
        return -1;
    }
    return static_cast<int32>(c.BytesSince(0));
}

int32 CDBReader::ReadUFComposedData(uint32 offset, uint32 composedTile, uint32 table, uint64* out,
                                    const TReaderCustomization& customization, uint32* consumed)
{
    if (!m_pBaseValues || !out || table > 1)
        return -1;
    const uint32 limit = m_pBaseValues->m_UFDataLimit;
    // A count varint and at most limit members of two bytes and a 5-byte varint each; read
    // through a window that grows while the list runs past it (lists are mostly short).
    const uint64 most = 5 + static_cast<uint64>(limit) * 7;
    TReadBuffer buffer(*this);
    uint64 window = most < 256 ? most : 256;
    for (;;) {
        int32 got = -1;
        if (window <= 0x3FFFFFFFu && buffer.Resize(window))
            got = ReadMapData(composedTile, offset, buffer.Get(),
                              static_cast<uint32>(window) << 2 | table, KMapDataUFComposed,
                              customization);
        if (got <= 0) {
            ZP_LOG(
                Log::Error, "<%s><%s> ReadUFComposedData: Record at offset %i could not be read !",
                "DBReader", "DBReader::CDBReader::ReadUFComposedData", static_cast<int32>(offset));
            return -1;
        }
        uint32 used = 0;
        const int32 count = CLinkRouteParser::DecodeUFMembers(
            buffer.Get(), static_cast<uint32>(got), composedTile, m_pBaseValues->m_UFLevelShift,
            m_pBaseValues->m_MaxLevel, limit, out, used);
        if (count < 0 && static_cast<uint64>(got) == window && window < most) {
            window = window * 4 < most ? window * 4 : most;
            continue;
        }
        if (count < 0) {
            ZP_LOG(Log::Error,
                   "<%s><%s> ReadUFComposedData: Record at offset %i failed to be processed !",
                   "DBReader", "DBReader::CDBReader::ReadUFComposedData",
                   static_cast<int32>(offset));
            return -1;
        }
        if (consumed)
            *consumed = used;
        return count;
    }
}

} // namespace DBReader
