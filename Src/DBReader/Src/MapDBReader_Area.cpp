// Area records in the two encodings of the area section (see MapDBReader_Area.h):
//   encoding 1 (maps without feature 4): varint counts, then byte-aligned records of the areas
//              decoder's exponential-Golomb codes;
//   encoding 2 (maps with feature 4): one bit stream of PFor blocks (16-bit values, 8 per
//              block) with raw bits between values.
// Both give the same records. A record that cannot be read fails the load, which then removes
// the tile from the online tile cache.

#include "DBReader/MapDBReader_Area.h"
#include "DBReader/MapDBReader.h"

#include "DBReader/Decoders.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/TileHeader.h"

#include "Platform/Utils/Log.h"

#include <cstring>

namespace DBReader {

namespace Log = zp::Log;
using zp::WgsPoint;

namespace {

// The first two indices of a later roof or area triangle by its mode, as positions in the
// previous triangle (a, b, c): mode 1 (a, b), 2 (b, c), 3 (a, c), 4 (b, a), 5 (c, b), 6 (c, a).
// Mode 0 reads both; other modes leave them 0.
constexpr zp::uint8 KModePairs[7][2] = {{0, 0}, {0, 1}, {1, 2}, {0, 2}, {1, 0}, {2, 1}, {2, 0}};

constexpr uint32 KMaxPolylinePoints = 4000; // reported, the array keeps all
constexpr uint32 KPForWidth = 16;
constexpr uint32 KPForBlock = 8;

// What every record of one load shares.
struct TAreaLoad
{
    const qttools::TTileRect& rect;
    uint32 shift; // raw unit = 4 << shift
    const TReaderCustomization& customization;
};

void Extend(TDrawArea& a, const WgsPoint& p)
{
    int32* e = a.m_Envelope;
    if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0) {
        e[0] = e[2] = p.x;
        e[1] = e[3] = p.y;
        return;
    }
    if (p.x < e[0])
        e[0] = p.x;
    if (p.y < e[1])
        e[1] = p.y;
    if (p.x > e[2])
        e[2] = p.x;
    if (p.y > e[3])
        e[3] = p.y;
}

// Raw point to tile coordinates (32-bit arithmetic), clamped onto the tile, envelope extended.
WgsPoint Transform(const TAreaLoad& load, TDrawArea& a, int32 rx, int32 ry)
{
    const qttools::TTileRect& r = load.rect;
    WgsPoint p;
    p.x = static_cast<int32>(static_cast<uint32>(rx) << (load.shift + 2)) + r.x0;
    p.y = static_cast<int32>(static_cast<uint32>(ry) << (load.shift + 2)) + r.y0;
    if (p.x > r.x1)
        p.x = r.x1;
    if (p.y > r.y1)
        p.y = r.y1;
    if (p.x < r.x0)
        p.x = r.x0;
    if (p.y < r.y0)
        p.y = r.y0;
    Extend(a, p);
    return p;
}

template <class T> T* AllocZeroed(const TReaderCustomization& c, uint32 count)
{
    void* p = c.m_pAllocator->Allocate(static_cast<zp::uint64>(count) * sizeof(T));
    if (p)
        std::memset(p, 0, static_cast<size_t>(count) * sizeof(T));
    return static_cast<T*>(p);
}

// The polygon of point count 0: the whole tile, five points.
bool TileRectangle(const TAreaLoad& load, TDrawArea& a, const char* function)
{
    WgsPoint* p = AllocZeroed<WgsPoint>(load.customization, 5);
    if (!p) {
        ZP_LOG(Log::Error, "<%s><%s> Memory allocation error!", "DBReader", function);
        return false;
    }
    const qttools::TTileRect& r = load.rect;
    const WgsPoint corners[5] = {
        {r.x0, r.y1}, {r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    for (uint32 i = 0; i < 5; ++i) {
        p[i] = corners[i];
        Extend(a, p[i]);
    }
    a.m_pPoints = p;
    a.m_usPointCount = 5;
    return true;
}

// The point array of n stored points (a polygon's closing copy added). False when the count
// cannot be stored in the record's 16-bit count, or the allocation fails (logged).
WgsPoint* AllocPoints(const TAreaLoad& load, TDrawArea& a, uint32 stored, bool polygon,
                      const char* function)
{
    const uint32 count = stored + (polygon ? 1 : 0);
    if (count > 0xFFFF)
        return nullptr;
    WgsPoint* p = AllocZeroed<WgsPoint>(load.customization, count);
    if (!p) {
        ZP_LOG(Log::Error, "<%s><%s> Memory allocation error!", "DBReader", function);
        return nullptr;
    }
    a.m_pPoints = p;
    a.m_usPointCount = static_cast<uint16>(count);
    return p;
}

// --- encoding 1 ---

bool ReadArea_1(const CAreasDecoder& d, const TBitSpan& span, uint64& pos, const TAreaLoad& load,
                TDrawArea& a, bool polygon, int32& runX, int32& runY)
{
    const char* function = polygon ? "DBReader::CDBReader::ReadPolygonArea_1"
                                   : "DBReader::CDBReader::ReadPolylineArea_1";
    uint8 h = 0;
    if (!d.ReadUInt8(span, pos, h))
        return false;
    bool named;
    uint32 n;
    if (h & 1) {
        uint8 c = 0;
        if (!d.ReadUInt8(span, pos, c))
            return false;
        named = (h & 0x8) != 0;
        n = static_cast<uint32>(h >> 5) | static_cast<uint32>(c) << 3;
        if (h & 0x10) {
            uint16 w = 0;
            if (!d.ReadUInt16(span, pos, w))
                return false;
            n = ((static_cast<uint32>(w) << 11) | n) & 0xFFFF;
        }
    } else {
        named = true;
        n = h >> 3;
    }
    const bool triangles = (h & 0x2) != 0;
    if (h & 0x4) {
        uint8 type = 0;
        if (!d.ReadUInt8(span, pos, type))
            return false;
        a.m_usType = type;
    }
    if (named) {
        if (!d.ReadValue(span, pos, a.m_uiNameID))
            return false;
        a.m_usFlags |= TDrawArea::KFlagName;
    }
    if (!triangles)
        a.m_usFlags |= TDrawArea::KFlagNoTriangles;
    if (polygon && n == 0)
        return TileRectangle(load, a, function);

    const uint32 stored = n + 2;
    WgsPoint* p = AllocPoints(load, a, stored, polygon, function);
    if (!p)
        return false;
    WgsPoint raw;
    if (!d.ReadPoint(span, pos, runX, runY, raw))
        return false;
    p[0] = Transform(load, a, raw.x, raw.y);
    for (uint32 i = 1; i < stored; ++i) {
        int32 dx = 0, dy = 0;
        if (!d.ReadSigned(span, pos, true, dx) || !d.ReadSigned(span, pos, true, dy))
            return false;
        raw.x += dx;
        raw.y += dy;
        p[i] = Transform(load, a, raw.x, raw.y);
    }
    if (polygon)
        p[stored] = p[0];

    if (!polygon || !triangles)
        return true;
    uint32 t = 0;
    if (!d.ReadValue(span, pos, t))
        return false;
    if (t == 0)
        return true;
    const uint32 count = a.m_usPointCount;
    if (t > 0xFFFFFFFFu / 3)
        return false;
    uint16* idx = AllocZeroed<uint16>(load.customization, 3 * t);
    if (!idx)
        return false; // silently, as the format's readers do
    for (uint32 i = 0; i < 3 * t; ++i) {
        uint32 v = 0;
        if (count <= 255) {
            uint8 b = 0;
            if (!d.ReadUInt8(span, pos, b) || b > count - 1)
                return false;
            v = b;
        } else if (!d.ReadValue(span, pos, v) || v >= count - 1) {
            return false;
        }
        idx[i] = static_cast<uint16>(v);
    }
    a.m_pTriangles = idx;
    a.m_uiTriangleIndexCount = 3 * t;
    return true;
}

// --- encoding 2 ---

bool ReadArea(CAreasDecoder_PFor& d, bool polygon, const TAreaLoad& load, TDrawArea& a)
{
    const char* function = "DBReader::CDBReader::ReadArea";
    uint32 f = 0;
    if (!d.ReadRawBits(3, f))
        return false;
    const zp::uint64 n = d.NextValue();
    if (d.Failed())
        return false;
    if (f & 1) {
        const zp::uint64 type = d.NextValue();
        if (d.Failed())
            return false;
        a.m_usType = static_cast<uint16>(type);
    }
    const bool triangles = (f & 2) != 0;
    if (!triangles)
        a.m_usFlags |= TDrawArea::KFlagNoTriangles;
    if (f & 4) {
        const zp::uint64 name = d.ReadVarint();
        if (d.Failed())
            return false;
        a.m_uiNameID = static_cast<uint32>(name);
        a.m_usFlags |= TDrawArea::KFlagName;
    }
    if (polygon && n == 0)
        return TileRectangle(load, a, function);

    const uint32 stored = static_cast<uint32>(n) + 2;
    WgsPoint* p = AllocPoints(load, a, stored, polygon, function);
    if (!p)
        return false;
    WgsPoint raw;
    raw.x = static_cast<int32>(d.NextValue());
    raw.y = static_cast<int32>(d.NextValue());
    if (d.Failed())
        return false;
    p[0] = Transform(load, a, raw.x, raw.y);
    for (uint32 i = 1; i < stored; ++i) {
        raw = d.ReadPoint(raw);
        if (d.Failed())
            return false;
        p[i] = Transform(load, a, raw.x, raw.y);
    }
    if (polygon)
        p[stored] = p[0];

    if (!polygon || !triangles)
        return true;
    const zp::uint64 t = d.NextValue();
    if (d.Failed())
        return false;
    if (t == 0)
        return true;
    uint16* idx = AllocZeroed<uint16>(load.customization, static_cast<uint32>(3 * t));
    if (!idx)
        return false;
    const uint32 count = a.m_usPointCount;
    // Every index must name a point: one that does not refuses the record.
    auto next = [&](uint16& out) {
        const zp::uint64 v = d.NextValue();
        if (d.Failed() || v >= count)
            return false;
        out = static_cast<uint16>(v);
        return true;
    };
    for (zp::uint64 tri = 0; tri < t; ++tri) {
        uint16* cur = idx + 3 * tri;
        if (tri == 0) {
            if (!next(cur[0]) || !next(cur[1]) || !next(cur[2]))
                return false;
            continue;
        }
        const uint16* prev = cur - 3; // a, b, c
        uint32 mode = 0;
        if (!d.ReadRawBits(3, mode))
            return false;
        if (mode == 0) {
            if (!next(cur[0]) || !next(cur[1]))
                return false;
        } else if (mode <= 6) {
            cur[0] = prev[KModePairs[mode][0]];
            cur[1] = prev[KModePairs[mode][1]];
        } // 7: both stay 0
        if (!next(cur[2]))
            return false;
    }
    a.m_pTriangles = idx;
    a.m_uiTriangleIndexCount = static_cast<uint32>(3 * t);
    return true;
}

} // namespace

bool CDBReader::LoadTileAreas(const TTileHeader& header, const uint8* section,
                              const TReaderCustomization& customization, IAreasProvider& provider)
{
    const CMapBaseValues* mbv = m_pBaseValues;
    if (!customization.m_pAllocator || !mbv)
        return false;
    const uint32 size = header.m_Sizes[1];
    if (!section && size)
        return false;
    const TAreaLoad load{header.m_Rect,
                         header.m_Level == mbv->m_DataTypes[4].TopLevel
                             ? 0u
                             : static_cast<uint32>(mbv->m_MaxLevel - header.m_Level),
                         customization};
    if (load.shift > 29)
        return false; // a level the map does not have: the raw unit would leave 32 bits
    const uint32 nameTile = mbv->GetDataTileId(header.m_uiID, 5);
    const bool second = mbv->SupportsFeature(4);
    const char* loadFunction =
        second ? "DBReader::CDBReader::LoadTileAreas_2" : "DBReader::CDBReader::LoadTileAreas_1";

    // One record per call of read (polygon), false when it could not be read.
    auto readAll = [&](uint32 polygons, uint32 polylines, auto&& read) -> int32 {
        if (!provider.Reserve(polygons + polylines))
            return 0; // stop, the tile stays
        for (uint32 list = 0; list < 2; ++list) {
            const bool polygon = list == 0;
            uint16 preset = 255;
            for (uint32 i = 0, n = polygon ? polygons : polylines; i < n; ++i) {
                TDrawArea* a = provider.NewArea(polygon ? IAreasProvider::KPolygon
                                                        : IAreasProvider::KPolyline);
                if (!a)
                    return -1;
                a->m_usType = preset;
                a->m_uiTileID = nameTile;
                if (!read(polygon, *a))
                    return -1;
                preset = a->m_usType & 0xFF;
                if (!polygon && a->m_usPointCount > KMaxPolylinePoints)
                    a->m_usPointCount = KMaxPolylinePoints;
                provider.AddArea(a);
            }
        }
        return 1;
    };

    int32 result;
    bool endMatches = false;
    const TBitSpan span(section, size);
    if (!second) {
        const CAreasDecoder* d = m_pAreasDecoder;
        uint32 pos = 0, polygons = 0, polylines = 0;
        if (!d || !ReadVarint(section, size, pos, polygons) ||
            !ReadVarint(section, size, pos, polylines)) {
            result = -1;
        } else {
            uint64 bit = static_cast<uint64>(pos) * 8;
            int32 runX = 0, runY = 0;
            bool firstPolyline = true;
            result = readAll(polygons, polylines, [&](bool polygon, TDrawArea& a) {
                if (!polygon && firstPolyline) {
                    runX = runY = 0; // the running point starts again with the polylines
                    firstPolyline = false;
                }
                const bool ok = ReadArea_1(*d, span, bit, load, a, polygon, runX, runY);
                bit = (bit + 7) & ~uint64(7); // records start on a byte
                return ok;
            });
            endMatches = bit == static_cast<uint64>(size) * 8;
        }
    } else {
        CAreasDecoder_PFor d;
        zp::uint64 exceptions[KPForBlock]; // 64 bytes
        if (!d.SetParams(KPForWidth, KPForBlock) || !d.Start(span, exceptions, sizeof exceptions))
            return false; // the stream could not be set up: the tile stays
        const zp::uint64 polygons = d.NextValue(), polylines = d.NextValue();
        if (d.Failed() || polygons > 0xFFFF || polylines > 0xFFFF) {
            result = -1;
        } else {
            result =
                readAll(static_cast<uint32>(polygons), static_cast<uint32>(polylines),
                        [&](bool polygon, TDrawArea& a) { return ReadArea(d, polygon, load, a); });
            endMatches = !d.Failed() && d.GetBytesUsed() == size;
        }
    }
    if (result == 0)
        return false;
    if (result > 0 && !endMatches) {
        ZP_LOG(Log::Error, "<%s><%s> Error parsing area for tile : %d", "DBReader", loadFunction,
               static_cast<int32>(header.m_uiID));
        result = -1;
    }
    if (result < 0) {
        RemoveOnlineTile(header.m_uiID);
        return false;
    }
    return true;
}

} // namespace DBReader
