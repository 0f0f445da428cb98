// The camera input handler: the two-finger pinch and rotate steps and the view's tilt operation.

#include "Ambrel/Labels/CameraInputHandler.h"

#include "Platform/Math/Geometry3D.h"

#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.14159265358979323846;
constexpr double KDeg = KPi / 180.0;
constexpr double KRotateThresholdDeg = 5.0;

Vec3<double> Unit(const Vec3<double>& v)
{
    const double l = v.Length();
    return l > 0.0 ? v * (1.0 / l) : v;
}

double Angle(const Vec3<double>& a, const Vec3<double>& b)
{
    return CameraUtils::AngleBetween(a, b);
}
} // namespace

void CCameraInputHandler::OnPinch(TouchPoint firstDown, TouchPoint, TouchPoint firstBefore,
                                  TouchPoint secondBefore, TouchPoint firstNow,
                                  TouchPoint secondNow, TouchPoint pivot)
{
    if (MasterOn())
        Pinch(firstDown, firstBefore, secondBefore, firstNow, secondNow, pivot);
}

void CCameraInputHandler::Pinch(TouchPoint firstDown, TouchPoint firstBefore,
                                TouchPoint secondBefore, TouchPoint firstNow, TouchPoint secondNow,
                                TouchPoint pivot)
{
    if (!m_view || !m_camera)
        return;
    const bool rotate = pivot.x != -1 || pivot.y != -1;
    if (!Enabled(rotate ? eOnRotate : eOnPinch) || !Allowed(rotate ? 1 : 3))
        return;
    if (!IsTracked())
        StopAnimation();
    const Vec3<double> savedPosition = m_camera->GetPosition();
    const Quat<double> savedOrientation = m_camera->GetOrientation();
    if (firstDown != m_pinchDown) {
        m_pinchDown = firstDown;
        m_pinchPreviousAngle = m_pinchReference = 0.0;
        m_rotateSteps = m_skipRotations = 0;
        m_zoomBlockedAt = 0.0;
    }
    TScenePick a, b;
    const bool hitA = Pick(float(firstBefore.x), float(firstBefore.y), a);
    const bool hitB = Pick(float(secondBefore.x), float(secondBefore.y), b);
    if (!hitA && !hitB)
        return;
    if (hitA && hitB && a.object != b.object)
        return;
    const Vec3<double> eye = m_camera->GetPosition();
    m_anchorMode = hitA && hitB ? 0 : (hitA ? 2 : 1);
    IPickedObject* object = hitA ? a.object : b.object;
    // A finger over the sky is placed on its ray at the nearer finger's distance.
    const double reference = hitA && hitB ? std::fmin(eye.Distance(a.point), eye.Distance(b.point))
                                          : eye.Distance(hitA ? a.point : b.point);
    m_pinchReference = reference;
    for (int32 i = 0; i < 2; ++i) {
        TScenePick& p = i == 0 ? a : b;
        if (i == 0 ? hitA : hitB)
            continue;
        const TouchPoint f = i == 0 ? firstBefore : secondBefore;
        Vec3<double> nearPoint, farPoint;
        m_view->GetRay(float(f.x), float(f.y), nearPoint, farPoint);
        p.point = eye + Unit(farPoint - nearPoint) * reference;
    }
    m_function = eOnPinch;

    if (rotate) {
        // The signed angle of the finger pair between the two steps, degrees.
        const double bx = secondBefore.x - firstBefore.x, by = secondBefore.y - firstBefore.y;
        const double nx = secondNow.x - firstNow.x, ny = secondNow.y - firstNow.y;
        const double r = std::atan2(bx * ny - by * nx, bx * nx + by * ny) / KDeg;
        const bool reverses = r * m_pinchPreviousAngle < 0.0;
        ++m_rotateSteps;
        if (std::fabs(r) >= KRotateThresholdDeg ||
            std::fabs(m_pinchPreviousAngle) >= KRotateThresholdDeg) {
            m_skipRotations = 0;
        } else if (reverses) {
            // A small step against the previous one is jitter: neither it nor the next turns.
            m_skipRotations = 2;
        }
        const bool apply = m_rotateSteps >= 2 && m_skipRotations == 0 &&
                           (std::fabs(r) >= KRotateThresholdDeg ||
                            std::fabs(m_pinchPreviousAngle) >= KRotateThresholdDeg);
        if (m_skipRotations > 0)
            --m_skipRotations;
        TScenePick under;
        if (apply && m_view->IsTouchFunctionEnabled(FunctionBit(eOnRotate)) &&
            Pick(float(pivot.x), float(pivot.y), under)) {
            m_view->Orbit(Unit(under.point - under.object->GetCenter()), under.point,
                          Vec3<double>(r, 0, 0), 0, 10, nullptr, true);
            m_view->UpdateViewMatrices();
        }
        m_pinchPreviousAngle = r;
        return;
    }

    // Zoom: move along the view through the fingers' midpoint so the two scene points span the
    // angle the fingers span now; then turn the globe so the midpoint's scene point follows.
    Vec3<double> n0, f0, n1, f1;
    m_view->GetRay(float(firstNow.x), float(firstNow.y), n0, f0);
    m_view->GetRay(float(secondNow.x), float(secondNow.y), n1, f1);
    const double target = Angle(f0 - n0, f1 - n1);
    const double spanned = Angle(a.point - eye, b.point - eye);
    if (!(target > 1e-9) || !(spanned > 1e-9))
        return;
    const double fingers =
        std::hypot(double(secondNow.x - firstNow.x), double(secondNow.y - firstNow.y));
    const bool spreading = target > spanned;
    if (m_zoomBlockedAt > 0.0) {
        if (spreading && fingers >= m_zoomBlockedAt)
            return;
        m_zoomBlockedAt = 0.0;
    }
    const Vec3<double> mid = (a.point + b.point) * 0.5;
    const double d = eye.Distance(mid);
    const double scale = std::tan(spanned / 2.0) / std::tan(target / 2.0);
    const Vec3<double> moved = mid + (eye - mid) * scale;
    const Vec3<double> centre = object->GetCenter();
    const double radius = object->GetRadius();
    const double aboveM = (moved.Distance(centre) - radius) * KGlobeRadiusMeters;
    if (spreading && aboveM < C3DCameraView::KMinClearanceMeters) {
        m_zoomBlockedAt = fingers;
        return;
    }
    if (moved.Distance(centre) >= 8.0 || !(d > 0.0)) {
        m_camera->SetPosition(savedPosition, false);
        m_camera->SetOrientation(savedOrientation, true);
        return;
    }
    m_camera->SetPosition(moved, true);
    m_view->UpdateViewMatrices();
    if (m_anchorMode != 0)
        return;
    // The scene point under the fingers' midpoint before comes under their midpoint now.
    const float mx = (firstNow.x + secondNow.x) * 0.5f, my = (firstNow.y + secondNow.y) * 0.5f;
    TScenePick now;
    if (Pick(mx, my, now) && now.object == object) {
        Vec3<double> nearPoint, farPoint;
        m_view->GetRay(mx, my, nearPoint, farPoint);
        int32 count = 0;
        Vec3<double> hits[2];
        Vec3<double> onBall = now.point;
        const double midRadius = mid.Distance(centre);
        if (Geometry3D<double>::RayGlobeIntersect(nearPoint, farPoint - nearPoint, centre,
                                                  midRadius, count, hits) &&
            count >= 1)
            onBall = hits[0];
        RotateGlobe(onBall, mid, centre);
    }
}

// ---- tilt ----

bool CCameraInputHandler::TiltAt(float x, float y, bool lookDown, double angle, int32 durationMs,
                                 int32 easing, ICameraMovementEventCompletedCallback* listener)
{
    TScenePick hit;
    if (!Pick(x, y, hit))
        return false;
    const Vec3<double> vertical = Unit(hit.point - hit.object->GetCenter());
    const Vec3<double> eye = m_camera->GetPosition();
    // The current angle between the view ray to the point and the downward vertical there.
    const double t = Angle(hit.point - eye, vertical * -1.0) / KDeg;
    double turn = lookDown ? -t : -(t - angle);
    if (turn > 0.0 && Angle(m_camera->GetUpDirection(), vertical) > KPi / 2.0)
        turn = -turn;
    m_view->Orbit(m_camera->GetRightDirection(), hit.point, Vec3<double>(turn, 0, 0), durationMs,
                  easing, listener, true);
    m_view->UpdateViewMatrices();
    return true;
}

void CCameraInputHandler::TiltTo(float x, float y, bool lookDown, double angle, int32 durationMs,
                                 int32 easing, ICameraMovementEventCompletedCallback* listener)
{
    if (!m_view || !m_camera)
        return;
    if (angle > 90.0 || angle < -90.0)
        angle = std::fmod(angle, 90.0);
    if (TiltAt(x, y, lookDown, angle, durationMs, easing, listener))
        return;
    // Down the centre line: half-way twice (the first try repeats the middle), then lower.
    static const float KHeights[] = {0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    for (float h : KHeights) {
        if (TiltAt(m_width * 0.5f, m_height * h, lookDown, angle, durationMs, easing, listener))
            return;
    }
    m_view->StartOrientationReset(durationMs, easing, listener);
}

} // namespace zp
