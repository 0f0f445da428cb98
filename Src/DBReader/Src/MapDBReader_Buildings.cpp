// Building records (see MapDBReader_Buildings.h). Two encodings of the building section:
//   first (maps without feature 12):  varint C | C x (type bit 0, outline of kind 1, to a byte)
//   second (maps with feature 12):     C as Huffman-coded 7-bit groups | C x (2-bit kind,
//                                      outline of that kind) | to a byte
// Every symbol is a Huffman symbol of the points (Hp) or indexes (Hi) table. The bytes consumed
// must equal the section's size. A failed building load leaves the tile where it is.

#include "DBReader/MapDBReader_Buildings.h"
#include "DBReader/MapDBReader.h"

#include "DBReader/Decoders.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/TileHeader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Utils/Log.h"

#include <cmath>
#include <cstring>

namespace DBReader {

namespace Log = zp::Log;
using zp::WgsPoint;

namespace {

// The first two indices of a later roof triangle by its mode, as positions in the previous
// triangle (a, b, c): mode 1 (a, b), 2 (b, c), 3 (a, c), 4 (b, a), 5 (c, b), 6 (c, a).
constexpr zp::uint8 KModePairs[7][2] = {{0, 0}, {0, 1}, {1, 2}, {0, 2}, {1, 0}, {2, 1}, {2, 0}};

constexpr double KUnitsPerDegree = 3200000.0;

struct TBuildingRead
{
    const TBitSpan& span;
    uint64& pos;
    const THuffmanTable& points;  // Hp
    const THuffmanTable& indexes; // Hi
    const qttools::TTileRect& rect;
    int32 step; // building coordinate step, integer units
    double cosLat;
    const TReaderCustomization& customization;
    bool second;

    bool Hp(uint16& v) { return points.Decode(span, pos, v); }
    bool Hi(uint16& v) { return indexes.Decode(span, pos, v); }
    bool SignedHp(int32& v)
    {
        uint16 s = 0;
        if (!Hp(s))
            return false;
        v = (s & 1) ? -static_cast<int32>(s >> 1) : static_cast<int32>(s >> 1);
        return true;
    }
    bool Bits(uint32 n, uint32& out) { return ReadBits32(span, pos, n, out); }
};

template <class T> T* AllocZeroed(const TReaderCustomization& c, uint32 count)
{
    void* p = c.m_pAllocator->Allocate(static_cast<zp::uint64>(count) * sizeof(T));
    if (p)
        std::memset(p, 0, static_cast<size_t>(count) * sizeof(T));
    return static_cast<T*>(p);
}

// Half away from zero, then toward zero.
int32 Nearest(double v)
{
    return zp::DoubleToInt32(v >= 0 ? v + 0.5 : v - 0.5);
}

// The box's third and fourth corners: one side along P[1], the other w / 100 metres long at
// right angles to it in local metric terms. An edge of zero length has no direction: the box
// then collapses onto its first corner.
void BoxCorners(WgsPoint* p, int32 ox, int32 oy, uint16 w, double cosLat)
{
    const int32 dx = p[1].x, dy = p[1].y;
    double d = 0;
    zp::GeoMath::Distance(oy / KUnitsPerDegree, ox / KUnitsPerDegree,
                          (static_cast<double>(oy) + dy) / KUnitsPerDegree,
                          (static_cast<double>(ox) + dx) / KUnitsPerDegree, d);
    if (!(d > 0)) {
        p[2] = p[1];
        p[3] = p[0];
        return;
    }
    const double f = (w / 100.0) / d;
    const double t1 = Nearest(dy * f);
    const double t2 = Nearest(cosLat * f * dx);
    p[2].x = Nearest(t1 / cosLat + dx);
    p[2].y = Nearest(dy - t2);
    p[3].x = Nearest(t1 / cosLat);
    p[3].y = Nearest(-t2);
}

// Edge skips of the first encoding: an edge P[j-1] -> P[j] that recurs reversed as
// P[m] -> P[m+1] (m > j) gives the pair (j - 1, m). out null: only counted.
uint32 DeriveEdgeSkips(const WgsPoint* p, uint32 n, uint16* out)
{
    uint32 count = 0;
    for (uint32 j = 1; j < n; ++j)
        for (uint32 m = j + 1; m + 2 <= n; ++m)
            if (p[m] == p[j] && p[m + 1] == p[j - 1]) {
                if (out) {
                    out[count] = static_cast<uint16>(j - 1);
                    out[count + 1] = static_cast<uint16>(m);
                }
                count += 2;
                break;
            }
    return count;
}

bool ReadOutlineBuilding(TBuildingRead& r, TOutlineDrawBuilding& b, uint32 kind)
{
    uint32 n = 5;
    if (kind != 2) {
        uint16 s = 0;
        if (!r.Hi(s) || s == 0xFFFF)
            return false;
        n = s + 1u;
    }
    WgsPoint* p = AllocZeroed<WgsPoint>(r.customization, n);
    if (!p)
        return false;
    b.m_pPoints = p;
    b.m_usPointCount = static_cast<uint16>(n);

    uint16 hx = 0, hy = 0;
    if (!r.Hp(hx) || !r.Hp(hy))
        return false;
    const int32 ox = hx * r.step + r.rect.x0;
    const int32 oy = hy * r.step + r.rect.y0;
    if (kind == 2) {
        int32 dx = 0, dy = 0;
        uint16 w = 0;
        if (!r.SignedHp(dx) || !r.SignedHp(dy) || !r.Hi(w))
            return false;
        p[1].x = dx * r.step;
        p[1].y = dy * r.step;
        BoxCorners(p, ox, oy, w, r.cosLat);
    } else {
        for (uint32 i = 1; i + 1 < n; ++i) {
            int32 dx = 0, dy = 0;
            if (!r.SignedHp(dx) || !r.SignedHp(dy))
                return false;
            p[i].x = p[i - 1].x + dx * r.step;
            p[i].y = p[i - 1].y + dy * r.step;
        }
    }
    int32* e = b.m_Envelope;
    e[0] = e[2] = p[0].x + ox;
    e[1] = e[3] = p[0].y + oy;
    for (uint32 i = 1; i < n; ++i) {
        const int32 x = p[i].x + ox, y = p[i].y + oy;
        e[0] = x < e[0] ? x : e[0];
        e[1] = y < e[1] ? y : e[1];
        e[2] = x > e[2] ? x : e[2];
        e[3] = y > e[3] ? y : e[3];
    }
    for (uint32 i = 0; i < n; ++i) {
        p[i].x += ox - e[0];
        p[i].y += oy - e[1];
    }
    b.m_uiAttributes = 0x80808080u;

    if (kind == 1) {
        uint16 m = 0;
        if (!r.Hi(m))
            return false;
        const uint32 count = r.second ? 3u * m : m;
        if (count > 0xFFFF)
            return false;
        if (m > 0) {
            uint16* idx = AllocZeroed<uint16>(r.customization, count);
            if (!idx)
                return false;
            if (!r.second) {
                for (uint32 i = 0; i < count; ++i)
                    if (!r.Hi(idx[i]))
                        return false;
            } else {
                for (uint32 t = 0; t < m; ++t) {
                    uint16* cur = idx + 3 * t;
                    if (t == 0) {
                        if (!r.Hi(cur[0]) || !r.Hi(cur[1]) || !r.Hi(cur[2]))
                            return false;
                        continue;
                    }
                    const uint16* prev = cur - 3;
                    uint16 mode = 0;
                    if (!r.Hi(mode))
                        return false;
                    const zp::uint32 m8 = mode & 0xFF;
                    if (m8 == 0) {
                        if (!r.Hi(cur[0]) || !r.Hi(cur[1]))
                            return false;
                    } else if (m8 <= 6) {
                        cur[0] = prev[KModePairs[m8][0]];
                        cur[1] = prev[KModePairs[m8][1]];
                    } // any other mode: both stay 0
                    if (!r.Hi(cur[2]))
                        return false;
                }
            }
            // Positions must name outline points (2 v + 1 must also fit its 16 bits).
            for (uint32 i = 0; i < count; ++i) {
                if (idx[i] >= n)
                    return false;
                idx[i] = static_cast<uint16>(2 * idx[i] + 1);
            }
            b.m_pIndices = idx;
            b.m_usIndexCount = static_cast<uint16>(count);
        }
    }

    if (r.second) {
        uint32 flag = 0;
        if (!r.Bits(1, flag))
            return false;
        if (flag) {
            uint16 c = 0;
            if (!r.Hi(c) || c == 0)
                return false;
            uint16* skips = AllocZeroed<uint16>(r.customization, c);
            if (!skips)
                return false;
            for (uint32 i = 0; i < c; ++i)
                if (!r.Hi(skips[i]) || skips[i] >= n)
                    return false;
            b.m_pEdgeSkips = skips;
            b.m_usEdgeSkipCount = c;
        }
    } else {
        const uint32 count = DeriveEdgeSkips(p, n, nullptr);
        if (count > 0) {
            uint16* skips = count <= 0xFFFF ? AllocZeroed<uint16>(r.customization, count) : nullptr;
            if (!skips)
                return false;
            if (DeriveEdgeSkips(p, n, skips) != count) {
                ZP_LOG(Log::Error,
                       "<%s><%s> Invalid population of edge skips! Tile center: %lf, %lf",
                       "DBReader", "DBReader::CDBReader::ReadOutlineBuilding",
                       ((static_cast<zp::int64>(r.rect.x0) + r.rect.x1) / 2) / KUnitsPerDegree,
                       ((static_cast<zp::int64>(r.rect.y0) + r.rect.y1) / 2) / KUnitsPerDegree);
                return false;
            }
            b.m_pEdgeSkips = skips;
            b.m_usEdgeSkipCount = static_cast<uint16>(count);
        }
    }
    return true;
}

} // namespace

bool CDBReader::LoadTileBuildings(const TTileHeader& header, const uint8* section,
                                  const TReaderCustomization& customization,
                                  IBuildingsProvider& provider)
{
    const CMapBaseValues* mbv = m_pBaseValues;
    // Every symbol goes through the building tables: without them nothing can be decoded.
    if (!mbv || !m_pBuildingPoints || !m_pBuildingIndexes)
        return false;
    const uint32 size = header.m_Sizes[4];
    if (!section && size)
        return false;
    const bool second = mbv->SupportsFeature(12);
    const TBitSpan span(section, size);
    uint64 pos = 0;
    TBuildingRead r{span,
                    pos,
                    *m_pBuildingPoints,
                    *m_pBuildingIndexes,
                    header.m_Rect,
                    mbv->m_BuildingScale,
                    1.0,
                    customization,
                    second};
    uint32 count = 0;
    if (second) {
        for (uint32 shift = 0;; shift += 7) {
            uint16 s = 0;
            if (shift > 28 || !r.Hi(s))
                return false;
            count |= static_cast<uint32>(s & 0x7F) << shift;
            if (!(s & 0x80))
                break;
        }
        r.cosLat = std::cos(header.m_Rect.y1 / KUnitsPerDegree * 0.017453292519943295);
    } else {
        uint32 at = 0;
        if (!ReadVarint(section, size, at, count))
            return false;
        pos = static_cast<uint64>(at) * 8;
    }
    const uint8 encoding = second ? 1 : 0;
    provider.SetEncoding(&encoding);
    if (!provider.Reserve(count) || !customization.m_pAllocator)
        return false;
    provider.SetEncoding(&encoding);

    for (uint32 i = 0; i < count; ++i) {
        uint32 kind = 1;
        if (second) {
            if (!r.Bits(2, kind))
                return false;
        } else {
            uint32 type = 0;
            if (!r.Bits(1, type))
                return false;
            if (type != 0) {
                ZP_LOG(Log::Error, "<%s><%s> LoadTileBuildings: Invalid building type: %d",
                       "DBReader", "DBReader::CDBReader::LoadTileBuildings",
                       static_cast<int32>(type));
                return false;
            }
        }
        TOutlineDrawBuilding* b = provider.NewBuilding();
        if (!b || !ReadOutlineBuilding(r, *b, kind))
            return false;
        if (!second)
            pos = (pos + 7) & ~uint64(7);
    }
    if (second)
        pos = (pos + 7) & ~uint64(7);
    return pos == static_cast<uint64>(size) * 8;
}

} // namespace DBReader
