// CCuller: the per-frame selection of a camera view's tiles over the root quadtrees, the
// screen-size test, the distance strips of views facing north or south and the off-screen
// tiles around the camera point.

#include "Ambrel/Culler.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Ambrel/TileRender.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"

#include "QTreeTools/QTreeIdOps.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

constexpr double KDegToRad = 0.017453292519943295;
constexpr double KEarthRadiusM = 6371000.0;
constexpr double KHysteresis = 1.05;
constexpr double KOnLine = 1e-9;

// (B - A) x (P - A): positive on the left of A -> B, negative on the right.
double Side(const Vec2<double>& a, const Vec2<double>& b, const Vec2<double>& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool AllLeft(const Vec2<double>& a, const Vec2<double>& b, const Vec2<double>* p)
{
    for (int32 k = 0; k < 4; ++k)
        if (!(Side(a, b, p[k]) > KOnLine))
            return false;
    return true;
}

bool SameQuat(const Quat<double>& a, const Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

CCuller::CCuller(CAmbrel* globe, CAmbrelDataCameraSpecific* record)
    : m_pGlobe(globe), m_pSceneContext(record)
{
}

CCuller::~CCuller()
{
    m_tiles.clear();
    m_quadTrees.clear();
}

shared_ptr<QuadTree> CCuller::GetQuadTree(uint64 rootId) const
{
    auto it = m_quadTrees.find(rootId);
    return it == m_quadTrees.end() ? shared_ptr<QuadTree>() : it->second;
}

bool CCuller::Scaled(int32 x, int32 y, Vec2<double>& out) const
{
    out = Vec2<double>(double(x) * m_pGlobe->GetLatitudeFactor(), double(y));
    return true;
}

void CCuller::Update(bool fixedZoom, Camera* camera, C3DCameraView* view)
{
    if (!camera || !view || !view->IsViewportValid() || !m_pGlobe || !m_pSceneContext)
        return; // not ready: the last list stays
    const float z = m_pSceneContext->GetAltitude(); // the reference zoom value, metres
    const Vec2<int32> viewport = view->GetViewport();
    const Vec3<double> position = camera->GetPosition();
    const Quat<double> orientation = camera->GetOrientation();
    const bool unchanged = position == m_position && SameQuat(orientation, m_orientation) &&
                           m_tiles.size() != 0 && viewport.x == m_viewport.x &&
                           viewport.y == m_viewport.y && z == m_zoom;
    m_viewport = viewport;
    m_zoom = z;
    if (!m_force && fixedZoom == m_fixedZoom && unchanged)
        return;
    m_force = false;
    m_position = position;
    m_orientation = orientation;
    const double altitudeM = camera->GetAltitude();
    m_levelValue = m_pGlobe->DistanceToLevel(m_fixedZoom ? double(z) : altitudeM, false);

    TTileRenderList old;
    old.swap(m_tiles);
    if (fixedZoom != m_fixedZoom && m_quadTrees.size() != 0)
        m_quadTrees.clear();
    m_fixedZoom = fixedZoom;
    m_deepestLevel = 0;

    TConstantProps& p = m_props;
    p = TConstantProps();
    p.tilt = view->GetViewAngleAtFocus();
    Vec3<double> focus = position;
    if (p.tilt < 85.0) {
        Vec3<double> ground;
        const Vec2<float> centre = view->GetScreenCenter();
        Vec3<double> c;
        double radius = 1.0;
        m_pGlobe->GetGlobeCenterAndRadius(c, radius);
        view->ScreenToGlobe(ground, DoubleToInt32(centre.x), DoubleToInt32(centre.y), c, radius);
        if (!(ground == C3DCameraView::KNoHit))
            focus = ground;
    }
    const Vec2<double> geo = m_pGlobe->CartesianToGeoDeg(focus);
    m_focus = Vec2<double>(geo.x * KDegToRad, geo.y * KDegToRad);
    p.focus = p.tilt > 10.0 ? &m_focus : nullptr;
    p.zoomLevel = m_levelValue;
    p.cameraHeight = float((fixedZoom ? double(z) : altitudeM) / KEarthRadiusM);
    p.camera = camera;
    p.view = view;
    p.pAmbrel = m_pGlobe;
    p.record = m_pSceneContext;
    p.culler = this;
    p.elevation = m_pSceneContext->HasElevation();
    // Heights can only be missing where terrain is shown.
    p.reportMissingElevation = p.elevation;
    p.threshold = view->GetTextureSizeHint();
    p.maxLevel = m_maxLevel;
    m_online = m_pGlobe->IsOnlineAllowed();

    SetupStrips(fixedZoom, z, view);
    const double heading = std::fabs(view->GetHeading(false));
    const int64 rounded = DoubleToInt64Round(heading);
    p.northUp = (rounded <= 1 || rounded == 180) && int32(m_levelValue) > 5;

    uint32 deepest = 0;
    for (int32 row = 0; row < KRootRows; ++row) {
        for (int32 column = 0; column < KRootColumns; ++column) {
            const uint64 id = qttools::MakeTileId(uint32(column), uint32(row), 0);
            auto it = m_quadTrees.find(id);
            if (it == m_quadTrees.end()) {
                shared_ptr<QuadTree> tree = make_shared<QuadTree>();
                if (!tree)
                    continue;
                it = m_quadTrees.insert(id, tree).first;
                if (it == m_quadTrees.end())
                    continue;
            }
            it->second->Subdivide(id, m_tiles, deepest, p, nullptr);
        }
    }
    ++m_passes;
    m_deepestLevel = int32(deepest);
    AddAroundCamera(camera, z);

    std::sort(m_tiles.data(), m_tiles.data() + m_tiles.size(),
              [](const shared_ptr<CTileRender>& a, const shared_ptr<CTileRender>& b) {
                  return a->GetTileId() > b->GetTileId();
              });
    vector<uint64> ids;
    ids.reserve(m_tiles.size());
    for (uint64 k = 0; k < m_tiles.size(); ++k)
        ids.push_back(m_tiles[k]->GetTileId());
    for (uint64 k = 0; k < old.size(); ++k) {
        const uint64 id = old[k]->GetTileId();
        if (!std::binary_search(ids.data(), ids.data() + ids.size(), id,
                                [](uint64 a, uint64 b) { return a > b; })) {
            old[k]->SetVisible(false);
            m_pSceneContext->RemoveTileRender(id);
        }
    }
}

void CCuller::EnsureTile(uint64 tileId)
{
    for (uint64 k = 0; k < m_tiles.size(); ++k)
        if (m_tiles[k]->GetTileId() == tileId)
            return;
    auto entry = m_pSceneContext->GetOrCreateTileRender(tileId, false);
    if (entry == m_pSceneContext->End() || !entry->second)
        return;
    entry->second->SetLevelListed(false);
    entry->second->SetOffScreen(true);
    entry->second->SetVisible(false);
    m_tiles.push_back(entry->second);
}

void CCuller::AddAroundCamera(Camera* camera, float zoom)
{
    Vec3<double> c;
    double radius = 1.0;
    m_pGlobe->GetGlobeCenterAndRadius(c, radius);
    Vec3<double> up = camera->GetPosition() - c;
    if (!(up.Length() > 0.0))
        return;
    up.Normalize();
    const Vec2<int32> point = m_pGlobe->CartesianToGeo(c + up * radius);
    const uint32* sizes = CAmbrelDataCameraSpecific::TileSizes();
    if (m_deepestLevel > 12) {
        const uint32 level = uint32(std::min(m_deepestLevel, 17));
        const double s = double(sizes[level]);
        const double x0 = point.x - 1.5 * s - qttools::kWorldX0;
        const double y0 = point.y - 1.5 * s - qttools::kWorldY0;
        const int64 columns = int64(6) << level, rows = int64(3) << level;
        const int64 c0 = std::max<int64>(int64(std::floor(x0 / s)), 0);
        const int64 r0 = std::max<int64>(int64(std::floor(y0 / s)), 0);
        const int64 c1 = std::min<int64>(int64(std::floor((x0 + 3.0 * s) / s)), columns);
        const int64 r1 = std::min<int64>(int64(std::floor((y0 + 3.0 * s) / s)), rows);
        for (int64 row = r0; row < r1; ++row) {
            for (int64 column = c0; column < c1; ++column) {
                if (m_strips) {
                    qttools::TTileRect r;
                    qttools::TileXYToRect(sizes, int32(column), int32(row), level, r);
                    Vec2<double> corners[4];
                    Scaled(r.x0, r.y0, corners[0]);
                    Scaled(r.x1, r.y0, corners[1]);
                    Scaled(r.x1, r.y1, corners[2]);
                    Scaled(r.x0, r.y1, corners[3]);
                    if (!AllLeft(m_stripTable[0].a, m_stripTable[0].b, corners))
                        continue; // behind the bottom edge of the screen
                }
                EnsureTile(qttools::BuildTileId64(uint32(column), uint32(row), level));
            }
        }
        return;
    }
    float level = m_tiles.size() != 0 ? float(m_deepestLevel)
                                      : m_pGlobe->DistanceToLevel(double(zoom), false);
    level = level < 0.0f ? 0.0f : (level > 17.0f ? 17.0f : level);
    WgsPoint p;
    p.x = std::min(std::max(point.x, qttools::kWorldX0), qttools::kWorldX1 - 1);
    p.y = std::min(std::max(point.y, qttools::kWorldY0), qttools::kWorldY1 - 1);
    EnsureTile(qttools::PointToTileId64(sizes, p, int32(level)));
}

bool CCuller::NeedsRefine(uint64 tileId, const Vec2<double>* corners, int32 level, float scale,
                          const TConstantProps& props, int32 visibleCorners) const
{
    if (level < 1 || (level == 1 && visibleCorners < 4))
        return true;
    double d[6];
    int32 n = 0;
    for (int32 i = 0; i < 4; ++i)
        for (int32 j = i + 1; j < 4; ++j)
            d[n++] = (corners[i] - corners[j]).Length();
    std::sort(d, d + 6, [](double a, double b) { return a > b; });
    double e = d[0];
    double t = double(props.threshold) * scale;
    double drawn = t * KHysteresis; // a tile drawn already keeps its level a little longer
    if (level >= 5 && visibleCorners == 4) {
        e = d[0] * d[1];
        t = t * t;
        drawn = drawn * drawn;
    }
    if (!(e > t))
        return false;
    if (e > drawn)
        return true;
    // Only between the two thresholds does it matter whether the tile has a render.
    return m_pSceneContext->GetOrCreateTileRender(tileId, true) == m_pSceneContext->End();
}

bool CCuller::IsBeyondStrip(const int32* extent, int32 level, const TConstantProps& props,
                            int32& k) const
{
    k = -1;
    if (!m_strips || props.tilt < 20.0)
        return false;
    k = DoubleToInt32(double(m_levelValue) - level);
    if (k > 7 || k < 0)
        return false;
    Vec2<double> corners[4];
    Scaled(extent[0], extent[1], corners[0]);
    Scaled(extent[2], extent[1], corners[1]);
    Scaled(extent[2], extent[3], corners[2]);
    Scaled(extent[0], extent[3], corners[3]);
    // Beyond: wholly past the strip's far line, or (below 7) wholly outside one of its sides.
    const TCullStrip& s = m_stripTable[k];
    if (AllLeft(s.a, s.b, corners))
        return true;
    if (k < 7 && (AllLeft(s.c, s.a, corners) || AllLeft(s.b, s.d, corners)))
        return true;
    return false;
}

void CCuller::SetupStrips(bool fixedZoom, float zoom, C3DCameraView* view)
{
    m_strips = true;
    const int64 heading = DoubleToInt64Round(std::fabs(view->GetHeading(false)));
    if (!((heading <= 1 || heading == 180) && int32(m_levelValue) > 5)) {
        m_strips = false;
        return;
    }
    double r = 1.0;
    if (fixedZoom) {
        const double a = m_pSceneContext->GetCamera() ? m_pSceneContext->GetCamera()->GetAltitude()
                                                      : 0.0;
        double f = zoom;
        if (f < 100.0 && a > 100.0)
            f = 100.0;
        if (a < f && a > 50.0)
            f = a;
        r = 1.0 + (a - f) * 32.0 * CAmbrel::KHeightToRadius;
    }
    Vec3<double> c;
    double radius = 1.0;
    m_pGlobe->GetGlobeCenterAndRadius(c, radius);
    const Vec2<int32> size = view->GetViewport();
    auto cast = [&](double x, double y, Vec2<double>& out) {
        Vec3<double> n, f;
        view->GetRay(float(x), float(y), n, f);
        int32 count = 0;
        Vec3<double> hits[2];
        if (!Geometry3D<double>::RayGlobeIntersect(n, f - n, c, r * radius, count, hits))
            return false;
        const Vec2<int32> g = m_pGlobe->CartesianToGeo(c + (hits[0] - c) / (r * radius) * radius);
        return Scaled(g.x, g.y, out);
    };
    Vec2<double> left, right, front;
    if (!cast(0.0, size.y, left) || !cast(size.x, size.y, right) ||
        !(cast(size.x / 2.0, 3.0 * size.y / 4.0, front) ||
          cast(size.x / 2.0, 3.0 * size.y / 8.0, front))) {
        m_strips = false;
        return;
    }
    for (int32 i = 0; i < KStrips; ++i)
        m_stripTable[i] = TCullStrip();
    const int32 lv = int32(m_levelValue);
    const double v = lv == 17 ? 4.0 : (lv == 16 ? 3.0 : 2.0);
    const int32 count = std::min(lv + 1, 7);
    const uint32* sizes = CAmbrelDataCameraSpecific::TileSizes();
    // The point of L-R nearest to F, and the forward direction from it.
    const Vec2<double> lr = right - left;
    const double len2 = lr.x * lr.x + lr.y * lr.y;
    double u = len2 > 0.0 ? ((front.x - left.x) * lr.x + (front.y - left.y) * lr.y) / len2 : 0.0;
    u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    const Vec2<double> q = left + lr * u;
    const Vec2<double> d = front - q;
    const double dl = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(dl > 0.0)) {
        m_strips = false;
        return;
    }
    double sum = 0.0;
    for (int32 i = 0; i <= count; ++i) {
        if (i > 0) {
            int32 level = DoubleToInt32(double(m_levelValue) - i + 1);
            level = level < 0 ? 0 : (level > 17 ? 17 : level);
            double w = double(sizes[level]);
            if (i == 1)
                w *= 2.0;
            else if (i == count)
                w *= v;
            sum += w;
        }
        const Vec2<double> o = d * (sum / dl);
        TCullStrip& s = m_stripTable[i];
        s.a = left + o;
        s.b = right + o;
        s.c = left + Vec2<double>(-o.y, o.x);
        s.d = right + Vec2<double>(o.y, -o.x);
        s.radius = r;
    }
}

} // namespace zp
