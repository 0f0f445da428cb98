// The camera input handler: keys, mouse, wheel zoom and the diagnostics overlay's bracket.

#include "Ambrel/Labels/CameraInputHandler.h"

#include "Renderer/IRenderer.h"
#include "Renderer/TextRenderer.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/TextConv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zp {

namespace {
constexpr double KPi = 3.14159265358979323846;
constexpr double KDeg = KPi / 180.0;
constexpr double KEarthRadiusM = 6371000.0;
constexpr uint64 KWheelWindowMs = 500;
constexpr double KMaxFlyOverHeightM = 27000.0;

Vec3<double> Unit(const Vec3<double>& v)
{
    const double l = v.Length();
    return l > 0.0 ? v * (1.0 / l) : v;
}
} // namespace

bool CCameraInputHandler::IsKeyHeld(int32 key) const
{
    const auto it = m_keys.find(key);
    return it != m_keys.end() && it->second != 0;
}

double CCameraInputHandler::PanAngle()
{
    int32 side = 0;
    const double fov = m_view->GetShortSideFieldOfView(side) * KDeg;
    double altitude = m_camera->GetAltitude();
    if (!(altitude > 25.0))
        altitude = 25.0;
    return std::atan(std::tan(fov / 2.0) * altitude / KEarthRadiusM) / KDeg * 0.15;
}

void CCameraInputHandler::OrbitAtCenter(const Vec3<double>& axisHint, double degrees, bool tilt)
{
    Vec3<double> point;
    if (!m_view->PickBelowCenter(point))
        return;
    Vec3<double> centre;
    double radius = 1.0;
    m_camera->GetGlobeCenterAndRadius(centre, radius);
    const Vec3<double> axis = tilt ? axisHint : Unit(point - centre);
    if (tilt) {
        // Only while the view stays within 90 degrees of the surface.
        const double after = m_view->GetPitch() + degrees;
        if (after < 0.0 || after > 90.0)
            return;
    }
    m_view->Orbit(axis, point, Vec3<double>(degrees, 0, 0), 0, 10, nullptr, true);
    m_view->UpdateViewMatrices();
    m_lastKeyMoveMs = NowMs();
}

void CCameraInputHandler::ArrowKey(int32 key)
{
    const bool shift = IsKeyHeld(eKeyLeftShift) || IsKeyHeld(eKeyRightShift);
    const bool lctrl = IsKeyHeld(eKeyLeftControl), lalt = IsKeyHeld(eKeyLeftAlt);
    const bool free = m_view->IsFreeFlight();
    const Vec3<double> eye = m_camera->GetPosition();
    Vec3<double> centre;
    double radius = 1.0;
    m_camera->GetGlobeCenterAndRadius(centre, radius);
    if (key == eKeyRight || key == eKeyLeft) {
        const double sign = key == eKeyRight ? 1.0 : -1.0;
        if (lctrl && IsKeyHeld(eKeyLeftShift))
            m_view->Roll(sign * KDeg);
        else if (lctrl)
            m_view->Orbit(m_camera->GetDirection(), eye, Vec3<double>(-3.0 * sign, 0, 0), 400, 13,
                          nullptr, true);
        else if (shift)
            OrbitAtCenter(Vec3<double>(), 3.0 * sign, false);
        else if (!free && lalt)
            m_view->Orbit(m_camera->GetUpDirection(), eye, Vec3<double>(3.0 * sign, 0, 0), 0, 10,
                          nullptr, true);
        else if (!free)
            m_view->Orbit(m_camera->GetUpDirection(), centre,
                          Vec3<double>(-PanAngle() * sign, 0, 0), 0, 10, nullptr, true);
        else {
            double heading = 0.0;
            m_view->GetFlyOverHeading(heading);
            m_view->SetFlyOverHeading(heading + 3.0 * sign);
        }
        return;
    }
    const double sign = key == eKeyDown ? 1.0 : -1.0;
    if (shift)
        OrbitAtCenter(m_camera->GetRightDirection(), 9.0 * sign, true);
    else if (lctrl)
        m_view->Orbit(m_camera->GetRightDirection(), eye, Vec3<double>(3.0 * sign, 0, 0), 0, 10,
                      nullptr, true);
    else if (lalt || IsKeyHeld(eKeyRightControl))
        return;
    else if (free) {
        double pitch = 0.0;
        m_view->GetFlyOverPitch(pitch);
        pitch += sign;
        m_view->SetFlyOverPitch(pitch < 15.0 ? 15.0 : (pitch > 90.0 ? 90.0 : pitch));
    } else
        m_view->Orbit(m_camera->GetRightDirection(), centre, Vec3<double>(-PanAngle() * sign, 0, 0),
                      0, 10, nullptr, true);
}

bool CCameraInputHandler::OnKey(int32 key, int32 action)
{
    // Recorded first, so that a key's own press counts as held below.
    const int32 state = action != 0 ? 1 : 0;
    auto found = m_keys.find(key);
    if (found != m_keys.end())
        found->second = state;
    else
        m_keys.insert(key, state);
    if (!m_view || !m_camera)
        return true;
    switch (key) {
    case eKeyRight:
    case eKeyLeft:
    case eKeyDown:
    case eKeyUp:
        ArrowKey(key);
        m_view->UpdateViewMatrices();
        return true;
    case eKeyPageUp:
    case eKeyPageDown:
        if (m_view->IsFreeFlight()) {
            const double fov =
                m_view->GetVerticalFieldOfView() + (key == eKeyPageUp ? 15.0 : -15.0);
            m_view->SetVerticalFieldOfView(fov < 25.0 ? 25.0 : fov);
            m_view->UpdateViewMatrices();
        }
        return true;
    case eKeyW:
    case eKeyS:
        if (m_view->IsFreeFlight()) {
            double height = 0.0;
            m_view->GetFlyOverHeight(height);
            height += key == eKeyW ? 10.0 : -10.0;
            m_view->SetFlyOverHeight(
                height < 0.0 ? 0.0 : (height > KMaxFlyOverHeightM ? KMaxFlyOverHeightM : height));
        }
        return true;
    case eKeyHome:
        if (action == 1 && IsKeyHeld(eKeyRightControl))
            m_view->StartOrientationReset(1500, 11, nullptr);
        return true;
    case eKeyEnd:
        if (action == 1 && IsKeyHeld(eKeyRightControl) && !m_view->IsFreeFlight()) {
            const Vec2<double> below = CameraUtils::CartesianToGeoDegrees(m_camera->GetPosition());
            m_view->FlyTo(below, Vec2<double>(m_view->GetPitch(), m_view->GetHeading(false)), 1500,
                          900.0, nullptr, nullptr);
        } else if (action == 1 && IsKeyHeld(eKeyLeftShift)) {
            m_view->StopAnimation();
        }
        return true;
    default:
        return OtherKey();
    }
}

bool CCameraInputHandler::OtherKey()
{
    if (IsKeyHeld(eKeyEqual)) {
        // A rate of 0 or below 0.1 starts at 100; any other grows by a tenth of its size.
        m_view->IncreaseCruiseSpeed(0.0);
    } else if (IsKeyHeld(eKeyMinus)) {
        m_view->DecreaseCruiseSpeed(0.0);
    } else if (IsKeyHeld(eKeyZero)) {
        m_view->StopCruise();
    } else if (IsKeyHeld(eKeyInsert)) {
        // The first three seconds of holding the key only arm it.
        const uint64 now = NowMs();
        if (!m_insertSeen) {
            m_insertSeen = true;
            m_firstInsertMs = now;
        }
        if (now - m_firstInsertMs < 3000)
            return false;
        StartDemonstrationFlight();
    }
    return true;
}

size_t CCameraInputHandler::StartDemonstrationFlight()
{
    struct TStop
    {
        int32 kind;
        double lon, lat;
        int32 durationMs;
        double distanceM, headingDeg, pitchDeg;
    };
    // Flights to a place (2049 at a viewing distance, 2050 at an altitude), full turns about
    // it (12289: angle and distance), waits (4096) and a look straight down (8192).
    static const TStop KTour[] = {
        {ICameraView::eQueuedFlyTo, 29.312, 38.232, 8000, 72000.0, 0.0, 45.0},
        {ICameraView::eOrbitTilt, 29.312, 38.232, 36000, 72000.0, 360.0, 0.0},
        {ICameraView::eQueuedFlyTo, -111.961, 36.048, 12000, 20000.0, 90.0, 60.0},
        {ICameraView::eWait, 0.0, 0.0, 2000, 0.0, 0.0, 0.0},
        {ICameraView::eQueuedFlyTo, -122.349, 47.62, 12000, 5000.0, -120.0, 65.0},
        {ICameraView::eOrient, 0.0, 0.0, 3000, 0.0, 0.0, 0.0},
        {ICameraView::eQueuedFlyToAlt, 14.023, 66.545, 15000, 30000.0, 0.0, 50.0},
        {ICameraView::eQueuedFlyTo, 114.16, -8.111, 15000, 40000.0, 180.0, 55.0},
        {ICameraView::eQueuedFlyTo, 138.75, 35.35, 15000, 15000.0, 0.0, 60.0},
        {ICameraView::eOrbitTilt, 138.75, 35.35, 30000, 15000.0, -360.0, 0.0},
    };
    m_view->ClearCommands();
    size_t length = 0;
    for (const TStop& stop : KTour) {
        TCameraCommand c;
        c.kind = stop.kind;
        c.durationMs = stop.durationMs;
        c.longitude = stop.lon;
        c.latitude = stop.lat;
        c.distance = DoubleToInt<int32>(stop.distanceM);
        c.heading = stop.headingDeg;
        c.pitch = stop.pitchDeg;
        c.orientationEasing = 11;
        c.orbitEasing = 11;
        if (stop.kind == ICameraView::eOrbitTilt) {
            c.orbitAngle1 = stop.headingDeg;
            c.orbitDistance = stop.distanceM;
            c.pivot = CameraUtils::GeoToCartesianDegrees(stop.lon, stop.lat, 1.0);
            c.axisOrPoint = c.pivot;
        }
        length = size_t(m_view->EnqueueCommand(c));
    }
    return length;
}

// ---- mouse ----

IPickedObject* CCameraInputHandler::OnMouseDown(float x, float y)
{
    if (!m_view || !m_camera)
        return nullptr;
    TScenePick hit;
    m_lastPickHit = Pick(x, y, hit);
    if (!m_lastPickHit)
        return nullptr;
    m_grabObject = hit.object;
    m_grabPoint = hit.point;
    m_grabRadius = hit.point.Distance(hit.object->GetCenter());
    return hit.object;
}

void CCameraInputHandler::OnMouseMove(int32 button, float x0, float y0, float x1, float y1)
{
    if (button != 4 || !m_view || !m_camera)
        return;
    const TouchPoint from{DoubleToInt<int32>(x0), DoubleToInt<int32>(y0)};
    PanBy(from, from, TouchPoint{DoubleToInt<int32>(x1), DoubleToInt<int32>(y1)});
}

void CCameraInputHandler::OnMouseWheel(int32 button, float x, float y, int32 delta, bool flag)
{
    if (button < 4 || !m_view || !m_camera)
        return;
    m_function = eNoInputFunction;
    const uint64 now = NowMs();
    m_history.push_back(THistory{now, delta * 0.001});
    uint64 w = 0;
    const int32 n = NewestRun(now, w);
    const double rate = w > 0 ? n / (w * 0.001) : double(n);
    const double m = std::fabs(rate);
    const double l = std::log(m + 2.719);
    m_zoomAmount = (rate < 0.0 ? -1.0 : 1.0) * std::log10(m + 10.0) * l * l;
    // Notched wheels (whole multiples of 1000) may zoom every 10 ms; fine-grained devices send
    // bursts, of which at most one per 100 ms zooms and the rest only feed the rate.
    const uint64 gap = delta % 1000 == 0 ? 10 : 100;
    if (m_hasZoomed && now - m_lastZoomMs < gap)
        return;
    const Vec2<int32> pixel(DoubleToInt<int32>(x), DoubleToInt<int32>(m_height - y));
    m_view->ZoomByAtPixel(m_zoomAmount, pixel, 500, flag, 17, nullptr);
    m_lastZoomMs = now;
    m_hasZoomed = true;
    ++m_zooms;
}

int32 CCameraInputHandler::NewestRun(uint64 now, uint64& spanMs)
{
    while (!m_history.empty() && now - m_history.front().timeMs > KWheelWindowMs)
        m_history.pop_front();
    spanMs = 0;
    if (m_history.empty())
        return 0;
    // A change of direction starts a new run: only the newest run counts.
    const bool negative = m_history.back().value < 0.0;
    int32 n = 0;
    uint64 oldest = now;
    for (uint64 i = m_history.size(); i > 0; --i) {
        const THistory& entry = m_history[i - 1];
        if ((entry.value < 0.0) != negative)
            break;
        ++n;
        oldest = entry.timeMs;
    }
    spanMs = now - oldest;
    return negative ? -n : n;
}

// ---- diagnostics overlay ----

void CCameraInputHandler::BeginOverlay(bool orthographic)
{
    if (!m_renderer)
        return;
    static const float KIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Stack 2 is the projection, 1 the view, 0 the model.
    for (uint32 stack = 0; stack < 3; ++stack) {
        m_overlayPushed[stack] = m_renderer->PushMatrix(stack);
        m_renderer->LoadMatrix(stack, KIdentity);
    }
    if (!orthographic)
        return;
    const float w = m_width > 0.0f ? m_width : 1.0f;
    const float h = m_height > 0.0f ? m_height : 1.0f;
    // Column-major: x 0..width to -1..1, y 0..height (top down) to 1..-1, z -1..1 flipped.
    const float ortho[16] = {2.0f / w, 0, 0,     0, 0,     -2.0f / h, 0, 0,
                             0,        0, -1.0f, 0, -1.0f, 1.0f,      0, 1};
    m_renderer->LoadMatrix(2, ortho);
}

void CCameraInputHandler::EndOverlay()
{
    if (!m_renderer)
        return;
    for (uint32 stack = 0; stack < 3; ++stack) {
        if (m_overlayPushed[stack])
            m_renderer->PopMatrix(stack);
        m_overlayPushed[stack] = false;
    }
}

void CCameraInputHandler::GetDiagnosticsLines(char lines[5][256])
{
    for (int32 i = 0; i < 5; ++i)
        lines[i][0] = '\0';
    if (!m_view || !m_camera)
        return;
    const Vec3<double> p = m_camera->GetPosition();
    const Quat<double>& q = m_camera->GetOrientation();
    std::snprintf(lines[0], 256, "time msec %lld position %f %f %f orientation %f %f %f %f",
                  static_cast<long long>(NowMs()), p.x, p.y, p.z, q.x, q.y, q.z, q.w);
    const Vec2<double> g360 = CameraUtils::CartesianToGeoDegrees(p, true);
    const Vec2<double> g = CameraUtils::CartesianToGeoDegrees(p, false);
    std::snprintf(lines[1], 256,
                  "lon360,lat( %.6f, %.6f ) lon,lat( %.1f, %.1f ) heading360( %.1f, %.1f ) "
                  "pitch( %.1f ) roll( %.1f )",
                  g360.x, g360.y, g.x, g.y, m_view->GetHeading(true), m_view->GetHeading(false),
                  m_view->GetPitch(), m_view->GetRoll());
    const double terrain = m_view->GetTerrainElevationAtCamera();
    const double altitude = m_camera->GetAltitude();
    std::snprintf(
        lines[2], 256, "topometers,camalt meters( %.1f, %.1f, %.1f )to topo %s motion %s fly %s",
        terrain, altitude, altitude - terrain,
        m_view->HasElevationProvider() ? "active" : "INACTIVE",
        m_view->IsMoving() ? "active" : "INACTIVE", m_view->IsFlying() ? "active" : "INACTIVE");
    Vec3<double> viewed;
    const bool hit = m_view->PickBelowCenter(viewed);
    const Vec2<double> vg = hit ? CameraUtils::CartesianToGeoDegrees(viewed) : Vec2<double>();
    std::snprintf(lines[3], 256,
                  "viewed pitchdeg %.1f lonlat( %.3f, %.3f ) position %f %f %f dist %f km",
                  m_view->GetViewAngleAtFocus(), vg.x, vg.y, viewed.x, viewed.y, viewed.z,
                  hit ? viewed.Distance(p) * 6371.0 : 0.0);
    std::snprintf(lines[4], 256, "active camera ID %d active camera view ID %d",
                  static_cast<int>(m_camera->GetId()), static_cast<int>(m_view->GetId()));
}

void CCameraInputHandler::DrawDiagnostics()
{
    if (!m_renderer || !m_fontRenderer || !m_view || !m_camera)
        return;
    char lines[5][256];
    GetDiagnosticsLines(lines);
    static const uint32 KColors[5] = {0xFFFFFFFFu, 0xFF00FFFFu, 0xFFFFFF00u, 0xFF00FF00u,
                                      0xFFFF80FFu};
    const renderer::TTextStyle saved = m_fontRenderer->GetStyle();
    renderer::TTextStyle style = saved;
    style.pixelSize = 16;
    style.outlineColor = 0xFF000000u;
    style.outlineWidth = 1.0f;
    style.scale = 1.0f;
    style.alignment = 0;
    BeginOverlay(true);
    const float lineHeight = float(m_fontRenderer->GetLineHeight());
    float y = 30.0f * lineHeight + 4.0f + lineHeight;
    const float direction[2] = {1.0f, 0.0f};
    for (int32 i = 0; i < 5; ++i, y += lineHeight) {
        style.fillColor = KColors[i];
        m_fontRenderer->SetStyle(style);
        wchar16 text[256];
        Utf8ToUtf16(lines[i], int32(std::strlen(lines[i])), text, 256, true);
        const float position[2] = {2.0f, y};
        m_fontRenderer->DisplayTextAt(text, position, direction, 0, -1.0f);
    }
    EndOverlay();
    m_fontRenderer->SetStyle(saved);
}

} // namespace zp
