#pragma once

// C3DFrustum: the view volume of a scene camera, a truncated pyramid of eight corners and six
// planes plus up to twelve separating planes, against which points, point sets, boxes and
// polygons are tested or clipped. The camera view owns one; the globe culler tests tile corner
// sets against its side planes, the traffic layer and the label layers test their points.
//
//            4 ---------- 5        corners 0-3: near face, 4-7: far face;
//           /|           /|        corner k + 4 lies on the ray of corner k.
//          0 ---------- 1 |        plane 0 near, 1 far, 2-5 the four sides.
//          | 6 ---------|-7        Every plane's normal points out of the volume: a positive
//          |/           |/         signed distance (n . p + d) means outside.
//          2 ---------- 3
//
// Units are scene units; angles in degrees. Allocation failures are not errors of the caller:
// ClipPolygon answers 0, a separating plane that cannot be stored is left out.
//
// Threads: owned and used by the render thread; nothing here locks.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Geometry3D.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

struct TSeparatingPlane
{
    Plane3<double> plane;
    uint8 selection = 0;
};

// The four view angles (top, bottom, left, right; degrees) and four further values that the
// owner keeps with them.
struct TFrustumAngles
{
    double angles[4] = {};
    double extra[4] = {};
};

class C3DFrustum : public zpAlloc
{
public:
    using V3 = Vec3<double>;

    C3DFrustum();
    C3DFrustum(const C3DFrustum& other);
    C3DFrustum& operator=(const C3DFrustum&) = delete;
    ~C3DFrustum();

    void FreeBuffers();

    // Stores the angles; tangents become 0 when the first two angles are both 0, otherwise
    // tan(angle k). Takes effect at the next Build.
    void SetViewAngles(const TFrustumAngles& angles);
    // Rebuilds corners and planes for a camera whose axes are a0 (right), a1 (up), a2 (backward:
    // the camera looks along -a2) at eye e; s scales a2.x in the near plane's normal (1 here).
    void Build(const V3& a0, const V3& a1, const V3& a2, const V3& e, double s);

    bool ContainsPoint(const V3& p) const;
    // 2 outside a plane by more than r; 1 within r of a plane (the first such plane decides);
    // 0 deeper than r inside all six.
    int32 ClassifyPoint(const V3& p, double r) const;
    // Axis-aligned box: 0 inside, 1 intersecting, 2 outside.
    int32 ClassifyBox(const V3& boxMin, const V3& boxMax) const;
    // Against the four side planes: 2 all points outside one, 0 all inside all four, 1 else.
    int32 ClassifyPointsBySides(const V3* points, int32 count) const;
    // The per-side notes of ClassifyPointsBySides into marks[0..3]; 3 and false for a side that
    // has every point outside (later bytes unwritten).
    bool MarkPointsBySides(const V3* points, int32 count, uint8 marks[4]) const;
    static int32 IsBoxBeyondPlane(const C3DFrustum& f, const V3& boxMin, const V3& boxMax,
                                  int32 plane, V3& out);
    static int32 IsBoxPartlyBeyondPlane(const C3DFrustum& f, const V3& boxMin, const V3& boxMax,
                                        int32 plane, V3& out);

    // Intersections of the corner box's edges with a plane (distinct ones for IntersectEdges).
    static bool IntersectEdges(const V3* corners, const Plane3<double>& plane, int32& count,
                               V3* out);
    static bool IntersectDepthEdges(const V3* corners, const Plane3<double>& plane, int32& count,
                                    V3* out);
    // (x, z) rounded half away from zero to 32-bit pairs (out holds 2 * count values).
    static bool IntersectDepthEdgesXZ(const V3* corners, const Plane3<double>& plane, int32& count,
                                      int32* out);
    static bool IntersectDepthEdgesXZClamped(const V3* corners, const Plane3<double>& plane,
                                             int32& count, int32* out);

    // One Sutherland-Hodgman pass against plane i: 1 when an edge crossed it, else 2. Open lists
    // (closed false) leave out the last edge.
    int32 ClipByPlane(int32 plane, const V3* in, int32 count, V3* out, int32& outCount,
                      bool closed) const;
    // All six planes: 0 scratch allocation failed, 1 some plane cut, 2 none did. out must hold
    // the grown polygon (3 * count points) and must not overlap in.
    int32 ClipPolygon(const V3* in, int32 count, V3* out, int32& outCount, bool closed);

    // True when on or behind the plane (side 0 or 2).
    static bool IsOnOrBehind(const Plane3<double>& plane, const V3& p);
    static bool LineMeetsRect(int32 x, int32 y, int32 dx, int32 dy, int32 x0, int32 y0, int32 x1,
                              int32 y1);
    // flags: 1 the (x, z) projection, 2 (x, y), 4 (z, y).
    static bool LineMeetsBoxProjections(int32 x, int32 y, int32 z, int32 dx, int32 dy, int32 dz,
                                        int32 x0, int32 y0, int32 z0, int32 x1, int32 y1, int32 z1,
                                        uint32 flags);
    // Bits 0-2: n.x, n.y, n.z < 0 (the nearest box corner); bits 3-5: >= 0 (the farthest).
    static uint8 SelectionOf(const V3& normal);

    // ---- state the camera view writes and reads directly ----
    double GetNear() const { return m_near; }
    double GetFar() const { return m_far; }
    void SetNearFar(double zNear, double zFar)
    {
        m_near = zNear;
        m_far = zFar;
    }
    const V3* GetCorners() const { return m_corners; }
    const Plane3<double>& GetPlane(int32 i) const { return m_planes[i]; }
    uint8 GetSelection(int32 i) const { return m_selection[i]; }
    const vector<TSeparatingPlane>& GetSeparating() const { return m_separating; }
    const TFrustumAngles& GetViewAngles() const { return m_view; }
    // tan(top), tan(bottom), tan(left), tan(right).
    const double* GetTangents() const { return m_tangents; }
    int32 GetScratchCapacity() const { return m_scratchCapacity; }

private:
    V3 m_corners[8];
    Plane3<double> m_planes[6];
    uint8 m_selection[6] = {};
    vector<TSeparatingPlane> m_separating;
    TFrustumAngles m_view;
    double m_tangents[4];
    double m_near = 0.0001;
    double m_far = 100.0;
    V3* m_scratch = nullptr; // owned, from the memory manager
    int32 m_scratchCapacity = 0;
};

// The other names the neighbouring subsystems use for the same volume.
using Frustum = C3DFrustum;
using DFrustum = C3DFrustum;

} // namespace zp
