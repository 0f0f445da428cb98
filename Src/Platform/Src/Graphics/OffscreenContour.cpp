// Contour tracing kernels: marks, in an 8-bit result image, the end points of the contour
// segments at one level through an 8- or 16-bit image read as unsigned numbers.
//
// Each 2 x 2 cell of pixels is split into four triangles around its centre vertex:
//
//      v1 ------- v2        v1 = (x, y), v2 = (x + 1, y), v3 = (x + 1, y + 1),
//       | \  1  / |         v4 = (x, y + 1), v0 = the centre (x + 0.5, y + 0.5) with the
//       |  \   /  |         mean value rounded half up.
//       | 4  v0 2 |         Triangle k runs v_k, v0, v_(k+1) (v1 after v4); the signs of its
//       |  /   \  |         three vertices against the level pick one of ten segment kinds
//       | /  3  \ |         from a 27-entry table.
//      v4 ------- v3

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"

#include <algorithm>
#include <cstring>

namespace zp {

using namespace offscreen;

// The cell walk: four corner addresses moving one pixel at a time, and past the row padding
// (and the last column) at each row's end.
struct Offscreen::ContourCells
{
    const uint8* p1 = nullptr; // (x, y)
    const uint8* p2 = nullptr; // (x + 1, y)
    const uint8* p3 = nullptr; // (x + 1, y + 1)
    const uint8* p4 = nullptr; // (x, y + 1)
    uint32 rowPadding = 0;     // bytes from the last column's end to the next row
    int32 width = 0, height = 0;
    int32 row = 0, column = 0;
    int32 bytes = 1; // per pixel
};

namespace {

constexpr uint8 KCases[27] = {0, 0, 8, 0, 2, 5, 7, 6, 9, 0, 3, 4, 1, 3,
                              1, 4, 3, 0, 9, 6, 7, 5, 2, 0, 8, 0, 0};

struct Point
{
    double x, y;
};

inline int32 Sign(int32 h)
{
    return h > 0 ? 1 : (h < 0 ? -1 : 0);
}

// The level crossing on the edge from p to q (their heights differ in sign).
inline Point Crossing(const Point& P, int32 hp, const Point& Q, int32 hq)
{
    const double d = double(hq) - double(hp);
    return Point{(hq * P.x - hp * Q.x) / d, (hq * P.y - hp * Q.y) / d};
}

inline void Mark(Offscreen& result, const Point& p)
{
    // Coordinates lie within the cell, so they are never negative: truncation is the floor.
    *PixelAddress(result, static_cast<int32>(p.x), static_cast<int32>(p.y)) = 255;
}

void Cell(uint32 level, const uint32* d, int32 x, int32 y, Offscreen& result)
{
    const Point v[5] = {{x + 0.5, y + 0.5},
                        {double(x), double(y)},
                        {x + 1.0, double(y)},
                        {x + 1.0, y + 1.0},
                        {double(x), y + 1.0}};
    int32 h[5], s[5];
    for (int32 m = 0; m < 5; ++m) {
        h[m] = static_cast<int32>(d[m]) - static_cast<int32>(level);
        s[m] = Sign(h[m]);
    }
    for (int32 k = 1; k <= 4; ++k) {
        const int32 a = k, c = 0, b = k == 4 ? 1 : k + 1;
        Point from{}, to{};
        switch (KCases[(s[a] + 1) * 9 + (s[c] + 1) * 3 + (s[b] + 1)]) {
        case 1:
            from = v[a], to = v[c];
            break;
        case 2:
            from = v[c], to = v[b];
            break;
        case 3:
            from = v[b], to = v[a];
            break;
        case 4:
            from = v[a], to = Crossing(v[c], h[c], v[b], h[b]);
            break;
        case 5:
            from = v[c], to = Crossing(v[b], h[b], v[a], h[a]);
            break;
        case 6:
            from = v[b], to = Crossing(v[a], h[a], v[c], h[c]);
            break;
        case 7:
            from = Crossing(v[a], h[a], v[c], h[c]), to = Crossing(v[c], h[c], v[b], h[b]);
            break;
        case 8:
            from = Crossing(v[c], h[c], v[b], h[b]), to = Crossing(v[b], h[b], v[a], h[a]);
            break;
        case 9:
            from = Crossing(v[b], h[b], v[a], h[a]), to = Crossing(v[a], h[a], v[c], h[c]);
            break;
        default:
            continue;
        }
        Mark(result, from);
        Mark(result, to);
    }
}

template <typename Read>
bool Trace(uint16 level, Offscreen::ContourCells& it, Offscreen& result, const Read& read)
{
    if (it.width < 2 || it.height < 2)
        return true;
    for (it.row = 0; it.row < it.height - 1; ++it.row) {
        for (it.column = 0; it.column < it.width - 1; ++it.column) {
            uint32 d[5];
            d[1] = read(it.p1);
            d[2] = read(it.p2);
            d[3] = read(it.p3);
            d[4] = read(it.p4);
            const uint32 lo = std::min(std::min(d[1], d[2]), std::min(d[3], d[4]));
            const uint32 hi = std::max(std::max(d[1], d[2]), std::max(d[3], d[4]));
            if (!(level > hi || level < lo)) {
                d[0] = (d[1] + d[2] + d[3] + d[4] + 2) >> 2;
                Cell(level, d, it.column, it.row, result);
            }
            it.p1 += it.bytes;
            it.p2 += it.bytes;
            it.p3 += it.bytes;
            it.p4 += it.bytes;
        }
        // Past the last column and the padding: the next row's first cell.
        const uint32 skip = static_cast<uint32>(it.bytes) + it.rowPadding;
        it.p1 += skip;
        it.p2 += skip;
        it.p3 += skip;
        it.p4 += skip;
    }
    return true;
}

} // namespace

bool Offscreen::TraceContour8(uint16 level, ContourCells& cells, Offscreen& result) const
{
    return Trace(level, cells, result, [](const uint8* p) { return static_cast<uint32>(*p); });
}

bool Offscreen::TraceContour16(uint16 level, ContourCells& cells, Offscreen& result) const
{
    return Trace(level, cells, result, [](const uint8* p) { return Get16(p); });
}

bool Offscreen::TraceContour(uint16 level, Offscreen& output) const
{
    const int32 depth = GetColorDepth();
    if ((depth != clrDepth256 && depth != clrDepth64k) || !m_pData)
        return false;
    if (!output.AllocImage(GetWidth(), GetHeight(), clrDepth256, clrTypeBGR, 4))
        return false;
    LockGuard ls(*this), lo(output);
    std::memset(output.GetImage(), 0, output.GetImageSize());
    ContourCells cells;
    cells.width = GetWidth();
    cells.height = GetHeight();
    cells.bytes = depth / 8;
    const uint32 stride = GetRowBytes();
    cells.rowPadding = stride - static_cast<uint32>(cells.width * cells.bytes);
    cells.p1 = GetImage();
    cells.p2 = cells.p1 + cells.bytes;
    cells.p4 = cells.p1 + (cells.height > 1 ? stride : 0);
    cells.p3 = cells.p4 + cells.bytes;
    return depth == clrDepth256 ? TraceContour8(level, cells, output)
                                : TraceContour16(level, cells, output);
}

} // namespace zp
