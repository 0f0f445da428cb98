#pragma once

// ICameraView: what the map view, the touch controller, the globe object and the render layers
// ask of the 3-D camera view of one map view: zoom, rotation and path flights, the focus point
// and visible rectangle, fly-over, view angles, placements on geographic targets, orbits and the
// pick below the centre. C3DCameraView (CameraView3D.h) is its implementation.
//
// flightType names the camera movement in progress; its value lives in the camera, so that
// camera, camera view and globe object see the same state. Kinds 1024, 2048, 2056 and 2064 are
// stepped by the camera itself, every other non-zero kind through the globe object (the root of
// the camera's parent chain). Kinds 2049-2051 and 12289 only name queued commands.
//
// Units: scene positions in globe units (radius 1 = 6,371,000 m); distances, heights in metres;
// angles in degrees unless named radians; durations in milliseconds; screen points in pixels from
// the top-left corner, relative points as fractions of the viewport (0.5, 0.5 the centre).
// An easing is an EasingType; where an operation says so, a negative value selects the reversed
// curve.
//
// Threads: the scene's render thread, or the main thread under the system's manager lock.

#include "Ambrel/Scene/EasingDispatch.h"
#include "Ambrel/Scene/SceneNode.h"

#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

class Camera;

// Told once how a flight ended, then forgotten; it may delete itself inside the call. Not owned
// by the camera view.
class ICameraMovementEventCompletedCallback
{
public:
    virtual ~ICameraMovementEventCompletedCallback() = default;
    virtual void OnMovementCompleted() = 0;
    virtual void OnMovementCancelled() = 0;
};

// One queued camera command, copied by value into the camera view's queue. Fields the camera
// view does not read are kept so the record keeps its layout for those that fill it.
struct TCameraCommand
{
    double longitude = 0.0; // degrees, kinds 2049 and 2050
    double latitude = 0.0;
    double corner1Longitude = 0.0; // kind 2051
    double corner1Latitude = 0.0;
    double corner2Longitude = 0.0;
    double corner2Latitude = 0.0;
    int32 durationMs = 0;
    int32 orientationEasing = 0; // kind 8192
    int32 orbitEasing = 0;       // kinds 12288 and 12289
    int32 unused1[5] = {};
    int32 zoomEasing = 0; // kinds 11 and 12
    int32 screenX = 0;    // pixels, kind 11
    int32 screenY = 0;
    double zoomFactor = 0.0; // kinds 11 and 12
    int32 unused2 = 0;
    // Metres: the viewing distance of kinds 2049 and 2050, the smallest distance of kind 2051.
    int32 distance = 0;
    double heading = 0.0; // degrees, kinds 2049 and 2050
    double pitch = 0.0;
    double orbitAngle1 = 0.0; // degrees, kinds 12288 and 12289 (12289: angle 1 and distance)
    double orbitAngle2 = 0.0;
    double orbitDistance = 0.0; // metres
    Vec3<double> axisOrPoint;   // kind 12288: rotation axis; kind 12: the world point to zoom at
    Vec3<double> pivot;         // kinds 12288 and 12289
    double unused3[3] = {};
    int32 unused4 = 0;
    int32 kind = 0; // a flightType value, or 11 / 12 (zoom at a screen / world point)
};

// How a path flight divides its time, copied by value into the camera. The default (one
// segment, no keyframes, circular in-out easing, split time 0) is what a value-initialised record
// holds.
struct TFlightPath
{
    static constexpr int32 KMaxSegments = 10;

    int32 segmentCount = 1; // 1 to 10
    // When set, segment i starts from keyframe i instead of where segment i - 1 ended.
    int32 keyframes = 0;
    int32 easing[KMaxSegments] = {21, 21, 21, 21, 21, 21, 21, 21, 21, 21};
    // Flight fraction in [0, 1) at which segment i starts; split time 0 is 0.
    double splitTimes[KMaxSegments] = {};
    Vec3<double> positions[KMaxSegments];
    Quat<double> orientations[KMaxSegments];
};

class ICameraView : public zpAlloc
{
public:
    enum flightType : int32 {
        eIdle = 0,
        eZoom = 1,
        eCruise = 16,
        eFlyOver = 256,
        eAttached = 1024,
        eCameraFlight = 2048,
        eQueuedFlyTo = 2049,
        eQueuedFlyToAlt = 2050,
        eQueuedFlyToRect = 2051,
        eCameraFlightWaitTracked = 2056,
        eCameraFlightStraight = 2064,
        eWait = 4096,
        eOrient = 8192,
        eOrbit = 12288,
        eOrbitTilt = 12289,
        eOrbitCamera = 12297,
        ePath = 20480,
    };
    // Command kinds that are not flight kinds.
    static constexpr int32 eZoomAtScreenPoint = 11;
    static constexpr int32 eZoomAtWorldPoint = 12;

    // The kinds the camera steps itself; all other non-zero kinds go through the globe object.
    static bool IsCameraStepped(int32 kind)
    {
        return kind == eAttached || kind == eCameraFlight || kind == eCameraFlightWaitTracked ||
               kind == eCameraFlightStraight;
    }
    // Flying towards a target: bit 2048 set.
    static bool IsTargetFlight(int32 kind) { return (kind & eCameraFlight) != 0; }

    using Listener = ICameraMovementEventCompletedCallback;

    virtual ~ICameraView() = default;

    // ---- zoom (amount signed; the Direct forms never re-anchor) ----
    virtual bool ZoomBy(double amount, int32 durationMs, int32 easing, Listener* listener) = 0;
    virtual bool ZoomByDirect(double amount, int32 durationMs, int32 easing,
                              Listener* listener) = 0;
    virtual bool ZoomByAt(double amount, double rx, double ry, int32 durationMs, int32 easing,
                          Listener* listener) = 0;
    virtual bool ZoomByAtDirect(double amount, double rx, double ry, int32 durationMs, int32 easing,
                                Listener* listener) = 0;
    virtual bool ZoomToLevel(double level, int32 durationMs, int32 easing, Listener* listener) = 0;
    virtual bool ZoomToLevelDirect(double level, int32 durationMs, int32 easing,
                                   Listener* listener) = 0;
    virtual bool ZoomToLevelAt(double level, double rx, double ry, int32 durationMs, int32 easing,
                               Listener* listener) = 0;
    virtual bool ZoomToLevelAtDirect(double level, double rx, double ry, int32 durationMs,
                                     int32 easing, Listener* listener) = 0;

    // ---- rotations and flights ----
    // (heading°, pitch°).
    virtual void RotateTo(const Vec2<double>& headingPitch, int32 durationMs, int32 easing,
                          Listener* listener) = 0;
    virtual void LookStraightDown(int32 durationMs, int32 easing, Listener* listener) = 0;
    virtual bool IsFlying() = 0;
    virtual bool CancelFlight() = 0;
    virtual bool CompleteFlight() = 0;
    virtual bool StopFlight(bool jumpToEnd) = 0;
    // target (lon°, lat°), angles (pitch°, heading°); path null: the default path.
    virtual void FlyTo(const Vec2<double>& target, const Vec2<double>& pitchHeading,
                       int32 durationMs, double distanceM, Listener* listener,
                       const TFlightPath* path) = 0;
    virtual void FlyWithFunction(int32 durationMs, Listener* listener,
                                 const TSceneAnimation& pathFunction) = 0;

    // ---- focus point and visible rectangle ----
    virtual bool SetFocusPoint(const Vec2<double>& relative, bool animate) = 0;
    virtual bool GetFocusPoint(Vec2<double>& relative, Vec2<int32>& viewport) = 0;
    virtual bool HasVisibleRect() = 0;
    virtual void ClearVisibleRect() = 0;
    virtual bool SetVisibleRect(const TSceneRect& rect) = 0;
    virtual bool GetVisibleRect(TSceneRect& rect, Vec2<int32>& viewport) = 0;

    // ---- fly-over (heights m, headings and pitches °, speeds km/h) ----
    virtual bool StartFlyOver(const Vec3<double>& start, double heightM, double heading,
                              double speedKmh, double pitch) = 0;
    virtual bool StartFlyOverGeo(const Vec2<double>& start, double heightM, double heading,
                                 double speedKmh, double pitch) = 0;
    virtual bool StartFlyOverHere(double heightM, double speedKmh, double pitch) = 0;
    virtual bool IsFlyingOver() = 0;
    virtual bool StopFlyOver() = 0;
    virtual bool GetFlyOverHeight(double& out) = 0;
    virtual bool SetFlyOverHeight(double heightM) = 0;
    virtual bool GetFlyOverHeading(double& out) = 0;
    virtual bool SetFlyOverHeading(double heading) = 0;
    virtual bool GetFlyOverPitch(double& out) = 0;
    virtual bool SetFlyOverPitch(double pitch) = 0;
    virtual bool GetFlyOverSpeed(double& out) = 0;
    virtual bool SetFlyOverSpeed(double speedKmh) = 0;

    virtual ISceneNode* GetCameraParent() = 0;
    virtual bool HasChangedWithin(int32 ms) = 0;
    virtual bool IsMoving() = 0;

    // ---- view angles (degrees) ----
    virtual double GetHeading(bool fullCircle) = 0;
    virtual double GetPitch() = 0;
    virtual double GetViewAngleAtFocus() = 0;
    virtual double GetRoll() = 0;

    // ---- step rotations (radians) ----
    virtual void RotateAroundVertical(double angle) = 0;
    virtual void Yaw(double angle) = 0;
    virtual void Pitch(double angle) = 0;
    virtual void Roll(double angle) = 0;

    // ---- geographic targets: points (lon°, lat°), heights m ----
    virtual double GetGroundElevation(const Vec2<double>& point) = 0;
    // (lon°, lat°, height m): placed at once straight above, north up.
    virtual void LookAtGeo(const Vec3<double>& point) = 0;
    virtual void ShowGeoRect(const Vec2<double>& a, const Vec2<double>& b) = 0;
    virtual bool FlyToRect(const Vec2<double>& a, const Vec2<double>& b, double minDistanceM,
                           int32 durationMs, Listener* listener, int32 easing) = 0;

    virtual Camera* GetCamera() = 0;
    // Returns the viewport height; value is divided (divide) or multiplied by the tilt factor.
    virtual int32 ScaleByPitch(double& value, double pitch, bool divide) = 0;

    // ---- orbits ----
    virtual bool OrbitPacked(const Vec3<double>& axis, const Vec3<double>& pivot, double angle,
                             int32 durationMs, int32 easing, Listener* listener, bool redraw) = 0;
    // angles = (first angle°, second angle°, final distance m).
    virtual bool Orbit(const Vec3<double>& axis, const Vec3<double>& pivot,
                       const Vec3<double>& angles, int32 durationMs, int32 easing,
                       Listener* listener, bool redraw) = 0;

    virtual bool PickBelowCenter(Vec3<double>& hit) = 0;
};

} // namespace zp
