// The camera view's flights: starting and ending them, the command queue, cruise speed,
// immediate rotations, the change queries and the per-frame step. The view writes its flights
// into the camera's flight state; the camera steps its own kinds (1024, 2048, 2056, 2064), the
// globe object's per-view data steps the others.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/CameraView3D.h"

#include "Ambrel/Scene/Camera.h"

#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {
constexpr double KDegToRad = 3.141592653589793 / 180.0;

Quat<double> AxisAngle(double angle, const Vec3<double>& axis)
{
    Quat<double> r;
    r.FromAxisAngle(angle, axis);
    return r;
}
} // namespace

bool C3DCameraView::FinishFlight(bool completed, bool dropListener, bool)
{
    if (dropListener) {
        m_flightListener = nullptr;
        ClearVisibleRect();
    } else if (completed) {
        ClearVisibleRect();
    }
    Listener* listener = m_flightListener;
    m_flightListener = nullptr;
    if (m_cameraRaw) {
        TCameraFlight& f = m_cameraRaw->GetFlight();
        f.flyOver.referenceOrbit = false;
        f.durationMs = 0;
        f.zoomingIn = f.amountMode = f.reanchor = false;
        f.frameCount = 0;
        f.lastProgress = 1.0;
        f.viewId = -1;
        f.trackingReported = false;
    }
    m_changed = true;
    m_focusAnimating = false;
    m_commands.clear();
    if (m_cameraRaw)
        m_cameraRaw->EndFlight(completed, dropListener);
    // Told last, after the state is reset, so that it may start the next flight.
    if (listener) {
        if (completed)
            listener->OnMovementCompleted();
        else
            listener->OnMovementCancelled();
    }
    return true;
}

bool C3DCameraView::StopFlight(bool jumpToEnd)
{
    if (!jumpToEnd)
        return CancelFlight();
    if (m_cameraRaw)
        m_cameraRaw->GetFlight().durationMs = 0;
    return true;
}

void C3DCameraView::AbortCameraFlight(bool changed)
{
    if (!m_cameraRaw)
        return;
    if (m_cameraRaw->GetFlightType() != eIdle)
        m_cameraRaw->CancelCameraFlight();
    m_cameraRaw->SetFlightType(eIdle);
    m_cameraRaw->GetFlight().frameCount = 0;
    m_changed = changed;
}

void C3DCameraView::RotateTo(const V2& headingPitch, int32 durationMs, int32 easing,
                             Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return;
    const V2 geo = camera->GetGeoPosition(false);
    TCameraFlight& f = camera->GetFlight();
    f.frameCount = 0;
    f.startTimeMs = camera->NowMs();
    f.durationMs = std::max(durationMs, 0);
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.endPosition = f.startPosition;
    f.endOrientation =
        CameraUtils::NadirOrientationDegrees(geo.x, geo.y, headingPitch.x, headingPitch.y);
    // Stored unchanged: the orientation steppers read the sign themselves.
    f.easing = static_cast<uint32>(easing);
    f.easingReversed = false;
    camera->SetFlightType(eOrient);
    m_flightListener = listener;
    camera->Notify(0, 0, -1);
}

void C3DCameraView::LookStraightDown(int32 durationMs, int32 easing, Listener* listener)
{
    if (!m_cameraRaw)
        return;
    const V2 geo = m_cameraRaw->GetGeoPosition(false);
    RotateTo(V2(0.0, 0.0), durationMs, easing, listener);
    m_cameraRaw->GetFlight().endOrientation = CameraUtils::NadirOrientationDegrees(geo.x, geo.y);
}

void C3DCameraView::LookAlong(const V3& direction, int32 durationMs, int32 easing,
                              Listener* listener)
{
    if (!m_cameraRaw)
        return;
    const V2 geo = CameraUtils::CartesianToGeoDegrees(direction * -1.0);
    RotateTo(V2(0.0, 0.0), durationMs, easing, listener);
    m_cameraRaw->GetFlight().endOrientation = CameraUtils::NadirOrientationDegrees(geo.x, geo.y);
}

bool C3DCameraView::Wait(int32 durationMs, Listener* listener)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return false;
    if (camera->GetFlightType() != eIdle)
        camera->CancelCameraFlight();
    camera->SetFlightType(eIdle);
    TCameraFlight& f = camera->GetFlight();
    f.frameCount = 0;
    m_changed = true;
    if (durationMs < 1)
        return false;
    f.startTimeMs = camera->NowMs();
    f.durationMs = durationMs;
    f.startPosition = camera->GetPosition();
    f.startOrientation = camera->GetOrientation();
    f.secondAxis = camera->GetRightDirection();
    camera->SetFlightType(eWait);
    m_flightListener = listener;
    camera->Notify(0, 0, -1);
    return true;
}

bool C3DCameraView::FlyToRect(const V2& a, const V2& b, double minDistanceM, int32 durationMs,
                              Listener* listener, int32 easing)
{
    if (!m_cameraRaw)
        return false;
    V3 pa, pb, centre;
    int32 elevation = 0;
    double distance = 0.0, diagonal = 0.0;
    FitGeoRect(a, b, pa, pb, centre, elevation, distance, diagonal);
    double d = CameraUtils::GlobeUnitsToMeters(distance);
    if (minDistanceM == minDistanceM && minDistanceM > d)
        d = minDistanceM;
    TFlightParameters p;
    p.flightType = eCameraFlight;
    return m_cameraRaw->StartFlight(m_cameraRaw->GetPosition(), m_cameraRaw->GetOrientation(),
                                    centre, V3(0.0, 0.0, d), durationMs, p, easing, listener);
}

// ---- immediate rotations ----

void C3DCameraView::RotateAroundVertical(double angle)
{
    if (!m_cameraRaw)
        return;
    V3 vertical = m_cameraRaw->GetPosition();
    vertical.Normalize();
    m_cameraRaw->SetOrientation(AxisAngle(-angle, vertical) * m_cameraRaw->GetOrientation(),
                                false);
    m_cameraRaw->Notify(0, 0, -1);
}

void C3DCameraView::Yaw(double angle)
{
    if (!m_cameraRaw)
        return;
    m_cameraRaw->SetOrientation(m_cameraRaw->GetOrientation() * AxisAngle(-angle, V3(0, 1, 0)),
                                false);
    m_cameraRaw->Notify(0, 0, -1);
}

void C3DCameraView::Pitch(double angle)
{
    if (!m_cameraRaw)
        return;
    m_cameraRaw->SetOrientation(m_cameraRaw->GetOrientation() * AxisAngle(-angle, V3(1, 0, 0)),
                                false);
    m_cameraRaw->Notify(0, 0, -1);
}

void C3DCameraView::Roll(double angle)
{
    if (!m_cameraRaw)
        return;
    m_cameraRaw->SetOrientation(m_cameraRaw->GetOrientation() * AxisAngle(-angle, V3(0, 0, -1)),
                                false);
    m_cameraRaw->Notify(0, 0, -1);
}

// ---- cruise ----

double C3DCameraView::IncreaseCruiseSpeed(double amount)
{
    CancelFlight();
    if (!m_cameraRaw)
        return m_cruiseSpeed;
    m_cruiseSpeedChangeMs = m_cameraRaw->NowMs();
    const double s = m_cruiseSpeed;
    if (amount > 0.0)
        m_cruiseSpeed = s + amount;
    else if (s == 0.0 || std::fabs(s) < 0.1)
        m_cruiseSpeed = 100.0;
    else
        m_cruiseSpeed = s + 0.1 * std::fabs(s);
    m_cameraRaw->SetFlightType(m_cruiseSpeed != 0.0 ? eCruise : eIdle);
    m_changed = m_cameraRaw->GetFlightType() == eIdle;
    m_cameraRaw->Notify(0, 0, -1);
    return m_cruiseSpeed;
}

double C3DCameraView::DecreaseCruiseSpeed(double amount)
{
    CancelFlight();
    if (!m_cameraRaw)
        return m_cruiseSpeed;
    m_cruiseSpeedChangeMs = m_cameraRaw->NowMs();
    const double s = m_cruiseSpeed;
    if (amount > 0.0)
        m_cruiseSpeed = s - amount;
    else if (s == 0.0 || std::fabs(s) < 0.1)
        m_cruiseSpeed = -100.0;
    else
        m_cruiseSpeed = s - 0.1 * std::fabs(s);
    m_cameraRaw->SetFlightType(m_cruiseSpeed != 0.0 ? eCruise : eIdle);
    m_changed = m_cameraRaw->GetFlightType() == eIdle;
    m_cameraRaw->Notify(0, 0, -1);
    return m_cruiseSpeed;
}

bool C3DCameraView::IsCruising()
{
    return m_cameraRaw && m_cameraRaw->GetFlightType() == eCruise && m_cruiseSpeed != 0.0;
}

void C3DCameraView::StopCruise()
{
    m_cruiseSpeed = 0.0;
    if (m_cameraRaw)
        m_cameraRaw->SetFlightType(eIdle);
    m_changed = true;
}

// ---- state queries ----

bool C3DCameraView::IsZooming()
{
    return m_cameraRaw && m_cameraRaw->GetFlightType() == eZoom;
}

bool C3DCameraView::IsFlyingOver()
{
    return m_cameraRaw && m_cameraRaw->GetFlightType() == eFlyOver;
}

bool C3DCameraView::IsMoving()
{
    return (m_cameraRaw && m_cameraRaw->IsFollowing(false)) || IsFlyingOver() || IsCruising();
}

bool C3DCameraView::GetFlightTarget(V3& target, float& durationMs)
{
    if (!IsFlying())
        return false;
    V3 centre;
    double radius = 1.0;
    m_cameraRaw->GetGlobeCenterAndRadius(centre, radius);
    target = m_cameraRaw->GetFlight().endPosition - centre;
    durationMs = static_cast<float>(m_cameraRaw->GetFlight().durationMs);
    return true;
}

bool C3DCameraView::HasChangedWithin(int32 ms)
{
    if (!m_cameraRaw)
        return false;
    if (ms < 0)
        return m_cameraRaw->GetFlightType() != eIdle;
    const int64 now = m_cameraRaw->NowMs();
    if (HasQueuedFlight()) {
        const int64 phase = now % 10;
        return phase == 0 || phase == 3 || phase == 6 || phase == 9;
    }
    const uint64 limit = static_cast<uint64>(ms);
    return static_cast<uint64>(now - m_cameraRaw->GetLastPositionChangeMs()) < limit ||
           static_cast<uint64>(now - m_cameraRaw->GetLastOrientationChangeMs()) < limit;
}

bool C3DCameraView::ConsumeChanged(bool clear, int32 ms)
{
    if (HasChangedWithin(ms))
        return false;
    if (clear)
        m_changed = false;
    return m_changed;
}

// ---- command queue ----

int32 C3DCameraView::EnqueueCommand(const TCameraCommand& command)
{
    m_commands.push_back(command);
    return static_cast<int32>(m_commands.size());
}

bool C3DCameraView::HasQueuedFlight()
{
    return !m_commands.empty() && m_cameraRaw && m_cameraRaw->GetFlightType() != eIdle;
}

void C3DCameraView::ClearCommands()
{
    m_commands.clear();
    if (m_cameraRaw)
        m_cameraRaw->SetFlightType(eIdle);
}

bool C3DCameraView::RunNextCommand()
{
    if (m_commands.empty() || !m_cameraRaw) {
        CompleteFlight();
        return true;
    }
    const TCameraCommand c = m_commands.front();
    m_commands.pop_front();
    Camera* camera = m_cameraRaw;
    switch (c.kind) {
    case eCameraFlight + 1: // 2049: fly to a geographic point
        camera->FlyToGeoPoint(V2(c.longitude, c.latitude), V3(c.heading, c.pitch, c.distance),
                              c.durationMs, nullptr, 10);
        break;
    case eCameraFlight + 2: // 2050: the same looking along the path
        camera->FlyToGeoPointAlongPath(V2(c.longitude, c.latitude),
                                       V3(c.heading, c.pitch, c.distance), c.durationMs, nullptr,
                                       10);
        break;
    case eCameraFlight + 3: // 2051: fly to a rectangle
        FlyToRect(V2(c.corner1Longitude, c.corner1Latitude),
                  V2(c.corner2Longitude, c.corner2Latitude), c.distance, c.durationMs, nullptr,
                  12);
        break;
    case eWait: {
        // The sequence's listener stays, so that the end of the queue still tells it.
        Listener* sequence = m_flightListener;
        Wait(c.durationMs, nullptr);
        m_flightListener = sequence;
        break;
    }
    case eOrient:
        LookStraightDown(c.durationMs, c.orientationEasing, nullptr);
        break;
    case 11: // zoom at a screen point
        if (m_attached) {
            V3 nearPoint, farPoint;
            GetRay(static_cast<float>(c.screenX), static_cast<float>(c.screenY), nearPoint,
                   farPoint);
            camera->GetFlight().zoomScreenX = c.screenX;
            camera->GetFlight().zoomScreenY = c.screenY;
            StartZoom(c.zoomFactor, farPoint, c.durationMs, false, false, false, c.zoomEasing,
                      nullptr);
        }
        break;
    case 12: // zoom towards a scene point
        ZoomTowardsPoint(c.zoomFactor, c.axisOrPoint, c.durationMs, c.zoomEasing, nullptr);
        break;
    case eOrbit:
        Orbit(c.axisOrPoint, c.pivot, V3(c.orbitAngle1, c.orbitAngle2, c.orbitDistance),
              c.durationMs, c.orbitEasing, nullptr, true);
        break;
    case eOrbitTilt:
        Orbit(camera->GetRightDirection(), c.pivot, V3(c.orbitAngle1, 0.0, c.orbitDistance),
              c.durationMs, c.orbitEasing, nullptr, true);
        break;
    default:
        if (!m_unknownCommandLogged) {
            m_unknownCommandLogged = true;
            ZP_LOG(Log::Info, "<%s><%s> Camera view %d drops camera command kind %d", "Ambrel",
                   "C3DCameraView", m_id, c.kind);
        }
        break;
    }
    if (m_commands.empty())
        CompleteFlight();
    return true;
}

// ---- per-frame step ----

bool C3DCameraView::UpdateWait()
{
    Camera* camera = m_cameraRaw;
    if (!camera || camera->GetFlightType() != eWait)
        return false;
    TCameraFlight& f = camera->GetFlight();
    f.frameCount += 1;
    const int64 elapsed =
        static_cast<int32>(static_cast<uint32>(camera->NowMs() - f.startTimeMs));
    if (elapsed <= 0 && f.durationMs > 0)
        return true;
    double fraction =
        f.durationMs > 0 ? static_cast<double>(elapsed) / static_cast<double>(f.durationMs) : 1.0;
    if (!(fraction >= 0.0 && fraction < 1.0))
        fraction = 1.0;
    camera->Notify(0, 0, -1);
    if (fraction >= 1.0) {
        camera->SetFlightType(eIdle);
        m_changed = true;
        RunNextCommand();
    }
    return true;
}

void C3DCameraView::Update()
{
    ++m_frameCounter;
    Camera* camera = m_cameraRaw;
    if (!camera)
        return;
    camera->PruneHistory();
    const int32 t0 = camera->GetFlightType();
    if (t0 != eIdle) {
        const bool ownKind = IsCameraStepped(t0);
        ISceneNode* stepper = ownKind ? static_cast<ISceneNode*>(camera) : camera->GetParentRoot();
        const bool tracking = camera->GetFlight().tracking;
        V3 position(0.0, 0.0, 0.0);
        Quat<double> orientation;
        const bool frame =
            stepper && stepper->GetNextFramePositionAndOrientation(this, position, orientation);
        const int32 t1 = camera->GetFlightType();
        bool skipFocus = t0 == eCameraFlightWaitTracked;
        if (ownKind) {
            if (t1 == eAttached || t1 == eCameraFlightWaitTracked) {
                if (t1 == eAttached && tracking)
                    m_changed = true;
            } else {
                const TCameraFlight& f = camera->GetFlight();
                if ((frame && !f.computing) || f.finished) {
                    camera->SetPosition(position, false);
                    camera->SetOrientation(orientation, true);
                }
                if (!frame && !skipFocus) {
                    m_changed = true;
                    RunNextCommand();
                }
            }
        } else if (t1 == eWait) {
            UpdateWait();
        } else if (t1 == eIdle) {
            m_focusAnimating = false;
            RunNextCommand();
            if (!frame)
                m_changed = true;
        } else if (!frame) {
            m_changed = true;
        }
        if (!skipFocus && m_focusAnimating)
            StepFocusAnimation(std::min(camera->GetFlight().lastProgress, 1.0));
    }
    KeepAboveTerrain(false);
}

} // namespace zp
