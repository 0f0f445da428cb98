#pragma once

// CCameraInputHandler: turns the gestures of a view's touch controller, its keys and its mouse
// into movements of the view's camera. The scene view creates it, initialises it and forwards
// its touch, key and mouse input; the handler owns none of the objects it is given except its
// shares of the camera view, the touch controller and the labeller.
//
// Pixels: the positions the scene view hands over (touch y from the bottom, as the controller
// reports them) are used as they come for picks and zooms; nothing here flips y.
// Times: milliseconds of the camera's clock (so tests step them with the camera's clock).
// Threads: the main thread, under the system's manager lock.

#include "Ambrel/Labels/TouchController.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

namespace zp {

class NCLabeller;

class CCameraInputHandler : public ITouchControllerObserver, public zpAlloc
{
public:
    enum EInputFunction : int32 {
        eNoInputFunction = 0,
        eOnTouch = 1,
        eOnLongDown = 2,
        eOnDoubleTouch = 3,
        eOnTwoPointersTouch = 4,
        eOnTwoPointersDoubleTouch = 5,
        eOnMove = 6,
        eOnTouchMove = 7,
        eOnSwipe = 8,
        eOnPinchSwipe = 9,
        eOnPinch = 10,
        eOnRotate = 11,
        eOnShove = 12,
        eOnTouchPinch = 13,
        eOnTouchRotate = 14,
        eOnTouchShove = 15,
        eLastInputFunction = 16
    };
    // The camera view's touch-function bit of input function n.
    static constexpr uint64 FunctionBit(int32 n) { return uint64(1) << (7 + n); }

    // Key codes (the desktop key table) and actions.
    enum EKey : int32 {
        eKeyA = 65,
        eKeyS = 83,
        eKeyW = 87,
        eKeyMinus = 45,
        eKeyZero = 48,
        eKeyEqual = 61,
        eKeyInsert = 260,
        eKeyRight = 262,
        eKeyLeft = 263,
        eKeyDown = 264,
        eKeyUp = 265,
        eKeyPageUp = 266,
        eKeyPageDown = 267,
        eKeyHome = 268,
        eKeyEnd = 269,
        eKeyLeftShift = 340,
        eKeyLeftControl = 341,
        eKeyLeftAlt = 342,
        eKeyRightShift = 344,
        eKeyRightControl = 345
    };

    CCameraInputHandler() = default;
    CCameraInputHandler(const CCameraInputHandler&) = delete;
    CCameraInputHandler& operator=(const CCameraInputHandler&) = delete;

    // Stores the collaborators (renderer, camera and font renderer not owned) and starts with
    // no gesture, no grab and a grab radius of 1.
    void Init(float width, float height, renderer::IRenderer* renderer, Camera* camera,
              const shared_ptr<C3DCameraView>& cameraView,
              const shared_ptr<CTouchController>& touchController,
              renderer::IFontRenderer* fontRenderer, const shared_ptr<NCLabeller>& labeller);
    void SetViewSize(float width, float height);

    // The current gesture and its name; out of range: -1 and "inputFunctionOutOfRange".
    const char* GetInputFunction(int32& out) const;
    static const char* InputFunctionName(int32 function);

    // ---- gestures as the touch controller's observer (positions in view pixels, y from the
    // bottom): each checks the camera view's master touch bit, then runs the step below ----
    void OnLongDown(TouchPoint p) override;
    void OnDoubleTouch(TouchPoint p) override;
    void OnTwoPointersTouch(TouchPoint p) override;
    void OnTwoPointersDoubleTouch(TouchPoint p) override;
    void OnMove(TouchPoint down, TouchPoint previous, TouchPoint newest) override;
    void OnTouchMove(TouchPoint previous, TouchPoint newest, TouchPoint) override;
    void OnSwipe(int32 dx, int32 dy, double speedMmPerS) override;
    void OnPinchSwipe(TouchPoint mid, double zoomDirection, double rotationSpeedMmPerS) override;
    void OnPinch(TouchPoint firstDown, TouchPoint secondDown, TouchPoint firstBefore,
                 TouchPoint secondBefore, TouchPoint firstNow, TouchPoint secondNow,
                 TouchPoint pivot) override;
    void OnShove(double, TouchPoint downMid, TouchPoint mid100msAgo, TouchPoint midNow) override;
    void OnTouchPinch(TouchPoint, TouchPoint, TouchPoint, TouchPoint) override;

    // ---- the steps ----
    void DoubleTouch(TouchPoint p, double factor, int32 durationMs);
    void TwoPointersTouch(TouchPoint p, double factor, int32 durationMs);
    // The move step; also the view's programmatic pan (down = previous = the view centre).
    void PanBy(TouchPoint down, TouchPoint previous, TouchPoint newest);
    void TouchMove(TouchPoint newest);
    void Swipe(int32 dx, int32 dy, double speedMmPerS);
    void PinchSwipe(TouchPoint mid, double zoomDirection, double rotationSpeedMmPerS);
    void Shove(TouchPoint downMid, TouchPoint mid100msAgo, TouchPoint midNow);
    // A pinch step when pivot is (-1, -1), else a rotate step about the finger that stayed.
    void Pinch(TouchPoint firstDown, TouchPoint firstBefore, TouchPoint secondBefore,
               TouchPoint firstNow, TouchPoint secondNow, TouchPoint pivot);
    // The view's tilt operation: angle in degrees from looking straight down (beyond +-90
    // reduced modulo 90, keeping its sign); lookDown turns to look straight down instead.
    // Tilts about the scene point under (x, y), else under points down the view's centre
    // line, else resets the orientation.
    void TiltTo(float x, float y, bool lookDown, double angle, int32 durationMs, int32 easing,
                ICameraMovementEventCompletedCallback* listener);

    // ---- keys and mouse ----
    // action: 0 release, 1 press, other values repeat. Every event acts once.
    bool OnKey(int32 key, int32 action);
    bool IsKeyHeld(int32 key) const;
    // Picks under the cursor and remembers the grab; the picked object or null.
    IPickedObject* OnMouseDown(float x, float y);
    // Button 4 pans from (x0, y0) to (x1, y1); other buttons do nothing.
    void OnMouseMove(int32 button, float x0, float y0, float x1, float y1);
    // delta in wheel units (1000 per notch). Buttons below 4 are ignored.
    void OnMouseWheel(int32 button, float x, float y, int32 delta, bool flag);
    const Vec3<double>& GetGrabbedPoint() const { return m_grabPoint; }

    // ---- diagnostics overlay ----
    // Saves the renderer's three matrix stacks and loads identities; orthographic: the
    // projection spans the viewport (0..width, 0..height top-down, depth -1..1).
    void BeginOverlay(bool orthographic);
    void EndOverlay();
    // The five text lines of the camera state the overlay shows.
    void GetDiagnosticsLines(char lines[5][256]);
    // Draws the five lines inside the orthographic overlay bracket (size 16, white with a
    // black outline), then restores the matrices and the font renderer's style. Render thread.
    void DrawDiagnostics();

    uint64 GetLastKeyMoveMs() const { return m_lastKeyMoveMs; }
    uint64 GetLastZoomMs() const { return m_lastZoomMs; }
    // The signed amount of the newest wheel or drag zoom event and the number of such zooms
    // started.
    double GetZoomAmount() const { return m_zoomAmount; }
    uint64 GetZoomCount() const { return m_zooms; }

private:
    struct THistory
    {
        uint64 timeMs;
        double value;
    };

    uint64 NowMs() const;
    bool MasterOn() const;
    bool Enabled(int32 function) const;
    // A camera driven by tracking controllers asks the first one whether the parameter may
    // change (0 any, 1 heading, 2 pitch, 3 distance); false: the gesture is cancelled.
    bool Allowed(int32 parameter);
    bool IsTracked();
    double MillimetresPerPixel() const;
    // The run of history entries with the newest entry's sign (negative for negative values)
    // and the milliseconds since the run's oldest entry, after dropping entries older than
    // 500 ms.
    int32 NewestRun(uint64 now, uint64& spanMs);
    bool Pick(float x, float y, TScenePick& hit);
    void StopAnimation();
    void TapZoom(int32 function, TouchPoint p, double factor, int32 durationMs);
    bool RotateGlobe(const Vec3<double>& from, const Vec3<double>& to, const Vec3<double>& centre);
    double PanAngle();
    void ArrowKey(int32 key);
    bool TiltAt(float x, float y, bool lookDown, double angle, int32 durationMs, int32 easing,
                ICameraMovementEventCompletedCallback* listener);
    bool OtherKey();
    // Fills the camera view's command queue with the demonstration tour; its length.
    size_t StartDemonstrationFlight();
    void OrbitAtCenter(const Vec3<double>& axisHint, double degrees, bool tilt);

    float m_width = 0.0f;
    float m_height = 0.0f;
    renderer::IRenderer* m_renderer = nullptr;
    Camera* m_camera = nullptr;
    shared_ptr<C3DCameraView> m_view;
    shared_ptr<CTouchController> m_touch;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    shared_ptr<NCLabeller> m_labeller;
    map<int32, int32> m_keys;
    deque<THistory> m_history;
    int32 m_function = 0;
    int32 m_grabX = -1;
    int32 m_grabY = -1;
    uint64 m_lastTurnMs = 0;
    uint64 m_lastKeyMoveMs = 0;
    uint64 m_lastZoomMs = 0;
    bool m_hasZoomed = false;
    uint64 m_touchMoveCount = 0;
    TouchPoint m_touchMovePrevious;
    IPickedObject* m_grabObject = nullptr;
    Vec3<double> m_grabPoint;
    double m_grabRadius = 1.0;
    bool m_lastPickHit = false;
    bool m_turned = false;
    TouchPoint m_grabDown{-1, -1};
    TouchPoint m_shoveMid{-1, -1};
    Vec3<double> m_shovePoint;
    // The pinch step: the rotation state and the zoom block.
    TouchPoint m_pinchDown{-1, -1};
    double m_pinchPreviousAngle = 0.0;
    double m_pinchReference = 0.0;
    int32 m_rotateSteps = 0;
    int32 m_skipRotations = 0;
    double m_zoomBlockedAt = 0.0; // finger distance at which spreading was blocked; 0 none
    int32 m_anchorMode = 0;
    bool m_overlayPushed[3] = {};
    double m_zoomAmount = 0.0;
    uint64 m_zooms = 0;
    uint64 m_firstInsertMs = 0;
    bool m_insertSeen = false;
};

} // namespace zp
