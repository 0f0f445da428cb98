// Polygon scan conversion: an edge table sorted by top row and an active edge list stepped from
// row to row with integer arithmetic. Pixels are written only through the span and pair
// callbacks, which clip to the bounds' columns; the rows are already inside the bounds.
// Scratch state (edge table, active list, cursor) belongs to the context and keeps its storage.

#include "Platform/Graphics/SoftDrawContext.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <algorithm>

namespace zp {

namespace {

const char* const KUpdateName = "zp::SoftDrawContext::UpdateActiveEdgesList";
const char* const KInitialName = "zp::SoftDrawContext::SetInitialActiveEdgesList";

bool EdgeBefore(const SoftDrawContext::ActiveEdge& a, const SoftDrawContext::ActiveEdge& b)
{
    return a.x < b.x || (a.x == b.x && a.slope < b.slope);
}

bool EntryBefore(const SoftDrawContext::EdgeEntry& a, const SoftDrawContext::EdgeEntry& b)
{
    return a.minY < b.minY;
}

// An in-place heap sort (the order of equal keys is not defined).
template <class T, class Less> void HeapSort(T* first, T* last, Less less)
{
    std::make_heap(first, last, less);
    std::sort_heap(first, last, less);
}

// Brackets pixel work with the offscreen's lock count.
class PixelBracket
{
public:
    explicit PixelBracket(const Offscreen& image) : m_image(image) { m_image.Lock(); }
    ~PixelBracket() { m_image.Unlock(); }
    PixelBracket(const PixelBracket&) = delete;
    PixelBracket& operator=(const PixelBracket&) = delete;

private:
    const Offscreen& m_image;
};

bool EmptyClip(const DrawContext::Rect& r)
{
    return r.maxX < r.minX || r.maxY < r.minY;
}

} // namespace

// --- Edge records --------------------------------------------------------------------------------

void SoftDrawContext::BuildEdge(ActiveEdge& e, const Point* points, int32 idx, const uint16* depths,
                                const Point* texCoords, int32 y, bool initial)
{
    const Point& a = points[idx];
    const Point& b = points[idx + 1];
    const bool down = b.y > a.y;
    const int32 upper = down ? idx : idx + 1;
    const int32 lower = down ? idx + 1 : idx;
    const Point& U = points[upper];
    const Point& L = points[lower];
    e = ActiveEdge();
    e.nIdx = idx;
    e.maxY = L.y;
    e.direction = down ? 1 : 0;
    if (initial) {
        // The edge's x at row y, in single precision, truncated toward zero.
        const float fx =
            ((static_cast<float>(L.y) - static_cast<float>(y)) * static_cast<float>(U.x) -
             (static_cast<float>(U.y) - static_cast<float>(y)) * static_cast<float>(L.x)) /
            (static_cast<float>(L.y) - static_cast<float>(U.y));
        e.x = DoubleToInt<int32>(static_cast<double>(fx));
        e.dy = int64(L.y) - y;
    } else {
        e.x = U.x;
        e.dy = int64(L.y) - U.y;
    }
    e.dx = int64(L.x) - e.x;
    e.error = 0;
    e.xFixed = int64(e.x) * 1024;
    e.slope = e.dx * 1024 / e.dy;

    const int64 H = int64(L.y) - U.y;
    const int64 k = int64(y) - U.y;
    if (depths) {
        const uint32 zU = depths[upper], zL = depths[lower];
        if (initial) {
            System::Assert(zU > 0, "ActiveEdge.currentZ > 0", KInitialName, __FILE__, __LINE__);
        } else {
            System::Assert(depths[idx] > 0, "pDepths[ eit->nIdx ] > 0", KUpdateName, __FILE__,
                           __LINE__);
            System::Assert(depths[idx + 1] > 0, "pDepths[ eit->nIdx + 1 ] > 0", KUpdateName,
                           __FILE__, __LINE__);
        }
        const char* function = initial ? KInitialName : KUpdateName;
        e.currentZ = zU;
        e.c1 = static_cast<uint32>(H) * zU;
        if (!initial) {
            const bool fits = int64(e.c1) * zL < int64(uint32(0xFFFFFFFF));
            System::Assert(
                fits,
                down ? "(int64)ActiveEdge.c1 * pDepths[ eit->nIdx + 1 ] < (int64)(uint32)0xffffffff"
                     : "(int64)ActiveEdge.c1 * pDepths[ eit->nIdx ] < (int64)(uint32)0xffffffff",
                function, __FILE__, __LINE__);
        }
        e.c1Numerator = zL * e.c1;
        e.c2 = static_cast<int32>(zL) - static_cast<int32>(zU);
        System::Assert((e.c2 < 0 ? -e.c2 : e.c2) < (1 << 16), "ZP_ABS(ActiveEdge.c2) < (1 << 16)",
                       function, __FILE__, __LINE__);
        System::Assert(e.c1 <= 0x7FFFFFF, "ActiveEdge.c1 < (1 << 27)", function, __FILE__,
                       __LINE__);
        if (initial) {
            const uint32 q = static_cast<uint32>(L.y - y) * static_cast<uint32>(e.c2) + e.c1;
            if (q != 0)
                e.currentZ = e.c1Numerator / q;
        }
    }
    if (m_bTextureCoords && texCoords) {
        const int64 uU = texCoords[upper].x, vU = texCoords[upper].y;
        const int64 uL = texCoords[lower].x, vL = texCoords[lower].y;
        if (depths) {
            const int64 zU = depths[upper], zL = depths[lower];
            e.D = zL * H + k * (zU - zL);
            e.DStep = zU - zL;
            e.uStep = zU * uL - zL * uU;
            e.vStep = zU * vL - zL * vU;
            e.uNumerator = uU * zL * H + k * e.uStep;
            e.vNumerator = vU * zL * H + k * e.vStep;
        } else {
            e.currentZ = 1;
            e.D = H;
            e.DStep = 0;
            e.uStep = uL - uU;
            e.vStep = vL - vU;
            e.uNumerator = uU * H + k * e.uStep;
            e.vNumerator = vU * H + k * e.vStep;
        }
    }
}

void SoftDrawContext::SortActiveEdges()
{
    // In place by insertion: after a step the list is nearly in order (a few crossings or a few
    // new edges), which insertion sorts in close to linear time.
    ActiveEdge* e = m_ActiveEdges.data();
    const uint64 n = m_ActiveEdges.size();
    for (uint64 i = 1; i < n; ++i) {
        if (!EdgeBefore(e[i], e[i - 1]))
            continue;
        const ActiveEdge moving = e[i];
        uint64 j = i;
        for (; j > 0 && EdgeBefore(moving, e[j - 1]); --j)
            e[j] = e[j - 1];
        e[j] = moving;
    }
}

void SoftDrawContext::SetInitialActiveEdgesList(const Point* points, int32 y, const uint16* depths,
                                                const Point* texCoords)
{
    EdgeEntry* first = m_EdgeTable.data();
    EdgeEntry* last = first + m_EdgeTable.size();
    EdgeEntry* end = std::upper_bound(first, last, EdgeEntry{y, 0}, EntryBefore);
    m_nEdgeCursor = static_cast<uint32>(end - first);
    for (EdgeEntry* it = first; it != end; ++it) {
        const Point& a = points[it->nIdx];
        const Point& b = points[it->nIdx + 1];
        const int32 lo = a.y < b.y ? a.y : b.y, hi = a.y < b.y ? b.y : a.y;
        if (!(lo <= y && y < hi))
            continue; // ended at or above y
        ActiveEdge edge;
        BuildEdge(edge, points, it->nIdx, depths, texCoords, y, true);
        if (!m_ActiveEdges.push_back(edge))
            m_bFillFailed = true;
    }
    if (!m_ActiveEdges.empty())
        SortActiveEdges();
}

void SoftDrawContext::UpdateActiveEdgesList(const Point* points, int32 y, const uint16* depths,
                                            const Point* texCoords)
{
    int32 prevX = -2147483647;
    bool reorder = false;
    // Ended edges are dropped and the rest moved up in one pass (the order is kept).
    ActiveEdge* edges = m_ActiveEdges.data();
    const uint64 n = m_ActiveEdges.size();
    uint64 kept = 0;
    for (uint64 i = 0; i < n; ++i) {
        if (edges[i].maxY <= y)
            continue;
        if (kept != i)
            edges[kept] = edges[i];
        ActiveEdge& e = edges[kept++];
        if (e.dx > 0) {
            e.error += e.dx;
            if (e.error > e.dy) {
                const int64 steps = (e.error - 1) / e.dy;
                e.error -= steps * e.dy;
                e.x = static_cast<int32>(e.x + steps);
            }
        } else if (e.dx < 0) {
            e.error += e.dx;
            if (e.error < 0) {
                const int64 steps = (-e.error + e.dy - 1) / e.dy;
                e.error += steps * e.dy;
                e.x = static_cast<int32>(e.x - steps);
            }
        }
        e.xFixed += e.slope;
        const int64 base = int64(e.x) * 1024;
        if (e.xFixed < base)
            e.xFixed = base;
        else if (e.xFixed >= base + 1024)
            e.xFixed = base + 1023;
        if (e.x < prevX)
            reorder = true;
        prevX = e.x;
        if (depths) {
            const uint32 q = static_cast<uint32>(e.maxY - y) * static_cast<uint32>(e.c2) + e.c1;
            if (q != 0)
                e.currentZ = e.c1Numerator / q;
        }
        if (m_bTextureCoords && texCoords) {
            e.D += e.DStep;
            e.uNumerator += e.uStep;
            e.vNumerator += e.vStep;
            if (!depths)
                e.currentZ = 1;
        }
    }
    m_ActiveEdges.resize(kept);
    bool added = false;
    const uint32 size = static_cast<uint32>(m_EdgeTable.size());
    while (m_nEdgeCursor < size && m_EdgeTable[m_nEdgeCursor].minY <= y) {
        const EdgeEntry& entry = m_EdgeTable[m_nEdgeCursor++];
        if (entry.minY != y)
            continue; // cannot happen: rows are visited one by one from the table's first
        ActiveEdge edge;
        BuildEdge(edge, points, entry.nIdx, depths, texCoords, y, false);
        if (m_ActiveEdges.push_back(edge))
            added = true;
        else
            m_bFillFailed = true;
    }
    if (added || reorder)
        SortActiveEdges();
}

// --- Fills ---------------------------------------------------------------------------------------

bool SoftDrawContext::ScanEdges(const Point* points, const Rect& bounds, bool startsAbove,
                                PairCallback pair, const FillBrush& brush, const uint16* depths,
                                const Point* texCoords)
{
    HeapSort(m_EdgeTable.data(), m_EdgeTable.data() + m_EdgeTable.size(), EntryBefore);
    m_nEdgeCursor = 0;
    if (startsAbove)
        SetInitialActiveEdgesList(points, bounds.minY, depths, texCoords);
    else
        UpdateActiveEdgesList(points, bounds.minY, depths, texCoords);
    const bool evenOdd = Current().PolyFillMode == 0;
    for (int32 y = bounds.minY; y <= bounds.maxY; ++y) {
        const ActiveEdge* e = m_ActiveEdges.data();
        const uint64 n = m_ActiveEdges.size();
        if (evenOdd) {
            for (uint64 k = 0; k + 1 < n; k += 2)
                (this->*pair)(e[k], e[k + 1], y, bounds, brush);
        } else if (n > 0) {
            // Directions count relative to the first edge, so the sign convention is irrelevant.
            const int32 d = e[0].direction;
            int32 w = 1;
            for (uint64 k = 0; k + 1 < n; ++k) {
                if (w != 0)
                    (this->*pair)(e[k], e[k + 1], y, bounds, brush);
                w += e[k + 1].direction == d ? 1 : -1;
            }
        }
        if (y == bounds.maxY || (n == 0 && m_nEdgeCursor >= m_EdgeTable.size()))
            break;
        UpdateActiveEdgesList(points, y + 1, depths, texCoords);
    }
    return !m_bFillFailed;
}

bool SoftDrawContext::FillPolygonCore(const Point* points, uint32 count, SpanCallback span,
                                      PairCallback pair, const FillBrush& brush,
                                      const uint16* depths, const Point* texCoords)
{
    if (!points || count < 2 || EmptyClip(m_ClipRect))
        return true;
    Rect bounds(points, count);
    const bool startsAbove = bounds.minY < m_ClipRect.minY;
    if (!bounds.Intersect(m_ClipRect))
        return true;
    m_bFillFailed = false;
    m_EdgeTable.reserve(count);
    m_ActiveEdges.reserve(count / 2);
    m_EdgeTable.clear();
    m_ActiveEdges.clear();
    PixelBracket lock(*this);
    for (uint32 i = 0; i + 1 < count; ++i) {
        const int32 y0 = points[i].y, y1 = points[i + 1].y;
        if (y0 == y1) {
            if (m_nDrawQuality == dqPlain && bounds.minY <= y0 && y0 < bounds.maxY) {
                const int32 xa = points[i].x, xb = points[i + 1].x;
                (this->*span)(xa < xb ? xa : xb, xa < xb ? xb : xa, y0, bounds, brush);
            }
            continue;
        }
        const int32 lo = y0 < y1 ? y0 : y1, hi = y0 < y1 ? y1 : y0;
        if (lo <= bounds.maxY && hi >= bounds.minY &&
            !m_EdgeTable.push_back(EdgeEntry{lo, static_cast<int32>(i)}))
            m_bFillFailed = true;
    }
    return ScanEdges(points, bounds, startsAbove, pair, brush, depths, texCoords);
}

bool SoftDrawContext::FillPolyPolygonCore(const Point* points, const uint32* counts, uint32 n,
                                          SpanCallback span, PairCallback pair,
                                          const FillBrush& brush)
{
    if (!points || !counts || n == 0 || EmptyClip(m_ClipRect))
        return true;
    Rect bounds;
    uint64 total = 0;
    for (uint32 r = 0; r < n; ++r) {
        bounds.ExtendByPoints(points + total, counts[r]);
        total += counts[r];
    }
    if (total < 2 || total > 0x7FFFFFFF)
        return true;
    const bool startsAbove = bounds.minY < m_ClipRect.minY;
    if (!bounds.Intersect(m_ClipRect))
        return true;
    m_bFillFailed = false;
    m_EdgeTable.reserve(total);
    m_ActiveEdges.reserve(total / 2);
    m_EdgeTable.clear();
    m_ActiveEdges.clear();
    PixelBracket lock(*this);
    uint64 base = 0;
    for (uint32 r = 0; r < n; ++r) {
        for (uint64 i = base; counts[r] > 1 && i + 1 < base + counts[r]; ++i) {
            const int32 y0 = points[i].y, y1 = points[i + 1].y;
            if (y0 == y1) {
                if (m_nDrawQuality == dqPlain && bounds.minY <= y0 && y0 < bounds.maxY) {
                    const int32 xa = points[i].x, xb = points[i + 1].x;
                    (this->*span)(xa < xb ? xa : xb, xa < xb ? xb : xa, y0, bounds, brush);
                }
                continue;
            }
            const int32 lo = y0 < y1 ? y0 : y1, hi = y0 < y1 ? y1 : y0;
            if (lo <= bounds.maxY && hi >= bounds.minY &&
                !m_EdgeTable.push_back(EdgeEntry{lo, static_cast<int32>(i)}))
                m_bFillFailed = true;
        }
        base += counts[r];
    }
    return ScanEdges(points, bounds, startsAbove, pair, brush, nullptr, nullptr);
}

// --- Span callbacks ------------------------------------------------------------------------------

void SoftDrawContext::FillSpanClipped(int32 x1, int32 x2, int32 y, const Rect& bounds,
                                      const FillBrush& brush)
{
    const int32 xs = x1 > bounds.minX ? x1 : bounds.minX;
    if (xs > bounds.maxX)
        return;
    const int64 n = int64(x2 < bounds.maxX ? x2 : bounds.maxX) - xs + 1;
    if (n <= 0)
        return;
    if (m_pMask)
        FillHSpanMasked(xs, y, static_cast<int32>(n), brush.colour);
    else
        FillHSpan(xs, y, static_cast<int32>(n), brush.colour);
}

void SoftDrawContext::FillBetweenEdges(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                       const Rect& bounds, const FillBrush& brush)
{
    int64 xs = left.error > 0 ? int64(left.x) + 1 : left.x;
    int64 xe = right.error != 0 ? int64(right.x) : int64(right.x) - 1;
    if (xs < bounds.minX)
        xs = bounds.minX;
    if (xe > bounds.maxX)
        xe = bounds.maxX;
    if (xe < xs || xs > bounds.maxX)
        return;
    const int32 n = static_cast<int32>(xe - xs + 1);
    if (m_pMask)
        FillHSpanMasked(static_cast<int32>(xs), y, n, brush.colour);
    else
        FillHSpan(static_cast<int32>(xs), y, n, brush.colour);
}

void SoftDrawContext::FillTextureSpanClipped(int32 x1, int32 x2, int32 y, const Rect& bounds,
                                             const FillBrush& brush)
{
    if (!brush.texture)
        return; // a state saved over a texture brush holds no brush: nothing to fill with
    const int32 xs = x1 > bounds.minX ? x1 : bounds.minX;
    if (xs > bounds.maxX)
        return;
    const int64 n = int64(x2 < bounds.maxX ? x2 : bounds.maxX) - xs + 1;
    if (n > 0)
        FillTextureSpan(xs, y, static_cast<int32>(n), brush.texture);
}

void SoftDrawContext::FillTextureBetweenEdges(const ActiveEdge& left, const ActiveEdge& right,
                                              int32 y, const Rect& bounds, const FillBrush& brush)
{
    if (!brush.texture)
        return;
    const int32 xs = left.x > bounds.minX ? left.x : bounds.minX;
    const int32 xe = right.x < bounds.maxX ? right.x : bounds.maxX;
    if (xe < xs || xs > bounds.maxX)
        return;
    FillTextureSpan(xs, y, xe - xs + 1, brush.texture);
}

} // namespace zp
