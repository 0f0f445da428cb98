// The camera input handler: initialisation, the input function names and the touch gestures.

#include "Ambrel/Labels/CameraInputHandler.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"
#include "Platform/Threads/TimerClock.h"

#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.14159265358979323846;
constexpr double KDeg = KPi / 180.0;
constexpr double KEarthRadiusM = 6371000.0;
// No swipe follows a look-around turn or a key move closer than this (ms).
constexpr uint64 KSwipeQuietMs = 100;
constexpr double KMaxTiltDeg = 70.0;

const char* const KNames[] = {"eNoInputFunction",
                              "eOnTouch",
                              "eOnLongDown",
                              "eOnDoubleTouch",
                              "eOnTwoPointersTouch",
                              "eOnTwoPointersDoubleTouch",
                              "eOnMove",
                              "eOnTouchMove",
                              "eOnSwipe",
                              "eOnPinchSwipe",
                              "eOnPinch",
                              "eOnRotate",
                              "eOnShove",
                              "eOnTouchPinch",
                              "eOnTouchRotate",
                              "eOnTouchShove",
                              "eLastInputFunction"};

Vec3<double> Unit(const Vec3<double>& v)
{
    const double l = v.Length();
    return l > 0.0 ? v * (1.0 / l) : v;
}

// The fling's damping of an angular speed (degrees per second): slow flings keep their speed,
// fast ones grow only logarithmically.
double Damped(double a)
{
    const double l = std::log(a + 2.719);
    double damped = std::log10(a + 10.0) * l * l;
    if (a < 1.0 && damped > 1.0)
        damped -= 1.0;
    return a < damped ? a : damped;
}
} // namespace

void CCameraInputHandler::Init(float width, float height, renderer::IRenderer* renderer,
                               Camera* camera, const shared_ptr<C3DCameraView>& cameraView,
                               const shared_ptr<CTouchController>& touchController,
                               renderer::IFontRenderer* fontRenderer,
                               const shared_ptr<NCLabeller>& labeller)
{
    m_width = width;
    m_height = height;
    m_renderer = renderer;
    m_camera = camera;
    m_view = cameraView;
    m_touch = touchController;
    m_fontRenderer = fontRenderer;
    m_labeller = labeller;
    m_function = eNoInputFunction;
    m_grabX = m_grabY = -1;
    m_grabDown = TouchPoint{-1, -1};
    m_grabRadius = 1.0;
    m_grabObject = nullptr;
    m_lastPickHit = m_turned = m_hasZoomed = false;
    m_lastTurnMs = m_lastKeyMoveMs = m_lastZoomMs = 0;
    m_touchMoveCount = 0;
}

void CCameraInputHandler::SetViewSize(float width, float height)
{
    m_width = width;
    m_height = height;
}

const char* CCameraInputHandler::InputFunctionName(int32 function)
{
    if (function < 0 || function > eLastInputFunction)
        return "inputFunctionOutOfRange";
    return KNames[function];
}

const char* CCameraInputHandler::GetInputFunction(int32& out) const
{
    const bool inRange = m_function >= 0 && m_function <= eLastInputFunction;
    out = inRange ? m_function : -1;
    return InputFunctionName(m_function);
}

uint64 CCameraInputHandler::NowMs() const
{
    if (m_camera)
        return uint64(m_camera->NowMs());
    ITimerClock* clock = ITimerClock::System();
    return uint64(ITimerClock::TicksToMs(clock->GetCounter(), clock->GetFrequency()));
}

bool CCameraInputHandler::MasterOn() const
{
    return m_view && m_view->IsTouchEnabled();
}

bool CCameraInputHandler::Enabled(int32 function) const
{
    return m_view && m_camera && m_view->IsTouchFunctionEnabled(FunctionBit(function));
}

bool CCameraInputHandler::Pick(float x, float y, TScenePick& hit)
{
    hit = TScenePick();
    return m_view->Pick(x, y, hit) && hit.object != nullptr;
}

bool CCameraInputHandler::IsTracked()
{
    return m_camera->IsTrackingEnabled() && !m_camera->GetListeners().empty();
}

bool CCameraInputHandler::Allowed(int32 parameter)
{
    if (!IsTracked())
        return true;
    double range = 0.0;
    return m_camera->GetListeners()[0]->Query(parameter, range);
}

double CCameraInputHandler::MillimetresPerPixel() const
{
    IViewTouchController* metric = m_touch ? m_touch->GetMetric() : nullptr;
    // Without a metric: 96 dots per inch.
    return metric ? metric->PixelsToMillimeters(1000) / 1000.0 : 25.4 / 96.0;
}

void CCameraInputHandler::StopAnimation()
{
    m_view->StopAnimation();
}

// ---- the observer's entries: nothing passes while the master touch bit is off ----

void CCameraInputHandler::OnLongDown(TouchPoint)
{
    if (!MasterOn() || !Enabled(eOnLongDown) || !Allowed(0))
        return;
    StopAnimation();
    m_function = eOnLongDown;
}

void CCameraInputHandler::OnDoubleTouch(TouchPoint p)
{
    if (MasterOn())
        DoubleTouch(p, 0.0, 500);
}

void CCameraInputHandler::OnTwoPointersTouch(TouchPoint p)
{
    if (MasterOn())
        TwoPointersTouch(p, 0.0, 500);
}

void CCameraInputHandler::OnTwoPointersDoubleTouch(TouchPoint)
{
    if (!MasterOn() || !Enabled(eOnTwoPointersDoubleTouch) || !Allowed(1))
        return;
    StopAnimation();
    m_function = eOnTwoPointersDoubleTouch;
    m_view->StartOrientationReset(3000, 0, nullptr);
}

void CCameraInputHandler::OnMove(TouchPoint down, TouchPoint previous, TouchPoint newest)
{
    if (MasterOn())
        PanBy(down, previous, newest);
}

void CCameraInputHandler::OnTouchMove(TouchPoint, TouchPoint newest, TouchPoint)
{
    if (MasterOn())
        TouchMove(newest);
}

void CCameraInputHandler::OnPinchSwipe(TouchPoint mid, double zoomDirection,
                                       double rotationSpeedMmPerS)
{
    if (MasterOn())
        PinchSwipe(mid, zoomDirection, rotationSpeedMmPerS);
}

void CCameraInputHandler::OnSwipe(int32 dx, int32 dy, double speedMmPerS)
{
    if (MasterOn())
        Swipe(dx, dy, speedMmPerS);
}

void CCameraInputHandler::OnShove(double, TouchPoint downMid, TouchPoint mid100msAgo,
                                  TouchPoint midNow)
{
    if (MasterOn())
        Shove(downMid, mid100msAgo, midNow);
}

void CCameraInputHandler::OnTouchPinch(TouchPoint, TouchPoint, TouchPoint, TouchPoint)
{
    if (!MasterOn() || !Enabled(eOnTouchPinch) || !Allowed(0))
        return;
    StopAnimation();
    m_function = eOnTouchPinch;
}

// ---- taps ----

void CCameraInputHandler::DoubleTouch(TouchPoint p, double factor, int32 durationMs)
{
    TapZoom(eOnDoubleTouch, p, (factor <= 1.0 ? 0.25 : factor) + 1.0, durationMs);
}

void CCameraInputHandler::TwoPointersTouch(TouchPoint p, double factor, int32 durationMs)
{
    TapZoom(eOnTwoPointersTouch, p, factor > 0.0 && factor < 1.0 ? factor : 0.25, durationMs);
}

void CCameraInputHandler::TapZoom(int32 function, TouchPoint p, double factor, int32 durationMs)
{
    if (!Enabled(function) || !Allowed(3))
        return;
    StopAnimation();
    m_function = function;
    TScenePick hit;
    m_lastPickHit = Pick(float(p.x), float(p.y), hit);
    if (m_lastPickHit)
        m_grabPoint = hit.point;
    // Close to the surface of the object in focus the zoom aims at the world point under the
    // finger, so that point stays put; from far away, along the ray through the pixel.
    bool close = false;
    if (m_lastPickHit) {
        const double r = hit.object->GetRadius();
        const double above = m_camera->GetPosition().Distance(hit.object->GetCenter()) - r;
        close = r > 0.0 && above <= 0.1 * r;
    }
    if (close)
        m_view->ZoomTowardsPoint(factor, hit.point, durationMs, 0, nullptr);
    else
        m_view->ZoomAtPixel(factor, Vec2<int32>(p.x, p.y), durationMs, 0, nullptr);
}

// ---- one-finger move ----

bool CCameraInputHandler::RotateGlobe(const Vec3<double>& from, const Vec3<double>& to,
                                      const Vec3<double>& centre)
{
    // The turn about the centre that takes `from` to `to`, applied to the camera the other way
    // round: the camera moves so that `from`, seen under the finger, is replaced by `to`.
    const Vec3<double> a = Unit(from - centre), b = Unit(to - centre);
    const Vec3<double> axis = a.Cross(b);
    const double s = axis.Length();
    if (s < 1e-15)
        return false;
    const double angle = std::atan2(s, a.Dot(b));
    Quat<double> turn;
    turn.FromAxisAngle(angle, axis * (1.0 / s));
    const Vec3<double> position = centre + turn * (m_camera->GetPosition() - centre);
    m_camera->SetOrientation(turn * m_camera->GetOrientation(), false);
    m_camera->SetPosition(position, true);
    m_view->UpdateViewMatrices();
    return true;
}

void CCameraInputHandler::PanBy(TouchPoint down, TouchPoint previous, TouchPoint newest)
{
    if (!Enabled(eOnMove))
        return;
    if (m_view->IsFreeFlight()) {
        double heading = 0.0, pitch = 0.0;
        m_view->GetFlyOverHeading(heading);
        m_view->GetFlyOverPitch(pitch);
        m_view->SetFlyOverHeading(heading - (newest.x - previous.x) * 0.1);
        m_view->SetFlyOverPitch(pitch - (newest.y - previous.y) * 0.1);
        return;
    }
    if (!Allowed(0))
        return;
    StopAnimation();
    if (m_function != eOnMove || down != m_grabDown || m_turned) {
        m_grabDown = down;
        m_grabX = previous.x;
        m_grabY = previous.y;
        m_turned = false;
        TScenePick hit;
        m_lastPickHit = Pick(float(previous.x) + 0.5f, float(previous.y) + 0.5f, hit);
        m_grabObject = m_lastPickHit ? hit.object : nullptr;
        if (m_grabObject) {
            m_grabPoint = hit.point;
            m_grabRadius = hit.point.Distance(m_grabObject->GetCenter());
        }
        m_function = eOnMove;
    }
    if (!m_grabObject) {
        m_function = eNoInputFunction;
        return;
    }
    const Vec3<double> centre = m_grabObject->GetCenter();
    if (IsKeyHeld(eKeyLeftShift) || IsKeyHeld(eKeyRightShift)) {
        // Look-around: pitch about the right axis, heading about the local vertical, both
        // through the grabbed point.
        const double h = m_height > 0.0f ? m_height : 1.0;
        const double w = m_width > 0.0f ? m_width : 1.0;
        const double pitch = (m_grabY - newest.y) / h * 90.0;
        const double heading = (m_grabX - newest.x) / w * 180.0;
        const double tilt = m_view->GetPitch() + pitch;
        if (tilt >= 0.0 && tilt <= KMaxTiltDeg)
            m_view->Orbit(m_camera->GetRightDirection(), m_grabPoint, Vec3<double>(pitch, 0, 0), 0,
                          10, nullptr, true);
        m_view->Orbit(Unit(m_grabPoint - centre), m_grabPoint, Vec3<double>(heading, 0, 0), 0, 10,
                      nullptr, true);
        m_view->UpdateViewMatrices();
        m_lastTurnMs = NowMs();
        m_turned = true;
        return;
    }
    bool applied = false;
    TScenePick hit;
    if (Pick(float(newest.x) + 0.5f, float(newest.y) + 0.5f, hit) && hit.object == m_grabObject) {
        Vec3<double> nearPoint, farPoint;
        m_view->GetRay(float(newest.x) + 0.5f, float(newest.y) + 0.5f, nearPoint, farPoint);
        int32 count = 0;
        Vec3<double> hits[2];
        Vec3<double> point = hit.point;
        if (Geometry3D<double>::RayGlobeIntersect(nearPoint, farPoint - nearPoint, centre,
                                                  m_grabRadius, count, hits)) {
            if (count >= 2)
                point = hits[0];
            else if (count == 1)
                point = centre + Unit(hit.point - centre) * m_grabRadius;
        }
        const Vec3<double> eye = m_camera->GetPosition();
        const double dNew = eye.Distance(point), dGrab = eye.Distance(m_grabPoint);
        if (dNew > 0.0 && dGrab > 0.0 && dNew <= 8.0 * dGrab && dGrab <= 8.0 * dNew) {
            // The globe turns under the camera so the grabbed point comes under the finger:
            // the camera turns the other way, from the point now under the finger to it.
            applied = RotateGlobe(point, m_grabPoint, centre);
            m_turned = applied;
        }
    }
    if (!applied && m_camera->GetAltitude() > 8848.0)
        m_function = eNoInputFunction;
}

// ---- swipe ----

void CCameraInputHandler::Swipe(int32 dx, int32 dy, double speedMmPerS)
{
    if (!Enabled(eOnSwipe) || !Enabled(eOnMove) || !Allowed(0))
        return;
    StopAnimation();
    const uint64 now = NowMs();
    // A swipe right after a turn or a key move is the tail of that motion, not a fling.
    if (now - m_lastTurnMs < KSwipeQuietMs || now - m_lastKeyMoveMs < KSwipeQuietMs)
        return;
    m_function = eOnSwipe;
    const double direction = std::atan2(double(dy), double(dx));
    const double mmPerPx = MillimetresPerPixel();
    int32 side = 0;
    const double fov = m_view->GetShortSideFieldOfView(side) * KDeg;
    if (side <= 0 || mmPerPx <= 0.0)
        return;
    const double h = m_camera->GetAltitude() / KEarthRadiusM;
    const double s = std::tan(fov / 2.0) * 1.1 * 2.0 / side / mmPerPx;
    const double a = std::asin(s < 1.0 ? s : 1.0) / KDeg * speedMmPerS;
    const double angle = -(Damped(a) / 45.0 * 2.0 * std::atan(h * std::tan(fov / 2.0)) / KDeg);
    Quat<double> spin;
    spin.FromAxisAngle(direction, m_camera->GetDirection());
    const Vec3<double> axis = spin * m_camera->GetUpDirection();
    Vec3<double> centre;
    double radius = 1.0;
    m_camera->GetGlobeCenterAndRadius(centre, radius);
    m_view->Orbit(axis, centre, Vec3<double>(angle, 0, 0), 1000, 16, nullptr, true);
}

// ---- drag after a second down: vertical motion zooms at the view centre ----

void CCameraInputHandler::TouchMove(TouchPoint newest)
{
    if (!Enabled(eOnTouchMove) || !Allowed(0))
        return;
    StopAnimation();
    const TouchPoint previous = m_touchMovePrevious;
    m_touchMovePrevious = newest;
    m_function = eOnTouchMove;
    // The first event only gives the position the next one is measured from.
    if (++m_touchMoveCount < 2)
        return;
    const uint64 now = NowMs();
    const double m = double(newest.y - previous.y);
    m_history.push_back(THistory{now, m});
    uint64 w = 0;
    const int32 n = NewestRun(now, w);
    if (m_hasZoomed && now - m_lastZoomMs < 10)
        return;
    const double an = n < 0 ? -n : n;
    m_zoomAmount = an * std::fabs(m) / 15.0 * (w < 1 ? double(n) : n / (w * 0.001));
    const Vec2<int32> centre(DoubleToInt<int32>(m_width * 0.5f),
                             DoubleToInt<int32>(m_height * 0.5f));
    m_view->ZoomByAtPixel(m_zoomAmount, centre, 30, true, 17, nullptr);
    m_lastZoomMs = now;
    m_hasZoomed = true;
    ++m_zooms;
}

// ---- two-finger fling ----

void CCameraInputHandler::PinchSwipe(TouchPoint mid, double zoomDirection,
                                     double rotationSpeedMmPerS)
{
    if (!Enabled(eOnPinchSwipe) || !Enabled(eOnPinch) || !Allowed(0))
        return;
    StopAnimation();
    m_function = eOnPinchSwipe;
    if (zoomDirection < 0.0) {
        TwoPointersTouch(mid, 0.0, 500);
        return;
    }
    if (zoomDirection > 0.0) {
        DoubleTouch(mid, 0.0, 500);
        return;
    }
    int32 side = 0;
    m_view->GetShortSideFieldOfView(side);
    const double mmPerPx = MillimetresPerPixel();
    if (side <= 0 || mmPerPx <= 0.0 || !m_view->IsTouchFunctionEnabled(0x800000u))
        return;
    const double r = rotationSpeedMmPerS;
    const double c = std::fabs(r) * 0.001 / (side * KPi * mmPerPx) * 2.0 * KPi * 1000.0;
    TScenePick hit;
    if (!Pick(float(mid.x), float(mid.y), hit))
        return;
    const double angle = r < 0.0 ? -Damped(c) : Damped(c);
    m_view->Orbit(Unit(hit.point - hit.object->GetCenter()), hit.point, Vec3<double>(angle, 0, 0),
                  1000, 16, nullptr, true);
}

// ---- shove ----

void CCameraInputHandler::Shove(TouchPoint downMid, TouchPoint mid100msAgo, TouchPoint midNow)
{
    if (!Enabled(eOnShove) || !Enabled(eOnTouchShove) || !Allowed(2))
        return;
    const double h = m_height > 1.0f ? m_height : 1.0;
    const double f = (mid100msAgo.y - midNow.y) / h * 8.0;
    if (m_function != eOnTouchShove || downMid != m_shoveMid) {
        m_shoveMid = downMid;
        TScenePick hit;
        if (!Pick(float(downMid.x), float(downMid.y), hit)) {
            m_function = eNoInputFunction;
            return;
        }
        m_shovePoint = hit.point;
        m_function = eOnTouchShove;
    }
    // Tilt stays between looking straight down and 70 degrees from it.
    const double tilt = m_view->GetPitch() + f;
    if (tilt < 0.0 || tilt > KMaxTiltDeg)
        return;
    m_view->Orbit(m_camera->GetRightDirection(), m_shovePoint, Vec3<double>(f, 0, 0), 0, 10,
                  nullptr, true);
    m_view->UpdateViewMatrices();
}

} // namespace zp
