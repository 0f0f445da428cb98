#pragma once

// C3DCameraView: the camera view of one map view. It joins one scene camera to one rectangle of
// pixels: viewport, focus point (the pixel the optical axis passes through) and visible
// rectangle, the view volume, the view and projection matrices with their near and far planes,
// conversions between scene points and pixels, rays through pixels, picks through the map
// scene's core, and the view angles the user sees.
//
// Matrices are Mat4<double> in the column-vector convention (clip = projection * view * p;
// element (r, c) at 4r + c): transpose for a column-major upload.
//
// A viewport of width or height 0 keeps its size but gives no projection for drawing
// (HasProjection false, matrices unchanged) and WorldToScreen then answers inFront false.
//
// The flights, the command queue and the per-frame step (the interface's zoom, rotation, path,
// fly-over and orbit rows) are the flight layer's: this class leaves them abstract.
//
// Threads: the scene's render thread, or the main thread under the system's manager lock.

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView.h"
#include "Ambrel/Scene/Frustum3D.h"
#include "Ambrel/Scene/SceneCore.h"

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

class C3DCameraView : public ICameraView
{
public:
    using V2 = Vec2<double>;
    using V3 = Vec3<double>;

    // The near distance of the double projection switches below this camera altitude (globe
    // units, about 8,919 m).
    static constexpr double KLowAltitude = 0.0014;
    static constexpr double KMaxCameraDistance = 8.0; // globe units
    static constexpr double KMinClearanceMeters = 25.0;
    // ScreenToGlobe's answer for a ray that misses the ball.
    static const V3 KNoHit;

    explicit C3DCameraView(const shared_ptr<Camera>& camera);
    ~C3DCameraView() override;

    // ---- wiring ----
    int32 GetId() const { return m_id; }
    void SetViewListener(ICameraViewListener* listener) { m_viewListener = listener; }
    ICameraViewListener* GetViewListener() const { return m_viewListener; }
    // Two flags that only the map view sets, clears and reads (index 0 or 1).
    void SetMapViewFlag(int32 index, bool value) { m_mapViewFlags[index & 1] = value; }
    bool GetMapViewFlag(int32 index) const { return m_mapViewFlags[index & 1]; }
    void SetMapViewValue(int32 value) { m_mapViewValue = value; }
    int32 GetMapViewValue() const { return m_mapViewValue; }
    // The map view attaches its scene core at the start of every frame.
    void AttachScene(ISceneCore* core);
    bool IsAttached() const { return m_attached; }
    Camera* GetCamera() override { return m_cameraRaw; }
    ISceneNode* GetCameraParent() override;
    double GetCameraAltitude(); // metres
    C3DFrustum* GetFrustum() { return m_frustum; }
    static void GetNearFarPlanes(double altitude, double& zNear, double& zFar);
    int64 GetFrameCounter() const { return m_frameCounter; }
    int64 GetLastUpdateTime() const { return m_lastUpdateMs; }
    void SetViewBlock(const uint32 block[4]);
    const uint32* GetViewBlock() const { return m_viewBlock; }

    // ---- interaction flags ----
    bool HasInteraction(uint32 bits) const { return (m_interaction & bits) != 0; }
    uint64 GetInteractionFlags() const { return m_interaction; }
    void SetInteractionFlags(uint32 bits) { m_interaction = bits; }
    void UpdateInteractionFlags(uint32 bits, bool enable);
    // The touch functions live in the same mask: function n of the camera input handler has
    // bit 1 << (7 + n); KTouchMaster switches all touch input.
    static constexpr uint64 KTouchMaster = 0x80000000u;
    bool IsTouchFunctionEnabled(uint64 bit) const { return (m_interaction & bit) != 0; }
    bool IsTouchEnabled() const { return IsTouchFunctionEnabled(KTouchMaster); }
    // Free flight: the camera flies over the ground under the fly-over's heading and pitch.
    bool IsFreeFlight() const { return m_cameraRaw && m_cameraRaw->GetFlightType() == eFlyOver; }
    // Stops the running animation where it is (the listener told cancelled).
    void StopAnimation() { StopFlight(false); }
    // Turns the camera north up, keeping its pitch.
    void StartOrientationReset(int32 durationMs, int32 easing, Listener* listener)
    {
        RotateTo(V2(0.0, GetPitch()), durationMs, easing, listener);
    }

    // ---- viewport and field of view ----
    bool SetViewportSize(int32 width, int32 height);
    Vec2<int32> GetViewport() const { return Vec2<int32>(m_width, m_height); }
    bool IsViewportValid() const { return m_width > 0 && m_height > 0; }
    Vec2<float> GetViewportCenter() const;
    Vec2<float> GetScreenCenter() const;
    double GetAspectRatio() const;
    V2 GetAspectRatios() const;
    double GetHorizontalFieldOfView() const;
    double GetInverseAspectFieldOfView() const;
    void GetFieldOfView(V2& fov, Vec2<int32>& size) const;
    double GetShortSideFieldOfView(int32& pixels) const;
    double GetShortSideFieldOfViewValue() const;
    double GetAttachedFieldOfView(int32& pixels) const;
    // The vertical field of view in degrees (the free-flight keys change it).
    double GetVerticalFieldOfView() const { return 2.0 * m_halfFieldOfView; }
    void SetVerticalFieldOfView(double degrees)
    {
        m_halfFieldOfView = degrees * 0.5;
        UpdateFrustumAngles(m_width, m_height);
    }
    int32 GetTextureSizeHint() const { return m_textureSizeHint; }
    // (left, top, right, bottom) half-angles in degrees.
    void GetFrustumAngles(double out[4]) const;

    // ---- focus point and visible rectangle ----
    bool SetFocusPoint(const V2& relative, bool animate) override;
    void ApplyFocusPoint(const V2& relative);
    bool AnimateFocusPoint(const V2& relative);
    bool AnimateFocusPointToCenter() { return AnimateFocusPoint(V2(0.5, 0.5)); }
    bool StepFocusAnimation(double fraction);
    bool StopFocusAnimation(bool jumpToTarget);
    bool IsFocusAnimating() const { return m_focusAnimating; }
    bool GetFocusPoint(V2& relative, Vec2<int32>& viewport) override;
    bool IsFocusPointSet() const { return m_focusSet; }
    void ResetFocusPoint();
    bool HasVisibleRect() override { return m_visibleRectSet; }
    void ClearVisibleRect() override;
    bool SetVisibleRect(const TSceneRect& rect) override;
    bool GetVisibleRect(TSceneRect& rect, Vec2<int32>& viewport) override;

    // ---- matrices ----
    void UpdateFrustumAngles(int32 width, int32 height);
    void UpdateProjection(bool force);
    void UpdateViewMatrices();
    // False while the viewport is not valid: nothing to draw.
    bool HasProjection() const { return IsViewportValid(); }
    const Mat4<double>& GetViewMatrix() const { return m_view; }
    const Mat4<double>& GetProjectionMatrix() const { return m_projection; }
    const Mat4<double>& GetViewProjectionMatrix() const { return m_viewProjection; }
    Mat4<float> GetViewMatrixF() const;
    Mat4<float> GetProjectionMatrixF() const;
    Mat4<float> GetViewProjectionMatrixF() const;
    const Mat4<float>& GetNearProjectionMatrixF() const { return m_nearProjection; }
    bool IsProjectionDirty() const { return m_projectionDirty; }
    void FreezeFrustum(bool freeze);
    bool IsFrustumFrozen() const { return m_frozen; }
    const V3* GetFrozenCorners() const { return m_frozenCorners; }
    const Mat3<double>& GetFrozenOrientation() const { return m_frozenOrientation; }
    const V3& GetFrozenPosition() const { return m_frozenPosition; }
    void CopyFrustumCorners(V3 out[8]) const;
    void SaveCameraPose(Mat3<double>& orientation, V3& position) const;
    bool IsPointInFrustum(const V3& point) const;

    // ---- scene points and pixels ----
    V2 WorldToScreen(const V3& point, bool* inFront) const;
    Vec2<float> WorldToScreenF(const Vec3<float>& point, bool* inFront) const;
    // Returns the third point when distance > 0, else the far point.
    V3 GetRayPoints(float x, float y, V3& nearPoint, V3& farPoint, double distance,
                    V3* third) const;
    void GetRay(float x, float y, V3& nearPoint, V3& farPoint) const;
    // First hit of the ray through the pixel's centre with the ball; KNoHit over the sky.
    void ScreenToGlobe(V3& out, int32 x, int32 y, const V3& centre, double radius) const;

    // ---- picks and distances (metres) ----
    bool Pick(float x, float y, TScenePick& hit);
    bool GetDistanceAt(float x, float y, V3& hit, double& meters);
    bool GetDistanceAtPixel(float x, float y, double& meters);
    bool GetDistanceAtCenter(double& meters);
    bool GetDistanceAtRelative(const V2& relative, V3& hit, double& meters);
    double GetDistanceAtFocus();
    bool GetMinDistanceOnGrid(int32 columns, int32 rows, double& meters);
    bool PickAtCenter(V3& hit, Vec2<float>& pixel);
    bool PickAtFocus(V3& hit, Vec2<float>& pixel);
    V3 GetFocusGroundPoint(V3& out);
    bool TryGetFocusGroundPoint(V3& out);
    bool PickScanDown(V3& hit, Vec2<float>& pixel, int32& height);
    bool PickBelowCenter(V3& hit) override;
    bool PickBelowCenterRefined(V3& hit, int32 refine);
    void GetGlobeUnderCamera(V3& centre, double& radius);
    double GetGlobeViewAltitude();

    // ---- view angles (degrees) ----
    double GetHeading(bool fullCircle) override;
    double GetPitch() override;
    double GetRoll() override;
    double GetViewAngleAtFocus() override;
    bool TryGetViewAngleAtFocus(double& degrees);
    double GetBearing(const V3& a, const V3& b);

    // ---- geographic placements (points (lon°, lat°)) ----
    double GetGroundElevation(const V2& point) override; // metres
    bool FitGeoRect(const V2& a, const V2& b, V3& pa, V3& pb, V3& centre, int32& elevation,
                    double& distance, double& diagonal);
    void LookAtGeo(const V3& point) override;
    void ShowGeoRect(const V2& a, const V2& b) override;

    int32 ScaleByPitch(double& value, double pitch, bool divide) override;
    static double GetMaxCameraDistance() { return KMaxCameraDistance; }
    static double GetMaxCameraDistanceMeters() { return KMaxCameraDistance * KGlobeRadiusMeters; }
    static double GetMinClearanceMeters() { return KMinClearanceMeters; }

    // ---- flight state read here ----
    bool IsFlying() override;
    void SetForcedFlying(bool forced) { m_forcedFlying = forced; }

    // ---- flights, commands and the per-frame step (CameraViewFlight.cpp) ----
    // Ends the running flight: with dropListener the listener is forgotten untold, else told
    // completed or cancelled; the queue is emptied and the camera's flight reset. True.
    bool FinishFlight(bool completed, bool dropListener, bool third);
    bool CancelFlight() override { return FinishFlight(false, false, false); }
    bool CompleteFlight() override { return FinishFlight(true, false, false); }
    bool ResetFlight() { return FinishFlight(false, true, false); }
    bool StopFlight(bool jumpToEnd) override;
    void AbortCameraFlight(bool changed);
    // headingPitch in degrees; a negative duration is stored as 0 (the next step ends it).
    void RotateTo(const V2& headingPitch, int32 durationMs, int32 easing,
                  Listener* listener) override;
    void LookStraightDown(int32 durationMs, int32 easing, Listener* listener) override;
    void LookAlong(const V3& direction, int32 durationMs, int32 easing, Listener* listener);
    bool Wait(int32 durationMs, Listener* listener);
    bool FlyToRect(const V2& a, const V2& b, double minDistanceM, int32 durationMs,
                   Listener* listener, int32 easing) override;
    // Radians; immediate, then one notification.
    void RotateAroundVertical(double angle) override;
    void Yaw(double angle) override;
    void Pitch(double angle) override;
    void Roll(double angle) override;
    double GetRotationStep() const { return m_rotationStep; }
    // The key and gesture steps (CameraViewControls.cpp): radians, 0 meaning one rotation step;
    // the first of each pair turns by -|angle|, the second by +|angle|.
    void RotateVerticalLeft(double angle);
    void RotateVerticalRight(double angle);
    void YawLeft(double angle);
    void YawRight(double angle);
    void PitchDown(double angle);
    void PitchUp(double angle);
    void RollLeft(double angle);
    void RollRight(double angle);
    // The fly-over's reference orbit (CameraViewControls.cpp): distance in metres (not below
    // the camera's minimum distance), elevation in [-89, 89]°, azimuth in [0, 360]°. The
    // setters refuse NaN; the getters return true.
    void EnableReferenceOrbit();
    bool GetOrbitDistance(double& meters);
    bool SetOrbitDistance(double meters);
    bool GetOrbitElevation(double& degrees);
    bool SetOrbitElevation(double degrees);
    bool GetOrbitAzimuth(double& degrees);
    bool SetOrbitAzimuth(double degrees);
    // The tracking observers live in the camera's list (not owned; no duplicates).
    void AddTrackingObserver(ICameraTrackingObserver* observer);
    void RemoveTrackingObserver(ICameraTrackingObserver* observer);
    // Moves a following camera 10 m/s closer or farther, never below the first observer's bound
    // (its query 3) nor beyond 8 globe units.
    void StepDistance(bool closer, int32 milliseconds);
    // km/h; negative speeds move backwards.
    double IncreaseCruiseSpeed(double amount);
    double DecreaseCruiseSpeed(double amount);
    double GetCruiseSpeed() const { return m_cruiseSpeed; }
    int64 GetCruiseSpeedChangeTime() const { return m_cruiseSpeedChangeMs; }
    bool IsCruising();
    void StopCruise();
    bool IsZooming();
    // The end position relative to the globe centre and the duration; false when not flying.
    bool GetFlightTarget(V3& target, float& durationMs);
    // The same, with the view's last step time (ms).
    bool GetFlightTargetAndTime(V3& target, float& durationMs, int64& lastStepMs);
    bool IsFlyingOver() override;
    bool IsMoving() override;
    bool HasChangedWithin(int32 ms) override;
    bool ConsumeChanged(bool clear, int32 ms);
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }

    // The command queue, run one command after another by the per-frame step.
    int32 EnqueueCommand(const TCameraCommand& command);
    bool HasQueuedFlight();
    bool RunNextCommand();
    void ClearCommands();
    size_t GetCommandCount() const { return m_commands.size(); }
    // The camera's elevation source: attached, and its data arrived.
    bool HasElevationProvider() const
    {
        return m_cameraRaw && m_cameraRaw->GetElevationSource() != nullptr;
    }
    bool IsTerrainReady() const
    {
        return HasElevationProvider() && m_cameraRaw->GetElevationSource()->IsReady();
    }
    // The ground under a pose in metres (the provider's 1/32 metre rounded to the nearest
    // metre); 0 without a provider or an answer. AtCamera: under the camera's own pose.
    double GetTerrainElevationAt(const Vec3<double>& position,
                                 const Quat<double>& orientation) const;
    double GetTerrainElevationAtCamera() const;
    // The step of every frame (render thread, after AttachScene).
    void Update();
    bool UpdateWait();

    // ---- zoom, orbit, path and terrain steps (CameraViewSteps.cpp) ----
    // value: a factor (above 1 in), a signed amount (amountMode) or, in targetMode, unused with
    // point the end position itself. Duration below 1 zooms at once without the listener.
    bool StartZoom(double value, const V3& point, int32 durationMs, bool reanchor, bool amountMode,
                   bool targetMode, int32 easing, Listener* listener);
    bool ZoomTowardsPoint(double factor, const V3& point, int32 durationMs, int32 easing,
                          Listener* listener);
    bool ZoomAmountTowardsPoint(double amount, const V3& point, int32 durationMs, int32 easing,
                                Listener* listener);
    // out = (distance from the centre, altitude m, ground elevation m).
    bool ZoomStep(double progress, int64 startTimeMs, const Quat<double>& startOrientation,
                  const V3& startPosition, const V3& endPosition, double& accumulatedMove,
                  bool zoomingIn, bool reanchor, bool amountMode, double value, const V3& anchor,
                  const Vec2<int32>& screenPoint, V3& out);
    // After a re-anchored zoom step: turns the camera about the picked object's centre so the
    // anchor is back under the screen point; without a hit, the camera keeps the direction of
    // `before` at `distance` (globe units) from the centre.
    void Reanchor(const Quat<double>& startOrientation, const V3& anchor,
                  const Vec2<int32>& screenPoint, const V3& before,
                  const Quat<double>& beforeOrientation, double distance);
    // angles = (angle1°, angle2°, distance m; 0 keeps the distance).
    bool OrbitStep(double progress, const V3& startPosition, const Quat<double>& startOrientation,
                   const V3& pivot, const V3& axis1, const V3& axis2, const V3& angles,
                   bool redraw);
    bool Orbit(const V3& axis, const V3& pivot, const V3& angles, int32 durationMs, int32 easing,
               Listener* listener, bool redraw) override;
    bool OrbitOneAngle(const V3& axis, const V3& pivot, const V2& angleDistance, int32 durationMs,
                       int32 easing, Listener* listener, bool redraw);
    bool OrbitPacked(const V3& axis, const V3& pivot, double angle, int32 durationMs, int32 easing,
                     Listener* listener, bool redraw) override;
    bool TurnInPlace(double angle, int32 durationMs, int32 easing, Listener* listener,
                     bool redraw);
    // view = (heading°, tilt°, distance m) around target; modes as the orbit step reads them.
    bool OrbitAround(const V3& target, const V3& second, const V3& view, const Vec2<int32>& modes,
                     int32 durationMs, int32 easing, Listener* listener);
    // The default path function: the fraction of the movement done at time t in [0, 1].
    double InterpolatePath(double t, V3& position, Quat<double>& orientation);
    // Keeps the camera at least 25 m above the terrain (or the ball); true when it moved.
    bool KeepAboveTerrain(bool notify);
    // The fly-over's ground check: picks up to eight rows (4 px apart, upwards from the bottom
    // centre) for ground; lifts the camera to 25 m above a hit closer than that (lifted = true)
    // and, on ground above sea level, leaves altitudeM (in: ignored) as the camera's height above
    // it. geoPosition = the camera's (lon°, lat°); pixel = the last row tried. Always true.
    bool MeasureGroundClearance(bool& lifted, double& altitudeM, V2& geoPosition,
                                Vec2<int32>& pixel, bool exact);

    // ---- zooms at pixels (CameraViewSteps.cpp): the slots pick the pixel ----
    bool ZoomBy(double amount, int32 durationMs, int32 easing, Listener* listener) override;
    bool ZoomByDirect(double amount, int32 durationMs, int32 easing, Listener* listener) override;
    bool ZoomByAt(double amount, double rx, double ry, int32 durationMs, int32 easing,
                  Listener* listener) override;
    bool ZoomByAtDirect(double amount, double rx, double ry, int32 durationMs, int32 easing,
                        Listener* listener) override;
    bool ZoomToLevel(double level, int32 durationMs, int32 easing, Listener* listener) override;
    bool ZoomToLevelDirect(double level, int32 durationMs, int32 easing,
                           Listener* listener) override;
    bool ZoomToLevelAt(double level, double rx, double ry, int32 durationMs, int32 easing,
                       Listener* listener) override;
    bool ZoomToLevelAtDirect(double level, double rx, double ry, int32 durationMs, int32 easing,
                             Listener* listener) override;
    // A signed amount (positive in); false over the sky for a zoom in, or when not attached.
    bool ZoomByAtPixel(double amount, const Vec2<int32>& pixel, int32 durationMs, bool direct,
                       int32 easing, Listener* listener);
    // (rx, ry) relative to the viewport; direct zooms never re-anchor.
    bool ZoomByAtRelative(double amount, const V2& relative, int32 durationMs, bool direct,
                          int32 easing, Listener* listener);
    bool ZoomToLevelAtRelative(double level, const V2& relative, int32 durationMs, bool direct,
                               int32 easing, Listener* listener);
    // Zooms towards the far point of the ray through the pixel: a factor or a signed amount,
    // the Anchored forms keeping the picked ground point under the pixel. False when detached.
    bool ZoomAtPixel(double factor, const Vec2<int32>& pixel, int32 durationMs, int32 easing,
                     Listener* listener);
    bool ZoomAmountAtPixel(double amount, const Vec2<int32>& pixel, int32 durationMs,
                           int32 easing, Listener* listener);
    bool ZoomAtPixelAnchored(double factor, const Vec2<int32>& pixel, int32 durationMs,
                             int32 easing, Listener* listener);
    bool ZoomAmountAtPixelAnchored(double amount, const Vec2<int32>& pixel, int32 durationMs,
                                   int32 easing, Listener* listener);
    bool ZoomAtPixelWith(double value, const Vec2<int32>& pixel, int32 durationMs, bool reanchor,
                         bool amountMode, int32 easing, Listener* listener);
    // The pixel becomes the zoom screen point; farPoint = the far point of its ray.
    bool SetZoomScreenPoint(const Vec2<int32>& pixel, V3& farPoint);
    // To the viewing distance of a level (metres from the camera's level table).
    bool ZoomToLevelAtPixel(double level, const Vec2<int32>& pixel, int32 durationMs, bool direct,
                            int32 easing, Listener* listener);

    // ---- path flights and fly-over (CameraViewFlyOver.cpp; metres, degrees, km/h) ----
    void FlyTo(const V2& target, const V2& pitchHeading, int32 durationMs, double distanceM,
               Listener* listener, const TFlightPath* path) override;
    void FlyWithFunction(int32 durationMs, Listener* listener,
                         const TSceneAnimation& pathFunction) override;
    void StartPathFlight(const V2& target, const V2& pitchHeading, int32 durationMs,
                         double distanceM, Listener* listener, const TSceneAnimation* function,
                         const TFlightPath* path);
    bool StartFlyOver(const V3& start, double heightM, double heading, double speedKmh,
                      double pitch) override;
    bool StartFlyOverGeo(const V2& start, double heightM, double heading, double speedKmh,
                         double pitch) override;
    bool StartFlyOverHere(double heightM, double speedKmh, double pitch) override;
    bool StopFlyOver() override { return FinishFlight(false, false, false); }
    bool GetFlyOverHeight(double& out) override;
    bool SetFlyOverHeight(double heightM) override;
    bool GetFlyOverHeading(double& out) override;
    bool SetFlyOverHeading(double heading) override;
    bool GetFlyOverPitch(double& out) override;
    bool SetFlyOverPitch(double pitch) override;
    bool GetFlyOverSpeed(double& out) override;
    bool SetFlyOverSpeed(double speedKmh) override;

protected:
    // Metres of terrain at a scene point; 0 while the camera has no elevation source.
    double TerrainElevationAt(const V3& point);
    bool PickRay(const V3& nearPoint, const V3& farPoint, TScenePick& hit);

    ICameraMovementEventCompletedCallback* m_flightListener = nullptr; // not owned
    deque<TCameraCommand> m_commands;
    bool m_changed = false;
    double m_rotationStep = 0.005; // radians
    int64 m_terrainClearanceCounter = 0;
    double m_cruiseSpeed = 0.0; // km/h
    int64 m_cruiseSpeedChangeMs = 0;
    int64 m_frameCounter = 0;
    int64 m_lastUpdateMs = 0;

private:
    void NotifyFocusChanged();

    int32 m_id;
    uint64 m_interaction = ~uint64(0);
    C3DFrustum* m_frustum = nullptr; // owned; made by the first SetViewportSize
    int32 m_width = 0;
    int32 m_height = 0;
    uint32 m_viewBlock[4] = {};
    V3 m_frozenCorners[8];
    Mat3<double> m_frozenOrientation;
    V3 m_frozenPosition;
    shared_ptr<Camera> m_camera;
    Camera* m_cameraRaw;
    bool m_frozen = false;
    bool m_projectionDirty = false;
    bool m_useFrustumExtents = true;
    bool m_mapViewFlags[2] = {};
    bool m_focusAnimating = false;
    V2 m_focusStart;
    V2 m_focusTarget;
    int32 m_mapViewValue = 0;
    double m_halfFieldOfView = 22.5; // degrees
    Mat4<double> m_viewProjection;
    Mat4<double> m_view;
    Mat4<double> m_projection;
    Mat4<float> m_nearProjection;
    bool m_focusSet = false;
    V2 m_focus{0.5, 0.5};
    V2 m_savedFocus{0.5, 0.5};
    bool m_visibleRectSet = false;
    TSceneRect m_visibleRect;
    int32 m_textureSizeHint = 128;
    ICameraViewListener* m_viewListener = nullptr; // not owned
    ISceneCore* m_scene = nullptr;                 // not owned
    bool m_attached = false;
    bool m_forcedFlying = false;
    bool m_unknownCommandLogged = false;
};

} // namespace zp
