// The per-camera record's camera steps: the globe-stepped flight kinds (zoom, cruise, orient,
// orbit, orbit around a target, path), run once per frame through the globe's
// GetNextFramePositionAndOrientation until a step answers false.
//
// The animated kinds share one timing: t = elapsed / duration (1 without a duration, or when the
// quotient is negative, not a number or at least 1); the progress p runs through the camera's
// easing from 0 to 1, and at t = 1 the flight kind becomes idle and the step answers false.
//
// Threads: the render thread.

#include "Ambrel/CameraAmbrel.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KPi = 3.14159265358979323846;
constexpr double KRadToDeg = 180.0 / KPi;
constexpr double KDegToRad = KPi / 180.0;
constexpr double KMaxDistance = 8.0;     // globe units from the centre
constexpr int64 KOrbitBlendMs = 500;     // the orbit's first turn into the look at its pivot
// km/h x 1000 x this x 0.001 x ms = metres.
constexpr double KPerHour = 0.0002777777;
// The fly-over's heights (metres): the clearance over the ground, the band in which a height is
// applied, the highest ground; its height easings while rising and falling.
constexpr double KMinClearanceM = 25.0;
constexpr double KLowestM = -10994.0, KHighestM = 17696.0, KHighestGroundM = 8848.0;
constexpr uint32 KEaseRising = 10, KEaseFalling = 11;

Quat<double> Slerp(const Quat<double>& a, const Quat<double>& b, double t)
{
    Quat<double> out;
    Quat<double>::Slerp(float(t), a, b, out, true);
    return out;
}

bool IsNaN(double v)
{
    return v != v;
}

// The easing of a stored kind; the reversed curve runs from its other end, so it too starts at
// 0 and ends at 1.
double Eased(double t, uint32 kind, bool reversed)
{
    return reversed ? 1.0 - Camera::EaseOut(t, kind) : Camera::EaseOut(1.0 - t, kind);
}

// Heading (degrees, clockwise from north) and tilt (degrees from the local vertical) of an
// offset from a pivot whose local vertical is up.
void HeadingTilt(const Vec3<double>& offset, const Vec3<double>& up, const Vec3<double>& east,
                 const Vec3<double>& north, double& heading, double& tilt)
{
    tilt = CameraUtils::AngleBetween(offset, up) * KRadToDeg;
    heading = std::atan2(offset.Dot(east), offset.Dot(north)) * KRadToDeg;
}

} // namespace

bool CAmbrelDataCameraSpecific::StepCamera()
{
    m_step = function<bool>();
    if (!m_camera)
        return false;
    switch (m_camera->GetFlightType()) {
    case ICameraView::eZoom:
        m_step = function<bool>([this]() { return StepZoom(); });
        break;
    case ICameraView::eCruise:
        m_step = function<bool>([this]() { return StepCruise(); });
        break;
    case ICameraView::eFlyOver:
        m_step = function<bool>([this]() { return StepFlyOver(); });
        break;
    case ICameraView::eOrient:
        m_step = function<bool>([this]() { return StepOrient(); });
        break;
    case ICameraView::eOrbit:
        m_step = function<bool>([this]() { return StepOrbit(); });
        break;
    case ICameraView::eOrbitCamera:
        m_step = function<bool>([this]() { return StepOrbitCamera(); });
        break;
    case ICameraView::ePath:
        m_step = function<bool>([this]() { return StepPath(); });
        break;
    default:
        return false;
    }
    return m_step.empty() ? false : m_step();
}

void CAmbrelDataCameraSpecific::Redraw()
{
    if (m_camera)
        m_camera->Notify(0, 0, -1);
}

bool CAmbrelDataCameraSpecific::Progress(int32 mode, double& t, int64& elapsed)
{
    TCameraFlight& f = m_camera->GetFlight();
    f.frameCount += 1;
    elapsed = m_camera->NowMs() - f.startTimeMs;
    if (elapsed <= 0 && f.durationMs >= 1)
        return false; // not started yet
    t = f.durationMs >= 1 ? double(elapsed < 0 ? 0 : elapsed) / double(f.durationMs) : 1.0;
    if (f.durationMs < 1 || IsNaN(t) || t < 0.0 || t >= 1.0)
        t = 1.0;
    (void)mode;
    return true;
}

bool CAmbrelDataCameraSpecific::StepZoom()
{
    if (!m_camera || !m_view3D || m_camera->GetFlightType() != ICameraView::eZoom)
        return false;
    double t = 0.0;
    int64 elapsed = 0;
    if (!Progress(ICameraView::eZoom, t, elapsed))
        return true;
    TCameraFlight& f = m_camera->GetFlight();
    // The zoom runs its curve the other way round: p = 1 - ease(t).
    const double p = f.easingReversed ? Camera::EaseOut(1.0 - t, f.easing)
                                      : 1.0 - Camera::EaseOut(t, f.easing);
    f.lastProgress = p;
    Vec3<double> out;
    double accumulated = f.accumulatedMove;
    m_view3D->ZoomStep(p, f.startTimeMs, f.startOrientation, f.startPosition, f.endPosition,
                       accumulated, f.zoomingIn, f.reanchor, f.amountMode, f.zoomValue, f.anchor,
                       Vec2<int32>(f.zoomScreenX, f.zoomScreenY), out);
    f.accumulatedMove = accumulated;
    // out = (distance from the centre, altitude m, ground m): a zoom out past 8 globe units or
    // a camera down at the clearance above the ground ends early.
    const bool stop = (out.x > KMaxDistance && !f.zoomingIn) ||
                      out.y <= out.z + C3DCameraView::KMinClearanceMeters;
    if (t >= 1.0 || stop) {
        m_camera->SetFlightType(ICameraView::eIdle);
        return false;
    }
    return true;
}

bool CAmbrelDataCameraSpecific::StepOrient()
{
    if (!m_camera || m_camera->GetFlightType() != ICameraView::eOrient)
        return false;
    double t = 0.0;
    int64 elapsed = 0;
    if (!Progress(ICameraView::eOrient, t, elapsed))
        return true;
    TCameraFlight& f = m_camera->GetFlight();
    // The rotation keeps its easing signed: a negative kind runs the reversed curve.
    const int32 signedKind = int32(f.easing);
    const uint32 kind = uint32(signedKind < 0 ? -int64(signedKind) : signedKind);
    const double p = Eased(t, kind, signedKind < 0);
    f.lastProgress = p;
    m_camera->SetOrientation(t >= 1.0 ? f.endOrientation
                                      : Slerp(f.startOrientation, f.endOrientation, p),
                             false);
    Redraw();
    if (t >= 1.0) {
        m_camera->SetFlightType(ICameraView::eIdle);
        return false;
    }
    return true;
}

bool CAmbrelDataCameraSpecific::StepOrbit()
{
    if (!m_camera || !m_view3D || m_camera->GetFlightType() != ICameraView::eOrbit)
        return false;
    double t = 0.0;
    int64 elapsed = 0;
    if (!Progress(ICameraView::eOrbit, t, elapsed))
        return true;
    TCameraFlight& f = m_camera->GetFlight();
    const double p = Eased(t, f.easing, f.easingReversed);
    f.lastProgress = p;
    m_view3D->OrbitStep(p, f.startPosition, f.startOrientation, f.pivot, f.axis, f.secondAxis,
                        f.orbitAngles, true);
    if (t >= 1.0) {
        m_camera->SetFlightType(ICameraView::eIdle);
        return false;
    }
    return true;
}

bool CAmbrelDataCameraSpecific::StepOrbitCamera()
{
    if (!m_camera || m_camera->GetFlightType() != ICameraView::eOrbitCamera)
        return false;
    double t = 0.0;
    int64 elapsed = 0;
    if (!Progress(ICameraView::eOrbitCamera, t, elapsed))
        return true;
    TCameraFlight& f = m_camera->GetFlight();
    const double p = Eased(t, f.easing, f.easingReversed);
    if (t >= 1.0) {
        // Ends like the other animated kinds: at its end pose, idle.
        m_camera->SetPosition(f.endPosition, false);
        m_camera->SetOrientation(f.endOrientation, false);
        Redraw();
        m_camera->SetFlightType(ICameraView::eIdle);
        return false;
    }
    // The pivot's local frame: up along the globe's radius, east and north across it.
    const Vec3<double> pivot = f.target;
    Vec3<double> up = pivot;
    up.Normalize();
    Vec3<double> east = Vec3<double>(0.0, 0.0, 1.0).Cross(up);
    if (east.Length() < 1e-12)
        east = Vec3<double>(0.0, 1.0, 0.0);
    east.Normalize();
    Vec3<double> north = up.Cross(east);
    north.Normalize();
    const Vec3<double> a = f.startPosition - pivot;
    const Vec3<double> b = f.endPosition - pivot;
    double h0 = 0.0, t0 = 0.0, h1 = 0.0, t1 = 0.0;
    HeadingTilt(a, up, east, north, h0, t0);
    HeadingTilt(b, up, east, north, h1, t1);
    // The heading change in (-180, 180], turned the asked way (2 clockwise, 1 anticlockwise),
    // and a full turn more per extra turn.
    double dh = std::fmod(h1 - h0, 360.0);
    if (dh > 180.0)
        dh -= 360.0;
    else if (dh <= -180.0)
        dh += 360.0;
    if (f.orbitMode == 2 && dh < 0.0)
        dh += 360.0;
    else if (f.orbitMode == 1 && dh > 0.0)
        dh -= 360.0;
    const int32 turns = f.orbitMode2 > 0 ? f.orbitMode2 : 0;
    dh += (dh < 0.0 ? -360.0 : 360.0) * turns;
    const double heading = (h0 + dh * p) * KDegToRad;
    const double tilt = (t0 + (t1 - t0) * p) * KDegToRad;
    const double distance = a.Length() + (b.Length() - a.Length()) * p;
    const Vec3<double> across = east * std::sin(heading) + north * std::cos(heading);
    const Vec3<double> position =
        pivot + (up * std::cos(tilt) + across * std::sin(tilt)) * distance;
    m_camera->SetPosition(position, false);
    Quat<double> orientation = m_camera->OrientationLookingAt(pivot);
    if (f.durationMs > KOrbitBlendMs && elapsed < KOrbitBlendMs)
        orientation = Slerp(f.startOrientation, orientation, double(elapsed) / KOrbitBlendMs);
    m_camera->SetOrientation(orientation, false);
    Redraw();
    return true;
}

bool CAmbrelDataCameraSpecific::StepPath()
{
    if (!m_camera || m_camera->GetFlightType() != ICameraView::ePath)
        return false;
    TCameraFlight& f = m_camera->GetFlight();
    f.frameCount += 1;
    const int64 elapsed = m_camera->NowMs() - f.startTimeMs;
    // A flight without duration, or a frame at or past its end, takes the curve's end: the
    // flight always ends (the curve is never wrapped back to its start).
    const bool atEnd = f.durationMs < 1 || elapsed >= f.durationMs;
    const double t = atEnd ? 1.0 : double(elapsed < 0 ? 0 : elapsed) / double(f.durationMs);
    Vec3<double> point;
    Quat<double> curveOrientation;
    double d = f.pathFunction.empty() ? t : f.pathFunction(t, point, curveOrientation);
    if (atEnd || IsNaN(d) || d > 1.0)
        d = 1.0;
    f.lastProgress = d;
    Vec3<double> position;
    Quat<double> orientation;
    if (f.customPath && !f.pathFunction.empty()) {
        position = point;
        orientation = curveOrientation;
    } else {
        // Along the great circle from the start direction to the end direction, over an arc
        // that rises to the apex at half way.
        Vec3<double> s = f.startPosition, e = f.endPosition;
        const double rs = s.Length(), re = e.Length();
        s.Normalize();
        e.Normalize();
        const double angle = CameraUtils::AngleBetween(s, e);
        Vec3<double> axis = s.Cross(e);
        Vec3<double> direction = s;
        if (axis.Length() > 1e-15 && angle > 0.0) {
            axis.Normalize();
            Quat<double> turn;
            turn.FromAxisAngle(angle * d, axis);
            turn.RotateVector(s, direction, false);
        }
        const double apex = 1.0 + CameraUtils::MetersToGlobeUnits(f.apexAltitude);
        const double r = d < 0.5 ? rs + (apex - rs) * (d / 0.5) : apex + (re - apex) * ((d - 0.5) / 0.5);
        position = d >= 1.0 ? f.endPosition : direction * r;
        orientation = d >= 1.0 ? f.endOrientation : Slerp(f.startOrientation, f.endOrientation, d);
    }
    m_camera->SetPosition(position, false);
    m_camera->SetOrientation(orientation, false);
    if (d >= 1.0) {
        m_camera->SetFlightType(ICameraView::eIdle);
        return false;
    }
    Redraw();
    return true;
}

bool CAmbrelDataCameraSpecific::StepCruise()
{
    if (!m_camera || !m_view3D)
        return false;
    const double speed = m_view3D->GetCruiseSpeed(); // km/h
    if (speed != 0.0 && m_camera->GetFlightType() == ICameraView::eIdle)
        m_camera->SetFlightType(ICameraView::eCruise);
    if (m_camera->GetFlightType() != ICameraView::eCruise)
        return false;
    const int64 now = m_camera->NowMs();
    const int64 changed = m_view3D->GetCruiseSpeedChangeTime();
    const int64 last = m_lastStepMs > changed ? m_lastStepMs : changed;
    if (now == 0 || last == 0 || last == now)
        return false;
    m_lastStepMs = now;
    double metres = speed * 1000.0 * KPerHour * 0.001 * double(now - last);
    const Vec3<double> position = m_camera->GetPosition();
    Vec3<double> forward = m_camera->GetDirection();
    forward.Normalize();
    if (metres > 0.0 && HasElevation()) {
        Vec3<double> hit;
        if (TerrainHit(position, forward, hit)) {
            const double obstacle = CameraUtils::GlobeUnitsToMeters((hit - position).Length());
            metres = obstacle < metres ? obstacle : metres;
        }
    }
    const Vec3<double> next = position + forward * CameraUtils::MetersToGlobeUnits(metres);
    Vec3<double> centre;
    double radius = 1.0;
    m_globe->GetGlobeCenterAndRadius(centre, radius);
    if ((next - centre).Length() <= KMaxDistance)
        m_camera->SetPosition(next, true);
    return true;
}

bool CAmbrelDataCameraSpecific::StepFlyOver()
{
    if (!m_camera || !m_view3D || m_camera->GetFlightType() != ICameraView::eFlyOver)
        return false;
    TCameraFlight& f = m_camera->GetFlight();
    TFlyOver& fo = f.flyOver;
    const int64 now = m_camera->NowMs();
    if (fo.lastStepMs == 0 || fo.lastStepMs == now)
        return false;
    const int64 dt = now - fo.lastStepMs;
    fo.lastStepMs = now;
    if (f.durationMs >= 1 && now - f.startTimeMs >= f.durationMs)
        return true; // its time is up: held in place
    if (!m_view3D->IsViewportValid())
        return true;
    if (f.locked)
        return false;

    Vec3<double> centre;
    double radius = 1.0;
    m_globe->GetGlobeCenterAndRadius(centre, radius);
    if (fo.referenceOrbit) {
        PlaceAtReferenceOrbit(centre);
        return true;
    }

    // Speed, heading and pitch move linearly from where their last change started to their
    // targets within their windows.
    auto eased = [now](int64 changeMs, int64 windowMs, double start, double target) {
        if (windowMs <= 0 || now - changeMs >= windowMs)
            return target;
        const double t = double(now - changeMs) / double(windowMs);
        return start + (target - start) * (t < 0.0 ? 0.0 : t);
    };
    fo.speed = eased(fo.speedChangeMs, fo.speedWindowMs, fo.speedStart, fo.speedTarget);
    if (!(fo.speed > 0.0)) {
        fo.speed = 0.0;
        return true;
    }
    fo.heading = eased(fo.headingChangeMs, fo.headingWindowMs, fo.headingStart, fo.headingTarget);
    fo.pitch = eased(fo.pitchChangeMs, fo.pitchWindowMs, fo.pitchStart, fo.pitchTarget);

    const Vec3<double> position = m_camera->GetPosition();
    Vec3<double> up = position - centre;
    const double r = up.Length();
    if (!(r > 0.0))
        return true;
    up = up / r;
    Vec3<double> east = Vec3<double>(0.0, 0.0, 1.0).Cross(up);
    if (east.Length() < 1e-12)
        east = Vec3<double>(0.0, 1.0, 0.0);
    east.Normalize();
    const Vec3<double> north = up.Cross(east);
    const double h = fo.heading * KDegToRad;
    const Vec3<double> ahead = north * std::cos(h) + east * std::sin(h);
    double metres = fo.speed * 1000.0 * KPerHour * 0.001 * double(dt);
    if (m_flyOverMaxStepM > 0.0 && metres > m_flyOverMaxStepM)
        metres = m_flyOverMaxStepM;
    if (HasElevation()) {
        Vec3<double> hit;
        if (TerrainHit(position, ahead, hit)) {
            const double obstacle = CameraUtils::GlobeUnitsToMeters((hit - position).Length());
            metres = obstacle < metres ? obstacle : metres;
        }
    }
    Vec3<double> moved = position + ahead * CameraUtils::MetersToGlobeUnits(metres) - centre;
    moved.Normalize();
    // The ground under the new place; a globe without an elevation source stands at sea level,
    // which is as known as any terrain height.
    bool known = false;
    double ground = m_camera->GetTerrainElevationAt(centre + moved * radius, known, true, true);
    if (!m_view3D->HasElevationProvider()) {
        ground = 0.0;
        known = true;
    }
    const double current = CameraUtils::GlobeUnitsToMeters(r - radius);
    double altitude = FlyOverAltitude(now, current, ground);
    if (altitude < ground + KMinClearanceM)
        altitude = ground + KMinClearanceM;
    // Applied only within the heights the scene can show and over a known ground.
    if (!(altitude > KLowestM && altitude < KHighestM) || !known || !(ground < KHighestM))
        altitude = current;
    const Vec3<double> next = centre + moved * (radius + CameraUtils::MetersToGlobeUnits(altitude));
    m_camera->SetPosition(next, false);
    m_camera->SetOrientation(CameraUtils::OrientationAt(next, h, fo.pitch * KDegToRad), false);
    Redraw();
    return true;
}

double CAmbrelDataCameraSpecific::FlyOverAltitude(int64 now, double current, double ground)
{
    TFlyOver& fo = m_camera->GetFlight().flyOver;
    // The fly-over's height over the ground below, or over sea level once above the highest
    // ground.
    const double target = fo.height + (current < KHighestGroundM ? ground : 0.0);
    if (fo.heightChangeMs != m_flyOverEaseMs) {
        // The camera view restarted the height timer (a new fly-over): ease from here.
        m_flyOverEaseMs = fo.heightChangeMs;
        m_flyOverHeightStart = current;
        m_flyOverRising = fo.heightTarget > current;
    }
    if (target != fo.heightTarget) {
        const bool finished =
            fo.heightWindowMs <= 0 || now - fo.heightChangeMs >= fo.heightWindowMs;
        const bool rising = target > current;
        // A new easing starts when the target turns the other way or the last one has ended;
        // otherwise the running easing carries on towards the moved target.
        if (finished || rising != m_flyOverRising) {
            fo.heightChangeMs = m_flyOverEaseMs = now;
            m_flyOverHeightStart = current;
            m_flyOverRising = rising;
        }
        fo.heightTarget = target;
    }
    if (fo.heightWindowMs <= 0)
        return target;
    double t = double(now - fo.heightChangeMs) / double(fo.heightWindowMs);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double p = Camera::EaseOut(1.0 - t, m_flyOverRising ? KEaseRising : KEaseFalling);
    return m_flyOverHeightStart + (target - m_flyOverHeightStart) * p;
}

void CAmbrelDataCameraSpecific::PlaceAtReferenceOrbit(const Vec3<double>& centre)
{
    // Looks at the camera's reference position from the orbit's distance, with the orbit's
    // azimuth as heading and its elevation as the angle above the target's horizon.
    const TFlyOver& fo = m_camera->GetFlight().flyOver;
    const Vec3<double> target = m_camera->GetReferencePosition();
    Vec3<double> up = target - centre;
    if (!(up.Length() > 0.0))
        return;
    up.Normalize();
    Vec3<double> east = Vec3<double>(0.0, 0.0, 1.0).Cross(up);
    if (east.Length() < 1e-12)
        east = Vec3<double>(0.0, 1.0, 0.0);
    east.Normalize();
    const Vec3<double> north = up.Cross(east);
    const double a = fo.orbitAzimuth * KDegToRad, e = fo.orbitElevation * KDegToRad;
    const Vec3<double> back = (north * std::cos(a) + east * std::sin(a)) * -std::cos(e) +
                              up * std::sin(e);
    const Vec3<double> position =
        target + back * CameraUtils::MetersToGlobeUnits(fo.orbitDistance);
    m_camera->SetPosition(position, false);
    m_camera->SetOrientation(m_camera->OrientationLookingAt(target), false);
    Redraw();
}

} // namespace zp
