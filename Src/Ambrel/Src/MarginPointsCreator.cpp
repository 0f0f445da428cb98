#include "Ambrel/MarginPointsCreator.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KPi = 3.14159265358979323846;
constexpr double KEpsilon = 1e-6;

int32 Round(double value)
{
    return DoubleToInt32Round(value);
}

CMarginPointsCreator::TPoint Sub(const CMarginPointsCreator::TPoint& p,
                                 const CMarginPointsCreator::TPoint& q)
{
    return {p.x - q.x, p.y - q.y};
}

CMarginPointsCreator::TPoint Add(const CMarginPointsCreator::TPoint& p,
                                 const CMarginPointsCreator::TPoint& q)
{
    return {p.x + q.x, p.y + q.y};
}

} // namespace

CMarginPointsCreator::CMarginPointsCreator()
{
    for (int32 k = 0; k < 32; ++k) {
        const double angle = (5.625 + 11.25 * k) * KPi / 180.0;
        m_cos[k] = float(std::cos(angle));
        m_sin[k] = float(std::sin(angle));
    }
}

void CMarginPointsCreator::SetHorizontalScale(float h)
{
    if (!(h > 0.0f)) {
        ZP_LOG(Log::Warning, "<%s><%s> Refused horizontal scale %f", "Ambrel",
               "CMarginPointsCreator::SetHorizontalScale", double(h));
        return;
    }
    m_inverseScale.store(1.0f / h, std::memory_order_relaxed);
    m_scale.store(h, std::memory_order_relaxed);
}

int32 CMarginPointsCreator::GetSector(int32 dx, int32 dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    const double a = std::fabs(double(dx));
    const double b = std::fabs(double(dy));
    if (dx >= 0 && dy >= 0) {
        if (a >= 4 * b)
            return 0;
        if (a >= 2 * b)
            return 1;
        if (a >= 1.5 * b)
            return 2;
        if (a >= b)
            return 3;
        if (a >= 0.75 * b)
            return 4;
        if (a >= 0.5 * b)
            return 5;
        if (a >= 0.25 * b)
            return 6;
        return 7;
    }
    if (dx < 0 && dy >= 0) {
        if (a <= 0.25 * b)
            return 8;
        if (a <= 0.5 * b)
            return 9;
        if (a <= 0.75 * b)
            return 10;
        if (a <= b)
            return 11;
        if (a < 1.5 * b)
            return 12;
        if (a <= 2 * b)
            return 13;
        if (a < 4 * b)
            return 14;
        return 15;
    }
    if (dx < 0) {
        if (a > 4 * b)
            return 16;
        if (a > 2 * b)
            return 17;
        if (a > 1.5 * b)
            return 18;
        if (a > b)
            return 19;
        if (a > 0.75 * b)
            return 20;
        if (a > 0.5 * b)
            return 21;
        if (a > 0.25 * b)
            return 22;
        return 23;
    }
    if (a < 0.25 * b)
        return 24;
    if (a < 0.5 * b)
        return 25;
    if (a < 0.75 * b)
        return 26;
    if (a < b)
        return 27;
    if (a < 1.5 * b)
        return 28;
    if (a < 2 * b)
        return 29;
    if (a < 4 * b)
        return 30;
    return 31;
}

int32 CMarginPointsCreator::SectorOf(const TPoint& from, const TPoint& to, double h) const
{
    const double dx = double(to.x) - double(from.x);
    const double dy = double(to.y) - double(from.y);
    return GetSector(Round(dx * h), DoubleToInt32(dy));
}

CMarginPointsCreator::TPoint CMarginPointsCreator::SideOffset(int32 sector, double halfWidth,
                                                              double h) const
{
    return {Round(m_sin[sector] * halfWidth / h), Round(-m_cos[sector] * halfWidth)};
}

CMarginPointsCreator::TPoint CMarginPointsCreator::CapOffset(int32 sector, double halfWidth,
                                                             double h) const
{
    return {Round(m_cos[sector] * halfWidth / h), Round(m_sin[sector] * halfWidth)};
}

bool CMarginPointsCreator::CreateMarginPoints(const TPoint* points, int32 count, int32* outCount,
                                              float w1, TPoint* outA, float w2, TPoint* outB,
                                              bool noCaps, const int32* srcValues,
                                              int32* dstValues) const
{
    *outCount = 0;
    if (count < 2 || !points)
        return false;
    // One scale for the whole line, even when the render thread sets the next frame's.
    const double h = m_scale.load(std::memory_order_relaxed);
    if (!(h > 0.0)) {
        ZP_LOG(Log::Warning, "<%s><%s> No horizontal scale set", "Ambrel",
               "CMarginPointsCreator::CreateMarginPoints");
        return false;
    }
    TPoint* outputs[2] = {outA && w1 > 0.0f ? outA : nullptr, outB && w2 > 0.0f ? outB : nullptr};
    const double halfWidths[2] = {32.0 * w1, 32.0 * w2};
    if (!outputs[0] && !outputs[1])
        return true;
    const bool values = srcValues && dstValues;
    int32 written = 0;
    for (int32 o = 0; o < 2; ++o) {
        TPoint* out = outputs[o];
        if (!out)
            continue;
        const double H = halfWidths[o];
        int32 n = 0;
        int32 v = 0; // value slots (filled on the first used array only)
        const bool fillValues = values && written == 0;
        auto pair = [&](const TPoint& left, const TPoint& right, int32 value) {
            out[n++] = left;
            out[n++] = right;
            if (fillValues) {
                dstValues[v++] = value;
                dstValues[v++] = value;
            }
        };
        // Start.
        const int32 s0 = SectorOf(points[0], points[1], h);
        const TPoint n0 = SideOffset(s0, H, h);
        if (!noCaps) {
            const TPoint t0 = CapOffset(s0, H, h);
            pair(Sub(Sub(points[0], n0), t0), Sub(Add(points[0], n0), t0),
                 values ? srcValues[0] : 0);
        }
        pair(Sub(points[0], n0), Add(points[0], n0), values ? srcValues[0] : 0);
        // Joins.
        for (int32 i = 1; i + 1 < count; ++i) {
            const TPoint& p = points[i];
            const int32 value = values ? srcValues[i] : 0;
            const int32 sa = SectorOf(points[i - 1], p, h);
            const int32 sb = SectorOf(p, points[i + 1], h);
            const double ca = m_cos[sa], sna = m_sin[sa], cb = m_cos[sb], snb = m_sin[sb];
            const double d = ca * cb + sna * snb;
            if (std::fabs(d - 1.0) <= KEpsilon) {
                const TPoint off = SideOffset(sa, H, h);
                pair(Sub(p, off), Add(p, off), value);
            } else if (std::fabs(d + 1.0) <= KEpsilon || d <= 0.0) {
                const TPoint offA = SideOffset(sa, H, h);
                const TPoint offB = SideOffset(sb, H, h);
                pair(Sub(p, offA), Add(p, offA), value);
                pair(Sub(p, offB), Add(p, offB), value);
            } else {
                const double x = snb * ca - cb * sna;
                const TPoint m = {Round(H * (ca - cb) / (h * x)), Round(H * (sna - snb) / x)};
                pair(Sub(p, m), Add(p, m), value);
            }
        }
        // End, from the reversed last segment: its left side is the forward right side.
        const TPoint& last = points[count - 1];
        const int32 sr = SectorOf(last, points[count - 2], h);
        const TPoint nr = SideOffset(sr, H, h);
        const int32 lastValue = values ? srcValues[count - 1] : 0;
        pair(Add(last, nr), Sub(last, nr), lastValue);
        if (!noCaps) {
            const TPoint tr = CapOffset(sr, H, h);
            pair(Sub(Add(last, nr), tr), Sub(Sub(last, nr), tr), lastValue);
        }
        written = n;
    }
    *outCount = written;
    return true;
}

void CMarginPointsCreator::CreateSegmentQuads(const TPoint* points, int32 count, float w,
                                              int32* outCount, TPoint* out, float* texCoords,
                                              float repeatLength, float uInset) const
{
    *outCount = 0;
    const double h = m_scale.load(std::memory_order_relaxed);
    if (count < 2 || !points || !out || !(h > 0.0))
        return;
    const double H = 32.0 * double(DoubleToInt32(w));
    int32 n = 0;
    for (int32 i = 1; i < count; ++i) {
        const TPoint& a = points[i - 1];
        const TPoint& b = points[i];
        const TPoint off = SideOffset(SectorOf(a, b, h), H, h);
        out[n] = Sub(a, off);
        out[n + 1] = Add(a, off);
        out[n + 2] = Sub(b, off);
        out[n + 3] = Add(b, off);
        if (texCoords) {
            const double gx = (double(b.x) - double(a.x)) * h;
            const double gy = double(b.y) - double(a.y);
            const double length = std::sqrt(gx * gx + gy * gy);
            const double repeat = 2.0 * 32.0 * double(w) * double(repeatLength);
            int32 repeats = repeat > 0.0 ? Round(length / repeat) : 0;
            if (repeats == 0)
                repeats = 1;
            float* t = texCoords + 2 * n;
            const float vs[4] = {0.0f, 0.0f, float(repeats), float(repeats)};
            for (int32 k = 0; k < 4; ++k) {
                t[2 * k] = (k & 1) ? 1.0f - uInset : uInset;
                t[2 * k + 1] = vs[k];
            }
        }
        n += 4;
    }
    *outCount = n;
}

void CMarginPointsCreator::CreatePatternTiles(const TPoint* points, int32 count, float halfWidth,
                                              int32* outCount, TPoint* out, float* texCoords,
                                              const float rect[3]) const
{
    *outCount = 0;
    const double h = m_scale.load(std::memory_order_relaxed);
    if (count < 2 || !points || !out || !(halfWidth > 0.0f) || !(h > 0.0))
        return;
    const double tile = 2.0 * double(halfWidth);
    int32 n = 0;
    // Emits the piece of segment (from = the end nearer the last point, to) between tile
    // positions t0 and t1 (in tiles from `from`), v running from D at t0 to v0 at t1.
    auto quad = [&](const TPoint& from, const TPoint& to, double u, double t0, double t1,
                    double D) {
        const double dx = double(to.x) - double(from.x);
        const double dy = double(to.y) - double(from.y);
        const double gx = dx * h;
        const double length = u * tile;
        // Forward direction (first point to last) is from `to` toward `from`.
        const double fx = -gx / length, fy = -dy / length;
        const double lx = -fy * halfWidth / h, ly = fx * halfWidth;
        const double ax = from.x + dx * t0 / u, ay = from.y + dy * t0 / u; // near last point
        const double bx = from.x + dx * t1 / u, by = from.y + dy * t1 / u; // near first point
        TPoint* q = out + n;
        q[0] = {Round(bx + lx), Round(by + ly)};
        q[1] = {Round(bx - lx), Round(by - ly)};
        q[2] = {Round(ax + lx), Round(ay + ly)};
        q[3] = {Round(ax - lx), Round(ay - ly)};
        if (texCoords) {
            float* t = texCoords + 2 * n;
            const float v[8] = {rect[2], rect[1],  rect[0], rect[1],
                                rect[2], float(D), rect[0], float(D)};
            for (int32 k = 0; k < 8; ++k)
                t[k] = v[k];
        }
        n += 4;
    };
    double carried = 0.0; // covered fraction of a tile begun in a later segment
    for (int32 i = count - 1; i >= 1; --i) {
        const TPoint& from = points[i];
        const TPoint& to = points[i - 1];
        const double gx = (double(to.x) - double(from.x)) * h;
        const double gy = double(to.y) - double(from.y);
        const double u = std::sqrt(gx * gx + gy * gy) / tile;
        if (!(u > 0.0))
            continue;
        double start = 0.0;
        if (carried > 0.0) {
            const double need = 1.0 - carried;
            if (u < need) {
                carried += u;
                continue;
            }
            const double ext = (1.0 - need) * 0.5; // (1 - f) / f / 2 of the piece, in tiles
            quad(from, to, u, -ext, need + ext, 1.0);
            start = need;
            carried = 0.0;
        }
        const double rest = u - start;
        double whole = std::floor(rest);
        double remainder = rest - whole;
        double end = start + whole;
        if (i == 1 && whole >= 1.0 && remainder > 0.5) {
            whole += 1.0;
            remainder = 0.0;
            end = u;
        }
        if (whole >= 1.0)
            quad(from, to, u, start, end, whole);
        carried = remainder;
    }
    *outCount = n;
}

} // namespace zp
