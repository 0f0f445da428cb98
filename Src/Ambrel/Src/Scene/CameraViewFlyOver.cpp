// The camera view's path flights and fly-over: what they write into the camera's flight state.
// Their per-frame steps belong to the globe object's per-view data.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/CameraView3D.h"

#include "Ambrel/Scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KDegToRad = KPi / 180.0;
constexpr double KEarthCircumference = 40030173.59204114; // metres
constexpr double KMaxSpeed = 27000.0;                     // km/h
constexpr double KMinPitch = 15.0, KMaxPitch = 90.0;      // degrees
constexpr int64 KTurnWindowMs = 400, KSpeedWindowMs = 1500, KHeightWindowMs = 1500;

bool IsNaN(double v)
{
    return v != v;
}
double IntoHalfTurn(double d)
{
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}
// A change that starts while the previous one is still smoothing extends its window.
void Smooth(int64 now, int64& changeMs, int64& windowMs, double& start, double current,
            int64 window)
{
    if (now - changeMs < windowMs) {
        windowMs = (now - changeMs) + window;
    } else {
        changeMs = now;
        start = current;
        windowMs = window;
    }
}
} // namespace

void C3DCameraView::FlyTo(const V2& target, const V2& pitchHeading, int32 durationMs,
                          double distanceM, Listener* listener, const TFlightPath* path)
{
    StartPathFlight(target, pitchHeading, durationMs, distanceM, listener, nullptr, path);
}

void C3DCameraView::FlyWithFunction(int32 durationMs, Listener* listener,
                                    const TSceneAnimation& pathFunction)
{
    StartPathFlight(V2(0.0, 0.0), V2(0.0, 0.0), durationMs, 0.0, listener, &pathFunction,
                    nullptr);
}

void C3DCameraView::StartPathFlight(const V2& target, const V2& pitchHeading, int32 durationMs,
                                    double distanceM, Listener* listener,
                                    const TSceneAnimation* function, const TFlightPath* path)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return;
    TCameraFlight& f = camera->GetFlight();
    f.endOrientation =
        CameraUtils::NadirOrientationDegrees(target.x, target.y, pitchHeading.y, pitchHeading.x);
    V3 surface;
    camera->PlaceBehindTarget(CameraUtils::GeoToUnitVectorDegrees(target.x, target.y),
                              f.endOrientation, distanceM, f.endPosition, surface);
    f.path = path ? *path : TFlightPath();
    if (function) {
        f.pathFunction = *function;
        f.customPath = true;
    } else {
        f.pathFunction = TSceneAnimation(
            [this](double t, V3& p, Quat<double>& o) { return InterpolatePath(t, p, o); });
        f.customPath = false;
    }
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.durationMs = durationMs;
    f.viewId = m_id;
    f.startTimeMs = camera->NowMs();
    camera->SetFlightType(ePath);
    // The apex without the caps of the camera's own flights.
    const double hA = (f.startPosition.Length() - 1.0) * KGlobeRadiusMeters;
    const double hB = (f.endPosition.Length() - 1.0) * KGlobeRadiusMeters;
    const double arc = CameraUtils::AngleBetween(f.startPosition, f.endPosition) *
                       KEarthCircumference / (2.0 * KPi) * 0.333;
    f.apexAltitude = std::max(arc, std::max(hA, hB));
    m_flightListener = listener;
    camera->Notify(0, 0, -1);
}

bool C3DCameraView::StartFlyOver(const V3& start, double heightM, double heading,
                                 double speedKmh, double pitch)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return false;
    if (IsNaN(start.x) || IsNaN(start.y) || IsNaN(start.z) || IsNaN(heightM) || IsNaN(heading) ||
        IsNaN(speedKmh) || IsNaN(pitch)) {
        camera->SetFlightType(eIdle);
        m_changed = true;
        return false;
    }
    CancelFlight();
    TFlyOver& fo = camera->GetFlight().flyOver;
    const int64 now = camera->NowMs();
    bool available = false;
    const double e = std::trunc(camera->GetTerrainElevationHere(available, true, true));
    if (heightM < 0.0)
        heightM = camera->GetAltitude() - e;
    if (heading < 0.0)
        heading = GetHeading(true);
    if (pitch < 0.0)
        pitch = GetPitch();
    SetFlyOverHeight(heightM);
    SetFlyOverHeading(heading);
    SetFlyOverPitch(pitch);
    SetFlyOverSpeed(speedKmh);
    // The height target is taken from the new height, so that the camera starts above the
    // ground rather than on it.
    fo.heightTarget = e + fo.height;
    fo.heightChangeMs = now;
    fo.orbitDistance = std::max(camera->GetMinimumDistance(), 0.0);
    camera->SetFlightType(eFlyOver);
    TCameraFlight& f = camera->GetFlight();
    f.startPosition = start;
    f.durationMs = 0;
    f.startTimeMs = now;
    fo.lastStepMs = now;
    fo.speed = fo.speedTarget = speedKmh > 0.0 ? std::min(speedKmh, KMaxSpeed) : 0.0;
    fo.heading = fo.headingTarget = heading;
    fo.pitch = fo.pitchTarget = pitch >= KMinPitch && pitch <= KMaxPitch ? pitch : KMaxPitch;
    fo.heightWindowMs = KHeightWindowMs;
    fo.headingWindowMs = KTurnWindowMs;
    fo.pitchWindowMs = KTurnWindowMs;
    fo.speedWindowMs = KSpeedWindowMs;
    m_flightListener = nullptr;
    V3 centre;
    double radius = 1.0;
    camera->GetGlobeCenterAndRadius(centre, radius);
    V3 direction = start - centre;
    direction.Normalize();
    const V3 position = direction * (1.0 + CameraUtils::MetersToGlobeUnits(fo.heightTarget));
    camera->SetPosition(position, false);
    camera->SetOrientation(
        CameraUtils::OrientationAt(position, fo.heading * KDegToRad, fo.pitch * KDegToRad), false);
    camera->Notify(0, 0, -1);
    return true;
}

bool C3DCameraView::StartFlyOverGeo(const V2& start, double heightM, double heading,
                                    double speedKmh, double pitch)
{
    if (IsNaN(start.x) || IsNaN(start.y))
        return false;
    return StartFlyOver(CameraUtils::GeoToUnitVectorDegrees(start.x, start.y), heightM, heading,
                        speedKmh, pitch);
}

bool C3DCameraView::StartFlyOverHere(double heightM, double speedKmh, double pitch)
{
    if (!m_cameraRaw)
        return false;
    return StartFlyOver(m_cameraRaw->GetPosition(), heightM, GetHeading(true), speedKmh, pitch);
}

bool C3DCameraView::GetFlyOverHeight(double& out)
{
    out = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.height : 0.0;
    return true;
}

bool C3DCameraView::SetFlyOverHeight(double heightM)
{
    if (!m_cameraRaw || IsNaN(heightM))
        return false;
    m_cameraRaw->GetFlight().flyOver.height = std::max(heightM, 25.0);
    return true;
}

bool C3DCameraView::GetFlyOverHeading(double& out)
{
    out = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.heading : 0.0;
    return true;
}

bool C3DCameraView::SetFlyOverHeading(double h)
{
    if (!m_cameraRaw || IsNaN(h))
        return false;
    TFlyOver& fo = m_cameraRaw->GetFlight().flyOver;
    if (h < 0.0)
        h += 360.0;
    else if (h > 360.0)
        h -= 360.0;
    if (!(h > -360.0 && h < 360.0))
        h = std::fmod(h, 360.0);
    fo.headingTarget += IntoHalfTurn(h - fo.heading);
    Smooth(m_cameraRaw->NowMs(), fo.headingChangeMs, fo.headingWindowMs, fo.headingStart,
           fo.heading, KTurnWindowMs);
    return true;
}

bool C3DCameraView::GetFlyOverPitch(double& out)
{
    out = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.pitch : 0.0;
    return true;
}

bool C3DCameraView::SetFlyOverPitch(double p)
{
    if (!m_cameraRaw || IsNaN(p))
        return false;
    TFlyOver& fo = m_cameraRaw->GetFlight().flyOver;
    fo.pitchTarget += IntoHalfTurn(std::min(std::max(p, KMinPitch), KMaxPitch) - fo.pitch);
    Smooth(m_cameraRaw->NowMs(), fo.pitchChangeMs, fo.pitchWindowMs, fo.pitchStart, fo.pitch,
           KTurnWindowMs);
    return true;
}

bool C3DCameraView::GetFlyOverSpeed(double& out)
{
    out = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.speed : 0.0;
    return true;
}

bool C3DCameraView::SetFlyOverSpeed(double v)
{
    if (!m_cameraRaw || IsNaN(v))
        return false;
    TFlyOver& fo = m_cameraRaw->GetFlight().flyOver;
    fo.speedTarget += std::min(std::max(v, 0.0), KMaxSpeed) - fo.speed;
    Smooth(m_cameraRaw->NowMs(), fo.speedChangeMs, fo.speedWindowMs, fo.speedStart, fo.speed,
           KSpeedWindowMs);
    return true;
}

} // namespace zp
