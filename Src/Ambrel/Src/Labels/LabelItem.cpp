#include "Ambrel/Labels/LabelItem.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/RenderLayer.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/DoubleToInt.h"

#include <atomic>
#include <cmath>

namespace zp {

namespace {

std::atomic<ILabelItem::TElevationSampler> g_elevationSampler{nullptr};

constexpr double KUnitsPerDegree = 3200000.0;
constexpr double KDegToRad = 3.14159265358979323846 / 180.0;

int32 RoundHalfAway(double v)
{
    return DoubleToIntRound<int32>(v);
}

// The point on the unit globe (centre at the origin) is hidden when it faces away from the
// camera: the camera lies below the point's tangent plane.
bool IsBehindHorizon(const Vec3<double>& point, const Vec3<double>& camera)
{
    const Vec3<double> toCamera(camera.x - point.x, camera.y - point.y, camera.z - point.z);
    return point.x * toCamera.x + point.y * toCamera.y + point.z * toCamera.z < 0.0;
}

} // namespace

void ILabelItem::SetElevationSampler(TElevationSampler sampler)
{
    g_elevationSampler.store(sampler);
}

ILabelItem::TElevationSampler ILabelItem::GetElevationSampler()
{
    return g_elevationSampler.load();
}

Vec3<double> ILabelItem::GeoToUnitGlobe(const int32 position[2])
{
    const double theta = (90.0 - position[1] / KUnitsPerDegree) * KDegToRad;
    const double phi = position[0] / KUnitsPerDegree * KDegToRad;
    return Vec3<double>(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta),
                        std::cos(theta));
}

ILabelItem::ILabelItem()
{
    m_nFlags &= ~KConstructionMask;
}

ILabelItem::~ILabelItem() = default;

bool ILabelItem::ComputeWorldPosition(IRenderLayer* layer)
{
    int32 elevation = 0;
    const bool withElevation = layer->m_pSceneContext && layer->m_pSceneContext->HasElevation();
    if (withElevation) {
        const TElevationSampler sampler = g_elevationSampler.load();
        elevation = sampler ? sampler(layer, m_Position) : 0;
        if (elevation == KNoElevation)
            return false;
    }
    Vec3<double> p;
    if (layer->m_pGlobe) {
        p = layer->m_pGlobe->GeoToCartesian(m_Position[0], m_Position[1]);
    } else {
        p = GeoToUnitGlobe(m_Position);
    }
    if (withElevation) {
        const double f = 1.0 + elevation * KElevationFactor;
        p = Vec3<double>(p.x * f, p.y * f, p.z * f);
    }
    m_vWorldPos = p;
    return true;
}

bool ILabelItem::IsVisible(IRenderLayer* layer, Camera* camera, C3DCameraView* view, int32 level)
{
    const bool zero = m_vWorldPos.x == 0.0 && m_vWorldPos.y == 0.0 && m_vWorldPos.z == 0.0;
    if (zero && (m_nFlags & KStaleMask) != 0 && layer) {
        if (!ComputeWorldPosition(layer))
            return false;
    }
    if (view && !view->IsPointInFrustum(m_vWorldPos))
        return false;
    if (level > KHorizonMaxLevel)
        return true;
    return !camera || !IsBehindHorizon(m_vWorldPos, camera->GetPosition());
}

bool ILabelItem::HitTest(const int32*, const int32*, double)
{
    return false;
}

void ILabelItem::InvalidatePosition()
{
    m_nFlags = (m_nFlags & ~KStaleMask) | KStaleFirst;
    m_vWorldPos = Vec3<double>(0.0, 0.0, 0.0);
}

float* ILabelItem::GetScaleFactors(float out[2])
{
    out[0] = 1.0f;
    out[1] = 1.0f;
    return out;
}

int32* ILabelItem::GetSelectionRect(int32 out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    return out;
}

int32* ILabelItem::GetPosition(int32 out[2])
{
    out[0] = m_Position[0];
    out[1] = m_Position[1];
    return out;
}

bool ISelectableLabel::HitTest(const int32 screen[4], const int32 geo[4], double scale)
{
    const int32 n = RoundHalfAway(m_nSelectionSize * scale);
    const int32 length = n * 32;
    const int32 x = m_Position[0];
    const int32 y = m_Position[1];
    double c = std::cos(y / KUnitsPerDegree * KDegToRad);
    if (c < 0.34)
        c = 0.34;
    int32 box[4];
    if ((m_nFlags & KAnchorMask) == 0) {
        const int32 half = length >> 1;
        const int32 h = RoundHalfAway(c * half);
        box[0] = x - half;
        box[2] = x + half;
        box[1] = y - h;
        box[3] = y + h;
    } else {
        const int32 h = RoundHalfAway(c * length);
        box[0] = DoubleToInt<int32>(x - length * 0.5);
        box[2] = DoubleToInt<int32>(x + length * 0.5);
        box[1] = y;
        box[3] = y + h;
    }
    const int32 left = box[0] < box[2] ? box[0] : box[2];
    const int32 right = box[0] < box[2] ? box[2] : box[0];
    const int32 low = box[1] < box[3] ? box[1] : box[3];
    const int32 high = box[1] < box[3] ? box[3] : box[1];
    // geo: left, top, right, bottom with top <= bottom (the smaller latitude first).
    if (geo[2] >= left && right >= geo[0] && geo[3] >= low && high >= geo[1])
        return true;
    const bool noScreen = screen[0] == 0 && screen[1] == 0 && screen[2] == 0 && screen[3] == 0;
    if (noScreen)
        return false;
    const int32* r = m_SelectionRect;
    return screen[2] >= r[0] && r[2] >= screen[0] && screen[3] >= r[1] && r[3] >= screen[1];
}

int32* ISelectableLabel::GetSelectionRect(int32 out[4])
{
    for (int32 i = 0; i < 4; ++i)
        out[i] = m_SelectionRect[i];
    return out;
}

void ILabelCollector::CollectForLayer(IRenderLayer*, NCLabeller*, C3DCameraView*) {}

ILabelCollector::~ILabelCollector() = default;

bool ILabelCollector::DescribeObject(const TTilePtr&, uint32, void*, IPropertyConsumer*)
{
    return true;
}

LabelHolder::LabelHolder(const shared_ptr<IGraphicComponent>& component)
    : m_component(component), m_owner(component.get())
{
}

LabelHolder::~LabelHolder()
{
    for (ILabelItem* item : m_items)
        delete item;
}

bool LabelHolder::AddItem(ILabelItem* item)
{
    if (!item)
        return false;
    if (!m_items.push_back(item)) {
        delete item;
        return false;
    }
    return true;
}

} // namespace zp
