// The globe object: construction, level tables, coordinate conversions, per-renderer records.

#include "Ambrel/Ambrel.h"

#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/MapOperations.h"
#include "Ambrel/MapTexture.h"
#include "Ambrel/MarginPointsCreator.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Ambrel/StyleContainer.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KDegToRad = 0.017453292519943295;
constexpr double KRadToDeg = 57.29577951308232;
constexpr double KPi = 3.14159265358979323846;

// Style properties of the globe's resource node.
constexpr int64 KPropCenterX = 41;
constexpr int64 KPropCenterY = 42;
constexpr int64 KPropCenterZ = 43;
constexpr int64 KPropRadius = 12;

} // namespace

// ---- RenderContainer ----

RenderContainer::RenderContainer(renderer::IRenderer* r, renderer::IFontRenderer* f,
                                 ITimerClock* clock)
    : renderer(r), font(f)
{
    // The pool first, then the margin points creator and the map texture: the map operations
    // are built over those three.
    pool = make_shared<NCFBOPoolMgr>(clock);
    if (pool) {
        pool->SetRenderer(r);
        pool->Init();
    }
    marginPoints = make_shared<CMarginPointsCreator>();
    mapTexture = make_shared<CMapTexture>();
    mapOperations = make_shared<MapOperations>(mapTexture.get(), marginPoints.get(), pool.get());
}

// ---- construction ----

CAmbrel::CAmbrel(uint64 id, void* owner, const Vec3<double>& centre, double radius)
    : IGraphicObject(id), m_owner(owner), m_radius(radius)
{
    SetOrientation(Quat<double>(0.0, 0.0, 0.0, 0.0));
    SetPosition(centre);
}

CAmbrel::CAmbrel(uint64 id) : CAmbrel(id, nullptr, Vec3<double>(), 1.0) {}

CAmbrel::~CAmbrel() = default;

bool CAmbrel::Init()
{
    m_directions[0] = Vec3<double>(0.0, 0.0, 1.0);
    int32 n = 1;
    for (int32 k = 1; k <= 3; ++k) {
        const float c = float(k) / 3.0f;
        const double e = std::sqrt(1.0 - double(c) * double(c));
        const int32 count = 6 * k;
        for (int32 j = 0; j < count; ++j) {
            const double a = j * (2.0 * KPi / count);
            m_directions[n++] = Vec3<double>(std::sin(a) * c, e, std::cos(a) * c);
        }
    }
    BuildLevelTables();
    return true;
}

void CAmbrel::BuildLevelTables()
{
    m_coarseLevels.clear();
    m_fineLevels.clear();
    float d = m_levelScale * 100.0f;
    for (int32 level = KCoarseLevels; level >= 0; --level, d *= 2.0f)
        m_coarseLevels.insert(level, d);
    d = m_levelScale * 12.0f;
    for (int32 level = KFineLevels; level >= 0; --level, d *= 2.0f)
        m_fineLevels.insert(level, d);
}

void CAmbrel::SetLevelScale(float scale)
{
    m_levelScale = scale;
    BuildLevelTables();
}

bool CAmbrel::Configure(const IStyleContainer* node, float, double)
{
    if (!node)
        return true;
    Vec3<double> centre = GetCenter();
    node->GetDoubleValue(KPropCenterX, centre.x);
    node->GetDoubleValue(KPropCenterY, centre.y);
    node->GetDoubleValue(KPropCenterZ, centre.z);
    SetCenter(centre);
    node->GetDoubleValue(KPropRadius, m_radius);
    return true;
}

// ---- levels ----

double CAmbrel::LevelToDistance(float level, bool fine) const
{
    const map<int32, float>& table = Table(fine);
    if (table.size() == 0)
        return -1.0;
    const int32 last = fine ? KFineLevels : KCoarseLevels;
    const int32 n = DoubleToInt<int32>(level);
    auto at = [&](int32 i) {
        i = i < 0 ? 0 : (i > last ? last : i);
        return double(table.find(i)->second);
    };
    const double fraction = double(level) - n;
    if (fraction > 0.0)
        return at(n) + (at(n + 1) - at(n)) * fraction;
    return at(n);
}

float CAmbrel::DistanceToLevel(double distance, bool fine) const
{
    const map<int32, float>& table = Table(fine);
    if (table.size() == 0)
        return -1.0f;
    const int32 last = fine ? KFineLevels : KCoarseLevels;
    auto d = [&](int32 i) { return double(table.find(i)->second); };
    int32 low = 0;
    int32 high = last;
    int32 previous = -1;
    for (int32 step = 0; step < 7; ++step) {
        const int32 mid = low + (high - low + 1) / 2;
        if (mid == previous) {
            if (low == 0 && distance > d(0))
                return 0.0f;
            if (low == last && distance < d(low))
                return float(last);
            if (distance >= d(high) && distance <= d(low))
                return float(low + (high - low) * (distance - d(low)) / (d(high) - d(low)));
            return 0.0f;
        }
        previous = mid;
        if (d(mid) > distance)
            low = mid;
        else if (d(mid) < distance)
            high = mid;
        else
            return float(mid);
    }
    return 0.0f;
}

void CAmbrel::GetLevelRange(int32& minimum, float& maximum, bool fine) const
{
    minimum = 0;
    maximum = fine ? float(KFineLevels) : float(KCoarseLevels);
}

void CAmbrel::GetGlobeCenterAndRadius(Vec3<double>& centre, double& radius) const
{
    centre = GetCenter();
    radius = m_radius;
}

double CAmbrel::GetLevelValue(double level) const
{
    return LevelToDistance(float(level), false);
}

// ---- conversions ----

Vec3<double> CAmbrel::GeoToCartesianDeg(double lon, double lat) const
{
    const double theta = (90.0 - lat) * KDegToRad;
    const double phi = lon * KDegToRad;
    const Vec3<double> c = GetCenter();
    return Vec3<double>(std::cos(phi) * std::sin(theta) * m_radius + c.x,
                        std::sin(phi) * std::sin(theta) * m_radius + c.y,
                        std::cos(theta) * m_radius + c.z);
}

Vec3<double> CAmbrel::GeoToCartesianDeg(float lon, float lat) const
{
    return GeoToCartesianDeg(double(lon), double(lat));
}

Vec3<double> CAmbrel::GeoToCartesian(int32 x, int32 y) const
{
    return GeoToCartesianDeg(double(x) / KUnitsPerDegree, double(y) / KUnitsPerDegree);
}

Vec3<double> CAmbrel::GeoToCartesian(int32 x, int32 y, int32 height) const
{
    const double theta = (90.0 - double(y) / KUnitsPerDegree) * KDegToRad;
    const double phi = double(x) / KUnitsPerDegree * KDegToRad;
    const double r = (1.0 + height * KHeightToRadius) * m_radius;
    const Vec3<double> c = GetCenter();
    return Vec3<double>(std::cos(phi) * std::sin(theta) * r + c.x,
                        std::sin(phi) * std::sin(theta) * r + c.y, std::cos(theta) * r + c.z);
}

Vec2<double> CAmbrel::CartesianToGeoDeg(const Vec3<double>& point) const
{
    const Vec3<double> d = (point - GetCenter()) / m_radius;
    // A point a little off the surface near a pole may give |z| slightly above 1: the pole.
    const double z = d.z > 1.0 ? 1.0 : (d.z < -1.0 ? -1.0 : d.z);
    return Vec2<double>(std::atan2(d.y, d.x) * KRadToDeg, 90.0 - std::acos(z) * KRadToDeg);
}

Vec2<int32> CAmbrel::CartesianToGeo(const Vec3<double>& point) const
{
    const Vec2<double> deg = CartesianToGeoDeg(point);
    return Vec2<int32>(DoubleToInt<int32>(deg.x * KUnitsPerDegree),
                       DoubleToInt<int32>(deg.y * KUnitsPerDegree));
}

Vec2<double> CAmbrel::GeoToScreen(const C3DCameraView& view, int32 x, int32 y,
                                  bool* inFront) const
{
    return view.WorldToScreen(GeoToCartesian(x, y), inFront);
}

Vec2<double> CAmbrel::GeoToScreen(const C3DCameraView& view, int32 x, int32 y, int32 height,
                                  bool* inFront) const
{
    Vec3<double> p = GeoToCartesian(x, y);
    p.SetLength((1.0 + height * KHeightToRadius) * m_radius);
    return view.WorldToScreen(p, inFront);
}

Vec2<double> CAmbrel::GeoToScreenDeg(const C3DCameraView& view, double lon, double lat,
                                     bool* inFront) const
{
    return view.WorldToScreen(GeoToCartesianDeg(lon, lat), inFront);
}

double CAmbrel::GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                                    int32)
{
    // The terrain height (negative counts as 0) comes from the view's layers; until they exist
    // the ground is at 0.
    const int32 height = 0;
    out = GeoToCartesianDeg(lon, lat);
    out.SetLength(1.0 + height * KHeightToRadius);
    return double(height);
}

// ---- camera queries ----

double CAmbrel::GetAltitudeOf(const ICamera& camera) const
{
    return (camera.GetPosition() - GetCenter()).Length() - m_radius;
}

double CAmbrel::UpdateLatitudeFactor(const ICamera& camera)
{
    const Vec3<double> origin = camera.GetPosition();
    int32 count = 0;
    Vec3<double> hits[2];
    if (Geometry3D<double>::RayGlobeIntersect(origin, Vec3<double>() - origin, Vec3<double>(), 1.0,
                                              count, hits)) {
        const Vec3<double> d = (hits[0] - GetCenter()) / m_radius;
        const double z = d.z > 1.0 ? 1.0 : (d.z < -1.0 ? -1.0 : d.z);
        const double latitude = 90.0 - std::acos(z) * KRadToDeg;
        m_latitudeFactor = float(std::cos(latitude * KDegToRad));
    }
    return m_latitudeFactor;
}

bool CAmbrel::IsFacingCamera(const Vec3<double>& point, const ICamera& camera) const
{
    // From the centre to the point, and from the point to the camera: the camera sees the point
    // when the two do not point against each other.
    const Vec3<double> n = point - GetCenter();
    const Vec3<double> v = camera.GetPosition() - point;
    return n.Dot(v) >= 0.0;
}

double CAmbrel::GetViewAltitude(ICameraView* view) const
{
    const CAmbrelDataCameraSpecific* data = FindCameraData(view);
    return data ? double(data->GetAltitude()) : 0.0;
}

// ---- per-renderer and per-view records ----

RenderContainer* CAmbrel::GetRenderContainer(renderer::IRenderer* r) const
{
    auto it = m_renderers.find(r);
    return it == m_renderers.end() ? nullptr : it->second.get();
}

RenderContainer* CAmbrel::GetRenderContainerOf(ICameraView* view) const
{
    auto it = m_viewRenderers.find(view);
    return it == m_viewRenderers.end() ? nullptr : GetRenderContainer(it->second);
}

void CAmbrel::AttachRenderer(renderer::IRenderer* r, renderer::IFontRenderer* font,
                             ICameraView* view)
{
    if (m_renderers.find(r) == m_renderers.end()) {
        shared_ptr<RenderContainer> record = make_shared<RenderContainer>(r, font, m_poolClock);
        if (!record || !record->pool || !m_renderers.insert(r, record).second)
            return; // out of memory: no record, no view entry
    }
    auto it = m_viewRenderers.find(view);
    if (it != m_viewRenderers.end())
        it->second = r;
    else
        m_viewRenderers.insert(view, r);
}

CAmbrelDataCameraSpecific* CAmbrel::GetCameraData(ICameraView* view)
{
    auto it = m_cameraData.find(view);
    if (it != m_cameraData.end())
        return it->second.get();
    auto drawn = m_viewRenderers.find(view);
    RenderContainer* record = GetRenderContainerOf(view);
    if (!view || drawn == m_viewRenderers.end() || !record)
        return nullptr; // made once the view has a renderer
    shared_ptr<CAmbrelDataCameraSpecific> data = make_shared<CAmbrelDataCameraSpecific>(
        GetUpdateNotifier(), this, record->mapOperations.get());
    if (!data)
        return nullptr;
    data->Wire(drawn->second, view);
    if (!m_cameraData.insert(view, data).second)
        return nullptr;
    return data.get();
}

CAmbrelDataCameraSpecific* CAmbrel::FindCameraData(ICameraView* view) const
{
    auto it = m_cameraData.find(view);
    return it == m_cameraData.end() ? nullptr : it->second.get();
}

bool CAmbrel::GetNextFramePositionAndOrientation(ICameraView* view, Vec3<double>& position,
                                                 Quat<double>& orientation)
{
    CAmbrelDataCameraSpecific* data = GetCameraData(view);
    if (!data)
        return false;
    const bool more = data->StepCamera();
    if (ICamera* camera = view ? view->GetCamera() : nullptr) {
        position = camera->GetPosition();
        orientation = camera->GetOrientation();
    }
    return more;
}

ICameraView* CAmbrel::FindCameraView(const CAmbrelDataCameraSpecific* data) const
{
    for (auto it = m_cameraData.begin(); it != m_cameraData.end(); ++it)
        if (it->second.get() == data)
            return it->first;
    return nullptr;
}

void CAmbrel::OnCameraViewErased(ICameraView* view)
{
    auto data = m_cameraData.find(view);
    if (data != m_cameraData.end())
        m_cameraData.erase(data);
    auto entry = m_viewRenderers.find(view);
    if (entry == m_viewRenderers.end())
        return; // never drawn: no renderer record depends on it
    renderer::IRenderer* r = entry->second;
    int32 views = 0;
    for (auto it = m_viewRenderers.begin(); it != m_viewRenderers.end(); ++it)
        if (it->second == r)
            ++views;
    if (views == 1) {
        auto record = m_renderers.find(r);
        if (record != m_renderers.end())
            m_renderers.erase(record);
    }
    m_viewRenderers.erase(entry);
}

bool CAmbrel::IsOnlineAllowed() const
{
    return m_onlinePermission.empty() ? false : m_onlinePermission();
}

// ---- frame ----

bool CAmbrel::Update(ICameraView* view, ICamera*, const TSceneFrameInfo*)
{
    // Once per frame: surplus idle pool entries go (the pool itself waits 5 s between trims).
    RenderContainer* record = GetRenderContainerOf(view);
    if (record && record->pool)
        record->pool->Trim();
    return true;
}

bool CAmbrel::Draw(renderer::IRenderer*, ICameraView*, ICamera*)
{
    return true;
}

bool CAmbrel::DrawLate(renderer::IRenderer*, ICameraView*, ICamera*)
{
    return true;
}

void CAmbrel::ApplyStyle(ICameraView*, const IStyleContainer*)
{
    m_smoothingCount = 0;
}

int32 CAmbrel::GetLevel(ICameraView* view)
{
    const CAmbrelDataCameraSpecific* data = FindCameraData(view);
    return data ? data->GetLevel() : 0;
}

} // namespace zp
