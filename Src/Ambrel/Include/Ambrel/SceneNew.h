#pragma once

// The scene: what views show. CSceneNew keeps the graphic objects (in the order they were added)
// and the cameras (by id), drives every object through the frame for the views that show it,
// introduces each camera view's renderer to the objects once, and tells its listeners (the
// views) on channel 0 (the scene or a layer changed), 1 (redraw) and 2 (labels) when something
// changed. One object implements the three interfaces: ISceneCore (the views' frame calls and
// the camera view's picks, Scene/SceneCore.h), ISceneUpdateNotifier (what objects call back) and
// IScene (camera and object management).
//
// Result codes: 0 or a new id on success, -1 not found, -2 still held elsewhere, -4 the id is
// taken, -5 creation failed.
//
// Threads: no locks; callers serialise. Frame operations come from the views on the render
// thread; camera and object management from the scene main controller.

#include "Ambrel/GraphicObject.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/SceneCore.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

// The duration of a view's last update-and-draw cycle, milliseconds.
class FrameTimeInfo
{
public:
    virtual ~FrameTimeInfo() = default;
    virtual double GetLastFrameTime() = 0;
};

// What graphic objects call on their scene.
class ISceneUpdateNotifier
{
public:
    virtual ~ISceneUpdateNotifier() = default;
    // Channel 0 listeners, then the callback.
    virtual void NotifySceneChanged() = 0;
    // Channel 2 with (value, extra), then the callback.
    virtual void NotifyLabels(int32 value, int32 extra) = 0;
    virtual void NotifyLabelsChanged() = 0;
    // Channel 1 listeners, then the callback.
    virtual void NotifyRedraw() = 0;
    // Milliseconds of the frame-time source's last frame; 0 without one.
    virtual float GetLastFrameTime() = 0;
    virtual void NotifyObjectMoved(ISceneNode* object) = 0;
    virtual bool GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                                     int64 objectId)
    {
        return false;
    }
    virtual bool IsPointFacingCamera(ICamera* camera, const Vec3<double>& point, int64 objectId)
    {
        return false;
    }
    virtual shared_ptr<Camera> GetCameraShared(uint32 id) { return shared_ptr<Camera>(); }
};

// A shared pointer with a result code.
template <class T> struct TSceneResult
{
    shared_ptr<T> object;
    int32 code = -1;
};

class IScene
{
public:
    using TCameraMap = map<uint32, shared_ptr<Camera>>;
    using TObjectList = vector<shared_ptr<IGraphicObject>>;

    virtual ~IScene() = default;
    // Id = greatest id + 1 (1 without cameras); the code holds the new id.
    virtual TSceneResult<Camera> CreateCamera(const Vec3<double>& position,
                                              const Quat<double>& orientation,
                                              const StringW& name) = 0;
    // Id -1: greatest id + 1 (0 without cameras); a taken id gives -4.
    virtual TSceneResult<Camera> CreateCameraWithId(int32 id, const Vec3<double>& position,
                                                    const Quat<double>& orientation,
                                                    const StringW& name) = 0;
    virtual int32 RemoveCamera(uint32 id) = 0;
    virtual int32 RemoveCamera(const Camera* camera) = 0;
    // The camera and 0, or empty and -1 (ISceneCore's GetCamera answers without the code).
    virtual shared_ptr<Camera> GetCamera(uint32 id, int32& code) = 0;
    virtual TSceneResult<Camera> GetFirstCamera() = 0;
    virtual TCameraMap GetCameras() const = 0;
    virtual const TObjectList& GetObjects() const = 0;
    virtual shared_ptr<IGraphicObject> GetObject(uint64 id) const = 0;
    virtual int32 RemoveObjectById(uint64 id) = 0;
    virtual void SetUserValue(uint64 value) = 0;
    virtual uint64 GetUserValue() const = 0;
};

class CSceneNew final : public ISceneCore, public ISceneUpdateNotifier, public IScene, public zpAlloc
{
public:
    explicit CSceneNew(uint32 id = 0) : m_id(id) {}
    // Cameras released, introduced views forgotten, objects released in list order, then the
    // listener lists and callback.
    ~CSceneNew() override;

    uint32 GetSceneId() const { return m_id; }
    // The view whose frame time the scene reports (not owned); null for none.
    void SetFrameTimeSource(FrameTimeInfo* source) { m_frameTime = source; }
    // The object at a list position; null outside the list.
    IGraphicObject* GetObjectAt(int32 index) const;

    // ---- ISceneCore: the camera view's questions ----
    bool Pick(const Vec3<double>& rayNear, const Vec3<double>& rayFar, TScenePick& hit,
              ICameraView* view) override;
    IPickedObject* GlobeUnder(const Vec3<double>& point) override;
    double GetViewAltitude(ICameraView* view) override;

    // ---- ISceneCore: frame and objects ----
    bool UpdateObjects(ICameraView* view, ICamera* camera, const TSceneFrameInfo* frame) override;
    bool DrawObjects(renderer::IRenderer* renderer, ICameraView* view, ICamera* camera) override;
    bool DrawLateObjects(renderer::IRenderer* renderer, ICameraView* view,
                         ICamera* camera) override;
    void DrawCameraAxes(renderer::IRenderer* renderer, ICamera* current,
                        ICameraView* view) override;
    void CollectLabels(ICameraView* view, ICamera* camera, NCLabeller* labeller) override;
    bool PickObject(const Vec3<double>& from, const Vec3<double>& through, Vec3<double>& hit,
                    IGraphicObject*& object, ICameraView* view) override;
    void AttachRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* font,
                        ICameraView* view) override;
    void ApplyStyle(ICameraView* view, const IStyleContainer* style) override;
    bool ContainsObject(const IGraphicObject* object) const override;
    bool NotifyLayers(ICameraView* view, int32 argument) override;
    // The camera under the id, or empty. Unlike a map lookup this enters nothing, so a later
    // CreateCameraWithId of the id still succeeds.
    shared_ptr<Camera> GetCamera(uint32 id) override;
    int32 GetObjectCount() const override { return int32(m_objects.size()); }
    IGraphicObject* GetObjectById(uint64 id) const override;
    // Among the objects with ids 0 .. count - 1, the one whose centre is nearest; first on ties.
    IGraphicObject* GetNearestObject(const Vec3<double>& point) const override;
    bool CompleteTiles(ICameraView* view, int32 argument) override;
    void AddObject(const shared_ptr<IGraphicObject>& object) override;
    void RemoveObject(const shared_ptr<IGraphicObject>& object) override;
    void RemoveObjectTexture(uint64 id, int32 value) override;
    bool RemoveObjectLayer(int64 layerId, uint64 objectId, ICameraView* view) override;
    bool MoveObjectLayer(int64 layerId, int64 otherLayerId, uint64 objectId,
                         ICameraView* view) override;
    void OnCameraViewErased(ICameraView* view) override;

    // ---- ISceneUpdateNotifier ----
    void NotifySceneChanged() override;
    void NotifyLabels(int32 value, int32 extra) override;
    void NotifyLabelsChanged() override;
    void NotifyRedraw() override;
    float GetLastFrameTime() override;
    void NotifyObjectMoved(ISceneNode* object) override;
    bool GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                             int64 objectId) override;
    bool IsPointFacingCamera(ICamera* camera, const Vec3<double>& point, int64 objectId) override;
    shared_ptr<Camera> GetCameraShared(uint32 id) override;

    // ---- IScene ----
    TSceneResult<Camera> CreateCamera(const Vec3<double>& position,
                                      const Quat<double>& orientation,
                                      const StringW& name) override;
    TSceneResult<Camera> CreateCameraWithId(int32 id, const Vec3<double>& position,
                                            const Quat<double>& orientation,
                                            const StringW& name) override;
    int32 RemoveCamera(uint32 id) override;
    int32 RemoveCamera(const Camera* camera) override;
    shared_ptr<Camera> GetCamera(uint32 id, int32& code) override;
    TSceneResult<Camera> GetFirstCamera() override;
    TCameraMap GetCameras() const override { return m_cameras; }
    const TObjectList& GetObjects() const override { return m_objects; }
    shared_ptr<IGraphicObject> GetObject(uint64 id) const override;
    int32 RemoveObjectById(uint64 id) override;
    void SetUserValue(uint64 value) override { m_userValue = value; }
    uint64 GetUserValue() const override { return m_userValue; }

    // The clock of the cameras the scene makes from now on (tests); null: the system clock.
    void SetCameraClock(ITimerClock* clock) { m_cameraClock = clock; }

private:
    // Object id -1 means 0.
    IGraphicObject* FindObject(int64 id) const;
    // Makes, stores and sets up a camera under a free id.
    TSceneResult<Camera> MakeCamera(uint32 id, const Vec3<double>& position,
                                    const Quat<double>& orientation, const StringW& name);
    // A copy of the list: an object that a call removes lives until the walk ends.
    TObjectList Snapshot() const { return m_objects; }

    uint32 m_id;
    FrameTimeInfo* m_frameTime = nullptr; // not owned
    TObjectList m_objects;
    set<ICameraView*> m_introduced;
    TCameraMap m_cameras;
    uint64 m_userValue = 0;
    ITimerClock* m_cameraClock = nullptr; // not owned
};

// The scenes of the process, made on request by scene id.
class CSceneManager : public zpAlloc
{
public:
    // A new scene appended to the list; empty when out of memory.
    shared_ptr<CSceneNew> CreateScene(uint32 id);
    const vector<shared_ptr<CSceneNew>>& GetScenes() const { return m_scenes; }

private:
    vector<shared_ptr<CSceneNew>> m_scenes;
};

} // namespace zp
