// The camera's own flights: the great-circle arc flight over an apex (2048), the straight flight
// (2064), their per-frame steps, the apex altitude and the terrain queries of the elevation
// source. The globe is centred at the origin with radius 1 (scene units).
//
// Threads: the scene's render thread, like the rest of the camera.

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView.h"
#include "Ambrel/Scene/EasingDispatch.h"

#include "Platform/Utils/System.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KDegToRad = KPi / 180.0;
constexpr double KRadToDeg = 180.0 / KPi;
constexpr double KEarthCircumference = 40030173.59204114; // metres, 2π × 6,371,000
constexpr double KApexCap = 1500000.0;                    // metres
constexpr double KHighAltitude = 20000.0;                 // metres
constexpr double KLowestTerrain = -413.0;                 // metres, the lowest dry land

Vec3<double> Normalised(const Vec3<double>& v)
{
    Vec3<double> n = v;
    n.Normalize();
    return n;
}

// v turned by angle (radians) about the unit axis: what Quat::FromAxisAngle, Normalize and
// RotateVector give, step by step in the same operations (so to the bit; floating contraction is
// off), kept inline for the arc's per-frame step.
Vec3<double> TurnedAbout(const Vec3<double>& v, const Vec3<double>& axis, double angle)
{
    const double half = angle * 0.5;
    const double s = std::sin(half);
    double x = axis.x * s, y = axis.y * s, z = axis.z * s, w = std::cos(half);
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length != 0.0) {
        x = x / length;
        y = y / length;
        z = z / length;
        w = w / length;
    }
    const double m[9] = {1.0 - 2.0 * y * y - 2.0 * z * z, 2.0 * x * y - 2.0 * w * z,
                         2.0 * x * z + 2.0 * w * y,       2.0 * x * y + 2.0 * w * z,
                         1.0 - 2.0 * x * x - 2.0 * z * z, 2.0 * y * z - 2.0 * w * x,
                         2.0 * x * z - 2.0 * w * y,       2.0 * y * z + 2.0 * w * x,
                         1.0 - 2.0 * x * x - 2.0 * y * y};
    return Vec3<double>(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                        m[6] * v.x + m[7] * v.y + m[8] * v.z);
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
// SlerpD with the fraction-free part (the angle of the pair and its sine) taken from p, made
// again when the pair differs from the one p holds. The same operations as Quat::Slerp, so the
// same result to the bit.
Quat<double> SlerpD(TSlerpPrepared& p, const Quat<double>& a, const Quat<double>& b, double t)
{
    if (t >= 1.0)
        return b;
    if (t <= 0.0)
        return a;
    if (!p.valid || std::memcmp(&p.a, &a, sizeof a) != 0 || std::memcmp(&p.b, &b, sizeof b) != 0) {
        double c = a.Dot(b);
        c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
        p.from = a;
        if (c < 0.0) {
            p.from = -a;
            p.theta = std::acos(-c);
        } else {
            p.theta = std::acos(c);
        }
        p.sine = std::fabs(p.theta) < 0.001 ? 0.0 : std::sin(p.theta);
        p.a = a;
        p.b = b;
        p.valid = true;
    }
    if (std::fabs(p.theta) < 0.001)
        return p.from;
    if (std::fabs(p.sine) < 1e-6)
        return SlerpD(a, b, t); // opposite orientations: the blend Quat::Slerp makes
    const double td = static_cast<float>(t);
    return Quat<double>(Vec4<double>(p.from) * (std::sin((1.0 - td) * p.theta) / p.sine) +
                        Vec4<double>(b) * (std::sin(td * p.theta) / p.sine));
}
} // namespace

double Camera::EaseOut(double x, uint32 kind)
{
    return EasingComplement(x, kind);
}

double Camera::ComputeApexAltitude(const Vec3<double>& a, const Vec3<double>& b)
{
    double arc = AngleBetween(a, b) * KEarthCircumference / (2.0 * KPi) * 0.333;
    const double hA = (a.Length() - 1.0) * KGlobeRadiusMeters;
    const double hB = (b.Length() - 1.0) * KGlobeRadiusMeters;
    if (hA > KHighAltitude || hB > KHighAltitude)
        arc *= 0.333;
    arc = std::min(arc, KApexCap);
    return std::max(arc, std::max(hA, hB));
}

double Camera::GetTerrainElevation(const Vec2<double>& lonLat, bool& available, bool flag,
                                   bool exact)
{
    available = false;
    if (!m_elevationSource || !m_elevationSource->IsElevationAvailable(lonLat, flag))
        return 0.0;
    available = true;
    Vec2<double> point = lonLat;
    if (point.x > 180.0)
        point.x -= 360.0;
    const int32 h = m_elevationSource->GetElevation32(point, !flag, exact);
    // 1/32 m rounded to whole metres; the shift of a negative value rounds toward -infinity.
    const double metres = static_cast<double>((static_cast<int64>(h) + 16) >> 5);
    return metres < KLowestTerrain ? 0.0 : metres;
}

double Camera::GetTerrainElevationAt(const Vec3<double>& point, bool& available, bool flag,
                                     bool exact)
{
    return GetTerrainElevation(CartesianToGeoDegrees(point), available, flag, exact);
}

double Camera::GetTerrainElevationHere(bool& available, bool flag, bool exact)
{
    return GetTerrainElevation(GetGeoPosition(false), available, flag, exact);
}

bool Camera::FlyToPoint(const Vec3<double>& target, const Vec3<double>& view, double durationMs,
                        ICameraMovementEventCompletedCallback* callback, int32 easing)
{
    TFlightParameters p;
    p.flightType = ICameraView::eCameraFlight;
    return StartFlight(GetPosition(), GetOrientation(), target, view, durationMs, p, easing,
                       callback);
}

bool Camera::FlyToGeoPoint(const Vec2<double>& lonLat, const Vec3<double>& view,
                           double durationMs, ICameraMovementEventCompletedCallback* callback,
                           int32 easing)
{
    m_flight.terrainTarget = true;
    return FlyToPoint(GeoToUnitVectorDegrees(lonLat.x, lonLat.y), view, durationMs, callback,
                      easing);
}

bool Camera::FlyToPointAlongPath(const Vec3<double>& target, const Vec3<double>& view,
                                 double durationMs,
                                 ICameraMovementEventCompletedCallback* callback, int32 easing)
{
    TFlightParameters p;
    p.flightType = ICameraView::eCameraFlight;
    p.orientationMode = 2;
    p.radiusMode = 1;
    return StartFlight(GetPosition(), GetOrientation(), target, view, durationMs, p, easing,
                       callback);
}

bool Camera::FlyToGeoPointAlongPath(const Vec2<double>& lonLat, const Vec3<double>& view,
                                    double durationMs,
                                    ICameraMovementEventCompletedCallback* callback, int32 easing)
{
    m_flight.terrainTarget = true;
    return FlyToPointAlongPath(GeoToUnitVectorDegrees(lonLat.x, lonLat.y), view, durationMs,
                               callback, easing);
}

bool Camera::FlyStraightTo(const Vec3<double>& target, double durationMs,
                           ICameraMovementEventCompletedCallback* callback, int32 easing)
{
    TFlightParameters p;
    p.flightType = ICameraView::eCameraFlightStraight;
    return StartFlight(GetPosition(), GetOrientation(), target, Vec3<double>(), durationMs, p,
                       easing, callback);
}

bool Camera::StartFlight(const Vec3<double>& startPosition, const Quat<double>& startOrientation,
                         const Vec3<double>& target, const Vec3<double>& view, double durationMs,
                         const TFlightParameters& parameters, int32 easing,
                         ICameraMovementEventCompletedCallback* callback)
{
    TCameraFlight& f = m_flight;
    f.startTimeMs = NowMs();
    f.easingReversed = easing < 0;
    f.easing = static_cast<uint32>(easing < 0 ? -static_cast<int64>(easing) : easing);
    // Truncated toward zero; NaN and out-of-range durations make the flight immediate.
    f.durationMs = durationMs >= 1.0 && durationMs < 9.0e18 ? static_cast<int64>(durationMs) : 0;
    f.startPosition = startPosition;
    f.startOrientation = startOrientation;
    f.viewAtTarget = view;
    f.target = target;
    f.orientationMode = parameters.orientationMode;
    f.radiusMode = parameters.radiusMode;
    f.cruiseTilt = parameters.cruiseTilt;
    m_flightType = parameters.flightType;
    m_callback = callback;
    f.computing = false;
    f.finished = false;
    f.frameCount = 0;

    const Vec2<double> geo = CartesianToGeoDegrees(target);
    f.targetFrame = NadirOrientationDegrees(geo.x, geo.y, 0.0, 90.0);
    OrbitPlacement(target, f.targetFrame, view, f.endPosition, f.endOrientation, true);
    f.apexAltitude = ComputeApexAltitude(f.startPosition, f.endPosition);
    PrepareArc();

    if (f.durationMs >= 1) {
        Notify(0, 0, -1);
        return true;
    }
    Vec3<double> position;
    Quat<double> orientation;
    const bool pose = m_flightType == ICameraView::eCameraFlightStraight
                          ? StepStraight(1.0, position, orientation)
                          : StepArc(1.0, position, orientation);
    if (pose) {
        SetPosition(position, false);
        SetOrientation(orientation, true);
    }
    EndFlight(true, false);
    return true;
}

bool Camera::Progress(double fraction, double& c, double& d, int64& elapsed)
{
    const TCameraFlight& f = m_flight;
    elapsed = 0;
    if (fraction < 0.0) {
        // A 32-bit difference, as the clock's millisecond counter wraps.
        elapsed = static_cast<int32>(static_cast<uint32>(NowMs() - f.startTimeMs));
        if (elapsed < 0 && f.durationMs > 0)
            return false;
        c = f.durationMs > 0 ? static_cast<double>(elapsed) / static_cast<double>(f.durationMs)
                             : 1.0;
    } else {
        c = f.durationMs == 0 ? 1.0 : fraction;
    }
    if (!(c >= 0.0 && c < 1.0))
        c = 1.0;
    // The reversed curve runs from its other end (d = 1 - EaseOut(c)), so it also starts at 0
    // and reaches 1 when the time is up.
    d = f.easingReversed ? 1.0 - EaseOut(c, f.easing) : EaseOut(1.0 - c, f.easing);
    return true;
}

void Camera::PrepareArc()
{
    TCameraFlight& f = m_flight;
    f.arcStart = Normalised(f.startPosition);
    const Vec3<double> e = Normalised(f.endPosition);
    const Vec3<double> cross = f.arcStart.Cross(e);
    f.arcAngle = cross.Length() > 0.0 ? AngleBetween(f.arcStart, e) : 0.0;
    f.arcAxis = f.arcAngle > 0.0 ? Normalised(cross) : Vec3<double>();
    f.arcStartRadius = f.startPosition.Length();
    f.arcEndRadius = f.endPosition.Length();
}

void Camera::RefreshTerrainTarget()
{
    TCameraFlight& f = m_flight;
    bool available = false;
    const double e = GetTerrainElevationAt(f.target, available, false, false);
    f.target = Normalised(f.target) * (1.0 + MetersToGlobeUnits(e));
    OrbitPlacement(f.target, f.targetFrame, f.viewAtTarget, f.endPosition, f.endOrientation, true);
    PrepareArc();
}

bool Camera::StepArc(double fraction, Vec3<double>& position, Quat<double>& orientation)
{
    TCameraFlight& f = m_flight;
    f.frameCount += 1;
    f.computing = true;
    if (f.tracking) {
        bool wait = false;
        if (!RefreshTrackedTarget(wait))
            return wait; // waiting: no frame (computing stays set); else the flight stopped
    } else if (f.terrainTarget) {
        RefreshTerrainTarget();
    }

    double c = 1.0, d = 1.0;
    int64 elapsed = 0;
    if (!Progress(fraction, c, d, elapsed))
        return true; // no frame yet: computing stays set, so nothing is applied

    Vec3<double> direction = f.arcStart;
    if (f.arcAngle > 0.0)
        direction = TurnedAbout(f.arcStart, f.arcAxis, f.arcAngle * d);
    const double h = f.arcStartRadius;
    const double t = f.arcEndRadius;
    const double u = MetersToGlobeUnits(f.apexAltitude);
    double r = 0.0;
    if (f.radiusMode == 1)
        r = h + (t - h) * d;
    else if (d < 0.5)
        r = h + (u - (h - 1.0)) * 2.0 * d;
    else
        r = (1.0 + u) + (t - 1.0 - u) * 2.0 * (d - 0.5);
    // A unit vector turned by a unit quaternion: already of length 1.
    position = direction * r;

    if (f.orientationMode == 1) {
        const Vec2<double> here = CartesianToGeoDegrees(position);
        const Vec2<double> there = CartesianToGeoDegrees(f.target);
        const double heading = Bearing(here, there);
        const double tilt = AngleBetween(f.target, position - f.target) * KRadToDeg;
        const Quat<double> look = NadirOrientationDegrees(there.x, there.y, heading, tilt);
        const double passed = fraction < 0.0 ? static_cast<double>(elapsed)
                                              : static_cast<double>(f.durationMs) * fraction;
        orientation = f.durationMs > 500 && passed < 500.0
                          ? SlerpD(f.startOrientation, look, passed / 500.0)
                          : look;
    } else if (f.orientationMode == 2) {
        const Vec2<double> end = CartesianToGeoDegrees(f.endPosition);
        const double heading = BearingTo(end.x, end.y);
        const Quat<double> cruise =
            OrientationAt(GetPosition(), heading * KDegToRad, f.cruiseTilt * KDegToRad);
        if (d < 0.1)
            orientation = SlerpD(f.startOrientation, cruise, EaseOut(1.0 - 10.0 * d, 4));
        else if (d > 0.9)
            orientation = SlerpD(cruise, f.endOrientation, EaseOut(1.0 - 10.0 * (d - 0.9), 5));
        else
            orientation = cruise;
    } else {
        orientation = SlerpD(f.slerp, f.startOrientation, f.endOrientation, d);
    }

    f.lastProgress = d;
    if (f.tracking && !f.trackingReported) {
        int32 mode = 0;
        if (GetFollowMode(mode) && mode == 2) {
            SetFollowMode(2, true, 8000.0);
            f.trackingReported = true;
        }
    }
    f.computing = false;
    if (fraction < 0.0 && c >= 1.0 && d >= 1.0) {
        const bool wasTracking = f.tracking;
        m_flightType = ICameraView::eIdle;
        f.tracking = false;
        f.terrainTarget = false;
        if (wasTracking)
            AttachToObject(GetParent());
        f.finished = true;
        return false;
    }
    return true;
}

bool Camera::StepStraight(double fraction, Vec3<double>& position, Quat<double>& orientation)
{
    TCameraFlight& f = m_flight;
    f.frameCount += 1;
    double c = 1.0, d = 1.0;
    int64 elapsed = 0;
    // No time has passed yet: no frame, like the arc flight (computing stays set), rather than
    // a false that the camera view would take for the end of the flight.
    f.computing = true;
    if (!Progress(fraction, c, d, elapsed) || (fraction < 0.0 && elapsed <= 0 && f.durationMs > 0))
        return true;
    f.computing = false;
    position = f.startPosition + (f.endPosition - f.startPosition) * d;
    orientation = SlerpD(f.slerp, f.startOrientation, f.endOrientation, d);
    f.lastProgress = d;
    // Ends like the arc flight once the time is up, instead of holding the end pose until
    // someone cancels.
    if (fraction < 0.0 && c >= 1.0 && d >= 1.0) {
        m_flightType = ICameraView::eIdle;
        f.finished = true;
        return false;
    }
    return true;
}

bool Camera::GetNextFramePositionAndOrientation(ICameraView*, Vec3<double>& position,
                                                Quat<double>& orientation)
{
    switch (m_flightType) {
    case ICameraView::eIdle:
        return true;
    case ICameraView::eCameraFlight:
        return StepArc(-1.0, position, orientation);
    case ICameraView::eCameraFlightStraight:
        return StepStraight(-1.0, position, orientation);
    case ICameraView::eAttached:
        FollowStep(false);
        return false;
    case ICameraView::eCameraFlightWaitTracked:
        SettleStep();
        return false;
    default:
        System::Assert(false, "efltStat == ICameraView::flightType::eIdle",
                       "Camera::GetNextFramePositionAndOrientation", "Ambrel\\Src\\CCamera", 3388);
        return true;
    }
}

void Camera::ResetFlight()
{
    const bool wasFollowing = IsFollowing(true);
    m_flightType = ICameraView::eIdle;
    m_flight.tracking = false;
    m_flight.trackingReported = false;
    m_flight.terrainTarget = false;
    m_flight.computing = false;
    m_flight.finished = false;
    if (wasFollowing) {
        TellObservers(&ICameraTrackingObserver::OnFollowingStopped);
        SetTrackingEnabled(false);
    }
}

void Camera::EndFlight(bool completed, bool dropCallback)
{
    // The callback is forgotten and the state reset before it is told, so that it may delete
    // itself or start the next flight from inside the call.
    ICameraMovementEventCompletedCallback* callback = m_callback;
    m_callback = nullptr;
    ResetFlight();
    if (dropCallback || !callback)
        return;
    if (completed)
        callback->OnMovementCompleted();
    else
        callback->OnMovementCancelled();
}

void Camera::PlaceBehindTarget(const Vec3<double>& target, const Quat<double>& orientation,
                               double distance, Vec3<double>& position, Vec3<double>& surface)
{
    bool available = false;
    const double e = GetTerrainElevationAt(target, available, false, false);
    const Vec3<double> t = Normalised(target) * (1.0 + MetersToGlobeUnits(e));
    const double metres = std::max(distance, 25.0);
    Vec3<double> back;
    orientation.RotateVector(Vec3<double>(0.0, 0.0, 1.0), back, false);
    back = Normalised(back);
    double alpha = AngleBetween(back, t) * KRadToDeg;
    if (alpha > 90.0)
        alpha -= 90.0;
    double length = MetersToGlobeUnits(metres);
    if (alpha > 0.0)
        length = MetersToGlobeUnits(metres / std::sin((90.0 - std::min(alpha, 80.0)) * KDegToRad));
    position = t + back * length;
    surface = t;
}

} // namespace zp
