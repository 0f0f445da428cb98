// The camera view's step functions: zoom start and step, orbit start and step, the default path
// function of path flights and the terrain clearance of every frame. The globe object's per-view
// data calls the zoom and orbit steps with the eased progress of a running flight; the view
// calls them itself for movements of duration 0.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/CameraView3D.h"

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/EasingDispatch.h"

#include "Platform/Math/DoubleToInt.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KDegToRad = KPi / 180.0;
constexpr double KRadToDeg = 180.0 / KPi;
constexpr double KHighestTerrain = 8848.0; // metres
constexpr double KClearance = 25.0;        // metres

bool IsNaN(double v)
{
    return v != v;
}
bool HasNaN(const Vec3<double>& v)
{
    return IsNaN(v.x) || IsNaN(v.y) || IsNaN(v.z);
}
bool HasNaN(const Quat<double>& q)
{
    return IsNaN(q.x) || IsNaN(q.y) || IsNaN(q.z) || IsNaN(q.w);
}
Vec3<double> WithLength(const Vec3<double>& v, double length)
{
    Vec3<double> n = v;
    n.Normalize();
    return n * length;
}
Quat<double> Rotation(double degrees, const Vec3<double>& axis)
{
    Vec3<double> unit = axis;
    unit.Normalize();
    Quat<double> r;
    r.FromAxisAngle(degrees * KDegToRad, unit);
    r.Normalize();
    return r;
}
Quat<double> SlerpD(const Quat<double>& a, const Quat<double>& b, double t)
{
    if (t >= 1.0)
        return b;
    if (t <= 0.0)
        return a;
    Quat<double> out;
    Quat<double>::Slerp(static_cast<float>(t), a, b, out, true);
    return out;
}
} // namespace

// ---- zoom ----

bool C3DCameraView::StartZoom(double value, const V3& point, int32 durationMs, bool reanchor,
                              bool amountMode, bool targetMode, int32 easing, Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera || IsNaN(value) || (amountMode && value == 0.0) || HasNaN(point))
        return false;
    if (camera->GetFlightType() != eIdle)
        camera->CancelCameraFlight();
    camera->SetFlightType(eIdle);
    TCameraFlight& f = camera->GetFlight();
    f.frameCount = 0;
    m_changed = false;

    f.easingReversed = easing < 0;
    f.easing = static_cast<uint32>(easing < 0 ? -static_cast<int64>(easing) : easing);
    f.zoomPoint = point;
    f.startTimeMs = camera->NowMs();
    m_lastUpdateMs = f.startTimeMs;
    f.durationMs = durationMs;
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.zoomValue = value;
    f.amountMode = amountMode;
    f.accumulatedMove = 0.0;

    V3 centre;
    double radius = 1.0;
    camera->GetGlobeCenterAndRadius(centre, radius);
    const V3 p = f.startPosition;
    const double h = (p - centre).Length() - radius;
    f.zoomingIn = value > 1.0;
    f.reanchor = reanchor;
    // A re-anchored zoom moves straight down; the orbit of each step brings the picked ground
    // point back under the screen point.
    const V3 towards = reanchor ? (centre - p) : (point - p);
    if (amountMode) {
        f.zoomingIn = value > 0.0;
        f.endPosition = p + WithLength(towards, h);
    } else if (!targetMode) {
        const double m = std::min(std::max(value, 4e-7), 2.2e6);
        double move = 0.0;
        if (f.zoomingIn) {
            const double b = std::fabs((1.0 - 1.0 / (2.0 - m)) * h);
            move = m == 2.0 ? h : b / (b + h) * h;
        } else {
            move = (1.0 - 1.0 / m) * h;
        }
        f.endPosition = p + WithLength(towards, 1.0) * move;
    } else {
        f.endPosition = point;
    }
    f.endOrientation = f.startOrientation;

    if (f.reanchor) {
        // The anchor is kept relative to the hit object's centre, so a moving object (or a
        // globe that is not at the origin) keeps its point under the cursor.
        IPickedObject* remembered = nullptr;
        TScenePick hit;
        if (Pick(static_cast<float>(f.zoomScreenX), static_cast<float>(f.zoomScreenY), hit)) {
            f.anchor = hit.point - (hit.object ? hit.object->GetCenter() : centre);
            remembered = hit.object;
        } else {
            remembered = m_scene ? m_scene->GlobeUnder(p) : nullptr;
            f.reanchor = false;
        }
        if (ISceneNode* node = dynamic_cast<ISceneNode*>(remembered))
            camera->SetParent(node);
    }

    if (durationMs > 0) {
        camera->SetFlightType(eZoom);
        f.viewId = m_id;
        m_flightListener = listener;
        camera->Notify(0, 0, -1);
        return true;
    }
    V3 out;
    double accumulated = f.accumulatedMove;
    ZoomStep(1.0, f.startTimeMs, f.startOrientation, f.startPosition, f.endPosition, accumulated,
             f.zoomingIn, f.reanchor, f.amountMode, f.zoomValue, f.anchor,
             Vec2<int32>(f.zoomScreenX, f.zoomScreenY), out);
    f.accumulatedMove = accumulated;
    return true;
}

bool C3DCameraView::ZoomTowardsPoint(double factor, const V3& point, int32 durationMs,
                                     int32 easing, Listener* listener)
{
    return StartZoom(factor, point, durationMs, false, false, false, easing, listener);
}

bool C3DCameraView::ZoomAmountTowardsPoint(double amount, const V3& point, int32 durationMs,
                                           int32 easing, Listener* listener)
{
    return StartZoom(amount, point, durationMs, false, true, false, easing, listener);
}

bool C3DCameraView::ZoomStep(double progress, int64 startTimeMs,
                             const Quat<double>& startOrientation, const V3& startPosition,
                             const V3& endPosition, double& accumulatedMove, bool zoomingIn,
                             bool reanchor, bool amountMode, double value, const V3& anchor,
                             const Vec2<int32>& screenPoint, V3& out)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return true;
    if (IsNaN(progress))
        progress = 1.0;
    V3 v = endPosition - startPosition;
    const double o = v.Length();
    if (o != 0.0)
        v = v * progress;
    V3 centre;
    double radius = 1.0;
    camera->GetGlobeCenterAndRadius(centre, radius);
    if (!(radius > 0.0))
        radius = 1.0;
    V3 n = startPosition + v;
    if (amountMode) {
        const double k = zoomingIn ? 1e-4 : 1.0001000100001711e-4;
        const int64 dt = std::max<int64>(camera->NowMs() - startTimeMs, 0);
        const double a = (camera->GetPosition() - centre).Length() - radius;
        accumulatedMove +=
            a * k * static_cast<double>(dt) * std::max(0.0, 1.0 - progress) * value;
        v = WithLength(endPosition - startPosition, accumulatedMove);
        n = startPosition + v;
    }
    const double w = (n - centre).Length();
    const double b = CameraUtils::GlobeUnitsToMeters(w - radius);
    bool available = false;
    const double g = camera->GetTerrainElevationAt(n, available, true, true);
    out = V3(w, b, g);
    const bool apply = (w <= 8.0 || zoomingIn) &&
                       !(zoomingIn && std::fabs(accumulatedMove) >= o) &&
                       !(zoomingIn && b < KClearance) && b > g + KClearance;
    if (apply) {
        const V3 before = camera->GetPosition();
        const Quat<double> beforeOrientation = camera->GetOrientation();
        camera->SetPosition(n, false);
        if (reanchor)
            Reanchor(startOrientation, anchor, screenPoint, before, beforeOrientation, w);
    }
    if (apply && !zoomingIn && w > 2.0) {
        // The constant is compared with degrees, as the turn it guards is a small one.
        const double angle = CameraUtils::AngleBetween(centre - n, camera->GetDirection()) *
                             KRadToDeg;
        if (angle > 0.7853981633974483) {
            LookStraightDown(1500, 11, nullptr);
            if (m_focusSet)
                SetFocusPoint(V2(0.5, 0.5), true);
        }
    }
    camera->Notify(0, 0, -1);
    return true;
}

void C3DCameraView::Reanchor(const Quat<double>& startOrientation, const V3& anchor,
                             const Vec2<int32>& screenPoint, const V3& before,
                             const Quat<double>& beforeOrientation, double distance)
{
    Camera* camera = m_cameraRaw;
    camera->SetOrientation(startOrientation, false);
    UpdateViewMatrices();
    TScenePick hit;
    if (Pick(static_cast<float>(screenPoint.x), static_cast<float>(screenPoint.y), hit)) {
        V3 centre;
        double radius = 1.0;
        camera->GetGlobeCenterAndRadius(centre, radius);
        const V3 k = hit.object ? hit.object->GetCenter() : centre;
        const V3 now = hit.point - k;
        const double angle = CameraUtils::AngleBetween(anchor, now);
        V3 axis = anchor.Cross(now);
        // Anchor and hit already in line: nothing to turn (the axis would be undefined).
        if (angle != 0.0 && axis.Length() > 0.0) {
            axis.Normalize();
            Orbit(axis, k, V3(-angle * KRadToDeg, 0.0, 0.0), 0, 10, nullptr, true);
        }
        return;
    }
    // Nothing under the screen point any more: keep the old direction at the new distance.
    V3 centre;
    double radius = 1.0;
    camera->GetGlobeCenterAndRadius(centre, radius);
    camera->SetOrientation(beforeOrientation, false);
    camera->SetPosition(centre + WithLength(before - centre, distance), false);
}

// ---- zooms at pixels ----

namespace {
Vec2<int32> PixelAt(bool attached, int32 width, int32 height, double rx, double ry)
{
    if (!attached)
        return Vec2<int32>(0, 0);
    return Vec2<int32>(DoubleToInt<int32>(width * rx), DoubleToInt<int32>(height * ry));
}
} // namespace

bool C3DCameraView::ZoomBy(double amount, int32 durationMs, int32 easing, Listener* listener)
{
    return ZoomByAtPixel(amount, PixelAt(m_attached, m_width, m_height, 0.5, 0.5), durationMs,
                         false, easing, listener);
}

bool C3DCameraView::ZoomByDirect(double amount, int32 durationMs, int32 easing,
                                 Listener* listener)
{
    return ZoomByAtPixel(amount, PixelAt(m_attached, m_width, m_height, 0.5, 0.5), durationMs,
                         true, easing, listener);
}

bool C3DCameraView::ZoomByAt(double amount, double rx, double ry, int32 durationMs, int32 easing,
                             Listener* listener)
{
    return ZoomByAtPixel(amount, PixelAt(m_attached, m_width, m_height, rx, ry), durationMs,
                         false, easing, listener);
}

bool C3DCameraView::ZoomByAtDirect(double amount, double rx, double ry, int32 durationMs,
                                   int32 easing, Listener* listener)
{
    return ZoomByAtPixel(amount, PixelAt(m_attached, m_width, m_height, rx, ry), durationMs, true,
                         easing, listener);
}

bool C3DCameraView::ZoomToLevel(double level, int32 durationMs, int32 easing, Listener* listener)
{
    return ZoomToLevelAtPixel(level, PixelAt(m_attached, m_width, m_height, 0.5, 0.5),
                              durationMs, false, easing, listener);
}

bool C3DCameraView::ZoomToLevelDirect(double level, int32 durationMs, int32 easing,
                                      Listener* listener)
{
    return ZoomToLevelAtPixel(level, PixelAt(m_attached, m_width, m_height, 0.5, 0.5),
                              durationMs, true, easing, listener);
}

bool C3DCameraView::ZoomToLevelAt(double level, double rx, double ry, int32 durationMs,
                                  int32 easing, Listener* listener)
{
    return ZoomToLevelAtPixel(level, PixelAt(m_attached, m_width, m_height, rx, ry), durationMs,
                              false, easing, listener);
}

bool C3DCameraView::ZoomToLevelAtDirect(double level, double rx, double ry, int32 durationMs,
                                        int32 easing, Listener* listener)
{
    return ZoomToLevelAtPixel(level, PixelAt(m_attached, m_width, m_height, rx, ry), durationMs,
                              true, easing, listener);
}

bool C3DCameraView::ZoomByAtRelative(double amount, const V2& relative, int32 durationMs,
                                     bool direct, int32 easing, Listener* listener)
{
    return ZoomByAtPixel(amount, PixelAt(m_attached, m_width, m_height, relative.x, relative.y),
                         durationMs, direct, easing, listener);
}

bool C3DCameraView::ZoomToLevelAtRelative(double level, const V2& relative, int32 durationMs,
                                          bool direct, int32 easing, Listener* listener)
{
    return ZoomToLevelAtPixel(level,
                              PixelAt(m_attached, m_width, m_height, relative.x, relative.y),
                              durationMs, direct, easing, listener);
}

bool C3DCameraView::SetZoomScreenPoint(const Vec2<int32>& pixel, V3& farPoint)
{
    if (!m_attached || !m_cameraRaw)
        return false;
    V3 nearPoint;
    GetRay(static_cast<float>(pixel.x), static_cast<float>(pixel.y), nearPoint, farPoint);
    TCameraFlight& f = m_cameraRaw->GetFlight();
    f.zoomScreenX = pixel.x;
    f.zoomScreenY = pixel.y;
    return true;
}

bool C3DCameraView::ZoomAtPixelWith(double value, const Vec2<int32>& pixel, int32 durationMs,
                                    bool reanchor, bool amountMode, int32 easing,
                                    Listener* listener)
{
    V3 farPoint;
    if (!SetZoomScreenPoint(pixel, farPoint))
        return false;
    return StartZoom(value, farPoint, durationMs, reanchor, amountMode, false, easing, listener);
}

bool C3DCameraView::ZoomAtPixel(double factor, const Vec2<int32>& pixel, int32 durationMs,
                                int32 easing, Listener* listener)
{
    return ZoomAtPixelWith(factor, pixel, durationMs, false, false, easing, listener);
}

bool C3DCameraView::ZoomAmountAtPixel(double amount, const Vec2<int32>& pixel, int32 durationMs,
                                      int32 easing, Listener* listener)
{
    return ZoomAtPixelWith(amount, pixel, durationMs, false, true, easing, listener);
}

bool C3DCameraView::ZoomAtPixelAnchored(double factor, const Vec2<int32>& pixel,
                                        int32 durationMs, int32 easing, Listener* listener)
{
    return ZoomAtPixelWith(factor, pixel, durationMs, true, false, easing, listener);
}

bool C3DCameraView::ZoomAmountAtPixelAnchored(double amount, const Vec2<int32>& pixel,
                                              int32 durationMs, int32 easing,
                                              Listener* listener)
{
    return ZoomAtPixelWith(amount, pixel, durationMs, true, true, easing, listener);
}

bool C3DCameraView::ZoomByAtPixel(double amount, const Vec2<int32>& pixel, int32 durationMs,
                                  bool direct, int32 easing, Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return false;
    TCameraFlight& f = camera->GetFlight();
    f.zoomScreenX = pixel.x;
    f.zoomScreenY = pixel.y;
    const float x = static_cast<float>(pixel.x), y = static_cast<float>(pixel.y);
    double e = 0.0;
    TScenePick hit;
    if (m_attached && Pick(x, y, hit))
        e = CameraUtils::GlobeUnitsToMeters((hit.point - camera->GetPosition()).Length());
    const bool inRange = e > KClearance && e < 8.0 * KGlobeRadiusMeters;
    if (!inRange && !(e < KClearance && amount < 0.0) && !(amount > 0.0 && e > KGlobeRadiusMeters) &&
        !(amount <= 0.0 && e > 0.0))
        return false;
    if (!m_attached)
        return false;
    const bool reanchor = camera->GetAltitude() / KGlobeRadiusMeters > 0.1 && !direct;
    V3 nearPoint, farPoint;
    GetRay(x, y, nearPoint, farPoint);
    return StartZoom(amount, farPoint, durationMs, reanchor, true, false, easing, listener);
}

bool C3DCameraView::ZoomToLevelAtPixel(double level, const Vec2<int32>& pixel, int32 durationMs,
                                       bool direct, int32 easing, Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return false;
    TCameraFlight& fl = camera->GetFlight();
    fl.zoomScreenX = pixel.x;
    fl.zoomScreenY = pixel.y;
    TScenePick hit;
    if (!m_attached ||
        !Pick(static_cast<float>(pixel.x), static_cast<float>(pixel.y), hit))
        return false;
    double f = 0.0;
    if (!GetDistanceAtCenter(f))
        f = 0.0;
    const double x = std::max(camera->GetLevelValue(level), KClearance);
    const double g = f / x;
    const V3 p = camera->GetPosition();
    // Away from the hit for g < 1 (f - x is then negative), towards it otherwise.
    const V3 end = p + WithLength(hit.point - p, CameraUtils::MetersToGlobeUnits(f - x));
    const bool inRange = x > KClearance && x < 8.0 * KGlobeRadiusMeters;
    if (!inRange && !(f < KClearance && f < x) && !(x < f && f > KGlobeRadiusMeters) &&
        !(x > f && f > 0.0))
        return false;
    const bool reanchor = camera->GetAltitude() / KGlobeRadiusMeters > 0.1 && !direct;
    return StartZoom(g, end, durationMs, reanchor, false, true, easing, listener);
}

// ---- orbit ----

bool C3DCameraView::OrbitStep(double progress, const V3& startPosition,
                              const Quat<double>& startOrientation, const V3& pivot,
                              const V3& axis1, const V3& axis2, const V3& angles, bool redraw)
{
    Camera* camera = m_cameraRaw;
    if (!camera || IsNaN(progress) || HasNaN(startPosition) || HasNaN(pivot) || HasNaN(axis1) ||
        HasNaN(axis2) || HasNaN(angles) || HasNaN(startOrientation))
        return false;
    V3 v = startPosition - pivot;
    double m = v.Length();
    v.Normalize();
    const Quat<double> r1 = Rotation(angles.x * progress, axis1);
    Quat<double> orientation;
    V3 turned;
    if (angles.y != 0.0) {
        const Quat<double> r2 = Rotation(angles.y * progress, axis2);
        r2.RotateVector(v, turned, false);
        turned.Normalize();
        r1.RotateVector(turned, v, false);
        v.Normalize();
        Quat<double> inner = r2 * startOrientation;
        inner.Normalize();
        orientation = r1 * inner;
        orientation.Normalize();
    } else {
        r1.RotateVector(v, turned, false);
        v = turned;
        v.Normalize();
        orientation = r1 * startOrientation;
        orientation.Normalize();
    }
    if (angles.z > 0.0)
        m = m + (CameraUtils::MetersToGlobeUnits(angles.z) - m) * progress;
    camera->SetPosition(pivot + v * m, false);
    camera->SetOrientation(orientation, false);
    UpdateViewMatrices();
    if (redraw)
        camera->Notify(0, 0, -1);
    return true;
}

bool C3DCameraView::Orbit(const V3& axis, const V3& pivot, const V3& angles, int32 durationMs,
                          int32 easing, Listener* listener, bool redraw)
{
    Camera* camera = m_cameraRaw;
    if (!camera || HasNaN(axis) || HasNaN(pivot) || HasNaN(angles))
        return false;
    if (durationMs <= 0) {
        OrbitStep(1.0, camera->GetPosition(), camera->GetOrientation(), pivot, axis,
                  camera->GetRightDirection(), angles, redraw);
        return true;
    }
    TCameraFlight& f = camera->GetFlight();
    if (camera->GetFlightType() == eOrbit)
        OrbitStep(1.0, f.startPosition, f.startOrientation, f.pivot, f.axis, f.secondAxis,
                  f.orbitAngles, redraw);
    f.frameCount = 0;
    f.easingReversed = easing < 0;
    f.easing = static_cast<uint32>(easing < 0 ? -static_cast<int64>(easing) : easing);
    f.axis = axis;
    f.pivot = pivot;
    f.secondAxis = camera->GetRightDirection();
    f.startTimeMs = camera->NowMs();
    f.durationMs = durationMs;
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.orbitAngles = angles;
    camera->SetFlightType(eOrbit);
    m_flightListener = listener;
    if (redraw)
        camera->Notify(0, 0, -1);
    return true;
}

bool C3DCameraView::OrbitOneAngle(const V3& axis, const V3& pivot, const V2& angleDistance,
                                  int32 durationMs, int32 easing, Listener* listener, bool redraw)
{
    return Orbit(axis, pivot, V3(angleDistance.x, 0.0, angleDistance.y), durationMs, easing,
                 listener, redraw);
}

bool C3DCameraView::OrbitPacked(const V3& axis, const V3& pivot, double angle, int32 durationMs,
                                int32 easing, Listener* listener, bool redraw)
{
    return Orbit(axis, pivot, V3(angle, 0.0, 0.0), durationMs, easing, listener, redraw);
}

bool C3DCameraView::TurnInPlace(double angle, int32 durationMs, int32 easing, Listener* listener,
                                bool redraw)
{
    if (!m_cameraRaw)
        return false;
    V3 centre;
    double radius = 1.0;
    m_cameraRaw->GetGlobeCenterAndRadius(centre, radius);
    const V3 position = m_cameraRaw->GetPosition();
    return Orbit(position - centre, position, V3(angle, 0.0, 0.0), durationMs, easing, listener,
                 redraw);
}

bool C3DCameraView::OrbitAround(const V3& target, const V3& second, const V3& view,
                                const Vec2<int32>& modes, int32 durationMs, int32 easing,
                                Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera || HasNaN(target) || HasNaN(second) || HasNaN(view))
        return false;
    if (durationMs <= 0)
        return true;
    TCameraFlight& f = camera->GetFlight();
    f.startTimeMs = camera->NowMs();
    camera->SetFlightType(eOrbitCamera);
    f.durationMs = durationMs;
    f.easingReversed = easing < 0;
    f.easing = static_cast<uint32>(easing < 0 ? -static_cast<int64>(easing) : easing);
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.target = target;
    const V2 geo = CameraUtils::CartesianToGeoDegrees(target);
    f.targetFrame = CameraUtils::NadirOrientationDegrees(geo.x, geo.y, 0.0, 90.0);
    f.secondPoint = second;
    f.orbitMode = modes.x >= 1 ? 2 : (modes.x < 0 ? 1 : 0);
    f.orbitMode2 = modes.y;
    V3 a = f.startPosition - target;
    a.Normalize();
    V3 t = target;
    t.Normalize();
    f.axis = a.Cross(t);
    f.axis.Normalize();
    f.viewAtTarget = view;
    f.frameCount = 0;
    camera->OrbitPlacement(target, f.targetFrame, view, f.endPosition, f.endOrientation, true);
    m_flightListener = listener;
    camera->Notify(0, 0, -1);
    return true;
}

// ---- path ----

double C3DCameraView::InterpolatePath(double t, V3& position, Quat<double>& orientation)
{
    if (!m_cameraRaw || !(t >= 0.0))
        return 0.0;
    t = std::min(t, 1.0);
    const TCameraFlight& f = m_cameraRaw->GetFlight();
    const TFlightPath& path = f.path;
    const int32 n = std::min(std::max(path.segmentCount, 1), TFlightPath::KMaxSegments);
    int32 s = n - 1;
    for (int32 i = 0; i <= n - 2; ++i) {
        if (t < path.splitTimes[i + 1]) {
            s = i;
            break;
        }
    }
    V3 p = f.startPosition;
    Quat<double> q = f.startOrientation;
    double done = 0.0;
    if (path.keyframes) {
        p = path.positions[s];
        q = path.orientations[s];
    } else {
        for (int32 i = 0; i < s; ++i) {
            const double b = i == 0 ? path.splitTimes[1]
                                    : (path.splitTimes[i + 1] - path.splitTimes[i]) /
                                          (1.0 - path.splitTimes[i]);
            const double c = Ease(b, static_cast<EasingType>(path.easing[i]));
            q = SlerpD(q, f.endOrientation, c);
            p = p + (f.endPosition - p) * c;
            done = done + (1.0 - done) * c;
        }
    }
    const double split = path.splitTimes[s];
    const double c = Ease((t - split) / (1.0 - split), static_cast<EasingType>(path.easing[s]));
    orientation = SlerpD(q, f.endOrientation, c);
    position = p + (f.endPosition - p) * c;
    return (1.0 - done) * c + done;
}

// ---- terrain clearance ----

bool C3DCameraView::KeepAboveTerrain(bool notify)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return false;
    if (++m_terrainClearanceCounter <= 3)
        return true;
    ICameraElevationSource* source = camera->GetElevationSource();
    const bool ready = source && source->IsReady();
    V3 centre;
    double radius = 1.0;
    camera->GetGlobeCenterAndRadius(centre, radius);
    if (!(radius > 0.0))
        radius = 1.0;
    const V3 position = camera->GetPosition();
    const double g = (position - centre).Length();
    if (g > CameraUtils::MetersToGlobeUnits(KHighestTerrain) + radius)
        return false;
    if (ready) {
        bool available = false;
        const double e = std::trunc(camera->GetTerrainElevationHere(available, true, true));
        if (e >= 0.0 && g >= CameraUtils::MetersToGlobeUnits(e + KClearance) + radius)
            return false;
        const double e2 = camera->GetTerrainElevationHere(available, true, true);
        if (!available || e2 <= 0.0)
            return false;
        camera->SetPosition(
            centre + WithLength(position - centre,
                                CameraUtils::MetersToGlobeUnits(e2 + KClearance) + radius),
            false);
    } else {
        const double floor = CameraUtils::MetersToGlobeUnits(KClearance) + radius;
        if (g >= floor)
            return false;
        const double viewAngle = GetViewAngleAtFocus();
        const double back = (floor - g) / std::sin((90.0 - viewAngle) * KDegToRad);
        camera->SetPosition(position - camera->GetDirection() * back, false);
    }
    if (notify)
        camera->Notify(0, 0, -1);
    return true;
}

bool C3DCameraView::MeasureGroundClearance(bool& lifted, double& altitudeM, V2& geoPosition,
                                           Vec2<int32>& pixel, bool exact)
{
    lifted = false;
    altitudeM = 0.0;
    geoPosition = V2();
    pixel = Vec2<int32>(0, 0);
    Camera* camera = m_cameraRaw;
    if (!camera)
        return true;
    geoPosition = camera->GetGeoPosition(false);
    altitudeM = camera->GetAltitude();
    if (m_attached)
        pixel = Vec2<int32>(m_width / 2, m_height - 2);
    for (int32 attempt = 0; attempt < 8; ++attempt) {
        TScenePick hit;
        if (!Pick(static_cast<float>(pixel.x), static_cast<float>(pixel.y), hit))
            continue; // the same row again
        bool available = false;
        const double c = camera->GetTerrainElevationAt(hit.point, available, true, exact);
        if (altitudeM - c < KClearance) {
            lifted = true;
            V3 centre;
            double radius = 1.0;
            camera->GetGlobeCenterAndRadius(centre, radius);
            if (!(radius > 0.0))
                radius = 1.0;
            camera->SetPosition(
                centre + WithLength(camera->GetPosition() - centre,
                                    radius + CameraUtils::MetersToGlobeUnits(c + KClearance)),
                true);
        }
        if (c > 0.0) {
            altitudeM -= c;
            break;
        }
        lifted = true;
        pixel.y -= 4;
    }
    return true;
}

} // namespace zp
