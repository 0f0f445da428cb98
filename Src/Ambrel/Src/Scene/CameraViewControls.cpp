// The camera view's small controls: the fly-over's reference orbit, the rotation steps of the
// keys and gestures, the follow distance steps and the tracking observers, and the flight
// target with its time.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/CameraView3D.h"

#include "Ambrel/Scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {
bool IsNaN(double v)
{
    return v != v;
}
// An angle of exactly 0 means one rotation step.
double StepAngle(double angle, double step)
{
    return angle == 0.0 ? step : std::fabs(angle);
}
} // namespace

// ---- reference orbit (metres, degrees) ----

void C3DCameraView::EnableReferenceOrbit()
{
    if (m_cameraRaw)
        m_cameraRaw->GetFlight().flyOver.referenceOrbit = true;
}

bool C3DCameraView::GetOrbitDistance(double& meters)
{
    meters = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.orbitDistance : 0.0;
    return true;
}

bool C3DCameraView::SetOrbitDistance(double meters)
{
    if (!m_cameraRaw || IsNaN(meters))
        return false;
    m_cameraRaw->GetFlight().flyOver.orbitDistance =
        std::max(meters, m_cameraRaw->GetMinimumDistance());
    return true;
}

bool C3DCameraView::GetOrbitElevation(double& degrees)
{
    degrees = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.orbitElevation : 0.0;
    return true;
}

bool C3DCameraView::SetOrbitElevation(double degrees)
{
    if (!m_cameraRaw || IsNaN(degrees))
        return false;
    m_cameraRaw->GetFlight().flyOver.orbitElevation = std::min(std::max(degrees, -89.0), 89.0);
    return true;
}

bool C3DCameraView::GetOrbitAzimuth(double& degrees)
{
    degrees = m_cameraRaw ? m_cameraRaw->GetFlight().flyOver.orbitAzimuth : 0.0;
    return true;
}

bool C3DCameraView::SetOrbitAzimuth(double degrees)
{
    if (!m_cameraRaw || IsNaN(degrees))
        return false;
    if (degrees < 0.0)
        degrees += 360.0;
    else if (degrees > 360.0)
        degrees -= 360.0;
    m_cameraRaw->GetFlight().flyOver.orbitAzimuth = std::min(std::max(degrees, 0.0), 360.0);
    return true;
}

// ---- rotation steps (radians) ----

void C3DCameraView::RotateVerticalLeft(double angle)
{
    RotateAroundVertical(-StepAngle(angle, m_rotationStep));
}
void C3DCameraView::RotateVerticalRight(double angle)
{
    RotateAroundVertical(StepAngle(angle, m_rotationStep));
}
void C3DCameraView::YawLeft(double angle)
{
    Yaw(-StepAngle(angle, m_rotationStep));
}
void C3DCameraView::YawRight(double angle)
{
    Yaw(StepAngle(angle, m_rotationStep));
}
void C3DCameraView::PitchDown(double angle)
{
    Pitch(-StepAngle(angle, m_rotationStep));
}
void C3DCameraView::PitchUp(double angle)
{
    Pitch(StepAngle(angle, m_rotationStep));
}
void C3DCameraView::RollLeft(double angle)
{
    Roll(-StepAngle(angle, m_rotationStep));
}
void C3DCameraView::RollRight(double angle)
{
    Roll(StepAngle(angle, m_rotationStep));
}

// ---- follow distance and tracking observers ----

void C3DCameraView::AddTrackingObserver(ICameraTrackingObserver* observer)
{
    if (m_cameraRaw)
        m_cameraRaw->AddTrackingObserver(observer);
}

void C3DCameraView::RemoveTrackingObserver(ICameraTrackingObserver* observer)
{
    if (m_cameraRaw)
        m_cameraRaw->RemoveTrackingObserver(observer);
}

void C3DCameraView::StepDistance(bool closer, int32 milliseconds)
{
    Camera* camera = m_cameraRaw;
    if (!camera)
        return;
    // A copy: an observer may change the list while it is told.
    const vector<ICameraTrackingObserver*> observers = camera->GetListeners();
    double bound = 0.0;
    if (!observers.empty() && !observers.front()->Query(3, bound)) {
        m_changed = true;
        return;
    }
    Vec3<double> values;
    Vec2<double> extra;
    int32 mode = 0;
    camera->GetFollowState(values, extra, mode);
    // 10 metres a second, closer or farther.
    const double x = values.x + (closer ? -1.0 : 1.0) * 10.0 * milliseconds * 0.001;
    if (x >= 0.0 && CameraUtils::MetersToGlobeUnits(x) < 8.0 && x >= bound) {
        camera->SetFollowValue(x, 1);
        if (mode == 1)
            for (ICameraTrackingObserver* observer : observers)
                observer->OnFollowModeTwo();
    }
    m_changed = true;
}

// ---- flight target ----

bool C3DCameraView::GetFlightTargetAndTime(V3& target, float& durationMs, int64& lastStepMs)
{
    lastStepMs = m_lastUpdateMs;
    return GetFlightTarget(target, durationMs);
}

} // namespace zp
