#pragma once

// The scene camera: the viewer's pose (position in scene units, orientation a unit quaternion)
// over the globe, with a short history of recent poses and optional speed statistics, listeners
// told of every pose change (event (0, 0, -1)), poses built from geographic positions, headings,
// tilts and orbits, and a saved form (Serialize/Deserialize, state and raw pose files).
//
// The pose setters refuse NaN (false, nothing changed). Every setter call appends a history
// sample, also when the pose did not change; only a real change moves the change time stamps
// and notifies.
//
// The globe's centre, radius and level table come from the root of the parent chain (an
// IGlobeRoot); without one the centre is (0, 0, 0) and the radius 1.
//
// Time is read from an injectable clock in milliseconds (the monotonic system clock by
// default).
//
// Threads: a camera belongs to the scene's render thread; nothing here locks.

#include "Ambrel/Scene/CameraRecord.h"
#include "Ambrel/Scene/CameraUtils.h"
#include "Ambrel/Scene/CameraView.h"
#include "Ambrel/Scene/GlobeRoot.h"
#include "Ambrel/Scene/SceneNode.h"
#include "Ambrel/Scene/UpdateNotifier.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/TimerClock.h"

namespace zp {

class CAmbrel; // the map scene that creates cameras
class ICameraMovementEventCompletedCallback;

// The terrain heights the camera's flights place their targets on. Heights are in 1/32 metre;
// points are (lon°, lat°). The elevation layer answers it; until one is attached the terrain is
// taken as flat at height 0.
class ICameraElevationSource
{
public:
    virtual ~ICameraElevationSource() = default;
    virtual bool IsElevationAvailable(const Vec2<double>& lonLat, bool flag) = 0;
    virtual int32 GetElevation32(const Vec2<double>& lonLat, bool flag, bool exact) = 0;
    // Whether the terrain data has arrived; flights use the heights either way.
    virtual bool IsReady() { return true; }
    // The ground under a pose (scene position and the orientation's right, up and forward axes)
    // in 1/32 metre; false when the provider has none.
    virtual bool GetElevationAtPose32(const Vec3<double>& position, const Vec3<double>& right,
                                      const Vec3<double>& up, const Vec3<double>& forward,
                                      int32& value)
    {
        return false;
    }
};

// The flight state shared by the camera, its camera views and the globe object (angles in
// degrees, distances in metres unless named; positions and orientations in scene units).
// The fly-over block of the flight state (metres, degrees, km/h, milliseconds), stepped by the
// globe object's per-view data. Each of heading, pitch and speed moves from its start value
// towards its target over its smoothing window.
struct TFlyOver
{
    double height = 0.0;       // above the ground, at least 25
    double heightTarget = 0.0; // above sea level: ground elevation plus height
    int64 heightChangeMs = 0;
    int64 heightWindowMs = 1500;
    double heading = 0.0, headingTarget = 0.0, headingStart = 0.0;
    int64 headingChangeMs = 0, headingWindowMs = 400;
    double pitch = 90.0, pitchTarget = 90.0, pitchStart = 90.0; // 15 to 90
    int64 pitchChangeMs = 0, pitchWindowMs = 400;
    double speed = 0.0, speedTarget = 0.0, speedStart = 0.0; // 0 to 27,000
    int64 speedChangeMs = 0, speedWindowMs = 1500;
    int64 lastStepMs = 0;
    // The reference orbit (metres, degrees) used instead of flying forward when enabled.
    double orbitDistance = 0.0, orbitElevation = 0.0, orbitAzimuth = 0.0;
    bool referenceOrbit = false;
};

// The part of a slerp between two orientations that does not depend on the fraction, kept for
// a flight's per-frame steps (CameraFlight.cpp); it belongs to the pair (a, b) it was made for,
// compared bit for bit.
struct TSlerpPrepared
{
    Quat<double> a, b;
    Quat<double> from; // a, or -a for the shorter path
    double theta = 0.0, sine = 0.0;
    bool valid = false;
};

struct TCameraFlight
{
    uint32 easing = 0;
    bool easingReversed = false;
    int64 startTimeMs = 0;
    int64 durationMs = 0;
    Vec3<double> startPosition, endPosition;
    Quat<double> startOrientation, endOrientation;
    Vec3<double> target;
    Quat<double> targetFrame;
    Vec3<double> viewAtTarget; // heading, tilt, distance
    int32 orientationMode = 0;  // 0 turn to the end, 1 look at the target, 2 along the path
    int32 radiusMode = 0;       // 1 linear distance from the centre, else over an apex
    double cruiseTilt = 60.0;
    double apexAltitude = 0.0;
    int64 frameCount = 0;
    double lastProgress = 0.0;
    bool computing = false;
    bool finished = false;
    bool terrainTarget = false;
    bool tracking = false;
    bool trackingReported = false;
    bool locked = false; // the camera is held: the fly-over step leaves it where it is
    Vec3<double> secondAxis; // the camera's right direction when a wait or orbit started
    int32 viewId = -1;       // the camera view that started the flight, -1 none
    // Orbits: the pivot, the first axis (secondAxis is the second) and (angle1°, angle2°,
    // distance m).
    Vec3<double> pivot, axis, orbitAngles;
    // Zooms (globe units unless named).
    Vec3<double> zoomPoint;
    int32 zoomScreenX = 0, zoomScreenY = 0; // pixels
    double zoomValue = 0.0;
    bool amountMode = false;
    bool zoomingIn = false;
    bool reanchor = false;
    double accumulatedMove = 0.0;
    Vec3<double> anchor;
    // Path flights: the path, the path function and whether a caller gave it.
    TFlightPath path;
    TSceneAnimation pathFunction;
    bool customPath = false;
    TFlyOver flyOver;
    // Camera orbits around a target: the second point and the two mode values of the step.
    Vec3<double> secondPoint;
    int32 orbitMode = 0, orbitMode2 = 0;
    // The arc of the arc flight, kept from its start (and each terrain refresh) for the steps:
    // the unit start direction, the unit rotation axis and the angle in radians.
    Vec3<double> arcStart, arcAxis;
    double arcAngle = 0.0;
    double arcStartRadius = 0.0, arcEndRadius = 0.0; // |startPosition|, |endPosition|
    TSlerpPrepared slerp; // of startOrientation to endOrientation
};

// The map view's observer of the follow mode, kept in the camera's observer list (not owned).
// The camera calls it on a copy of the list, in list order.
class ICameraTrackingObserver
{
public:
    virtual ~ICameraTrackingObserver() = default;
    // The observer's own query (the camera view's step distance asks code 3); false refuses.
    virtual bool Query(int32 code, double& value) = 0;
    virtual void OnFollowModeTwo() = 0;
    virtual void OnFollowModeOne() = 0;
    virtual void OnFollowingStarted() = 0;
    virtual void OnFollowingStopped() = 0;
};

// Handed in with a follow flight and passed on with every request.
using TTrackingAdjustment = function<void, double&, Vec3<double>&>;
// The followed object's answer to a request: command = (code, camera id, value) in, the code
// replaced by 21 (refused, no pose) or 24 (request 23 accepted) and results written into the
// value, a, b, c and the returned pose (position, orientation).
using TTrackingFunction = function<pair<Vec3<double>, Quat<double>>, Vec2<double>&, double&,
                                   Vec2<double>&, Vec3<int32>&, TTrackingAdjustment&>;

struct TFlightParameters
{
    int32 flightType = 0;
    int32 orientationMode = 0;
    int32 radiusMode = 0;
    double cruiseTilt = 60.0;
};

// The scene-node operations of a camera plus its geometry helpers.
class ICamera : public ISceneNode, public CameraUtils
{
public:
    virtual Vec3<double> GetDirection() const = 0;
    virtual Vec3<double> GetUpDirection() const = 0;
    virtual Vec3<double> GetRightDirection() const = 0;
    virtual int32 GetId() const = 0;
};

struct TCameraPoseSample
{
    Vec3<double> position;
    Quat<double> orientation;
    int64 timeMs = 0;
};

struct TCameraStatistics
{
    double maxSpeed = 0.0;      // metres per second
    double averageSpeed = 0.0;  // metres per millisecond
    double totalDistance = 0.0; // metres
    int64 startTimeMs = 0;
    int64 lastUpdateMs = 0;
    bool enabled = false;
};

class Camera : public ICamera
{
public:
    // Above longitude 0, latitude 0 at 3.5 globe radii, looking straight down with north up.
    explicit Camera(ITimerClock* clock = nullptr);
    ~Camera() override;

    bool Init(CAmbrel* owner, const StringW& name, int32 id);

    // ---- scene-node operations ----
    bool SetPosition(const Vec3<double>& position) override { return SetPosition(position, true); }
    const Vec3<double>& GetPosition() const override { return m_node.GetPosition(); }
    bool SetOrientation(const Quat<double>& orientation) override
    {
        return SetOrientation(orientation, true);
    }
    const Quat<double>& GetOrientation() const override { return m_node.GetOrientation(); }
    void SetScale(double) override {}
    double GetScale() const override { return 1.0; }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }
    void SetParent(ISceneNode* parent) override { m_node.SetParent(parent); }
    void ClearParent() override { m_node.ClearParent(); }
    ISceneNode* GetParent() const override { return m_node.GetParent(); }
    ISceneNode* GetParentRoot() override;
    ISceneNode* GetRoot() override;

    // ---- camera operations ----
    Vec3<double> GetDirection() const override { return ForwardOf(GetOrientation()); }
    Vec3<double> GetUpDirection() const override { return UpOf(GetOrientation()); }
    Vec3<double> GetRightDirection() const override { return RightOf(GetOrientation()); }
    int32 GetId() const override { return m_id; }
    int32 GetSerial() const { return m_serial; }

    bool SetPosition(const Vec3<double>& position, bool notify);
    bool SetPosition(float x, float y, float z) { return SetPosition(Vec3<double>(x, y, z), true); }
    bool SetOrientation(const Quat<double>& orientation, bool notify);
    // The position, then the orientation, at one reading of the clock, and one notification
    // when either changed (the completion of a decoded state record). NaN parts are refused.
    void SetPose(const Vec3<double>& position, const Quat<double>& orientation);
    bool SetOrientationF(const float* q)
    {
        return SetOrientation(Quat<double>(q[0], q[1], q[2], q[3]), true);
    }
    void GetPositionF(float* out) const;
    void GetOrientationF(float* out) const;
    void GetRotationMatrixF(float* out) const;
    const Mat3<double>& GetRotationMatrix() const { return m_rotation; }

    bool SetReferencePosition(const Vec3<double>& position);
    bool SetReferenceOrientation(const Quat<double>& orientation);
    const Vec3<double>& GetReferencePosition() const { return m_referencePosition; }
    const Quat<double>& GetReferenceOrientation() const { return m_referenceOrientation; }
    bool SetMinimumDistance(double distance);
    double GetMinimumDistance() const { return m_minimumDistance; }

    const StringW& GetName() const { return m_name; }
    void SetName(const StringW& name) { m_name = name; }
    CAmbrel* GetOwner() const { return m_owner; }

    // ---- flight state ----
    // The ICameraView::flightType of the movement in progress (0 idle), shared by the camera,
    // its camera views and the globe object.
    int32 GetFlightType() const { return m_flightType; }
    void SetFlightType(int32 type) { m_flightType = type; }
    const TCameraFlight& GetFlight() const { return m_flight; }
    TCameraFlight& GetFlight() { return m_flight; }

    // ---- flights (CameraFlight.cpp) ----
    // view = (heading°, tilt°, distance m) of the final view of the target; durations in ms
    // (truncated; below 1 the flight happens at once); easing is an EasingType whose sign runs
    // the curve from its other end. Starting a flight drops the previous callback untold.
    bool FlyToPoint(const Vec3<double>& target, const Vec3<double>& view, double durationMs,
                    ICameraMovementEventCompletedCallback* callback, int32 easing);
    bool FlyToGeoPoint(const Vec2<double>& lonLat, const Vec3<double>& view, double durationMs,
                       ICameraMovementEventCompletedCallback* callback, int32 easing);
    bool FlyToPointAlongPath(const Vec3<double>& target, const Vec3<double>& view,
                             double durationMs, ICameraMovementEventCompletedCallback* callback,
                             int32 easing);
    bool FlyToGeoPointAlongPath(const Vec2<double>& lonLat, const Vec3<double>& view,
                                double durationMs,
                                ICameraMovementEventCompletedCallback* callback, int32 easing);
    bool FlyStraightTo(const Vec3<double>& target, double durationMs,
                       ICameraMovementEventCompletedCallback* callback, int32 easing);
    bool StartFlight(const Vec3<double>& startPosition, const Quat<double>& startOrientation,
                     const Vec3<double>& target, const Vec3<double>& view, double durationMs,
                     const TFlightParameters& parameters, int32 easing,
                     ICameraMovementEventCompletedCallback* callback);
    // The pose of the coming frame of the camera's own flight kinds: true with a pose to apply
    // unless computing is still set; false when the flight ended (finished set, final pose
    // written) or has no frame yet.
    bool GetNextFramePositionAndOrientation(ICameraView* view, Vec3<double>& position,
                                            Quat<double>& orientation) override;
    // One step with a given progress fraction (negative: from the clock).
    bool StepArc(double fraction, Vec3<double>& position, Quat<double>& orientation);
    bool StepStraight(double fraction, Vec3<double>& position, Quat<double>& orientation);
    void CancelCameraFlight() { EndFlight(false, false); }
    void CompleteCameraFlight() { EndFlight(true, false); }
    void EndFlight(bool completed, bool dropCallback);
    void EndFlightSilently() { EndFlight(false, true); }
    ICameraMovementEventCompletedCallback* GetCompletionCallback() const { return m_callback; }
    // 1 - x^4 above kind 30, else the complement of the curve (x clamped to [0, 1]).
    static double EaseOut(double x, uint32 kind);
    // Metres; a third of the ground distance (a ninth above 20 km), at most 1,500 km, at least
    // the altitude of either end.
    static double ComputeApexAltitude(const Vec3<double>& a, const Vec3<double>& b);
    // Places the camera distance metres (at least 25) behind the terrain point under target
    // along orientation's back axis; writes the position and the surface point.
    void PlaceBehindTarget(const Vec3<double>& target, const Quat<double>& orientation,
                           double distance, Vec3<double>& position, Vec3<double>& surface);

    // ---- follow mode (CameraFollow.cpp) ----
    // Flies to the followed object (view = heading°, tilt°, distance m of the final view; the
    // object decides them while attached), then stays attached to it.
    bool FlyToTrackedObject(const Vec3<double>& view, double durationMs,
                            const weak_ptr<ISceneNode>& object, const TTrackingFunction& tracking,
                            const TTrackingAdjustment& adjustment,
                            ICameraMovementEventCompletedCallback* callback, int32 easing);
    void AttachToObject(ISceneNode* object);
    bool IsFollowing(bool includeFlights) const;
    bool IsFlyingToTrackedObject() const;
    bool SetTrackingEnabled(bool enable);
    bool IsTrackingEnabled();
    bool GetFollowMode(int32& mode);
    bool SetFollowMode(int32 mode, bool force, double value);
    bool IsFollowModeTwo()
    {
        int32 mode = 0;
        return GetFollowMode(mode) && mode == 2;
    }
    // Relays of follow settings (only while following; false when refused). Values travel in
    // b with the selector as the command value; flags are read with queryCode first (a negative
    // value: the object has none) and sent with setCode only when they differ.
    bool SendFollowValue(int32 code, double value, int32 selector);
    bool SetFollowValue(double value, int32 selector) { return SendFollowValue(3, value, selector); }
    bool SendFollowFlag(int32 queryCode, int32 setCode, bool flag);
    bool SetFollowFlag(bool flag) { return SendFollowFlag(17, 18, flag); }
    bool ReadFollowFlag(int32 queryCode, bool& flag);
    bool GetFollowFlag(bool& flag) { return ReadFollowFlag(17, flag); }
    // Requests 19 (read) and 20 (set): three flags travelling as a.x, a.y and b (above 0 set).
    // Only while following; false when refused.
    bool GetFollowFlags(bool& first, bool& second, bool& third);
    bool SetFollowFlags(bool first, bool second, bool third);
    // Request 0: three values (a.x, a.y, b), two doubles (c) and the command value.
    bool GetFollowState(Vec3<double>& values, Vec2<double>& extra, int32& mode);
    // The attached step of every frame (or at once when forced); false when nothing changed.
    bool FollowStep(bool forced);
    void AddTrackingObserver(ICameraTrackingObserver* observer);
    void RemoveTrackingObserver(ICameraTrackingObserver* observer);
    const vector<ICameraTrackingObserver*>& GetListeners() const { return m_observers; }

    // ---- terrain (metres; available false and 0 without a source or data) ----
    void SetElevationSource(ICameraElevationSource* source) { m_elevationSource = source; }
    ICameraElevationSource* GetElevationSource() const { return m_elevationSource; }
    double GetTerrainElevation(const Vec2<double>& lonLat, bool& available, bool flag,
                               bool exact);
    double GetTerrainElevationAt(const Vec3<double>& point, bool& available, bool flag,
                                 bool exact);
    double GetTerrainElevationHere(bool& available, bool flag, bool exact);

    // ---- listeners ----
    UpdateNotifier& GetNotifier() { return m_notifier; }
    void Notify(int32 eventId, int32 a, int32 b) { m_notifier.Notify(eventId, a, b); }

    // ---- globe ----
    void GetGlobeCenterAndRadius(Vec3<double>& centre, double& radius);
    double GetLevelValue(double level);
    Vec3<double> GetRadialDirection();
    // (lon°, lat°) of the camera seen from the globe centre.
    Vec2<double> GetGeoPosition(bool keepFullCircle);
    Vec2<double> GetGeoPositionRadians();
    double BearingTo(double lon, double lat);
    // Metres above the globe's surface.
    double GetAltitudeOf(const Vec3<double>& point);
    double GetAltitude() { return GetAltitudeOf(GetPosition()); }
    // up = normalise(point - centre); writes north and east of the local frame.
    Vec3<double> GetLocalFrame(const Vec3<double>& point, Vec3<double>& north, Vec3<double>& east);
    // Degrees in [0, 360), or (-180, 180] unless fullCircle.
    double GetHeading(const Vec3<double>& position, const Quat<double>& orientation,
                      bool fullCircle = true);

    // ---- poses (angles in degrees, distances and altitudes in metres unless named) ----
    bool SetHeadingTilt(double heading, double tilt, bool notify);
    bool SetHeadingTiltRoll(double heading, double tilt, double roll, bool notify);
    Quat<double> OrientationAtHeadingTiltRoll(double heading, double tilt, double roll);
    Quat<double> OrientationAtGeo(double lon, double lat, double heading, double tilt);
    // Radians.
    bool SetOrientationAt(double lon, double lat, double heading, double tilt);
    // Angles (e0, e1, e2), heading and tilt in radians.
    bool SetOrientationFromAngles(const Vec3<double>& angles, double heading, double tilt,
                                  bool notify);
    void SetViewAngles(double heading, double tilt, double roll);
    Quat<double> OrientationLookingAt(const Vec3<double>& point);
    // geo = (lon°, lat°, altitude m), angles = (heading°, tilt°, roll°).
    void GeoPoseToScene(const Vec3<double>& geo, const Vec3<double>& angles, Vec3<double>& position,
                        Quat<double>& orientation);
    void GeoToScene(const Vec3<double>& geo, Vec3<double>& position, Quat<double>& orientation);
    void MoveToGeo(const Vec3<double>& geo);
    // view = (heading°, tilt°, distance m).
    void OrbitPose(const Vec3<double>& target, const Vec3<double>& view, Vec3<double>& position,
                   Quat<double>& orientation);
    void SetOrbitPose(const Vec3<double>& target, const Vec3<double>& view);
    void OrbitPoseAround(const Vec3<double>& target, const Vec3<double>& targetAngles,
                         const Vec3<double>& view, Vec3<double>& position,
                         Quat<double>& orientation);
    void SetOrbitPoseAround(const Vec3<double>& target, const Vec3<double>& targetAngles,
                            const Vec3<double>& view);
    void OrbitPoseAroundOffset(const Vec3<double>& target, const Vec3<double>& targetAngles,
                               const Vec3<double>& view, const Vec3<double>& offsets,
                               Vec3<double>& position, Quat<double>& orientation);
    void SetOrbitPoseAroundOffset(const Vec3<double>& target, const Vec3<double>& targetAngles,
                                  const Vec3<double>& view, const Vec3<double>& offsets);
    void OrbitPlacement(const Vec3<double>& targetPoint, const Quat<double>& targetOrientation,
                        const Vec3<double>& view, Vec3<double>& position, Quat<double>& orientation,
                        bool groundDistance);
    void SetOrbitPlacement(const Vec3<double>& targetPoint, const Quat<double>& targetOrientation,
                           double heading, double tilt, double distance, bool notify);
    // Radians; no effect for angle 0.
    void RotateAround(const Vec3<double>& axis, double angle, const Vec3<double>& pivot,
                      bool notify);

    // ---- history and statistics ----
    int64 GetLastPositionChangeMs() const { return m_lastPositionChangeMs; }
    int64 GetLastOrientationChangeMs() const { return m_lastOrientationChangeMs; }
    void SetUpdatePending() { m_updatePending = true; }
    void ClearUpdatePending() { m_updatePending = false; }
    bool IsUpdatePending() const { return m_updatePending; }
    int64 GetHistoryWindowMs() const { return m_historyWindowMs; }
    void SetHistoryWindowMs(int64 ms) { m_historyWindowMs = ms; }
    const deque<TCameraPoseSample>& GetHistory() const { return m_history; }
    void PruneHistory();
    void MeasureTravel(bool lastStepOnly, int64 maxAgeMs, int32 maxCount, double& meters,
                       int64& milliseconds) const;
    double GetCurrentSpeed() const; // metres per second
    void ResetStatistics();
    void DisableStatistics() { m_statistics.enabled = false; }
    bool AreStatisticsEnabled() const { return m_statistics.enabled; }
    const TCameraStatistics& GetStatistics() const { return m_statistics; }

    // ---- saved forms (CameraRecord.cpp) ----
    bool Serialize(BinMem& stream);
    bool Deserialize(BinMem& stream);
    bool SaveStateFile(const char* path);
    bool LoadStateFile(const char* path);
    bool SaveRawPose(const wchar16* path);
    bool LoadRawPose(const wchar16* path);

    int64 NowMs() const;

private:
    // The clock is read once per pose update, and only when a change time, a history sample or
    // the statistics take it: now starts as KClockUnread and ReadClock fills it on first use.
    static constexpr int64 KClockUnread = -0x7FFFFFFFFFFFFFFF - 1;
    int64 ReadClock(int64& now) const;
    // Store the pose part and record a sample without notifying: -1 refused (NaN), 0 unchanged,
    // 1 changed.
    int32 ApplyPosition(const Vec3<double>& position, int64& now);
    int32 ApplyOrientation(const Quat<double>& orientation, int64& now);
    void Record(int64& now);
    void PruneHistory(int64 now);
    void UpdateStatistics(int64 now);
    void OrbitAroundOriented(const Vec3<double>& target, const Quat<double>& targetOrientation,
                             const Vec3<double>& view, Vec3<double>& position,
                             Quat<double>& orientation);
    const IGlobeRoot* GlobeRoot();
    // Raw progress c and eased progress d of the running flight; false when there is no frame
    // yet (negative elapsed time with a positive duration).
    bool Progress(double fraction, double& c, double& d, int64& elapsed);
    void RefreshTerrainTarget();
    void PrepareArc();
    // One request to the followed object: the reply code (21 refused; -1 without a parent or
    // tracking function).
    int32 SendRequest(int32 code, int32& value, Vec2<double>& a, double& b, Vec2<double>& c,
                      pair<Vec3<double>, Quat<double>>& pose);
    bool RequestPose(Vec3<double>& position, Quat<double>& orientation, Vec3<double>& view);
    bool SettleStep();
    // False when the arc flight of a tracking camera has to stop or wait (see StepArc).
    bool RefreshTrackedTarget(bool& wait);
    template <class F> void TellObservers(F call)
    {
        const vector<ICameraTrackingObserver*> copy = m_observers;
        for (ICameraTrackingObserver* o : copy)
            (o->*call)();
    }
    void ResetFlight();

    SceneNode m_node; // position, orientation and parent link
    UpdateNotifier m_notifier;
    ITimerClock* m_clock;
    int64 m_frequency;  // clock ticks per second
    int64 m_ticksPerMs; // ticks per millisecond when whole, else 0 (then TicksToMs)
    int32 m_serial;
    int32 m_id = 0;
    StringW m_name;
    CAmbrel* m_owner = nullptr;
    void* m_userData = nullptr;
    deque<TCameraPoseSample> m_history;
    TCameraStatistics m_statistics;
    int64 m_historyWindowMs = 3000;
    Vec3<double> m_referencePosition;
    Quat<double> m_referenceOrientation;
    double m_minimumDistance = 0.0;
    Mat3<double> m_rotation;
    int64 m_lastPositionChangeMs = 0;
    int64 m_lastOrientationChangeMs = 0;
    bool m_updatePending = false;
    int32 m_flightType = 0;
    TCameraFlight m_flight;
    ICameraMovementEventCompletedCallback* m_callback = nullptr; // not owned
    ICameraElevationSource* m_elevationSource = nullptr;          // not owned
    TTrackingFunction m_trackingFunction;
    TTrackingAdjustment m_adjustment;
    vector<ICameraTrackingObserver*> m_observers; // not owned
    double m_followCache[10] = {};                // position, orientation, heading, tilt, distance
    bool m_rootWarned = false;
    // The record decoder of Deserialize, made on first use and kept between messages (its field
    // table is rebound in place for each one); reset after a message that did not complete.
    TCameraDeserializer m_restore{this};
    _CBMainStructDecoderRef<TCameraDeserializer>* m_decoder = nullptr;
};

} // namespace zp
