// The antialiased wide-line rasteriser: geometry in 16.16, crossings at 1/16 x 1/4 pixel, a radix
// sort and a coverage sweep. See ThickLineEngine.h for the item layout and the threading rules.

#include "Platform/Graphics/ThickLineEngine.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <cstring>

namespace zp {

namespace {

constexpr uint32 KScratchSize = 0x80000;
// Item fields: bit 0 direction, bits 1..28 x in 1/16 pixel, bits 29.. the sub-scanline.
constexpr int32 KRowShift = 29;
constexpr uint64 KXMask = (uint64(1) << 28) - 1;
// Input coordinates and widths are kept where every 16.16 product below fits 64 bits.
constexpr int32 KMaxCoordinate = 1 << 24;
constexpr int32 KMaxWidth = 1 << 20;
// A segment that alone overflows the item buffer is halved at most this many times.
constexpr int32 KMaxSplits = 24;

TThickLineData* s_processData = nullptr;

int64 Abs64(int64 v)
{
    return v < 0 ? -v : v;
}

int32 ClampCoordinate(int32 v)
{
    return v < -KMaxCoordinate ? -KMaxCoordinate : (v > KMaxCoordinate ? KMaxCoordinate : v);
}

// The length of (dx, dy) in 16.16: two Newton steps from a + b - min(a, b) / 2, with the low 16
// bits of the squares cleared. Beyond 32768 pixels the squares leave 63 bits; the exact root is
// taken there.
int64 FixedLength(int64 dx, int64 dy)
{
    int64 a = Abs64(dx), b = Abs64(dy);
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    if (a >= (int64(1) << 31) || b >= (int64(1) << 31)) {
        const double fa = static_cast<double>(a), fb = static_cast<double>(b);
        return DoubleToInt<int64>(std::sqrt(fa * fa + fb * fb));
    }
    const int64 s = ((a * a) & ~int64(0xFFFF)) + ((b * b) & ~int64(0xFFFF));
    int64 r = a + b - (a < b ? a : b) / 2;
    r = (r + s / r) / 2;
    r = (r + s / r) / 2;
    return r;
}

// Intersection of the line a0->a1 with the line b0->b1: 8 when parallel, else bit 2 when the
// point lies in a0-a1's bounding box and bit 4 when in b0-b1's.
int32 IntersectSegments(const Vec2<int64>& a0, const Vec2<int64>& a1, const Vec2<int64>& b0,
                        const Vec2<int64>& b1, Vec2<int64>& out)
{
    const double rx = double(a1.x - a0.x), ry = double(a1.y - a0.y);
    const double sx = double(b1.x - b0.x), sy = double(b1.y - b0.y);
    const double den = rx * sy - ry * sx;
    if (den == 0.0)
        return 8;
    const double t = (double(b0.x - a0.x) * sy - double(b0.y - a0.y) * sx) / den;
    out.x = a0.x + DoubleToInt<int64>(t * rx);
    out.y = a0.y + DoubleToInt<int64>(t * ry);
    auto inside = [&out](const Vec2<int64>& p, const Vec2<int64>& q) {
        return out.x >= (p.x < q.x ? p.x : q.x) && out.x <= (p.x < q.x ? q.x : p.x) &&
               out.y >= (p.y < q.y ? p.y : q.y) && out.y <= (p.y < q.y ? q.y : p.y);
    };
    return (inside(a0, a1) ? 2 : 0) | (inside(b0, b1) ? 4 : 0);
}

} // namespace

uint32 GetThickLineScratchSize()
{
    return KScratchSize;
}

// --- Work area -----------------------------------------------------------------------------------

TThickLineData::TThickLineData() = default;

TThickLineData::~TThickLineData()
{
    Free();
}

bool TThickLineData::Init()
{
    if (IsReady())
        return true;
    pItems = static_cast<uint64*>(CoreAlloc(KScratchSize));
    pSorted = static_cast<uint64*>(CoreAlloc(KScratchSize));
    if (!pItems || !pSorted || !Points.reserve(64)) {
        Free();
        return false;
    }
    // Directions from 78.75 degrees down to -78.75 degrees in steps of 11.25 degrees: with the
    // two ends across the line, a half disc becomes half of a regular 32-gon, whose outline
    // stays within 0.5 % of the radius of the true circle.
    for (int32 i = 0; i < KHalfCircleSteps; ++i) {
        const double a = (78.75 - 11.25 * i) * 3.14159265358979323846 / 180.0;
        HalfCircle[i] = Vec2<int64>(DoubleToIntRound<int64>(std::cos(a) * 65536.0),
                                    DoubleToIntRound<int64>(std::sin(a) * 65536.0));
    }
    nItems = 0;
    return true;
}

void TThickLineData::Free()
{
    CoreFree(pItems);
    CoreFree(pSorted);
    pItems = pSorted = nullptr;
    vector<Vec2<int64>> none;
    Points.swap(none);
    vector<int32> noCover, noFull;
    Cover.swap(noCover);
    Full.swap(noFull);
    nItems = 0;
}

TThickLineData* TThickLineData::GetProcessInstance()
{
    return s_processData;
}

void TThickLineData::SetProcessInstance(TThickLineData* data)
{
    s_processData = data;
}

// --- Engine: set-up ------------------------------------------------------------------------------

bool _PThickLineEngine::Init()
{
    m_pData = TThickLineData::GetProcessInstance();
    return true;
}

void _PThickLineEngine::SetClipRect(int32 left, int32 top, int32 right, int32 bottom)
{
    // Kept inside the target whatever the caller passes: the spans write without further checks.
    if (m_pTarget) {
        left = left < 0 ? 0 : left;
        top = top < 0 ? 0 : top;
        right = right >= m_pTarget->GetWidth() ? m_pTarget->GetWidth() - 1 : right;
        bottom = bottom >= m_pTarget->GetHeight() ? m_pTarget->GetHeight() - 1 : bottom;
    }
    if (right < left || bottom < top)
        left = top = right = bottom = -1; // empty: [0, 0) after scaling below
    m_clipLeft = left < 0 ? 0 : left * 16;
    m_clipRight = (right + 1) * 16;
    m_clipTop = top < 0 ? 0 : top * 4;
    m_clipBottom = bottom * 4 + 4;
    if (m_pTarget) {
        m_rowBytes = static_cast<int32>(m_pTarget->GetRowBytes());
        m_bytesPerPixel = m_pTarget->GetColorDepth() / 8;
    }
}

// --- Geometry ------------------------------------------------------------------------------------

bool _PThickLineEngine::AddEdge(const FPoint& p, const FPoint& q)
{
    // Sub-scanline k (a quarter pixel) takes the edge's crossing at its centre, 16.16 value
    // k x 16384 + 8192: the edge covers the sub-scanlines whose centres lie in [top, bottom).
    const FPoint& upper = p.y < q.y ? p : q;
    const FPoint& lower = p.y < q.y ? q : p;
    const int64 top = (upper.y + 8191) >> 14, bottom = (lower.y + 8191) >> 14;
    const int64 first = top > m_clipTop ? top : m_clipTop;
    const int64 end = bottom < m_clipBottom ? bottom : m_clipBottom;
    if (first >= end)
        return true;
    if (m_pData->nItems + static_cast<uint64>(end - first) > TThickLineData::KMaxItems)
        return false;
    const uint64 dir = p.y < q.y ? 1 : 0;
    // x in 1/16 pixel at the first centre, then one step per sub-scanline. Double precision
    // keeps the walk exact to far below 1/16 pixel over the longest edge a buffer can hold.
    const double slope = double(lower.x - upper.x) / double(lower.y - upper.y);
    double x =
        (double(upper.x) + (double(first * 16384 + 8192) - double(upper.y)) * slope) / 4096.0;
    const double step = slope * 4.0;
    const double lo = m_clipLeft, hi = m_clipRight;
    uint64* out = m_pData->pItems + m_pData->nItems;
    for (int64 k = first; k < end; ++k, x += step) {
        // Rounded to the nearest 1/16 and clamped to the clip's columns.
        const double xr = x < lo ? lo : (x > hi ? hi : x + 0.5);
        *out++ = (uint64(k) << KRowShift) | (uint64(DoubleToInt<int64>(xr)) << 1) | dir;
    }
    m_pData->nItems += static_cast<uint32>(end - first);
    return true;
}

bool _PThickLineEngine::AddPolygon(const FPoint* points, int32 count)
{
    // Every piece is entered with the orientation of the segment quads, so that the non-zero
    // sweep takes the union of overlapping pieces (opposite windings would cancel).
    double area = 0;
    for (int32 i = 0; i < count; ++i) {
        const FPoint& a = points[i];
        const FPoint& b = points[i + 1 < count ? i + 1 : 0];
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    const bool reverse = area > 0;
    for (int32 i = 0; i < count; ++i) {
        const FPoint& a = points[i];
        const FPoint& b = points[i + 1 < count ? i + 1 : 0];
        if (!(reverse ? AddEdge(b, a) : AddEdge(a, b)))
            return false;
    }
    return true;
}

bool _PThickLineEngine::AddRoundCap(const FPoint& from, const FPoint& centre, int64 halfWidth)
{
    const FPoint d = centre - from;
    const int64 length = FixedLength(d.x, d.y);
    if (length == 0)
        return true;
    const int64 o = (halfWidth * ((d.x * 65536) / length)) >> 16;
    const int64 m = (halfWidth * ((d.y * 65536) / length)) >> 16;
    FPoint* cap = m_pData->CapPoints;
    auto place = [&](int32 i, int64 ux, int64 uy) {
        cap[i] = FPoint(centre.x + ((ux * o - uy * m) >> 16), centre.y + ((uy * o + ux * m) >> 16));
    };
    const int32 steps = TThickLineData::KHalfCircleSteps;
    place(0, 0, 65536);
    for (int32 i = 0; i < steps; ++i)
        place(i + 1, m_pData->HalfCircle[i].x, m_pData->HalfCircle[i].y);
    place(steps + 1, 0, -65536);
    return AddPolygon(cap, steps + 2); // closed back to the first point
}

bool _PThickLineEngine::AddMiterJoin(const Quad& previous, const Quad& current, const FPoint& joint)
{
    FPoint p1 = joint, p2 = joint;
    const int32 c1 = IntersectSegments(current.S1, current.E1, previous.S1, previous.E1, p1);
    const int32 c2 = IntersectSegments(current.S2, current.E2, previous.S2, previous.E2, p2);
    const bool partial1 = c1 == 2 || c1 == 4, partial2 = c2 == 2 || c2 == 4;
    if (c1 == 6 && c2 == 6) {
        // both sides meet inside: the two triangles below
    } else if (c1 == 6 || (partial1 && c2 != 6)) {
        const FPoint quad[4] = {p1, current.S2, p2, previous.E2};
        return AddPolygon(quad, 4);
    } else if (c2 == 6 || (partial2 && !partial1 && c1 != 6)) {
        const FPoint quad[4] = {p2, previous.E1, p1, current.S1};
        return AddPolygon(quad, 4);
    }
    const FPoint t1[3] = {joint, previous.E1, current.S1};
    const FPoint t2[3] = {joint, previous.E2, current.S2};
    return AddPolygon(t1, 3) && AddPolygon(t2, 3);
}

_PThickLineEngine::Quad _PThickLineEngine::MakeQuad(const FPoint& prev, const FPoint& cur, int64 hw)
{
    const FPoint d = cur - prev;
    int64 length;
    if (d.x == 0)
        length = d.y == 0 ? 1 : Abs64(d.y);
    else
        length = FixedLength(d.x, d.y);
    const FPoint n((((d.y * 65536) / length) * hw) >> 16, (((-d.x * 65536) / length) * hw) >> 16);
    return Quad{prev - n, prev + n, cur - n, cur + n};
}

bool _PThickLineEngine::AddQuad(const Quad& q)
{
    const FPoint corners[4] = {q.S1, q.E1, q.E2, q.S2};
    return AddPolygon(corners, 4);
}

bool _PThickLineEngine::AddSegment(const FPoint* pp, const FPoint& prev, const FPoint& cur,
                                   int64 hw, int32 width, Quad& quad, const Quad* previous)
{
    quad = MakeQuad(prev, cur, hw);
    if (width > 2 && pp && previous) {
        const FPoint d = cur - prev, a = prev - *pp;
        const double dot = double(d.x) * double(a.x) + double(d.y) * double(a.y);
        const double lengths = double(FixedLength(d.x, d.y)) * double(FixedLength(a.x, a.y));
        // A turn of more than 60 degrees (cosine below one half) gets a round join.
        const bool round = lengths <= 0.0 || dot < 0.5 * lengths;
        const bool joined = round ? AddRoundCap(cur, prev, hw) && AddRoundCap(*pp, prev, hw)
                                  : AddMiterJoin(*previous, quad, prev);
        if (!joined)
            return false;
    }
    return AddQuad(quad);
}

// --- Drawing -------------------------------------------------------------------------------------

void _PThickLineEngine::DrawPolyline(const Point* points, int32 count, int32 width, uint32 colour)
{
    if (!points || count < 1)
        return;
    vector<FPoint> fixed;
    if (!fixed.reserve(static_cast<uint64>(count)))
        return;
    for (int32 i = 0; i < count; ++i) {
        fixed.push_back(FPoint(int64(ClampCoordinate(points[i].x)) * 65536,
                               int64(ClampCoordinate(points[i].y)) * 65536));
    }
    DrawFixed(fixed.data(), count, width, colour);
}

void _PThickLineEngine::DrawPartialLine(const Point& from, const Point& to, float fraction,
                                        int32 width, uint32 colour)
{
    if (from == to || !(fraction >= 0.0f))
        return;
    const double f = fraction;
    const double fx = double(ClampCoordinate(from.x)) * 65536.0;
    const double fy = double(ClampCoordinate(from.y)) * 65536.0;
    const double tx = double(ClampCoordinate(to.x)) * 65536.0;
    const double ty = double(ClampCoordinate(to.y)) * 65536.0;
    const double limit = double(KMaxCoordinate) * 65536.0;
    auto clamp = [limit](double v) { return v < -limit ? -limit : (v > limit ? limit : v); };
    const FPoint ends[2] = {FPoint(DoubleToInt<int64>(fx), DoubleToInt<int64>(fy)),
                            FPoint(DoubleToInt<int64>(clamp(fx * (1.0 - f) + tx * f)),
                                   DoubleToInt<int64>(clamp(fy * (1.0 - f) + ty * f)))};
    DrawFixed(ends, 2, width, colour);
}

void _PThickLineEngine::DrawFixed(const FPoint* points, int32 count, int32 width, uint32 colour)
{
    TThickLineData* data = m_pData;
    if (!data || !m_pTarget || m_bytesPerPixel < 2 || m_clipLeft >= m_clipRight ||
        m_clipTop >= m_clipBottom)
        return;
    width = width < 0 ? 0 : (width > KMaxWidth ? KMaxWidth : width);
    ScopedLock lock(data->Lock);
    if (!data->IsReady())
        return;
    m_pTarget->Lock();
    m_pBits = m_pTarget->GetImage();
    if (!m_pBits) {
        m_pTarget->Unlock();
        return;
    }
    SetColor(colour);
    data->nItems = 0;
    data->Points.clear();
    const int64 hw = (int64(width) * 65536) / 2;
    FPoint pending[KMaxSplits + 1];
    int32 segments = 0;
    bool stopped = !data->Points.push_back(points[0]);
    Quad quad, previous;
    for (int32 i = 1; i < count && !stopped; ++i) {
        if (points[i] == points[i - 1])
            continue;
        int32 depth = 0;
        FPoint target = points[i];
        for (;;) {
            const uint64 n = data->Points.size();
            const FPoint prev = data->Points[n - 1];
            const FPoint* pp = n >= 2 ? &data->Points[n - 2] : nullptr;
            const uint32 remembered = data->nItems;
            if (!AddSegment(pp, prev, target, hw, width, quad, segments ? &previous : nullptr)) {
                data->nItems = remembered;
                if (remembered != 0) {
                    Flush();
                    continue;
                }
                // The segment alone needs more crossings than the buffer holds: draw its halves.
                const FPoint mid((prev.x + target.x) / 2, (prev.y + target.y) / 2);
                if (depth >= KMaxSplits || mid == prev || mid == target) {
                    stopped = true;
                    break;
                }
                pending[depth++] = target;
                target = mid;
                continue;
            }
            if (!data->Points.push_back(target)) {
                stopped = true;
                break;
            }
            previous = quad;
            ++segments;
            if (depth == 0)
                break;
            target = pending[--depth];
        }
    }
    const uint64 n = data->Points.size();
    if (width > 2 && segments > 0 && n >= 2) {
        for (int32 attempt = 0; attempt < 2; ++attempt) {
            const uint32 remembered = data->nItems;
            if (AddRoundCap(data->Points[1], data->Points[0], hw) &&
                AddRoundCap(data->Points[n - 2], data->Points[n - 1], hw))
                break;
            data->nItems = remembered;
            if (remembered == 0)
                break;
            Flush();
        }
    }
    Flush();
    m_pBits = nullptr;
    m_pTarget->Unlock();
}

// --- Sort and sweep ------------------------------------------------------------------------------

void _PThickLineEngine::SortItems()
{
    TThickLineData* data = m_pData;
    const uint32 n = data->nItems;
    if (n < 2)
        return;
    // Bytes equal in every item need no pass.
    uint64 varying = 0;
    const uint64 first = data->pItems[0];
    for (uint32 i = 1; i < n; ++i)
        varying |= data->pItems[i] ^ first;
    for (int32 shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0)
            continue;
        uint32* counts = data->Histogram;
        std::memset(counts, 0, sizeof(data->Histogram));
        const uint64* src = data->pItems;
        uint64* dst = data->pSorted;
        for (uint32 i = 0; i < n; ++i)
            ++counts[(src[i] >> shift) & 0xFF];
        uint32 offset = 0;
        for (int32 b = 0; b < 256; ++b) {
            const uint32 c = counts[b];
            counts[b] = offset;
            offset += c;
        }
        for (uint32 i = 0; i < n; ++i)
            dst[counts[(src[i] >> shift) & 0xFF]++] = src[i];
        data->pSorted = data->pItems;
        data->pItems = dst;
    }
}

void _PThickLineEngine::Emit(int64 column, int64 row, int64 count, int32 coverage)
{
    // Crossings clamped to the clip's right bound land in the column just past it: nothing is
    // ever written there.
    const int64 left = m_clipLeft / 16, right = m_clipRight / 16; // right exclusive
    int64 end = column + count;
    if (column < left)
        column = left;
    if (end > right)
        end = right;
    if (end <= column || coverage <= 0)
        return;
    FillSpan(static_cast<int32>(column), static_cast<int32>(row), static_cast<int32>(end - column),
             coverage > 256 ? 256 : coverage);
}

void _PThickLineEngine::RenderItems()
{
    // Per pixel row: each sub-scanline's crossings are walked with the non-zero rule, and the
    // covered length of every span (1/16 pixel units, 16 per pixel and sub-scanline) goes into
    // the row's cells: partial ends directly, whole pixels through a running difference. So
    // overlapping pieces give their union, never a sum; a full pixel reaches 4 x 16 x 4 = 256.
    TThickLineData* data = m_pData;
    const uint32 n = data->nItems;
    data->nItems = 0;
    const int64 base = m_clipLeft / 16;
    const uint64 cells = static_cast<uint64>(m_clipRight / 16 - base + 2);
    if (n == 0 || (data->Cover.size() < cells && !data->Cover.resize(cells)) ||
        (data->Full.size() < cells && !data->Full.resize(cells)))
        return;
    const uint64* items = data->pItems;
    int32* cover = data->Cover.data();
    int32* full = data->Full.data();
    uint32 i = 0;
    while (i < n) {
        const uint64 row = (items[i] >> KRowShift) >> 2;
        int64 lo = int64(cells), hi = -1;
        while (i < n && ((items[i] >> KRowShift) >> 2) == row) {
            const uint64 k = items[i] >> KRowShift;
            int32 w = 0;
            int64 start = 0;
            for (; i < n && (items[i] >> KRowShift) == k; ++i) {
                const int64 x = int64((items[i] >> 1) & KXMask) - base * 16;
                if (w == 0)
                    start = x;
                w += (items[i] & 1) ? 1 : -1;
                if (w != 0 || x == start)
                    continue;
                const int64 ca = start >> 4, cb = x >> 4;
                if (ca == cb) {
                    cover[ca] += static_cast<int32>(x - start);
                } else {
                    cover[ca] += static_cast<int32>(16 - (start & 15));
                    full[ca + 1] += 16;
                    full[cb] -= 16;
                    cover[cb] += static_cast<int32>(x & 15);
                }
                lo = ca < lo ? ca : lo;
                hi = cb > hi ? cb : hi;
            }
        }
        // Emit the row as runs of equal coverage, clearing the cells behind.
        int32 running = 0, runCoverage = 0;
        int64 runStart = lo;
        for (int64 c = lo; c <= hi + 1; ++c) {
            int32 coverage = 0;
            if (c <= hi) {
                running += full[c];
                const int32 total = (cover[c] + running) * 4;
                coverage = total > 256 ? 256 : total;
                cover[c] = 0;
                full[c] = 0;
            }
            if (c > hi || coverage != runCoverage) {
                if (runCoverage > 0 && c > runStart)
                    Emit(base + runStart, int64(row), c - runStart, runCoverage);
                runStart = c;
                runCoverage = coverage;
            }
        }
        if (hi + 1 < int64(cells))
            full[hi + 1] = 0;
    }
}

void _PThickLineEngine::Flush()
{
    SortItems();
    RenderItems();
}

// --- 24 and 32 bits ------------------------------------------------------------------------------

void _PThickLineEngine24::SetColor(uint32 colour)
{
    m_c0 = static_cast<uint8>(colour);
    m_c1 = static_cast<uint8>(colour >> 8);
    m_c2 = static_cast<uint8>(colour >> 16);
    m_alpha = static_cast<uint8>(colour >> 24);
    m_packed = colour;
    m_translucent = m_alpha != 0 && m_alpha != 255;
}

void _PThickLineEngine24::FillSpan(int32 x, int32 y, int32 count, int32 coverage)
{
    if (count <= 0 || !m_pBits || m_bytesPerPixel < 3)
        return; // 24 and 32 bits only
    uint8* p =
        m_pBits + static_cast<int64>(y) * m_rowBytes + static_cast<int64>(x) * m_bytesPerPixel;
    const int32 step = m_bytesPerPixel;
    if (coverage == 256 && !m_translucent) {
        for (int32 i = 0; i < count; ++i, p += step) {
            p[0] = m_c0;
            p[1] = m_c1;
            p[2] = m_c2;
        }
        return;
    }
    const uint32 c = m_translucent ? (static_cast<uint32>(coverage) * m_alpha) >> 8
                                   : static_cast<uint32>(coverage);
    const uint32 inv = 256 - c;
    const uint32 k0 = m_c0 * c, k1 = m_c1 * c, k2 = m_c2 * c;
    for (int32 i = 0; i < count; ++i, p += step) {
        p[0] = static_cast<uint8>((p[0] * inv + k0) >> 8);
        p[1] = static_cast<uint8>((p[1] * inv + k1) >> 8);
        p[2] = static_cast<uint8>((p[2] * inv + k2) >> 8);
    }
}

} // namespace zp
