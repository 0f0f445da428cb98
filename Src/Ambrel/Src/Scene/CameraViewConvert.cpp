// The camera view's conversions: scene points to pixels, rays through pixels, picks through the
// scene core and the distances they measure, the view angles the user sees, and placements that
// show a geographic point or rectangle.

#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"

#include <cmath>

namespace zp {

namespace {
using V2 = Vec2<double>;
using V3 = Vec3<double>;

constexpr double KDegToRad = 0.017453292519943295;
constexpr double KRadToDeg = 57.29577951308232;
// Rows of the scan below the centre, in pixels.
constexpr int32 KScanStep = 8;
// Degrees within which an up direction counts as level.
constexpr double KLevelTolerance = 1e-9;

double Degrees(double radians)
{
    return radians * KRadToDeg;
}

V3 Normalized(V3 v)
{
    v.Normalize();
    return v;
}
} // namespace

// ---- scene points and pixels ----

Vec2<double> C3DCameraView::WorldToScreen(const V3& point, bool* inFront) const
{
    const Vec4<double> clip = m_viewProjection * Vec4<double>(point.x, point.y, point.z, 1.0);
    // Without a drawable viewport there is no projection; w = 0 is the eye plane.
    if (!IsViewportValid() || clip.w == 0.0) {
        if (inFront)
            *inFront = false;
        return V2(0.0, 0.0);
    }
    const double z = clip.z / clip.w;
    if (inFront)
        *inFront = z >= -1.0 && z <= 1.0;
    return V2((clip.x / clip.w + 1.0) * 0.5 * m_width, (1.0 - clip.y / clip.w) * 0.5 * m_height);
}

Vec2<float> C3DCameraView::WorldToScreenF(const Vec3<float>& point, bool* inFront) const
{
    const V2 p = WorldToScreen(V3(point.x, point.y, point.z), inFront);
    return Vec2<float>(float(p.x), float(p.y));
}

Vec3<double> C3DCameraView::GetRayPoints(float x, float y, V3& nearPoint, V3& farPoint,
                                         double distance, V3* third) const
{
    double l = 0.0, o = 0.0, m = 0.0, h = 0.0;
    double zNear = 0.0001, zFar = 100.0;
    if (m_frustum) {
        const double* t = m_frustum->GetTangents(); // top, bottom, left, right
        if (m_useFrustumExtents) {
            l = t[0];
            o = t[1];
            m = t[2];
            h = t[3];
        } else {
            const double* a = m_frustum->GetViewAngles().angles;
            l = o = std::tan((a[0] > a[2] ? a[0] : a[2]) * 0.5 * KDegToRad);
            m = h = GetAspectRatio() * l;
        }
        zNear = m_frustum->GetNear();
        zFar = m_frustum->GetFar();
    }
    // Without a valid viewport every pixel is the centre.
    const bool valid = IsViewportValid();
    const double u = valid ? x / double(m_width) : 0.5;
    const double v = valid ? y / double(m_height) : 0.5;
    V3 c, right(1, 0, 0), up(0, 1, 0), back(0, 0, 1);
    if (m_cameraRaw) {
        const Mat3<double>& r = m_cameraRaw->GetRotationMatrix();
        c = m_cameraRaw->GetPosition();
        right = r.GetColumn(0);
        up = r.GetColumn(1);
        back = r.GetColumn(2);
    }
    const V3 dir = right * ((h + m) * u - m) + up * (l - (o + l) * v) - back;
    nearPoint = c + dir * zNear;
    farPoint = c + dir * zFar;
    if (distance > 0.0) {
        const V3 p = c + dir * distance;
        if (third)
            *third = p;
        return p;
    }
    return farPoint;
}

void C3DCameraView::GetRay(float x, float y, V3& nearPoint, V3& farPoint) const
{
    GetRayPoints(x, y, nearPoint, farPoint, 0.0, nullptr);
}

void C3DCameraView::ScreenToGlobe(V3& out, int32 x, int32 y, const V3& centre, double radius) const
{
    V3 n, f;
    GetRay(float(x + 0.5), float(y + 0.5), n, f);
    int32 count = 0;
    V3 hits[2];
    out = Geometry3D<double>::RayGlobeIntersect(n, f - n, centre, radius, count, hits) ? hits[0]
                                                                                       : KNoHit;
}

// ---- picks and distances ----

bool C3DCameraView::PickRay(const V3& nearPoint, const V3& farPoint, TScenePick& hit)
{
    if (!m_attached || !m_scene)
        return false;
    return m_scene->Pick(nearPoint, farPoint, hit, this);
}

bool C3DCameraView::Pick(float x, float y, TScenePick& hit)
{
    V3 n, f;
    GetRay(x, y, n, f);
    return PickRay(n, f, hit);
}

bool C3DCameraView::GetDistanceAt(float x, float y, V3& hit, double& meters)
{
    TScenePick pick;
    if (!m_cameraRaw || !Pick(x, y, pick))
        return false;
    hit = pick.point;
    meters = CameraUtils::GlobeUnitsToMeters(pick.point.Distance(m_cameraRaw->GetPosition()));
    return true;
}

bool C3DCameraView::GetDistanceAtPixel(float x, float y, double& meters)
{
    V3 hit;
    return GetDistanceAt(x, y, hit, meters);
}

bool C3DCameraView::GetDistanceAtCenter(double& meters)
{
    return GetDistanceAtPixel(float(DoubleToInt<int32>(m_width * 0.5)),
                              float(DoubleToInt<int32>(m_height * 0.5)), meters);
}

bool C3DCameraView::GetDistanceAtRelative(const V2& relative, V3& hit, double& meters)
{
    return GetDistanceAt(float(DoubleToInt<int32>(m_width * relative.x)),
                         float(DoubleToInt<int32>(m_height * relative.y)), hit, meters);
}

double C3DCameraView::GetDistanceAtFocus()
{
    double meters = 0.0;
    if (m_focusSet) {
        V3 hit;
        if (GetDistanceAtRelative(m_focus, hit, meters))
            return meters;
    }
    return GetDistanceAtCenter(meters) ? meters : -1.0;
}

bool C3DCameraView::GetMinDistanceOnGrid(int32 columns, int32 rows, double& meters)
{
    if (!m_attached || columns <= 0 || rows <= 1)
        return false;
    const double cell = double(m_width) / columns, row = double(m_height) / rows;
    bool found = false;
    double best = 0.0;
    // Row 0 is the top of the screen, mostly sky at a tilt: it is skipped.
    for (int32 i = 1; i < rows; ++i) {
        for (int32 j = 0; j < columns; ++j) {
            double d = 0.0;
            if (!GetDistanceAtPixel(float(cell * (j + 0.5)), float(row * (i + 0.5)), d))
                continue;
            if (!found || d < best)
                best = d;
            found = true;
        }
    }
    if (!found || !(best > 0.0))
        return false;
    meters = best;
    return true;
}

bool C3DCameraView::PickAtCenter(V3& hit, Vec2<float>& pixel)
{
    const Vec2<float> p(float(m_width * 0.5), float(m_height * 0.5));
    TScenePick pick;
    if (!Pick(p.x, p.y, pick))
        return false;
    hit = pick.point;
    pixel = p;
    return true;
}

bool C3DCameraView::PickAtFocus(V3& hit, Vec2<float>& pixel)
{
    V2 focus;
    Vec2<int32> size;
    GetFocusPoint(focus, size);
    const Vec2<float> p(float(m_width * focus.x), float(m_height * focus.y));
    TScenePick pick;
    if (!Pick(p.x, p.y, pick))
        return false;
    hit = pick.point;
    pixel = p;
    return true;
}

bool C3DCameraView::TryGetFocusGroundPoint(V3& out)
{
    Vec2<float> pixel;
    if (PickAtFocus(out, pixel) || PickAtCenter(out, pixel))
        return true;
    out = m_cameraRaw ? Normalized(m_cameraRaw->GetPosition()) : V3();
    return false;
}

Vec3<double> C3DCameraView::GetFocusGroundPoint(V3& out)
{
    TryGetFocusGroundPoint(out);
    return out;
}

bool C3DCameraView::PickScanDown(V3& hit, Vec2<float>& pixel, int32& height)
{
    const float x = float(m_width * 0.5);
    for (int32 y = m_height / 2; y < m_height; y += KScanStep) {
        TScenePick pick;
        if (!Pick(x, float(y), pick))
            continue;
        hit = pick.point;
        pixel = Vec2<float>(x, float(y));
        height = m_height;
        return true;
    }
    return false;
}

bool C3DCameraView::PickBelowCenter(V3& hit)
{
    return PickBelowCenterRefined(hit, 0);
}

bool C3DCameraView::PickBelowCenterRefined(V3& hit, int32 refine)
{
    const float x = float(m_width * 0.5);
    for (int32 y = m_height / 2; y < m_height; y += KScanStep) {
        TScenePick first;
        if (!Pick(x, float(y), first))
            continue;
        // Move from the hitting row towards the row the scene reported, by 1 / (refine + 1).
        const double row = first.row - (first.row - y) / (refine + 1);
        TScenePick second;
        if (!Pick(x, float(refine == 0 ? double(y) : row), second))
            return false;
        hit = second.point;
        return true;
    }
    return false;
}

void C3DCameraView::GetGlobeUnderCamera(V3& centre, double& radius)
{
    centre = V3();
    radius = 1.0;
    if (!m_attached || !m_scene || !m_cameraRaw)
        return;
    const IPickedObject* globe = m_scene->GlobeUnder(m_cameraRaw->GetPosition());
    if (!globe)
        return;
    const V3 c = globe->GetCenter();
    const double r = globe->GetRadius();
    centre = (c.x != c.x || c.y != c.y || c.z != c.z) ? V3() : c;
    radius = (r < 0.0 || r != r) ? 1.0 : r;
}

double C3DCameraView::GetGlobeViewAltitude()
{
    return m_attached && m_scene ? m_scene->GetViewAltitude(this) : 0.0;
}

// ---- view angles ----

double C3DCameraView::GetHeading(bool fullCircle)
{
    if (!m_cameraRaw)
        return 0.0;
    const double h =
        m_cameraRaw->GetHeading(m_cameraRaw->GetPosition(), m_cameraRaw->GetOrientation(), true);
    return !fullCircle && h > 180.0 ? h - 360.0 : h;
}

double C3DCameraView::GetPitch()
{
    if (!m_cameraRaw)
        return 0.0;
    const V3 radial = m_cameraRaw->GetRadialDirection();
    return 180.0 - Degrees(CameraUtils::AngleBetween(m_cameraRaw->GetDirection(), radial));
}

double C3DCameraView::GetRoll()
{
    if (!m_cameraRaw)
        return 0.0;
    const V3 radial = m_cameraRaw->GetRadialDirection();
    const double c = Degrees(CameraUtils::AngleBetween(m_cameraRaw->GetRightDirection(), radial));
    // Looking straight down, up is level with the ground and the angle to the radial is 90
    // give or take a rounding: that is an upright camera, not one turned over.
    if (Degrees(CameraUtils::AngleBetween(m_cameraRaw->GetUpDirection(), radial)) <=
        90.0 + KLevelTolerance)
        return 90.0 - c;
    const double r = c + 90.0;
    return r > 180.0 ? r - 360.0 : r;
}

bool C3DCameraView::TryGetViewAngleAtFocus(double& degrees)
{
    V3 hit;
    Vec2<float> pixel;
    if (!m_cameraRaw || !PickAtFocus(hit, pixel)) {
        degrees = GetPitch();
        return false;
    }
    V3 centre;
    double radius = 1.0;
    m_cameraRaw->GetGlobeCenterAndRadius(centre, radius);
    degrees = Degrees(
        CameraUtils::AngleBetween(m_cameraRaw->GetPosition() - hit, Normalized(hit - centre)));
    return true;
}

double C3DCameraView::GetViewAngleAtFocus()
{
    double degrees = 0.0;
    TryGetViewAngleAtFocus(degrees);
    return degrees;
}

double C3DCameraView::GetBearing(const V3& a, const V3& b)
{
    const V3 na = Normalized(a), nb = Normalized(b);
    // Closer than a metre the direction between them is noise: the way the camera looks,
    // turned round.
    if (CameraUtils::GlobeUnitsToMeters(na.Distance(nb)) < 1.0) {
        const double h = GetHeading(false);
        return h < 0.0 ? h + 180.0 : h - 180.0;
    }
    return CameraUtils::Bearing(CameraUtils::CartesianToGeoDegrees(na),
                                CameraUtils::CartesianToGeoDegrees(nb));
}

// ---- terrain and geographic placements ----

double C3DCameraView::TerrainElevationAt(const V3& point)
{
    // Not exact, mode 1; 0 while the camera has no elevation source.
    if (!m_cameraRaw)
        return 0.0;
    bool available = false;
    return m_cameraRaw->GetTerrainElevationAt(point, available, true, false);
}

double C3DCameraView::GetGroundElevation(const V2& point)
{
    return TerrainElevationAt(CameraUtils::GeoToUnitVectorDegrees(point.x, point.y));
}

bool C3DCameraView::FitGeoRect(const V2& a, const V2& b, V3& pa, V3& pb, V3& centre,
                               int32& elevation, double& distance, double& diagonal)
{
    pa = CameraUtils::GeoToUnitVectorDegrees(a.x, a.y);
    pb = CameraUtils::GeoToUnitVectorDegrees(b.x, b.y);
    V3 s = CameraUtils::GeoToUnitVectorDegrees(a.x, b.y);
    V3 r = CameraUtils::GeoToUnitVectorDegrees(b.x, a.y);
    V2 middle;
    centre = CameraUtils::GreatCircleMidpoint(a, b, middle);

    V3 globeCentre;
    double radius = 1.0;
    if (m_cameraRaw)
        m_cameraRaw->GetGlobeCenterAndRadius(globeCentre, radius);

    int32 e = DoubleToInt<int32>(TerrainElevationAt(pa));
    for (const V3* p : {&pb, &s, &r, &centre}) {
        const int32 v = DoubleToInt<int32>(TerrainElevationAt(*p));
        e = v > e ? v : e;
    }
    elevation = e;
    const double lifted = CameraUtils::MetersToGlobeUnits(e) + radius;
    if (radius < lifted) {
        for (V3* p : {&pa, &pb, &s, &r, &centre})
            Vector3::Normalize(*p, lifted);
    }

    diagonal = CameraUtils::GlobeUnitsToMeters(pa.Distance(pb));
    const double ns = std::fmax(pa.Distance(s), r.Distance(pb));
    const double ew = std::fmax(pa.Distance(r), s.Distance(pb));

    double vertical = 2.0 * m_halfFieldOfView;
    double horizontal = GetHorizontalFieldOfView();
    if (m_visibleRectSet) {
        const TSceneRect& v = m_visibleRect;
        vertical *= std::fabs(double(v.bottom - v.top)) / (m_height == 0 ? 1 : m_height);
        horizontal *= std::fabs(double(v.right - v.left)) / (m_width == 0 ? 1 : m_width);
    }
    distance = std::fmax(ns / 2.0 / std::tan(vertical * 0.5 * KDegToRad),
                         ew / 2.0 / std::tan(horizontal * 0.5 * KDegToRad));
    return e > 0;
}

void C3DCameraView::LookAtGeo(const V3& point)
{
    if (!m_cameraRaw)
        return;
    const double ground = GetGroundElevation(V2(point.x, point.y));
    m_cameraRaw->MoveToGeo(V3(point.x, point.y, point.z + ground));
}

void C3DCameraView::ShowGeoRect(const V2& a, const V2& b)
{
    V3 pa, pb, centre;
    int32 elevation = 0;
    double distance = 0.0, diagonal = 0.0;
    FitGeoRect(a, b, pa, pb, centre, elevation, distance, diagonal);
    if (!m_cameraRaw)
        return;
    const V2 geo = CameraUtils::CartesianToGeoDegrees(centre);
    m_cameraRaw->MoveToGeo(V3(geo.x, geo.y, CameraUtils::GlobeUnitsToMeters(distance)));
}

int32 C3DCameraView::ScaleByPitch(double& value, double pitch, bool divide)
{
    // Single precision as the touch controller expects it.
    const float s = float(std::sin((90.0 - pitch) * KDegToRad));
    const float c = m_height < m_width ? 0.06f : 0.1f;
    const float f = s > 0.26f ? c + (1.0f - c) * (s - 0.26f) / 0.74f : c;
    if (divide)
        value /= f;
    else
        value *= f;
    return m_height;
}

double C3DCameraView::GetTerrainElevationAt(const Vec3<double>& position,
                                            const Quat<double>& orientation) const
{
    if (!HasElevationProvider())
        return 0.0;
    int32 value = 0;
    if (!m_cameraRaw->GetElevationSource()->GetElevationAtPose32(
            position, CameraUtils::RightOf(orientation), CameraUtils::UpOf(orientation),
            CameraUtils::ForwardOf(orientation), value))
        return 0.0;
    return static_cast<double>((value + 16) >> 5);
}

double C3DCameraView::GetTerrainElevationAtCamera() const
{
    if (!m_cameraRaw)
        return 0.0;
    return GetTerrainElevationAt(m_cameraRaw->GetPosition(), m_cameraRaw->GetOrientation());
}

} // namespace zp
