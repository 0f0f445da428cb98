#pragma once

// Depth-independent geometry of the antialiased primitives: the walk of a one-pixel line in
// 22.10 fixed point and the edge coverage of an antialiased scanline. Each depth supplies the
// pixel writes.

#include "Platform/Graphics/SoftDrawContext.h"

#include <cstdlib>
#include <utility>

namespace zp {
namespace softdraw {

// Walks the segment p-q (already clipped, ends distinct, not vertical) along its major axis (x
// when the differences are equal) in increasing major order. step(x-major, major, minor m in
// 22.10) is called for every major coordinate, ends included.
template <class Step>
void WalkLine(const DrawContext::Point& p, const DrawContext::Point& q, Step step)
{
    const bool xMajor = std::abs(q.y - p.y) <= std::abs(q.x - p.x);
    int64 major1 = xMajor ? p.x : p.y, major2 = xMajor ? q.x : q.y;
    int64 minor1 = xMajor ? p.y : p.x, minor2 = xMajor ? q.y : q.x;
    if (major2 < major1) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    int64 m = minor1 * 1024;
    const int64 slope = ((minor2 - minor1) * 1024) / (major2 - major1);
    for (int64 v = major1; v <= major2; ++v, m += slope)
        step(xMajor, v, m);
}

// The edge pixels and interior bounds of one antialiased scanline between the active edges
// left and right. edge(x, colour weight 0 to 1024) is called for each edge pixel inside
// [bounds.minX, bounds.maxX) (left edge first); shift moves the left edge's pixels and the
// interior start right by that many columns (the draft scanline's one column). On return the
// interior is [from, to), cut to [bounds.minX, bounds.maxX + 1); empty when to <= from.
template <class Edge>
void ScanlineCoverage(const SoftDrawContext::ActiveEdge& left,
                      const SoftDrawContext::ActiveEdge& right, const DrawContext::Rect& bounds,
                      int64 shift, Edge edge, int64& from, int64& to)
{
    auto put = [&](int64 x, int64 weight) {
        if (x >= bounds.minX && x < bounds.maxX)
            edge(x, weight < 0 ? 0 : weight > 1024 ? 1024 : weight);
    };
    int64 start, end;
    {
        const int64 xf = left.xFixed, s = left.slope, X = left.x;
        const int64 n = std::llabs(((xf + s) >> 10) - (xf >> 10));
        const int64 step = n > 0 ? 1024 / n : 0;
        if (n == 0) {
            put(X + shift, 1024 - ((s >> 1) + xf - X * 1024));
            start = X + 1;
        } else if (s < 0) {
            if (X - n <= bounds.maxX && bounds.minX < X) {
                const int64 d = xf - X * 1024, a0 = d * d / (-2 * s);
                for (int64 k = 0; k < n; ++k)
                    put(X - k + shift, 1024 - a0 - k * step);
                const int64 e = (X - n + 1) * 1024 - s - xf;
                put(X - n + shift, e * e / (-2 * s));
            }
            start = X + 1;
        } else if (bounds.minX < X + n && X <= bounds.maxX) {
            const int64 d = (X + 1) * 1024 - xf, a0 = d * d / (2 * s);
            for (int64 k = 0; k < n; ++k)
                put(X + k + shift, a0 + k * step);
            const int64 e = xf + s - (X + n) * 1024;
            put(X + n + shift, 1024 - e * e / (2 * s));
            start = X + n + 1;
        } else {
            start = X;
        }
        start += shift;
    }
    {
        const int64 xf = right.xFixed, s = right.slope, X = right.x;
        const int64 n = std::llabs(((xf + s) >> 10) - (xf >> 10));
        const int64 step = n > 0 ? 1024 / n : 0;
        end = X;
        if (n == 0) {
            put(X, (s >> 1) + xf - X * 1024);
        } else if (s < 0) {
            if (X - n <= bounds.maxX && bounds.minX < X) {
                const int64 d = xf - X * 1024, a0 = d * d / (-2 * s);
                for (int64 k = 0; k < n; ++k)
                    put(X - k, a0 + k * step);
                const int64 e = (X - n + 1) * 1024 - xf - s;
                put(X - n, 1024 - e * e / (-2 * s));
                end = X - n;
            }
        } else if (bounds.minX <= X + n && X <= bounds.maxX) {
            const int64 d = (X + 1) * 1024 - xf, a0 = d * d / (2 * s);
            for (int64 k = 0; k < n; ++k)
                put(X + k, 1024 - a0 - k * step);
            const int64 e = xf + s - (X + n) * 1024;
            put(X + n, e * e / (2 * s));
        }
    }
    from = start > bounds.minX ? start : bounds.minX;
    to = end < int64(bounds.maxX) + 1 ? end : int64(bounds.maxX) + 1;
}

} // namespace softdraw
} // namespace zp
