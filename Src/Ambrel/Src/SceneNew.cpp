// The scene: graphic objects through the frame, cameras by id, change notification.

#include "Ambrel/SceneNew.h"

#include "Ambrel/Ambrel.h"

#include "Renderer/IRenderer.h"

namespace zp {

namespace {

// Channels of the scene's notifier.
constexpr int32 KChannelScene = 0;
constexpr int32 KChannelRedraw = 1;
constexpr int32 KChannelLabels = 2;
// The extra value of the channel notifications: a 32-bit -1 widened without sign.
constexpr int32 KExtra = -1;

// One three-float position per vertex (12 bytes).
using TAxisPolygon = renderer::PackedPolygon<3, renderer::KTypeFloat, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>;

} // namespace

CSceneNew::~CSceneNew()
{
    m_cameras.clear();
    m_introduced.clear();
    for (uint64 i = 0; i < m_objects.size(); ++i)
        m_objects[i].reset();
    m_objects.clear();
}

IGraphicObject* CSceneNew::GetObjectAt(int32 index) const
{
    if (index < 0 || uint64(index) >= m_objects.size())
        return nullptr;
    return m_objects[uint64(index)].get();
}

IGraphicObject* CSceneNew::FindObject(int64 id) const
{
    return GetObjectById(id == -1 ? 0 : uint64(id));
}

// ---- the camera view's questions ----

bool CSceneNew::Pick(const Vec3<double>& rayNear, const Vec3<double>& rayFar, TScenePick& hit,
                     ICameraView* view)
{
    IGraphicObject* object = nullptr;
    if (!PickObject(rayNear, rayFar, hit.point, object, view))
        return false;
    hit.object = object;
    return true;
}

IPickedObject* CSceneNew::GlobeUnder(const Vec3<double>& point)
{
    return GetNearestObject(point);
}

double CSceneNew::GetViewAltitude(ICameraView* view)
{
    const CAmbrel* globe = dynamic_cast<const CAmbrel*>(GetObjectById(0));
    return globe ? globe->GetViewAltitude(view) : 0.0;
}

// ---- frame ----

bool CSceneNew::UpdateObjects(ICameraView* view, ICamera* camera, const TSceneFrameInfo* frame)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        if (!objects[i]->Update(view, camera, frame))
            return false;
    return true;
}

bool CSceneNew::DrawObjects(renderer::IRenderer* r, ICameraView* view, ICamera* camera)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        if (objects[i]->GetLatePass() == 0)
            objects[i]->Draw(r, view, camera);
    return true;
}

bool CSceneNew::DrawLateObjects(renderer::IRenderer* r, ICameraView* view, ICamera* camera)
{
    const TObjectList objects = Snapshot();
    r->PushMatrix(0);
    for (uint64 i = 0; i < objects.size(); ++i)
        if (objects[i]->GetLatePass() == 1)
            objects[i]->Draw(r, view, camera);
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->DrawLate(r, view, camera);
    r->PopMatrix(0);
    return true;
}

void CSceneNew::DrawCameraAxes(renderer::IRenderer* r, ICamera* current, ICameraView*)
{
    static const uint16 KAxis[3][2] = {{0, 1}, {0, 2}, {0, 3}};
    static const uint32 KColors[3] = {0xFF8080FFu, 0xFF40FF40u, 0xFFFF4040u};
    for (auto it = m_cameras.begin(); it != m_cameras.end(); ++it) {
        const Camera* camera = it->second.get();
        if (!camera || camera == current)
            continue;
        const Vec3<double>& p = camera->GetPosition();
        Vec3<double> a[3];
        camera->GetOrientation().ToAxes(a[0], a[1], a[2], false);
        float vertices[12] = {float(p.x), float(p.y), float(p.z)};
        for (int32 k = 0; k < 3; ++k) {
            vertices[3 + 3 * k] = float(p.x - a[k].x);
            vertices[4 + 3 * k] = float(p.y - a[k].y);
            vertices[5 + 3 * k] = float(p.z - a[k].z);
        }
        TAxisPolygon polygon;
        polygon.vertexCount = 4;
        polygon.vertices = vertices;
        polygon.indexCount = 2;
        for (int32 k = 0; k < 3; ++k) {
            r->SetEnvColor(KColors[k]);
            polygon.indices = KAxis[k];
            r->DrawLines(polygon);
        }
    }
}

void CSceneNew::CollectLabels(ICameraView* view, ICamera*, NCLabeller* labeller)
{
    // The labeller's update-requested mark lives with the label placement; until it lands
    // nothing asks for labels.
}

bool CSceneNew::PickObject(const Vec3<double>& from, const Vec3<double>& through,
                           Vec3<double>& hit, IGraphicObject*& object, ICameraView* view)
{
    object = nullptr;
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        if (objects[i]->IntersectRay(from, through, hit, view)) {
            object = objects[i].get();
            return true;
        }
    return false;
}

void CSceneNew::AttachRenderer(renderer::IRenderer* r, renderer::IFontRenderer* font,
                               ICameraView* view)
{
    if (m_introduced.find(view) != m_introduced.end())
        return;
    if (!m_introduced.insert(view).second)
        return; // out of memory: the next call tries again
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->AttachRenderer(r, font, view);
}

void CSceneNew::ApplyStyle(ICameraView* view, const IStyleContainer* style)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->ApplyStyle(view, style);
}

bool CSceneNew::ContainsObject(const IGraphicObject* object) const
{
    if (!object)
        return false;
    for (uint64 i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].get() == object)
            return true;
    return false;
}

bool CSceneNew::NotifyLayers(ICameraView* view, int32 argument)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->NotifyLayers(view, argument);
    return true;
}

bool CSceneNew::CompleteTiles(ICameraView* view, int32 argument)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->CompleteTiles(view, argument);
    return true;
}

void CSceneNew::OnCameraViewErased(ICameraView* view)
{
    const TObjectList objects = Snapshot();
    for (uint64 i = 0; i < objects.size(); ++i)
        objects[i]->OnCameraViewErased(view);
    auto it = m_introduced.find(view);
    if (it != m_introduced.end())
        m_introduced.erase(it);
}

// ---- objects ----

IGraphicObject* CSceneNew::GetObjectById(uint64 id) const
{
    for (uint64 i = 0; i < m_objects.size(); ++i)
        if (m_objects[i]->GetId() == id)
            return m_objects[i].get();
    return nullptr;
}

shared_ptr<IGraphicObject> CSceneNew::GetObject(uint64 id) const
{
    for (uint64 i = 0; i < m_objects.size(); ++i)
        if (m_objects[i]->GetId() == id)
            return m_objects[i];
    return shared_ptr<IGraphicObject>();
}

IGraphicObject* CSceneNew::GetNearestObject(const Vec3<double>& point) const
{
    IGraphicObject* nearest = nullptr;
    double best = 0.0;
    const int32 n = GetObjectCount();
    for (int32 i = 0; i < n; ++i) {
        IGraphicObject* object = GetObjectById(uint64(i));
        if (!object)
            continue;
        const double d = point.Distance(object->GetCenter());
        if (!nearest || d < best) {
            nearest = object;
            best = d;
        }
    }
    return nearest;
}

void CSceneNew::AddObject(const shared_ptr<IGraphicObject>& object)
{
    if (!object || !m_objects.push_back(object))
        return;
    if (m_objects.size() >= 2)
        object->SetParent(m_objects[0].get());
    m_introduced.clear();
}

void CSceneNew::RemoveObject(const shared_ptr<IGraphicObject>& object)
{
    for (uint64 i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] != object)
            continue;
        const shared_ptr<IGraphicObject> keep = m_objects[i]; // lives until the cameras let go
        m_objects.erase(&m_objects[i]);
        for (auto it = m_cameras.begin(); it != m_cameras.end(); ++it)
            if (it->second && it->second->GetParent() == keep.get())
                it->second->ClearParent();
        m_introduced.clear();
        return;
    }
}

int32 CSceneNew::RemoveObjectById(uint64 id)
{
    for (uint64 i = 0; i < m_objects.size(); ++i)
        if (m_objects[i]->GetId() == id) {
            const shared_ptr<IGraphicObject> keep = m_objects[i];
            m_objects.erase(&m_objects[i]);
            m_introduced.clear();
            return 0;
        }
    return -1;
}

void CSceneNew::RemoveObjectTexture(uint64 id, int32 value)
{
    const shared_ptr<IGraphicObject> object = GetObject(id);
    if (!object)
        return;
    object->RemoveTexture(0, 0, value);
    m_introduced.clear();
}

bool CSceneNew::RemoveObjectLayer(int64 layerId, uint64 objectId, ICameraView* view)
{
    const shared_ptr<IGraphicObject> object = GetObject(objectId);
    return object ? object->RemoveLayer(layerId, view) : false;
}

bool CSceneNew::MoveObjectLayer(int64 layerId, int64 otherLayerId, uint64 objectId,
                                ICameraView* view)
{
    const shared_ptr<IGraphicObject> object = GetObject(objectId);
    return object ? object->MoveLayer(layerId, otherLayerId, view) : false;
}

// ---- notifications ----

void CSceneNew::NotifySceneChanged()
{
    Notify(KChannelScene, 0, KExtra);
}

void CSceneNew::NotifyLabels(int32 value, int32 extra)
{
    Notify(KChannelLabels, value, extra);
}

void CSceneNew::NotifyLabelsChanged()
{
    Notify(KChannelLabels, 1, KExtra);
}

void CSceneNew::NotifyRedraw()
{
    Notify(KChannelRedraw, 1, KExtra);
}

float CSceneNew::GetLastFrameTime()
{
    return m_frameTime ? float(m_frameTime->GetLastFrameTime()) : 0.0f;
}

void CSceneNew::NotifyObjectMoved(ISceneNode* object)
{
    UpdateNotifier::NotifyObjectMoved(object, KChannelRedraw, 1);
}

bool CSceneNew::GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                                    int64 objectId)
{
    IGraphicObject* object = FindObject(objectId);
    if (!object)
        return false;
    object->GeoToWorldOnTerrain(view, lon, lat, out, 0);
    return true;
}

bool CSceneNew::IsPointFacingCamera(ICamera* camera, const Vec3<double>& point, int64 objectId)
{
    const CAmbrel* globe = dynamic_cast<const CAmbrel*>(FindObject(objectId));
    return globe && camera ? globe->IsFacingCamera(point, *camera) : false;
}

shared_ptr<Camera> CSceneNew::GetCameraShared(uint32 id)
{
    int32 code = 0;
    return GetCamera(id, code);
}

// ---- cameras ----

TSceneResult<Camera> CSceneNew::MakeCamera(uint32 id, const Vec3<double>& position,
                                           const Quat<double>& orientation, const StringW& name)
{
    TSceneResult<Camera> result;
    shared_ptr<Camera> camera = make_shared<Camera>(m_cameraClock);
    // Out of memory: no entry is left behind for later operations to find.
    if (!camera || !m_cameras.insert(id, camera).second) {
        result.code = -5;
        return result;
    }
    camera->SetPosition(position);
    camera->SetOrientation(orientation);
    IGraphicObject* first = m_objects.empty() ? nullptr : m_objects[0].get();
    camera->Init(dynamic_cast<CAmbrel*>(first), name, int32(id));
    if (first)
        camera->SetParent(first);
    result.object = camera;
    result.code = 0;
    return result;
}

TSceneResult<Camera> CSceneNew::CreateCamera(const Vec3<double>& position,
                                             const Quat<double>& orientation, const StringW& name)
{
    const uint32 id = m_cameras.size() == 0 ? 1u : (--m_cameras.end())->first + 1u;
    TSceneResult<Camera> result = MakeCamera(id, position, orientation, name);
    if (result.object)
        result.code = int32(id);
    return result;
}

TSceneResult<Camera> CSceneNew::CreateCameraWithId(int32 id, const Vec3<double>& position,
                                                   const Quat<double>& orientation,
                                                   const StringW& name)
{
    uint32 key = uint32(id);
    if (id == -1)
        key = m_cameras.size() == 0 ? 0u : (--m_cameras.end())->first + 1u;
    else if (m_cameras.find(key) != m_cameras.end()) {
        TSceneResult<Camera> taken;
        taken.code = -4;
        return taken;
    }
    return MakeCamera(key, position, orientation, name);
}

int32 CSceneNew::RemoveCamera(uint32 id)
{
    auto it = m_cameras.find(id);
    if (it == m_cameras.end())
        return -1;
    if (it->second.use_count() > 1)
        return -2;
    m_cameras.erase(it);
    return 0;
}

int32 CSceneNew::RemoveCamera(const Camera* camera)
{
    for (auto it = m_cameras.begin(); it != m_cameras.end(); ++it)
        if (it->second.get() == camera)
            return RemoveCamera(it->first);
    return -1;
}

shared_ptr<Camera> CSceneNew::GetCamera(uint32 id)
{
    auto it = m_cameras.find(id);
    return it == m_cameras.end() ? shared_ptr<Camera>() : it->second;
}

shared_ptr<Camera> CSceneNew::GetCamera(uint32 id, int32& code)
{
    shared_ptr<Camera> camera = GetCamera(id);
    code = camera ? 0 : -1;
    return camera;
}

TSceneResult<Camera> CSceneNew::GetFirstCamera()
{
    TSceneResult<Camera> result;
    if (m_cameras.size() == 0)
        return result;
    result.object = m_cameras.begin()->second;
    result.code = 0;
    return result;
}

// ---- scene manager ----

shared_ptr<CSceneNew> CSceneManager::CreateScene(uint32 id)
{
    shared_ptr<CSceneNew> scene = make_shared<CSceneNew>(id);
    if (scene && !m_scenes.push_back(scene))
        return shared_ptr<CSceneNew>();
    return scene;
}

} // namespace zp
