// The camera view's state: construction, interaction flags, viewport and fields of view, the
// focus point and visible rectangle, the view volume and the projection and view matrices.

#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/DoubleToInt.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace zp {

namespace {
constexpr double KDegToRad = 0.017453292519943295;
constexpr double KRadToDeg = 57.29577951308232;

std::atomic<int32> g_cameraViewId{0};

// 2 atan(tan(half) * ratio) in degrees.
double FieldOfView(double halfDegrees, double ratio)
{
    return 2.0 * std::atan(std::tan(halfDegrees * KDegToRad) * ratio) * KRadToDeg;
}
} // namespace

const Vec3<double> C3DCameraView::KNoHit(-10.0, 0.0, 0.0);

C3DCameraView::C3DCameraView(const shared_ptr<Camera>& camera)
    : m_id(++g_cameraViewId), m_camera(camera), m_cameraRaw(camera.get())
{
    m_view.SetIdentity();
    m_projection.SetIdentity();
    m_viewProjection.SetIdentity();
    m_nearProjection.SetIdentity();
    SetFocusPoint(V2(0.5, 0.5), false);
    m_savedFocus = V2(0.5, 0.5);
    m_lastUpdateMs = m_cameraRaw ? m_cameraRaw->NowMs() : 0;
    // A shared camera may still hold another view's flight: it ends untold.
    FinishFlight(false, true, false);
}

C3DCameraView::~C3DCameraView()
{
    // The default path function is bound to this view.
    if (m_cameraRaw && !m_cameraRaw->GetFlight().customPath)
        m_cameraRaw->GetFlight().pathFunction = TSceneAnimation();
    delete m_frustum;
}

void C3DCameraView::AttachScene(ISceneCore* core)
{
    m_scene = core;
    m_attached = true;
}

ISceneNode* C3DCameraView::GetCameraParent()
{
    return m_cameraRaw ? m_cameraRaw->GetParent() : nullptr;
}

double C3DCameraView::GetCameraAltitude()
{
    return m_cameraRaw ? m_cameraRaw->GetAltitude() : 0.0;
}

void C3DCameraView::GetNearFarPlanes(double altitude, double& zNear, double& zFar)
{
    zNear = altitude < KLowAltitude ? 1e-6 : 1e-4;
    zFar = 100.0;
}

void C3DCameraView::SetViewBlock(const uint32 block[4])
{
    std::memcpy(m_viewBlock, block, sizeof(m_viewBlock));
}

void C3DCameraView::UpdateInteractionFlags(uint32 bits, bool enable)
{
    // 0 and 1 are the whole-mask commands: enable 0 / disable 1 clear all, the others set all.
    if (bits == 0 || bits == 1) {
        const bool all = (bits == 1) == enable;
        m_interaction = all ? ~uint64(0) : 0;
        return;
    }
    if (enable)
        m_interaction |= bits;
    else
        m_interaction = uint32(m_interaction) & ~bits;
}

// ---- viewport and field of view ----

bool C3DCameraView::SetViewportSize(int32 width, int32 height)
{
    // A viewport without area draws nothing: no view volume is made for it.
    if (!m_frustum && width > 0 && height > 0) {
        m_frustum = new C3DFrustum();
        if (!m_frustum)
            return false;
    }
    UpdateFrustumAngles(width, height);
    return true;
}

Vec2<float> C3DCameraView::GetViewportCenter() const
{
    return Vec2<float>(float(m_width * 0.5), float(m_height * 0.5));
}

Vec2<float> C3DCameraView::GetScreenCenter() const
{
    return m_attached ? GetViewportCenter() : Vec2<float>(0.0f, 0.0f);
}

double C3DCameraView::GetAspectRatio() const
{
    return m_height <= 0 ? 1.0 : double(m_width) / double(m_height);
}

Vec2<double> C3DCameraView::GetAspectRatios() const
{
    if (!IsViewportValid())
        return V2(1.0, 1.0);
    return V2(double(m_width) / m_height, double(m_height) / m_width);
}

double C3DCameraView::GetHorizontalFieldOfView() const
{
    return FieldOfView(m_halfFieldOfView, GetAspectRatios().x);
}

double C3DCameraView::GetInverseAspectFieldOfView() const
{
    return FieldOfView(m_halfFieldOfView, GetAspectRatios().y);
}

void C3DCameraView::GetFieldOfView(V2& fov, Vec2<int32>& size) const
{
    fov = V2(GetHorizontalFieldOfView(), 2.0 * m_halfFieldOfView);
    size = GetViewport();
}

double C3DCameraView::GetShortSideFieldOfView(int32& pixels) const
{
    // Through the ratios, which are (1, 1) without a valid viewport: never a division by 0.
    const V2 r = GetAspectRatios();
    if (r.x > r.y) {
        pixels = m_height;
        return 45.0 * r.y;
    }
    pixels = m_width;
    return 45.0 * r.x;
}

double C3DCameraView::GetShortSideFieldOfViewValue() const
{
    int32 pixels = 0;
    return GetShortSideFieldOfView(pixels);
}

double C3DCameraView::GetAttachedFieldOfView(int32& pixels) const
{
    if (m_attached)
        return GetShortSideFieldOfView(pixels);
    pixels = 0;
    return 2.0 * m_halfFieldOfView;
}

void C3DCameraView::GetFrustumAngles(double out[4]) const
{
    // The volume keeps (top, bottom, left, right).
    const double* a = m_frustum ? m_frustum->GetViewAngles().angles : nullptr;
    out[0] = a ? a[2] : 0.0;
    out[1] = a ? a[0] : 0.0;
    out[2] = a ? a[3] : 0.0;
    out[3] = a ? a[1] : 0.0;
}

// ---- focus point and visible rectangle ----

void C3DCameraView::NotifyFocusChanged()
{
    if (!m_viewListener)
        return;
    m_viewListener->OnFocusPointChanging(this);
    m_viewListener->OnFocusPointChanged(this);
}

bool C3DCameraView::SetFocusPoint(const V2& relative, bool animate)
{
    if (animate)
        return AnimateFocusPoint(relative);
    m_focusAnimating = false;
    ApplyFocusPoint(relative);
    return true;
}

void C3DCameraView::ApplyFocusPoint(const V2& relative)
{
    m_focusSet = true;
    m_focus = relative;
    m_savedFocus = relative;
    if (IsViewportValid())
        UpdateFrustumAngles(m_width, m_height);
    NotifyFocusChanged();
}

bool C3DCameraView::AnimateFocusPoint(const V2& relative)
{
    if (!m_focusSet)
        return false;
    m_focusStart = m_focus;
    m_focusTarget = relative;
    m_focusAnimating = true;
    return true;
}

bool C3DCameraView::StepFocusAnimation(double fraction)
{
    if (!m_focusAnimating)
        return false;
    ApplyFocusPoint(m_focusStart + (m_focusTarget - m_focusStart) * fraction);
    if (fraction == 1.0)
        m_focusAnimating = false;
    return true;
}

bool C3DCameraView::StopFocusAnimation(bool jumpToTarget)
{
    if (!m_focusAnimating)
        return false;
    m_focusAnimating = false;
    if (jumpToTarget)
        ApplyFocusPoint(m_focusTarget);
    return true;
}

bool C3DCameraView::GetFocusPoint(V2& relative, Vec2<int32>& viewport)
{
    viewport = GetViewport();
    relative = m_focusSet ? m_focus : V2(0.5, 0.5);
    return m_focusSet;
}

void C3DCameraView::ResetFocusPoint()
{
    m_focusSet = false;
    m_focus = V2(0.5, 0.5);
    if (IsViewportValid())
        UpdateFrustumAngles(m_width, m_height);
}

bool C3DCameraView::SetVisibleRect(const TSceneRect& rect)
{
    m_visibleRectSet = true;
    m_visibleRect = rect;
    const V2 saved = m_focus;
    // The halves are whole pixels (truncated); the fractions are not. A zero-sized viewport
    // leaves the focus point as it is rather than dividing by zero.
    if (IsViewportValid()) {
        const double cx = rect.left + (rect.right - rect.left) / 2;
        const double cy = rect.top + (rect.bottom - rect.top) / 2;
        m_focusAnimating = false;
        ApplyFocusPoint(V2(cx / m_width, cy / m_height));
    }
    m_savedFocus = saved;
    return true;
}

void C3DCameraView::ClearVisibleRect()
{
    m_visibleRectSet = false;
    m_visibleRect = TSceneRect();
    SetFocusPoint(m_savedFocus, false);
}

bool C3DCameraView::GetVisibleRect(TSceneRect& rect, Vec2<int32>& viewport)
{
    viewport = GetViewport();
    if (m_visibleRectSet) {
        rect = m_visibleRect;
        return true;
    }
    rect.left = 0;
    rect.top = 0;
    rect.right = m_width;
    rect.bottom = m_height;
    return false;
}

// ---- view volume and matrices ----

void C3DCameraView::UpdateFrustumAngles(int32 width, int32 height)
{
    m_width = width;
    m_height = height;
    const int32 s = DoubleToInt<int32>((2 * height / 3 + width / 2) * 0.5);
    m_textureSizeHint = s < 193 ? 128 : (s < 384 ? 256 : (s < 768 ? 512 : 1024));
    if (!m_frustum)
        return;
    V2 focus;
    Vec2<int32> size;
    GetFocusPoint(focus, size);
    const double d = 2.0 * std::tan(m_halfFieldOfView * KDegToRad);
    const double a = IsViewportValid() ? double(width) / height : 1.0;
    TFrustumAngles angles;
    angles.angles[0] = std::atan(d * focus.y) * KRadToDeg;
    angles.angles[1] = std::atan(d * (1.0 - focus.y)) * KRadToDeg;
    angles.angles[2] = std::atan(d * a * focus.x) * KRadToDeg;
    angles.angles[3] = std::atan(d * a * (1.0 - focus.x)) * KRadToDeg;
    m_frustum->SetViewAngles(angles);
    m_projectionDirty = true;
}

void C3DCameraView::UpdateProjection(bool force)
{
    if (!m_frustum || !m_cameraRaw || !IsViewportValid())
        return; // nothing is drawn: the matrices keep their last values
    Camera& camera = *m_cameraRaw;
    const double altitudeUnits = CameraUtils::MetersToGlobeUnits(camera.GetAltitude());
    double zNear = 0.0, zFar = 0.0;
    GetNearFarPlanes(altitudeUnits, zNear, zFar);
    if (force || m_frustum->GetNear() != zNear || m_frustum->GetFar() != zFar) {
        m_frustum->SetNearFar(zNear, zFar);
        m_frustum->SetViewAngles(m_frustum->GetViewAngles());
        m_projectionDirty = true;
    }
    const Mat3<double>& r = camera.GetRotationMatrix(); // columns: right, up, backward
    // Terrain below the camera, whole metres; 0 while the camera has no elevation source.
    const int32 terrain = DoubleToInt<int32>(TerrainElevationAt(camera.GetPosition()));
    const double viewAltitude = GetGlobeViewAltitude();
    const double altitudeM = viewAltitude != 0.0 ? viewAltitude : camera.GetAltitude();
    double nearF = zNear, farF = zFar;
    if (CameraUtils::MetersToGlobeUnits(altitudeM) < KLowAltitude) {
        nearF = terrain >= -100 ? 1e-6 : 1e-5;
        farF = terrain >= -100 ? 0.004 : 0.04;
    }
    const double* a = m_frustum->GetViewAngles().angles; // top, bottom, left, right
    m_projection.SetPerspectiveAngles(a[0], a[1], a[2], a[3], zNear, zFar, false);
    m_nearProjection.SetPerspectiveAngles(float(a[0]), float(a[1]), float(a[2]), float(a[3]),
                                          float(nearF), float(farF), false);
    m_frustum->Build(r.GetColumn(0), r.GetColumn(1), r.GetColumn(2), camera.GetPosition(), 1.0);
}

void C3DCameraView::UpdateViewMatrices()
{
    m_projectionDirty = false;
    UpdateProjection(false);
    if (!m_cameraRaw)
        return;
    // The transpose of the camera's rotation: rows right, up, backward; then -position.
    const Mat3<double>& r = m_cameraRaw->GetRotationMatrix();
    const V3& c = m_cameraRaw->GetPosition();
    m_view.SetIdentity();
    for (uint32 row = 0; row < 3; ++row) {
        for (uint32 col = 0; col < 3; ++col)
            m_view(row, col) = r(col, row);
        m_view(row, 3) = -(r(0, row) * c.x + r(1, row) * c.y + r(2, row) * c.z);
    }
    if (IsViewportValid())
        m_viewProjection = m_projection * m_view;
}

namespace {
Mat4<float> ToFloat(const Mat4<double>& m)
{
    Mat4<float> out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = float(m.m[i]);
    return out;
}
} // namespace

Mat4<float> C3DCameraView::GetViewMatrixF() const
{
    return ToFloat(m_view);
}

Mat4<float> C3DCameraView::GetProjectionMatrixF() const
{
    return ToFloat(m_projection);
}

Mat4<float> C3DCameraView::GetViewProjectionMatrixF() const
{
    return ToFloat(m_viewProjection);
}

void C3DCameraView::FreezeFrustum(bool freeze)
{
    m_frozen = freeze;
    m_projectionDirty = true;
    if (!freeze)
        return;
    CopyFrustumCorners(m_frozenCorners);
    SaveCameraPose(m_frozenOrientation, m_frozenPosition);
}

void C3DCameraView::CopyFrustumCorners(V3 out[8]) const
{
    for (int32 k = 0; k < 8; ++k)
        out[k] = m_frustum ? m_frustum->GetCorners()[k] : V3();
}

void C3DCameraView::SaveCameraPose(Mat3<double>& orientation, V3& position) const
{
    if (!m_cameraRaw)
        return;
    orientation = m_cameraRaw->GetRotationMatrix();
    position = m_cameraRaw->GetPosition();
}

bool C3DCameraView::IsPointInFrustum(const V3& point) const
{
    return m_frustum && m_frustum->ContainsPoint(point);
}

bool C3DCameraView::IsFlying()
{
    return m_forcedFlying || (m_cameraRaw && IsTargetFlight(m_cameraRaw->GetFlightType()));
}

} // namespace zp
