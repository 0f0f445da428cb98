// The software globe: a geo-referenced world image drawn as a globe seen from space, with a
// halo ring fading a colour into the destination.
//
// Only block corners are projected. The disc's bounding square is cut into blocks of about
// R/10 x R/20 pixels; a block wholly on the globe is filled by linear interpolation of the
// source coordinates of three corners (the block fillers); a block that reaches the rim goes
// pixel by pixel (the rim handler): halo pixels are blended, and the globe pixels of each row
// form one span whose ends are interpolated from the first and last span rows' projections.
//
//   +-----------------------------+  outer square: R + halo about the centre
//   |   rim  |  rim  |  rim  |    |
//   |--------+-------+-------+----|  inner square: R / 1.414 about the centre, where every
//   |   rim  | fill  | fill  |rim |  block lies on the globe
//   |--------+-------+-------+----|
//
// Source coordinates are in 1/64 pixel; x wraps around the source's width (the short way
// across the seam), y is clamped. Corners shared with the left and upper neighbours are reused
// through a one-row corner cache.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zp {

using namespace offscreen;

namespace {

struct GeoPoint
{
    int32 x = 0, y = 0; // x == 0 marks an empty cache entry (a point at x 0 is re-projected)
    bool ok = false;
};

class GlobeRenderer
{
public:
    GlobeRenderer(Offscreen& dst, const Offscreen& src, GlobeProjection& proj,
                  const GeoImageBounds& b, int32 halo, uint32 haloColour, bool bilinear)
        : m_dst(dst), m_src(src), m_proj(proj), m_b(b), m_bilinear(bilinear)
    {
        m_is16 = dst.GetColorDepth() == clrDepth64k;
        m_db = dst.GetColorDepth() / 8;
        m_sb = src.GetColorDepth() / 8;
        m_cx = proj.m_centreX;
        m_cy = proj.m_centreY;
        m_r = proj.m_radius;
        m_halo = halo < 0 ? 0 : halo;
        const uint32 c = ToPixelOrder(haloColour, dst.GetColorType());
        // Channels in the destination's order: bytes 0-2, or for 5-6-5 low, green, high.
        m_haloCh[0] = static_cast<int32>(c & 0xFF);
        m_haloCh[1] = static_cast<int32>((c >> 8) & 0xFF);
        m_haloCh[2] = static_cast<int32>((c >> 16) & 0xFF);
        m_period = static_cast<int64>(b.width) * 64;
        m_yMax = static_cast<int64>(b.height) * 64 - 1;
        m_outer2 = static_cast<int64>(m_r + m_halo) * (m_r + m_halo);
        m_inner2 = static_cast<int64>(m_r) * m_r;
    }

    void Run();

private:
    int64 Dist2(int32 X, int32 Y) const
    {
        const int64 dx = X - m_cx, dy = Y - m_cy;
        return dx * dx + dy * dy;
    }
    GeoPoint Project(int32 X, int32 Y)
    {
        GeoPoint p;
        p.ok = m_proj.ScreenToGeo(X - m_cx, Y - m_cy, p.x, p.y);
        if (p.ok) { // into [xMin, xMax)
            const int32 span = m_b.xMax > m_b.xMin ? m_b.xMax - m_b.xMin : m_b.xMin - m_b.xMax;
            if (p.x < m_b.xMin)
                p.x += span;
            else if (p.x >= m_b.xMax)
                p.x -= span;
        }
        return p;
    }
    // Geographic point to 1/64 source pixels (the 32-bit formula; the product is formed in 64
    // bits so that large ranges do not wrap).
    void ToSource(const GeoPoint& p, int64& sx, int64& sy) const
    {
        const int32 dx = m_b.xReversed ? m_b.xMax - p.x : p.x - m_b.xMin;
        const int32 dy = m_b.yReversed ? m_b.yMax - p.y : p.y - m_b.yMin;
        sx = static_cast<int64>(dx / 5000) * m_b.width * 64 / (m_b.xRange / 5000);
        sy = static_cast<int64>(dy / 5000) * m_b.height * 64 / (m_b.yRange / 5000);
    }
    int64 ShortWay(int64 d) const
    {
        const int64 a = d < 0 ? -d : d;
        if (a > m_period / 2)
            return d > 0 ? -(m_period - a) : (m_period - a);
        return d;
    }
    int64 WrapX(int64 x) const { return FloorMod(x, m_period); }
    int64 ClampY(int64 y) const { return y < 0 ? 0 : (y > m_yMax ? m_yMax : y); }

    void Put(uint8* d, int64 x, int64 y, bool bilinear);
    void Fill(int32 L, int32 T, int32 M, int32 B, const GeoPoint& tl, const GeoPoint& tr,
              const GeoPoint& bl);
    void Rim(int32 L, int32 T, int32 M, int32 B);
    void Halo(uint8* d, int64 d2);

    Offscreen& m_dst;
    const Offscreen& m_src;
    GlobeProjection& m_proj;
    const GeoImageBounds& m_b;
    bool m_bilinear;
    bool m_is16 = false;
    int32 m_db = 0, m_sb = 0;
    int32 m_cx = 0, m_cy = 0, m_r = 0, m_halo = 0;
    int32 m_haloCh[3] = {0, 0, 0};
    int64 m_period = 0, m_yMax = 0;
    int64 m_outer2 = 0, m_inner2 = 0;
};

// Writes the source pixel at (x, y) (1/64 px, already wrapped and clamped) to d.
void GlobeRenderer::Put(uint8* d, int64 x, int64 y, bool bilinear)
{
    const int32 px = static_cast<int32>(x >> 6), py = static_cast<int32>(y >> 6);
    const uint8* s = PixelAddress(m_src, px, py);
    if (!bilinear) {
        if (m_is16) {
            d[0] = s[0];
            d[1] = s[1];
        } else {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        return;
    }
    const int32 fx = static_cast<int32>(x & 63), fy = static_cast<int32>(y & 63);
    const int32 step = px < m_b.width - 1 ? m_sb : 0;
    const uint32 down = py < m_b.height - 1 ? m_src.GetRowBytes() : 0;
    const uint8 *s10 = s + step, *s01 = s + down, *s11 = s + down + step;
    auto mix = [&](int32 c00, int32 c10, int32 c01, int32 c11) {
        return ((((c00 * (64 - fy) + c01 * fy) >> 6) * (64 - fx)) +
                (((c10 * (64 - fy) + c11 * fy) >> 6) * fx)) >>
               6;
    };
    if (m_is16) {
        int32 a[3], b[3], c[3], e[3];
        Unpack565(Get16(s), a);
        Unpack565(Get16(s10), b);
        Unpack565(Get16(s01), c);
        Unpack565(Get16(s11), e);
        Put16(d, Pack565(mix(a[0], b[0], c[0], e[0]), mix(a[1], b[1], c[1], e[1]),
                         mix(a[2], b[2], c[2], e[2])));
    } else {
        for (int32 k = 0; k < 3; ++k)
            d[k] = static_cast<uint8>(mix(s[k], s10[k], s01[k], s11[k]));
    }
}

void GlobeRenderer::Halo(uint8* d, int64 d2)
{
    const int64 w = (m_outer2 - d2) * 200 / (m_outer2 - m_inner2);
    auto blend = [&](int32 halo, int32 dest) {
        return static_cast<int32>((w * halo + (256 - w) * dest) >> 8);
    };
    if (m_is16) {
        int32 c[3];
        Unpack565(Get16(d), c);
        Put16(d, Pack565(blend(m_haloCh[0], c[0]), blend(m_haloCh[1], c[1]),
                         blend(m_haloCh[2], c[2])));
    } else {
        for (int32 k = 0; k < 3; ++k)
            d[k] = static_cast<uint8>(blend(m_haloCh[k], d[k]));
    }
}

void GlobeRenderer::Fill(int32 L, int32 T, int32 M, int32 B, const GeoPoint& tl, const GeoPoint& tr,
                         const GeoPoint& bl)
{
    int64 g, l, o, t, r, v;
    ToSource(tl, g, l);
    ToSource(tr, o, t);
    ToSource(bl, r, v);
    const int64 bw = M - L, bh = B - T;
    const int64 dx = ShortWay(o - g) / bw, dy = (t - l) / bw;
    const int64 rx = ShortWay(r - g) / bh, ry = (v - l) / bh;
    for (int64 k = 0; k < bh; ++k) {
        int64 x = g + k * rx, y = l + k * ry;
        uint8* d = PixelAddress(m_dst, L, T + static_cast<int32>(k));
        for (int64 i = 0; i < bw; ++i, d += m_db) {
            x = WrapX(x);
            y = ClampY(y);
            Put(d, x, y, m_bilinear);
            x += dx;
            y += dy;
        }
    }
}

void GlobeRenderer::Rim(int32 L, int32 T, int32 M, int32 B)
{
    struct Span
    {
        int32 row, first, end;
    };
    Span spans[64];
    int32 count = 0;
    for (int32 Y = T; Y < B; ++Y) {
        uint8* d = PixelAddress(m_dst, L, Y);
        for (int32 X = L; X < M; ++X, d += m_db) {
            const int64 d2 = Dist2(X, Y);
            if (d2 >= m_outer2)
                continue;
            if (d2 >= m_inner2) {
                Halo(d, d2);
                continue;
            }
            Span s{Y, X, X + 1};
            while (s.end < M && Dist2(s.end, Y) < m_inner2)
                ++s.end;
            if (count < 64)
                spans[count++] = s;
            d += static_cast<int64>(s.end - 1 - X) * m_db;
            X = s.end - 1;
        }
    }
    if (count == 0)
        return;
    // The first and last span rows' ends are projected; rows between are interpolated. A point
    // off the globe there leaves the block's globe pixels as they were.
    const GeoPoint f0 = Project(spans[0].first, spans[0].row);
    const GeoPoint f1 = Project(spans[0].end - 1, spans[0].row);
    const GeoPoint l0 = Project(spans[count - 1].first, spans[count - 1].row);
    const GeoPoint l1 = Project(spans[count - 1].end - 1, spans[count - 1].row);
    if (!f0.ok || !f1.ok || !l0.ok || !l1.ok)
        return;
    int64 sx0, sy0, sx1, sy1, ex0, ey0, ex1, ey1;
    ToSource(f0, sx0, sy0);
    ToSource(f1, ex0, ey0);
    ToSource(l0, sx1, sy1);
    ToSource(l1, ex1, ey1);
    const int64 n = spans[count - 1].row - spans[0].row;
    const int64 dsx = n ? ShortWay(sx1 - sx0) / n : 0, dsy = n ? (sy1 - sy0) / n : 0;
    const int64 dex = n ? ShortWay(ex1 - ex0) / n : 0, dey = n ? (ey1 - ey0) / n : 0;
    for (int32 k = 0; k < count; ++k) {
        const Span& s = spans[k];
        const int64 rowsIn = s.row - spans[0].row;
        const int64 startX = sx0 + rowsIn * dsx, startY = sy0 + rowsIn * dsy;
        const int64 endX = ex0 + rowsIn * dex, endY = ey0 + rowsIn * dey;
        const int64 len = s.end - s.first;
        const int64 stepX = ShortWay(endX - startX) / len, stepY = (endY - startY) / len;
        int64 x = startX, y = startY;
        uint8* d = PixelAddress(m_dst, s.first, s.row);
        for (int64 i = 0; i < len; ++i, d += m_db) {
            x = WrapX(x);
            y = ClampY(y);
            Put(d, x, y, false); // the rim takes the nearest source pixel
            x += stepX;
            y += stepY;
        }
    }
}

void GlobeRenderer::Run()
{
    const int32 W = m_dst.GetWidth(), H = m_dst.GetHeight();
    const int32 half = DoubleToInt<int32>(m_r / 1.414);
    const int32 inL = m_cx - half, inT = m_cy - half, inR = m_cx + half, inB = m_cy + half;
    const int32 outer = m_r + m_halo;
    const int32 oL = std::max(m_cx - outer, 0), oT = std::max(m_cy - outer, 0);
    const int32 oR = std::min(m_cx + outer, W), oB = std::min(m_cy + outer, H);
    if (oL >= oR || oT >= oB)
        return;
    const int32 E = std::max(10, m_r / 10);
    const int32 F = std::min(std::max(m_r / 20, 5), 64);
    const bool polar = E > 10 || F > 5;
    std::vector<GeoPoint> cache(static_cast<size_t>((oR - oL) / 10 + 2));
    int32 lastW = -1, lastH = -1;
    for (int32 T = oT; T < oB;) {
        m_proj.m_rowState = 1;
        int32 bw = E, bh = F;
        if (polar) {
            GeoPoint mid;
            mid.ok = m_proj.ScreenToGeo((oL + oR) / 2 - m_cx, T - m_cy, mid.x, mid.y);
            if (mid.ok && (mid.y < -7000000 || mid.y > 7000000)) {
                bw = 10;
                bh = 5;
            }
        }
        if (bw != lastW || bh != lastH)
            for (GeoPoint& p : cache)
                p = GeoPoint{};
        lastW = bw;
        lastH = bh;
        const int32 B = std::min(T + bh, oB);
        bool prevFilled = false;
        GeoPoint prevTR;
        size_t col = 0;
        for (int32 L = oL; L < oR; L += bw, ++col) {
            const int32 M = std::min(L + bw, oR);
            const bool inside = L >= inL && M <= inR && T >= inT && B <= inB;
            const bool rim = !inside && (Dist2(L, T) >= m_inner2 || Dist2(L, B) >= m_inner2 ||
                                         Dist2(M, T) >= m_inner2 || Dist2(M, B) >= m_inner2);
            if (rim) {
                Rim(L, T, M, B);
                cache[col] = GeoPoint{};
                prevFilled = false;
                continue;
            }
            auto valid = [&](size_t c) { return c < cache.size() && cache[c].x != 0; };
            const GeoPoint tl = prevFilled ? prevTR : (valid(col) ? cache[col] : Project(L, T));
            const GeoPoint tr = valid(col + 1) ? cache[col + 1] : Project(M, T);
            const GeoPoint bl = Project(L, B);
            cache[col] = bl.ok ? bl : GeoPoint{};
            if (!tl.ok || !tr.ok || !bl.ok) {
                prevFilled = false; // off the globe where it should not be: left unchanged
                continue;
            }
            Fill(L, T, M, B, tl, tr, bl);
            prevTR = tr;
            prevFilled = true;
        }
        if (col < cache.size())
            cache[col] = GeoPoint{};
        T = B;
    }
}

bool TrueColour(int32 depth)
{
    return depth == clrDepthRGB || depth == clrDepthRGBA;
}

// Centre, radius and halo within 2^28 pixels keep every sum and square of the renderer inside
// its integer types; a negative radius describes no globe (a negative halo counts as none).
bool SaneGeometry(const GlobeProjection& p, int32 halo)
{
    constexpr int32 KLimit = 1 << 28;
    return p.m_radius >= 0 && p.m_radius < KLimit && halo < KLimit && p.m_centreX > -KLimit &&
           p.m_centreX < KLimit && p.m_centreY > -KLimit && p.m_centreY < KLimit;
}

} // namespace

bool Offscreen::TransformBlt(const Offscreen& source, GlobeProjection& projection,
                             const GeoImageBounds& bounds, int32 type, int32 haloWidth,
                             uint32 haloColour)
{
    if (GetColorType() != source.GetColorType()) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    const bool pair16 = d == clrDepth64k && s == clrDepth64k;
    // The description must fit the source (the fillers read bounds.width x bounds.height
    // pixels), its ranges must not divide by zero, and the geometry must stay in range.
    if ((!pair16 && !(TrueColour(d) && TrueColour(s))) || type < 0 || type > 2 ||
        bounds.width < 1 || bounds.height < 1 || bounds.width > source.GetWidth() ||
        bounds.height > source.GetHeight() || bounds.xRange / 5000 == 0 ||
        bounds.yRange / 5000 == 0 || !SaneGeometry(projection, haloWidth)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    bool bilinear = false;
    if (type != 0) {
        const int32 a = pair16 ? bounds.width : GetWidth();
        const int32 b = pair16 ? bounds.height : GetHeight();
        bilinear = 2.0 * projection.m_radius > 1.5 * std::min(a, b);
    }
    LockGuard ls(source), ld(*this);
    GlobeRenderer(*this, source, projection, bounds, haloWidth, haloColour, bilinear).Run();
    return true;
}

} // namespace zp
