// The globe's per-camera-view record: wiring, tile renders, tile heights and enclosures,
// visibility of rectangles and the picks against terrain and globe.

#include "Ambrel/CameraAmbrel.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/Culler.h"
#include "Ambrel/MapOperations.h"
#include "Ambrel/SceneNew.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Ambrel/TileRender.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// Converts a level size unit to globe units: 1.11319 x 0.03125 / 512 per unit of T.
constexpr double KLevelSizeFactor = 1.11319 * 0.03125 / 512.0;
// Hits this far from the ray's origin or farther are not terrain.
constexpr double KMaxTerrainDistance = 10.0;
constexpr double KHiddenRatio = 1.05;

struct TTileSizes
{
    TTileSizes() { qttools::InitLevelTileSizes(sizes); }
    uint32 sizes[qttools::kLevelCount];
};

// p lifted to length 1 + height x k from the world origin (a globe of radius 1 at the origin).
void PutLifted(double* out, Vec3<double> p, int32 height)
{
    p.SetLength(1.0 + height * CAmbrel::KHeightToRadius);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

} // namespace

const Vec3<double> CAmbrelDataCameraSpecific::KNoHit(-10.0, 0.0, 0.0);

const uint32* CAmbrelDataCameraSpecific::TileSizes()
{
    static const TTileSizes table;
    return table.sizes;
}

CAmbrelDataCameraSpecific::CAmbrelDataCameraSpecific(ISceneUpdateNotifier* notifier,
                                                     CAmbrel* globe, MapOperations* operations)
    : m_operations(operations), m_notifier(notifier), m_globe(globe)
{
}

CAmbrelDataCameraSpecific::~CAmbrelDataCameraSpecific()
{
    // The culler's list shares the tile renders: it goes first.
    m_culler.reset();
    m_tileRenders.reset();
}

int32 CAmbrelDataCameraSpecific::GetViewLevel() const
{
    return m_culler ? m_culler->GetDeepestLevel() : 0;
}

void CAmbrelDataCameraSpecific::Wire(renderer::IRenderer* renderer, ICameraView* view)
{
    m_renderer = renderer;
    shared_ptr<CCuller> culler = make_shared<CCuller>(m_globe, this);
    if (culler) {
        culler->SetMaxLevel(23);
        m_culler = culler;
    }
    // The layer factory is made here once its subsystem provides it.
    m_view = view;
    m_view3D = dynamic_cast<C3DCameraView*>(view);
    m_camera = view ? view->GetCamera() : nullptr;
    m_levelSizes.clear();
    const uint32* sizes = TileSizes();
    for (int32 level = 0; level < KLevels; ++level)
        m_levelSizes.push_back(float(sizes[level] * KLevelSizeFactor));
    if (!m_tileRenders)
        m_tileRenders = make_shared<TTileRenders>();
}

float CAmbrelDataCameraSpecific::GetLevelSize(int32 index) const
{
    return index >= 0 && uint64(index) < m_levelSizes.size() ? m_levelSizes[uint64(index)] : 0.0f;
}

// ---- tile renders ----

CAmbrelDataCameraSpecific::TTileEntry CAmbrelDataCameraSpecific::GetOrCreateTileRender(
    uint64 tileId, bool findOnly)
{
    if (!m_tileRenders)
        m_tileRenders = make_shared<TTileRenders>();
    TTileEntry it = m_tileRenders->find(tileId);
    if (it != m_tileRenders->end() || findOnly)
        return it;
    shared_ptr<CTileRender> render = make_shared<CTileRender>(
        m_globe, m_renderer, this, m_operations ? m_operations->GetFBOPool() : nullptr);
    if (!render)
        return m_tileRenders->end();
    render->SetTileId(tileId);
    qttools::TTileRect r;
    qttools::TileId64ToRect(TileSizes(), tileId, r);
    const int32 rect[4] = {r.x0, r.y0, r.x1, r.y1};
    render->SetRect(rect);
    auto inserted = m_tileRenders->insert(tileId, render);
    return inserted.second ? inserted.first : m_tileRenders->end();
}

void CAmbrelDataCameraSpecific::RemoveTileRender(uint64 tileId)
{
    if (!m_tileRenders)
        return;
    TTileEntry it = m_tileRenders->find(tileId);
    if (it != m_tileRenders->end())
        m_tileRenders->erase(it);
}

// ---- heights and enclosures ----

void CAmbrelDataCameraSpecific::Heights(uint64 tileId, int32& lower, int32& upper,
                                        int64& dataTile, bool& result)
{
    lower = upper = 0;
    dataTile = int64(tileId);
    result = true;
    if (HasElevation())
        result = m_layerFactory->GetAABox(tileId, lower, upper, dataTile);
}

int32 CAmbrelDataCameraSpecific::GetTileMinHeight(uint64 tileId)
{
    int32 h[2];
    GetTileHeights(tileId, h);
    return h[0];
}

void CAmbrelDataCameraSpecific::GetTileHeights(uint64 tileId, int32 heights[2])
{
    int32 lower = 0, upper = 0;
    int64 dataTile = 0;
    bool result = true;
    Heights(tileId, lower, upper, dataTile, result);
    heights[0] = lower < upper ? lower : upper;
    heights[1] = lower < upper ? upper : lower;
}

int32 CAmbrelDataCameraSpecific::GetTileMidHeight(uint64 tileId)
{
    int32 h[2];
    GetTileHeights(tileId, h);
    return (h[0] + h[1]) / 2;
}

bool CAmbrelDataCameraSpecific::GetTileEnclosure(uint64 tileId, double* points, int32& midHeight,
                                                 int32& numPoints, bool fine)
{
    const bool elevation = HasElevation();
    numPoints = fine ? (elevation ? 18 : 16) : (elevation ? 10 : 5);
    int32 lower = 0, upper = 0;
    int64 dataTile = 0;
    bool result = true;
    Heights(tileId, lower, upper, dataTile, result);
    midHeight = (lower + upper) / 2;
    if (dataTile == -1)
        lower = upper = 0; // no elevation data: the tile at height 0

    qttools::TTileRect r;
    qttools::TileId64ToRect(TileSizes(), tileId, r);
    const int32 divisions = !fine ? 1 : (elevation ? 2 : 3);
    const int32 n = divisions + 1;
    const int32 step = int32((int64(r.x1) - r.x0) / divisions);
    int32 index = 0;
    auto put = [&](int32 x, int32 y) {
        const Vec3<double> p = m_globe->GeoToCartesian(x, y);
        if (p.Length() == 0.0 || index >= KMaxEnclosurePoints)
            return;
        PutLifted(points + 3 * index++, p, lower);
        if (elevation && index < KMaxEnclosurePoints)
            PutLifted(points + 3 * index++, p, upper);
    };
    for (int32 row = 0; row < n; ++row)
        for (int32 column = 0; column < n; ++column)
            put(r.x0 + row * step, r.y0 + column * step);
    if (!fine)
        put(int32((double(r.x0) + r.x1) * 0.5), int32((double(r.y0) + r.y1) * 0.5));
    if (index != numPoints)
        System::Assert(false, "index == numPoints", "CAmbrelDataCameraSpecific::GetTileEnclosure",
                       __FILE__, __LINE__);
    return result;
}

bool CAmbrelDataCameraSpecific::IsRectVisible(uint64 tileId, const int32 rect[4],
                                              ICameraView* view)
{
    C3DCameraView* v = dynamic_cast<C3DCameraView*>(view);
    if (!v || !v->GetFrustum())
        return false;
    const int32 xs[4] = {rect[0], rect[2], rect[2], rect[0]};
    const int32 ys[4] = {rect[1], rect[1], rect[3], rect[3]};
    Vec3<double> corners[4];
    for (int32 k = 0; k < 4; ++k)
        corners[k] = m_globe->GeoToCartesian(xs[k], ys[k]);
    if (!HasElevation())
        return v->GetFrustum()->ClassifyPointsBySides(corners, 4) != 2;
    int32 lower = 0, upper = 0;
    int64 dataTile = 0;
    m_layerFactory->GetAABox(tileId, lower, upper, dataTile);
    Vec3<double> boxMin(10.0, 10.0, 10.0), boxMax(-10.0, -10.0, -10.0);
    for (int32 k = 0; k < 4; ++k) {
        for (int32 height : {lower, upper}) {
            Vec3<double> p = corners[k];
            p.SetLength(1.0 + height * CAmbrel::KHeightToRadius);
            for (int32 a = 0; a < 3; ++a) {
                boxMin[a] = p[a] < boxMin[a] ? p[a] : boxMin[a];
                boxMax[a] = p[a] > boxMax[a] ? p[a] : boxMax[a];
            }
        }
    }
    return v->GetFrustum()->ClassifyBox(boxMin, boxMax) != 2;
}

// ---- picks ----

bool CAmbrelDataCameraSpecific::BallHit(const Vec3<double>& origin,
                                        const Vec3<double>& direction, Vec3<double>& out) const
{
    Vec3<double> centre;
    double radius = 1.0;
    m_globe->GetGlobeCenterAndRadius(centre, radius);
    int32 count = 0;
    Vec3<double> hits[2];
    if (!Geometry3D<double>::RayGlobeIntersect(origin, direction, centre, radius, count, hits))
        return false;
    out = hits[0];
    return true;
}

bool CAmbrelDataCameraSpecific::TerrainHit(const Vec3<double>& origin,
                                           const Vec3<double>& direction, Vec3<double>& out)
{
    // Float precision for the ray, as the terrain meshes hold it; the nearest hit wins.
    const Vec3<double> o(float(origin.x), float(origin.y), float(origin.z));
    Vec3<double> d(float(direction.x), float(direction.y), float(direction.z));
    const double length = d.Length();
    if (!(length > 0.0) || !m_tileRenders)
        return false;
    d = d / length;
    bool found = false;
    double best = KMaxTerrainDistance;
    for (auto it = m_tileRenders->begin(); it != m_tileRenders->end(); ++it) {
        const CTileRender* render = it->second.get();
        if (!render || !render->IsVisible() || !render->HasTerrain())
            continue;
        Vec3<double> boxMin, boxMax, boxHit, hit;
        render->GetBoundingBox(boxMin, boxMax);
        if (!Geometry3D<double>::IntersectRayBox(o, d, boxMin, boxMax, boxHit, true))
            continue;
        if (render->IntersectRay(o, d, hit) && (hit - o).Length() < best) {
            best = (hit - o).Length();
            out = hit;
            found = true;
        }
    }
    return found;
}

bool CAmbrelDataCameraSpecific::IntersectRay(const Vec3<double>& from, const Vec3<double>& to,
                                             Vec3<double>& out)
{
    const Vec3<double> direction = to - from;
    out = KNoHit;
    if (HasElevation())
        TerrainHit(from, direction, out);
    if (out.x != KNoHit.x)
        return true;
    return BallHit(from, direction, out);
}

Vec3<double> CAmbrelDataCameraSpecific::ScreenToTerrain(int32 x, int32 y, ICameraView* view)
{
    C3DCameraView* v = dynamic_cast<C3DCameraView*>(view);
    if (!v)
        return KNoHit;
    Vec3<double> nearPoint, farPoint, out = KNoHit;
    if (HasElevation()) {
        v->GetRay(float(x + 0.5), float(y + 0.5), nearPoint, farPoint);
        IntersectRay(nearPoint, farPoint, out);
        return out;
    }
    Vec3<double> centre;
    double radius = 1.0;
    m_globe->GetGlobeCenterAndRadius(centre, radius);
    v->ScreenToGlobe(out, x, y, centre, radius);
    return out;
}

bool CAmbrelDataCameraSpecific::IsPointVisible(const Vec2<double>& screen,
                                               const Vec3<double>& point, ICameraView* view,
                                               const Vec3<double>& cameraPosition)
{
    const Vec3<double> surface =
        ScreenToWorld(DoubleToInt32(screen.x), DoubleToInt32(screen.y), view);
    if (surface.x == KNoHit.x && surface.y == KNoHit.y && surface.z == KNoHit.z)
        return false;
    const double toSurface = (surface - cameraPosition).Length();
    if (!(toSurface > 0.0))
        return false;
    return (point - cameraPosition).Length() / toSurface < KHiddenRatio;
}

// ---- notifications ----

void CAmbrelDataCameraSpecific::NotifyTile(uint64)
{
    if (m_notifier)
        m_notifier->NotifySceneChanged();
}

void CAmbrelDataCameraSpecific::ReportMissingElevation(uint64 tileId)
{
    if (m_tileRequests)
        m_tileRequests->OnTileRequested(tileId);
    m_redrawMarked = true;
}

void CAmbrelDataCameraSpecific::InvalidateTiles(uint64 tileId)
{
    if (!m_tileRenders)
        return;
    if (tileId == KAllTiles) {
        for (auto it = m_tileRenders->begin(); it != m_tileRenders->end(); ++it) {
            if (it->second) {
                it->second->ClearComponents();
                it->second->Invalidate();
            }
        }
        return;
    }
    TTileEntry it = m_tileRenders->find(tileId);
    if (it != m_tileRenders->end() && it->second) {
        it->second->ClearComponents();
        it->second->Invalidate();
    }
}

void CAmbrelDataCameraSpecific::RequestNextFrame()
{
    if (m_notifier)
        m_notifier->NotifyRedraw();
}

void CAmbrelDataCameraSpecific::NotifyUpdateListener(uint64, uint64)
{
    if (m_notifier)
        m_notifier->NotifySceneChanged();
}

} // namespace zp
