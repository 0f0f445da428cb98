// The scene camera: pose setters with notification and history, the globe queries, history
// measurement and speed statistics.

#include "Ambrel/Scene/Camera.h"

#include "Platform/Utils/Log.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KHalfPi = 1.5707963267948966;

std::atomic<int32> g_cameraSerial{0};

bool HasNaN(const Vec3<double>& v)
{
    return v.x != v.x || v.y != v.y || v.z != v.z;
}
bool HasNaN(const Quat<double>& q)
{
    return q.x != q.x || q.y != q.y || q.z != q.z || q.w != q.w;
}
bool Same(const Quat<double>& a, const Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

Camera::Camera(ITimerClock* clock)
    : m_clock(clock ? clock : ITimerClock::System()), m_frequency(m_clock->GetFrequency()),
      m_ticksPerMs(m_frequency % 1000 == 0 ? m_frequency / 1000 : 0), m_serial(++g_cameraSerial)
{
    const int64 now = NowMs();
    m_lastPositionChangeMs = now;
    m_lastOrientationChangeMs = now;
    Quat<double> down;
    down.FromAxisAngle(-KHalfPi, Vec3<double>(0.0, 0.0, -1.0));
    const Quat<double> start = Quat<double>() * down * Rx(KHalfPi);
    SetOrientation(start, true);
    SetPosition(Vec3<double>(3.5, 0.0, 0.0), true);
    m_referenceOrientation = GetOrientation();
    Notify(0, 0, -1);
}

Camera::~Camera()
{
    delete m_decoder;
}

bool Camera::Init(CAmbrel* owner, const StringW& name, int32 id)
{
    m_owner = owner;
    m_name = name;
    m_id = id;
    return true;
}

int64 Camera::NowMs() const
{
    const int64 ticks = m_clock->GetCounter();
    return m_ticksPerMs > 0 ? ticks / m_ticksPerMs : ITimerClock::TicksToMs(ticks, m_frequency);
}

ISceneNode* Camera::GetParentRoot()
{
    ISceneNode* parent = m_node.GetParent();
    return parent ? parent->GetRoot() : nullptr;
}

ISceneNode* Camera::GetRoot()
{
    ISceneNode* parent = m_node.GetParent();
    return parent ? parent->GetRoot() : this;
}

// ---- pose ----

bool Camera::SetPosition(const Vec3<double>& position, bool notify)
{
    int64 now = KClockUnread;
    const int32 r = ApplyPosition(position, now);
    if (r > 0 && notify)
        Notify(0, 0, -1);
    return r >= 0;
}

bool Camera::SetOrientation(const Quat<double>& orientation, bool notify)
{
    int64 now = KClockUnread;
    const int32 r = ApplyOrientation(orientation, now);
    if (r > 0 && notify)
        Notify(0, 0, -1);
    return r >= 0;
}

void Camera::SetPose(const Vec3<double>& position, const Quat<double>& orientation)
{
    int64 now = KClockUnread; // one reading for both parts
    const int32 moved = ApplyPosition(position, now);
    const int32 turned = ApplyOrientation(orientation, now);
    if (moved > 0 || turned > 0)
        Notify(0, 0, -1);
}

int64 Camera::ReadClock(int64& now) const
{
    if (now == KClockUnread)
        now = NowMs();
    return now;
}

int32 Camera::ApplyPosition(const Vec3<double>& position, int64& now)
{
    if (HasNaN(position))
        return -1;
    const bool changed = !(position == GetPosition());
    if (changed)
        m_lastPositionChangeMs = ReadClock(now);
    m_node.SetPosition(position);
    Record(now);
    return changed ? 1 : 0;
}

int32 Camera::ApplyOrientation(const Quat<double>& orientation, int64& now)
{
    if (HasNaN(orientation))
        return -1;
    const Quat<double>& current = GetOrientation();
    const bool changed = !Same(orientation, current);
    if (changed)
        m_lastOrientationChangeMs = ReadClock(now);
    // The rotation follows the stored quaternion: bit for bit the same one gives the same
    // matrix, which then needs no rebuilding.
    const bool identical = std::memcmp(&orientation, &current, sizeof(Quat<double>)) == 0;
    m_node.SetOrientation(orientation);
    if (!identical)
        orientation.ToMatrix(m_rotation, false);
    Record(now);
    return changed ? 1 : 0;
}

void Camera::GetPositionF(float* out) const
{
    const Vec3<double>& p = GetPosition();
    out[0] = float(p.x);
    out[1] = float(p.y);
    out[2] = float(p.z);
}

void Camera::GetOrientationF(float* out) const
{
    const Quat<double>& q = GetOrientation();
    out[0] = float(q.x);
    out[1] = float(q.y);
    out[2] = float(q.z);
    out[3] = float(q.w);
}

void Camera::GetRotationMatrixF(float* out) const
{
    for (int i = 0; i < 9; ++i)
        out[i] = float(m_rotation.m[i]);
}

bool Camera::SetReferencePosition(const Vec3<double>& position)
{
    if (HasNaN(position))
        return false;
    m_referencePosition = position;
    return true;
}

bool Camera::SetReferenceOrientation(const Quat<double>& orientation)
{
    if (HasNaN(orientation))
        return false;
    m_referenceOrientation = orientation;
    return true;
}

bool Camera::SetMinimumDistance(double distance)
{
    if (!(distance > 0.0)) // NaN fails the comparison too
        return false;
    m_minimumDistance = distance;
    return true;
}

// ---- globe ----

const IGlobeRoot* Camera::GlobeRoot()
{
    ISceneNode* root = GetParentRoot();
    const IGlobeRoot* globe = root ? dynamic_cast<const IGlobeRoot*>(root) : nullptr;
    if (!globe && !m_rootWarned) {
        m_rootWarned = true;
        ZP_LOG(Log::Info, "<%s><%s> Camera %d has no globe: centre (0, 0, 0), radius 1", "Ambrel",
               "Camera", m_serial);
    }
    return globe;
}

void Camera::GetGlobeCenterAndRadius(Vec3<double>& centre, double& radius)
{
    centre = Vec3<double>();
    radius = 1.0;
    const IGlobeRoot* globe = GlobeRoot();
    if (!globe)
        return;
    Vec3<double> c;
    double r = 1.0;
    globe->GetGlobeCenterAndRadius(c, r);
    if (!HasNaN(c))
        centre = c;
    if (r >= 0.0) // NaN and negative radii keep 1
        radius = r;
}

double Camera::GetLevelValue(double level)
{
    const IGlobeRoot* globe = GlobeRoot();
    return globe ? globe->GetLevelValue(level) : 0.0;
}

Vec3<double> Camera::GetRadialDirection()
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    Vec3<double> d = GetPosition() - centre;
    d.Normalize();
    return d;
}

Vec2<double> Camera::GetGeoPosition(bool keepFullCircle)
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    return CartesianToGeoDegrees(GetPosition() - centre, keepFullCircle);
}

Vec2<double> Camera::GetGeoPositionRadians()
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    return CartesianToGeoRadians(GetPosition() - centre);
}

double Camera::BearingTo(double lon, double lat)
{
    return Bearing(GetGeoPosition(false), Vec2<double>(lon, lat));
}

double Camera::GetAltitudeOf(const Vec3<double>& point)
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    return ((point - centre).Length() - radius) * KGlobeRadiusMeters;
}

Vec3<double> Camera::GetLocalFrame(const Vec3<double>& point, Vec3<double>& north,
                                   Vec3<double>& east)
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    Vec3<double> up = point - centre;
    up.Normalize();
    east = (Vec3<double>(0.0, 0.0, 1.0) - centre).Cross(up);
    east.Normalize();
    north = up.Cross(east);
    north.Normalize();
    return up;
}

double Camera::GetHeading(const Vec3<double>& position, const Quat<double>& orientation,
                          bool fullCircle)
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    const Vec3<double> rel = position - centre;
    Vec3<double> up = rel;
    up.Normalize();
    Vec3<double> north = Vec3<double>(0.0, 0.0, 1.0) - centre;
    Vector3::Normalize(north, rel.Length());
    Vec3<double> east = (north - rel).Cross(up);
    east.Normalize();
    Vec3<double> h = UpOf(orientation).Cross(up);
    h.Normalize();
    // S: the radial direction turned by +90° about east, which points south.
    Quat<double> turn;
    turn.FromAxisAngle(KHalfPi, east);
    Vec3<double> south;
    turn.RotateVector(up, south, false);
    double heading = AngleBetween(h, east) * (180.0 / KPi);
    if (AngleBetween(h, south) > KHalfPi)
        heading = 360.0 - heading;
    if (heading >= 360.0)
        heading -= 360.0;
    if (!fullCircle && heading > 180.0)
        heading -= 360.0;
    return heading;
}

// ---- history and statistics ----

void Camera::Record(int64& now)
{
    // With a window of 0 or less, a sample added to an empty history is pruned at once: it is
    // not stored (the history ends the same, without a deque block made and freed per sample).
    if (!m_history.empty() || m_historyWindowMs > 0) {
        TCameraPoseSample sample;
        sample.position = GetPosition();
        sample.orientation = GetOrientation();
        sample.timeMs = ReadClock(now);
        m_history.push_back(sample);
        PruneHistory(now);
    }
    if (m_statistics.enabled)
        UpdateStatistics(ReadClock(now));
}

void Camera::PruneHistory()
{
    PruneHistory(NowMs());
}

void Camera::PruneHistory(int64 now)
{
    while (!m_history.empty() && now - m_history.front().timeMs >= m_historyWindowMs)
        m_history.pop_front();
}

void Camera::MeasureTravel(bool lastStepOnly, int64 maxAgeMs, int32 maxCount, double& meters,
                           int64& milliseconds) const
{
    meters = 0.0;
    milliseconds = 0;
    const uint64 n = m_history.size();
    if (n < 2)
        return;
    const auto step = [](const TCameraPoseSample& a, const TCameraPoseSample& b) {
        const double d = a.position.Distance(b.position) * KGlobeRadiusMeters;
        return d != d ? 0.0 : d;
    };
    if (lastStepOnly) {
        meters = step(m_history[n - 2], m_history[n - 1]);
        milliseconds = m_history[n - 1].timeMs - m_history[n - 2].timeMs;
        return;
    }
    const int64 newest = m_history[n - 1].timeMs;
    const TCameraPoseSample* previous = nullptr;
    int64 firstTime = 0;
    int32 taken = 0;
    for (uint64 i = 0; i < n; ++i) {
        if (maxCount > 0 && taken >= maxCount)
            break;
        const TCameraPoseSample& s = m_history[i];
        if (maxAgeMs > 0 && newest - s.timeMs > maxAgeMs)
            continue;
        if (previous)
            meters += step(*previous, s);
        else
            firstTime = s.timeMs;
        milliseconds = s.timeMs - firstTime;
        previous = &s;
        ++taken;
    }
}

double Camera::GetCurrentSpeed() const
{
    double meters = 0.0;
    int64 ms = 0;
    MeasureTravel(true, 0, 0, meters, ms);
    return ms == 0 ? 0.0 : meters / (double(ms) * 0.001);
}

void Camera::ResetStatistics()
{
    m_statistics = TCameraStatistics();
    m_statistics.startTimeMs = NowMs();
    m_statistics.enabled = true;
}

void Camera::UpdateStatistics(int64 now)
{
    double meters = 0.0;
    int64 ms = 0;
    MeasureTravel(true, 0, 0, meters, ms);
    if (ms != 0) {
        const double speed = meters / (double(ms) * 0.001);
        if (speed > m_statistics.maxSpeed)
            m_statistics.maxSpeed = speed;
    }
    m_statistics.totalDistance += meters;
    m_statistics.lastUpdateMs = now;
    if (now != m_statistics.startTimeMs)
        m_statistics.averageSpeed =
            m_statistics.totalDistance / double(now - m_statistics.startTimeMs);
}

} // namespace zp
