// The view volume: building corners and planes from the camera axes, point, box and point-set
// tests, edge intersections and polygon clipping.

#include "Ambrel/Scene/Frustum3D.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <cstring>

namespace zp {

namespace {
using V3 = Vec3<double>;

constexpr double KDegToRad = 0.017453292519943295;
constexpr double KParallelEpsilon = 1e-9;
// Coordinates closer to 0 than this leave clipping as exactly 0.
constexpr double KSnapToZero = 0.0001;

int32 SideOf(const Plane3<double>& plane, const V3& p)
{
    const double s = plane.SignedDistance(p);
    return s < 0.0 ? 2 : (s > 0.0 ? 1 : 0);
}

// The box corner picked by three selection bits: bit set -> maximum of that coordinate.
V3 PickCorner(uint32 bits, const V3& boxMin, const V3& boxMax)
{
    return V3((bits & 1) ? boxMax.x : boxMin.x, (bits & 2) ? boxMax.y : boxMin.y,
              (bits & 4) ? boxMax.z : boxMin.z);
}

// Segment a-b against the plane; the point counts when 0 <= t <= 1.
bool SegmentHit(const Plane3<double>& plane, const V3& a, const V3& b, V3& out)
{
    const V3 dir = b - a;
    const double denominator = plane.n.Dot(dir);
    if (std::fabs(denominator) < KParallelEpsilon)
        return false;
    const double t = -plane.SignedDistance(a) / denominator;
    if (t < 0.0 || t > 1.0)
        return false;
    out = a + dir * t;
    return true;
}

V3 Snapped(const V3& p)
{
    return V3(std::fabs(p.x) < KSnapToZero ? 0.0 : p.x, std::fabs(p.y) < KSnapToZero ? 0.0 : p.y,
              std::fabs(p.z) < KSnapToZero ? 0.0 : p.z);
}

constexpr int32 KBoxEdges[12][2] = {{2, 6}, {4, 6}, {4, 0}, {4, 5}, {1, 5}, {5, 7},
                                    {3, 7}, {6, 7}, {0, 1}, {1, 3}, {2, 3}, {0, 2}};
constexpr int32 KDepthEdges[6][2] = {{2, 6}, {4, 6}, {4, 0}, {1, 5}, {5, 7}, {3, 7}};

int32 RoundHalfAway(double v, bool clamp)
{
    if (clamp)
        v = v < -2147483647.0 ? -2147483647.0 : (v > 2147483646.0 ? 2147483646.0 : v);
    return DoubleToIntRound<int32>(v);
}

bool DepthEdgesXZ(const V3* corners, const Plane3<double>& plane, int32& count, int32* out,
                  bool clamp)
{
    count = 0;
    for (const auto& e : KDepthEdges) {
        V3 p;
        if (SegmentHit(plane, corners[e[0]], corners[e[1]], p)) {
            out[2 * count] = RoundHalfAway(p.x, clamp);
            out[2 * count + 1] = RoundHalfAway(p.z, clamp);
            ++count;
        }
    }
    return true;
}
} // namespace

C3DFrustum::C3DFrustum()
{
    // The single-precision 0.4, widened.
    for (double& t : m_tangents)
        t = double(0.4f);
}

C3DFrustum::C3DFrustum(const C3DFrustum& other)
    : m_separating(other.m_separating), m_view(other.m_view), m_near(other.m_near),
      m_far(other.m_far)
{
    std::memcpy(static_cast<void*>(m_corners), other.m_corners, sizeof(m_corners));
    std::memcpy(static_cast<void*>(m_planes), other.m_planes, sizeof(m_planes));
    std::memcpy(m_selection, other.m_selection, sizeof(m_selection));
    std::memcpy(m_tangents, other.m_tangents, sizeof(m_tangents));
    if (other.m_scratch && other.m_scratchCapacity > 0) {
        const uint64 bytes = uint64(other.m_scratchCapacity) * sizeof(V3);
        m_scratch = static_cast<V3*>(CoreAlloc(bytes));
        if (m_scratch) {
            std::memcpy(static_cast<void*>(m_scratch), other.m_scratch, bytes);
            m_scratchCapacity = other.m_scratchCapacity;
        }
    }
}

C3DFrustum::~C3DFrustum()
{
    FreeBuffers();
}

void C3DFrustum::FreeBuffers()
{
    m_separating.release();
    if (m_scratch)
        CoreFree(m_scratch);
    m_scratch = nullptr;
    m_scratchCapacity = 0;
}

void C3DFrustum::SetViewAngles(const TFrustumAngles& angles)
{
    m_view = angles;
    if (angles.angles[0] == 0.0 && angles.angles[1] == 0.0) {
        for (double& t : m_tangents)
            t = 0.0;
        return;
    }
    for (int32 k = 0; k < 4; ++k)
        m_tangents[k] = std::tan(angles.angles[k] * KDegToRad);
}

uint8 C3DFrustum::SelectionOf(const V3& n)
{
    uint8 s = 0;
    s |= n.x < 0.0 ? 1 : 8;
    s |= n.y < 0.0 ? 2 : 16;
    s |= n.z < 0.0 ? 4 : 32;
    return s;
}

void C3DFrustum::Build(const V3& a0, const V3& a1, const V3& a2, const V3& e, double s)
{
    const double* t = m_tangents;
    const V3 rays[4] = {a2 + a1 * t[1] + a0 * t[2], a2 + a1 * t[1] - a0 * t[3],
                        a2 - a1 * t[0] + a0 * t[2], a2 - a1 * t[0] - a0 * t[3]};
    // The near face sits slightly beyond the near distance so that what the projection clips
    // at the near plane is never reported inside.
    for (int32 k = 0; k < 4; ++k) {
        m_corners[k] = e - rays[k] * (m_near * 1.01);
        m_corners[k + 4] = e - rays[k] * m_far;
    }
    const V3* c = m_corners;
    V3 nearNormal(a2.x / s, a2.y, a2.z);
    nearNormal.Normalize();
    m_planes[0].FromNormalAndPoint(nearNormal, c[0]);
    m_planes[1].FromPoints(c[4], c[7], c[5]);
    m_planes[2].FromPoints(c[0], c[6], c[4]);
    m_planes[3].FromPoints(c[5], c[7], c[1]);
    m_planes[5].FromPoints(c[7], c[6], c[2]);
    m_planes[4].FromPoints(c[5], c[0], c[4]);
    for (int32 i = 5; i >= 0; --i)
        m_selection[i] = SelectionOf(m_planes[i].n);

    m_separating.clear();
    const V3 axes[3] = {V3(0, 0, 1), V3(0, 1, 0), V3(1, 0, 0)};
    constexpr int32 KEdges[4][2] = {{3, 7}, {2, 6}, {1, 5}, {0, 4}};
    for (const V3& axis : axes) {
        for (const auto& edge : KEdges) {
            const V3& a = c[edge[0]];
            Plane3<double> candidate(axis.Cross(c[edge[1]] - a), 0.0);
            candidate.d = -candidate.n.Dot(a);
            int32 common = -1;
            bool same = true;
            for (int32 k = 7; k >= 0 && same; --k) {
                if (k == edge[0] || k == edge[1])
                    continue;
                const int32 side = SideOf(candidate, c[k]);
                if (common < 0)
                    common = side;
                else if (side != common)
                    same = false;
            }
            if (!same)
                continue;
            if (common == 1) {
                candidate.n = -candidate.n;
                candidate.d = -candidate.d;
            }
            TSeparatingPlane record;
            record.plane = candidate;
            record.selection = SelectionOf(candidate.n);
            m_separating.push_back(record); // a failed growth leaves the plane out
        }
    }
}

bool C3DFrustum::ContainsPoint(const V3& p) const
{
    for (const auto& plane : m_planes)
        if (plane.SignedDistance(p) > 0.0)
            return false;
    return true;
}

int32 C3DFrustum::ClassifyPoint(const V3& p, double r) const
{
    for (const auto& plane : m_planes) {
        const double delta = plane.SignedDistance(p);
        if (delta > r)
            return 2;
        if (delta >= -r)
            return 1;
    }
    return 0;
}

int32 C3DFrustum::ClassifyBox(const V3& boxMin, const V3& boxMax) const
{
    int32 result = 0;
    for (int32 i = 5; i >= 0; --i) {
        const uint32 bits = m_selection[i];
        if (m_planes[i].SignedDistance(PickCorner(bits, boxMin, boxMax)) > 0.0)
            return 2;
        if (m_planes[i].SignedDistance(PickCorner(bits >> 3, boxMin, boxMax)) > 0.0)
            result = 1;
    }
    if (result == 1) {
        for (const auto& sep : m_separating)
            if (sep.plane.SignedDistance(PickCorner(sep.selection, boxMin, boxMax)) > 0.0)
                return 2;
    }
    return result;
}

int32 C3DFrustum::ClassifyPointsBySides(const V3* points, int32 count) const
{
    bool anyPartly = false;
    for (int32 i = 2; i <= 5; ++i) {
        int32 outside = 0;
        for (int32 k = 0; k < count; ++k)
            if (m_planes[i].SignedDistance(points[k]) > 0.0)
                ++outside;
        if (outside == count)
            return 2;
        anyPartly = anyPartly || outside > 0;
    }
    return anyPartly ? 1 : 0;
}

bool C3DFrustum::MarkPointsBySides(const V3* points, int32 count, uint8 marks[4]) const
{
    for (int32 i = 2; i <= 5; ++i) {
        int32 outside = 0;
        for (int32 k = 0; k < count; ++k)
            if (m_planes[i].SignedDistance(points[k]) > 0.0)
                ++outside;
        if (outside == count) {
            marks[i - 2] = 3;
            return false;
        }
        marks[i - 2] = outside > 0 ? 2 : 1;
    }
    return true;
}

int32 C3DFrustum::IsBoxBeyondPlane(const C3DFrustum& f, const V3& boxMin, const V3& boxMax,
                                   int32 plane, V3& out)
{
    out = PickCorner(f.m_selection[plane], boxMin, boxMax);
    return f.m_planes[plane].SignedDistance(out) > 0.0 ? 2 : 0;
}

int32 C3DFrustum::IsBoxPartlyBeyondPlane(const C3DFrustum& f, const V3& boxMin, const V3& boxMax,
                                         int32 plane, V3& out)
{
    out = PickCorner(uint32(f.m_selection[plane]) >> 3, boxMin, boxMax);
    return f.m_planes[plane].SignedDistance(out) > 0.0 ? 2 : 0;
}

bool C3DFrustum::IntersectEdges(const V3* corners, const Plane3<double>& plane, int32& count,
                                V3* out)
{
    count = 0;
    for (const auto& e : KBoxEdges) {
        V3 p;
        if (!SegmentHit(plane, corners[e[0]], corners[e[1]], p))
            continue;
        bool seen = false;
        for (int32 k = 0; k < count && !seen; ++k)
            seen = out[k] == p;
        if (!seen)
            out[count++] = p;
    }
    return true;
}

bool C3DFrustum::IntersectDepthEdges(const V3* corners, const Plane3<double>& plane, int32& count,
                                     V3* out)
{
    count = 0;
    for (const auto& e : KDepthEdges) {
        V3 p;
        if (SegmentHit(plane, corners[e[0]], corners[e[1]], p))
            out[count++] = p;
    }
    return true;
}

bool C3DFrustum::IntersectDepthEdgesXZ(const V3* corners, const Plane3<double>& plane, int32& count,
                                       int32* out)
{
    return DepthEdgesXZ(corners, plane, count, out, false);
}

bool C3DFrustum::IntersectDepthEdgesXZClamped(const V3* corners, const Plane3<double>& plane,
                                              int32& count, int32* out)
{
    return DepthEdgesXZ(corners, plane, count, out, true);
}

int32 C3DFrustum::ClipByPlane(int32 i, const V3* in, int32 count, V3* out, int32& outCount,
                              bool closed) const
{
    const Plane3<double>& plane = m_planes[i];
    outCount = 0;
    int32 result = 2;
    // A single open segment comes out whole or cut: its end is emitted with the edge.
    const bool lone = !closed && count == 2;
    const int32 edges = closed ? count : count - 1;
    for (int32 k = 0; k < edges; ++k) {
        const V3& cur = in[k];
        const V3& next = in[(k + 1) % count];
        const bool curIn = IsOnOrBehind(plane, cur);
        const bool nextIn = IsOnOrBehind(plane, next);
        V3 hit;
        if (curIn && nextIn) {
            out[outCount++] = Snapped(cur);
            if (lone)
                out[outCount++] = Snapped(next);
        } else if (curIn) {
            result = 1;
            out[outCount++] = Snapped(cur);
            if (SegmentHit(plane, cur, next, hit))
                out[outCount++] = Snapped(hit);
            else
                --outCount;
        } else if (nextIn) {
            result = 1;
            if (SegmentHit(plane, next, cur, hit)) {
                out[outCount++] = Snapped(hit);
                if (lone)
                    out[outCount++] = Snapped(next);
            }
        }
    }
    return result;
}

int32 C3DFrustum::ClipPolygon(const V3* in, int32 count, V3* out, int32& outCount, bool closed)
{
    if (int64(3) * count > m_scratchCapacity) {
        if (m_scratch)
            CoreFree(m_scratch);
        m_scratch = static_cast<V3*>(CoreCalloc(uint64(3) * uint64(count), sizeof(V3)));
        if (!m_scratch) {
            m_scratchCapacity = 0;
            return 0;
        }
        m_scratchCapacity = 3 * count;
    }
    outCount = 0;
    int32 result = 2;
    const V3* source = in;
    int32 sourceCount = count;
    for (int32 i = 0; i < 6; ++i) {
        // Even planes write into the scratch buffer, odd ones into the caller's output.
        V3* target = (i % 2 == 0) ? m_scratch : out;
        int32 targetCount = 0;
        if (ClipByPlane(i, source, sourceCount, target, targetCount, closed) == 1)
            result = 1;
        if (targetCount == 0) {
            outCount = 0;
            return result;
        }
        source = target;
        sourceCount = targetCount;
    }
    outCount = sourceCount;
    return result;
}

bool C3DFrustum::IsOnOrBehind(const Plane3<double>& plane, const V3& p)
{
    return SideOf(plane, p) != 1;
}

bool C3DFrustum::LineMeetsRect(int32 x, int32 y, int32 dx, int32 dy, int32 x0, int32 y0, int32 x1,
                               int32 y1)
{
    if (dx == 0 && dy == 0)
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    if (dx == 0)
        return x >= x0 && x <= x1;
    auto cross = [&](int32 qx, int32 qy) {
        return int64(dy) * (int64(qx) - x) - int64(dx) * (int64(qy) - y);
    };
    // c grows with qx when dy > 0 and with qy when dx < 0.
    const int32 hiX = dy >= 0 ? x1 : x0, loX = dy >= 0 ? x0 : x1;
    const int32 hiY = dx <= 0 ? y1 : y0, loY = dx <= 0 ? y0 : y1;
    const int64 largest = cross(hiX, hiY);
    const int64 smallest = cross(loX, loY);
    if (largest < 0)
        return false;
    if (largest == 0)
        return true;
    return smallest <= 0;
}

bool C3DFrustum::LineMeetsBoxProjections(int32 x, int32 y, int32 z, int32 dx, int32 dy, int32 dz,
                                         int32 x0, int32 y0, int32 z0, int32 x1, int32 y1, int32 z1,
                                         uint32 flags)
{
    if ((flags & 1) && !LineMeetsRect(x, z, dx, dz, x0, z0, x1, z1))
        return false;
    if ((flags & 2) && !LineMeetsRect(x, y, dx, dy, x0, y0, x1, y1))
        return false;
    if ((flags & 4) && !LineMeetsRect(z, y, dz, dy, z0, y0, z1, y1))
        return false;
    return true;
}

} // namespace zp
