// The camera's follow mode: a flight to a followed object (waiting in 2056 until the object has
// a pose, then an arc flight whose target is refreshed every frame), then attached (1024),
// orbiting the object at the heading, tilt and distance the object decides. The camera only
// relays requests to the object's tracking function and reacts to its replies 21 and 24.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/Camera.h"

#include <algorithm>

namespace zp {

namespace {
constexpr int32 KRefused = 21;
constexpr int32 KAccepted = 24;
using TPose = pair<Vec3<double>, Quat<double>>;
} // namespace

int32 Camera::SendRequest(int32 code, int32& value, Vec2<double>& a, double& b, Vec2<double>& c,
                          TPose& pose)
{
    if (!GetParent() || !m_trackingFunction)
        return -1;
    Vec3<int32> command(code, m_id, value);
    pose = m_trackingFunction(a, b, c, command, m_adjustment);
    value = command.z;
    return command.x;
}

bool Camera::RequestPose(Vec3<double>& position, Quat<double>& orientation, Vec3<double>& view)
{
    if (!IsFollowing(true))
        return false;
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    const int32 reply = SendRequest(6, value, a, b, c, pose);
    if (reply < 0 || reply == KRefused)
        return false;
    double heading = a.x;
    if (heading < 0.0)
        heading += 360.0;
    else if (heading > 360.0)
        heading -= 360.0;
    position = pose.first;
    orientation = pose.second;
    view = Vec3<double>(heading, a.y, b);
    return true;
}

bool Camera::IsFollowing(bool includeFlights) const
{
    if ((m_flightType & ICameraView::eAttached) != 0)
        return true;
    return includeFlights && m_flight.tracking &&
           (m_flightType == ICameraView::eCameraFlight ||
            m_flightType == ICameraView::eCameraFlightWaitTracked);
}

bool Camera::IsFlyingToTrackedObject() const
{
    return m_flight.tracking && (m_flightType == ICameraView::eCameraFlight ||
                                 m_flightType == ICameraView::eCameraFlightWaitTracked);
}

void Camera::AddTrackingObserver(ICameraTrackingObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Camera::RemoveTrackingObserver(ICameraTrackingObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

bool Camera::SetTrackingEnabled(bool enable)
{
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    int32 reply = SendRequest(22, value, a, b, c, pose);
    if (reply < 0 || value < 0 || (value > 0) == enable)
        return false;
    value = enable ? 1 : 0;
    reply = SendRequest(23, value, a, b, c, pose);
    if (reply != KAccepted)
        return false;
    FollowStep(true);
    return true;
}

bool Camera::IsTrackingEnabled()
{
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    return SendRequest(22, value, a, b, c, pose) >= 0 && value > 0;
}

bool Camera::GetFollowMode(int32& mode)
{
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    const int32 reply = SendRequest(15, value, a, b, c, pose);
    if (reply < 0 || reply == KRefused || (value != 1 && value != 2))
        return false;
    mode = value;
    return true;
}

bool Camera::SetFollowMode(int32 mode, bool force, double value)
{
    int32 current = 0;
    if (!IsFollowing(true) || !GetFollowMode(current))
        return false;
    if ((!force && current == mode) || (mode != 1 && mode != 2))
        return false;
    int32 command = mode;
    Vec2<double> a, c;
    double b = value;
    TPose pose;
    if (SendRequest(16, command, a, b, c, pose) == KRefused)
        return false;
    if (mode == 1)
        TellObservers(&ICameraTrackingObserver::OnFollowModeOne);
    else
        TellObservers(&ICameraTrackingObserver::OnFollowModeTwo);
    FollowStep(true);
    return true;
}

bool Camera::SendFollowValue(int32 code, double value, int32 selector)
{
    if (!IsFollowing(true))
        return false;
    int32 command = selector;
    Vec2<double> a, c;
    double b = value;
    TPose pose;
    const int32 reply = SendRequest(code, command, a, b, c, pose);
    if (reply < 0 || reply == KRefused)
        return false;
    FollowStep(true);
    return true;
}

bool Camera::ReadFollowFlag(int32 queryCode, bool& flag)
{
    if (!IsFollowing(true))
        return false;
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    const int32 reply = SendRequest(queryCode, value, a, b, c, pose);
    if (reply < 0 || reply == KRefused || value < 0)
        return false;
    flag = value > 0;
    return true;
}

bool Camera::SendFollowFlag(int32 queryCode, int32 setCode, bool flag)
{
    bool current = false;
    if (!ReadFollowFlag(queryCode, current))
        return false;
    if (current == flag)
        return false;
    int32 value = flag ? 1 : 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    return SendRequest(setCode, value, a, b, c, pose) != KRefused;
}

bool Camera::GetFollowFlags(bool& first, bool& second, bool& third)
{
    if (!IsFollowing(true))
        return false;
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    const int32 reply = SendRequest(19, value, a, b, c, pose);
    if (reply < 0 || reply == KRefused)
        return false;
    first = a.x > 0.0;
    second = a.y > 0.0;
    third = b > 0.0;
    return true;
}

bool Camera::SetFollowFlags(bool first, bool second, bool third)
{
    if (!IsFollowing(true))
        return false;
    int32 value = 0;
    Vec2<double> a(first ? 1.0 : 0.0, second ? 1.0 : 0.0), c;
    double b = third ? 1.0 : 0.0;
    TPose pose;
    const int32 reply = SendRequest(20, value, a, b, c, pose);
    return reply >= 0 && reply != KRefused;
}

bool Camera::GetFollowState(Vec3<double>& values, Vec2<double>& extra, int32& mode)
{
    if (!IsFollowing(true))
        return false;
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    const int32 reply = SendRequest(0, value, a, b, c, pose);
    if (reply < 0 || reply == KRefused)
        return false;
    values = Vec3<double>(a.x, a.y, b);
    extra = c;
    mode = value;
    return true;
}

bool Camera::FollowStep(bool forced)
{
    Vec3<double> position, view;
    Quat<double> orientation;
    if (!RequestPose(position, orientation, view)) {
        if (m_flightType == ICameraView::eAttached)
            CancelCameraFlight();
        return false;
    }
    const double now[10] = {position.x,    position.y,    position.z, orientation.x,
                            orientation.y, orientation.z, orientation.w, view.x,
                            view.y,        view.z};
    if (!forced && std::equal(now, now + 10, m_followCache))
        return false;
    std::copy(now, now + 10, m_followCache);
    Vec3<double> p;
    Quat<double> o;
    OrbitPlacement(position, orientation, view, p, o, false);
    SetPosition(p, false);
    SetOrientation(o, false);
    Notify(0, 0, -1);
    return true;
}

void Camera::AttachToObject(ISceneNode* object)
{
    EndFlight(false, false);
    m_flightType = ICameraView::eAttached;
    if (object)
        SetParent(object);
    m_adjustment = TTrackingAdjustment();
    SetTrackingEnabled(true);
}

bool Camera::FlyToTrackedObject(const Vec3<double>& view, double durationMs,
                                const weak_ptr<ISceneNode>& object,
                                const TTrackingFunction& tracking,
                                const TTrackingAdjustment& adjustment,
                                ICameraMovementEventCompletedCallback* callback, int32 easing)
{
    TCameraFlight& f = m_flight;
    f.startTimeMs = NowMs();
    f.easingReversed = easing < 0;
    f.easing = static_cast<uint32>(easing < 0 ? -static_cast<int64>(easing) : easing);
    f.durationMs = durationMs >= 1.0 && durationMs < 9.0e18 ? static_cast<int64>(durationMs) : 0;
    f.startPosition = GetPosition();
    f.startOrientation = GetOrientation();
    f.viewAtTarget = view;
    f.orientationMode = 0;
    f.radiusMode = 0;
    f.cruiseTilt = 60.0;
    f.computing = false;
    f.finished = false;
    f.frameCount = 0;
    m_callback = callback;
    m_flightType = ICameraView::eCameraFlightWaitTracked;
    m_trackingFunction = tracking;
    m_adjustment = adjustment;
    const shared_ptr<ISceneNode> node = object.Lock();
    if (node)
        SetParent(node.get());
    else
        ClearParent();
    f.tracking = true;
    f.trackingReported = false;
    if (SettleStep())
        TellObservers(&ICameraTrackingObserver::OnFollowingStarted);
    return true;
}

bool Camera::SettleStep()
{
    if (!m_flight.tracking || !m_trackingFunction ||
        m_flightType != ICameraView::eCameraFlightWaitTracked) {
        EndFlight(false, true);
        return false;
    }
    if (!GetParent()) {
        // The followed object is gone: end the flight now, telling its callback and the
        // observers, instead of waiting for a pose that cannot come.
        EndFlight(false, false);
        return false;
    }
    SetTrackingEnabled(false);
    int32 value = 0;
    Vec2<double> a, c;
    double b = 0.0;
    TPose pose;
    if (SendRequest(6, value, a, b, c, pose) != KRefused) {
        m_flightType = ICameraView::eCameraFlight;
        m_flight.startTimeMs = NowMs();
    }
    Notify(0, 0, -1);
    return true;
}

bool Camera::RefreshTrackedTarget(bool& wait)
{
    TCameraFlight& f = m_flight;
    wait = false;
    SetTrackingEnabled(false);
    if (!GetParent() || !m_trackingFunction) {
        f.tracking = false;
        m_flightType = ICameraView::eIdle;
        return false;
    }
    Vec3<double> position, view;
    Quat<double> orientation;
    if (!RequestPose(position, orientation, view)) {
        m_flightType = ICameraView::eCameraFlightWaitTracked;
        wait = true;
        return false;
    }
    f.target = GetParent()->GetPosition();
    f.targetFrame = orientation;
    f.viewAtTarget = view;
    OrbitPlacement(f.target, f.targetFrame, f.viewAtTarget, f.endPosition, f.endOrientation,
                   false);
    f.apexAltitude = ComputeApexAltitude(f.startPosition, f.endPosition);
    PrepareArc();
    return true;
}

} // namespace zp
