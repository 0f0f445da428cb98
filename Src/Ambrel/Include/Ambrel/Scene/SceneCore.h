#pragma once

// What the camera view asks of the map scene around it:
//   ISceneCore      the scene core of the map view, the view's picking provider, attached every
//                   frame (AttachScene): what a ray hits, the globe object under a point, and
//                   the altitude that the globe object's per-view data reports for a view;
//   IPickedObject   what a pick or the globe query answers: a centre and a radius;
//   ICameraViewListener  the map view, told whenever the focus point changes.
// The map scene implements them; tests stand in with a unit ball.
// The scene (CSceneNew, Ambrel/SceneNew.h) is the one full ISceneCore: beside the camera view's
// three questions it drives its graphic objects through the frame for the views that show it.
// Those scene operations answer neutral values here (false, null, nothing done), so that a
// stand-in need only answer the camera view.
//
// Threads: the scene's render thread.

#include "Ambrel/Scene/UpdateNotifier.h"

#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

namespace zp {

class ICameraView;
class ICamera;
class Camera;
class IGraphicObject;
class IStyleContainer;
class NCLabeller;        // the labeller of a map view (label placement)
struct TSceneFrameInfo; // the scene view's per-frame record, passed through to the objects

// Which object has the focus: -1 none.
class IFocusedObject
{
public:
    virtual ~IFocusedObject() = default;
    virtual int32 GetFocusedObjectId() { return -1; }
};

class IPickedObject
{
public:
    virtual ~IPickedObject() = default;
    virtual Vec3<double> GetCenter() const = 0;
    virtual double GetRadius() const = 0;
};

// One pick's answer.
struct TScenePick
{
    Vec3<double> point;              // the hit in scene units
    IPickedObject* object = nullptr; // what was hit, not owned
    // The screen row (pixels) the scene core reports with its hit; the refined pick below the
    // centre moves towards it.
    double row = 0.0;
};

class ISceneCore : public IFocusedObject, public UpdateNotifier
{
public:
    ~ISceneCore() override = default;
    // The ray from rayNear through rayFar: true with the first hit.
    virtual bool Pick(const Vec3<double>& rayNear, const Vec3<double>& rayFar, TScenePick& hit,
                      ICameraView* view) = 0;
    // The globe object under a scene point, or null.
    virtual IPickedObject* GlobeUnder(const Vec3<double>& point) = 0;
    // Metres, as the globe object's per-view data of this view reports it; 0 without one.
    virtual double GetViewAltitude(ICameraView* view) = 0;

    // ---- the scene's frame and object operations (CSceneNew) ----
    virtual bool UpdateObjects(ICameraView*, ICamera*, const TSceneFrameInfo*) { return false; }
    virtual bool DrawObjects(renderer::IRenderer*, ICameraView*, ICamera*) { return false; }
    virtual bool DrawLateObjects(renderer::IRenderer*, ICameraView*, ICamera*) { return false; }
    virtual void DrawCameraAxes(renderer::IRenderer*, ICamera* current, ICameraView*) {}
    virtual void CollectLabels(ICameraView*, ICamera*, NCLabeller*) {}
    virtual bool PickObject(const Vec3<double>& from, const Vec3<double>& through,
                            Vec3<double>& hit, IGraphicObject*& object, ICameraView*)
    {
        object = nullptr;
        return false;
    }
    virtual void AttachRenderer(renderer::IRenderer*, renderer::IFontRenderer*, ICameraView*) {}
    virtual void ApplyStyle(ICameraView*, const IStyleContainer*) {}
    virtual bool ContainsObject(const IGraphicObject*) const { return false; }
    virtual bool NotifyLayers(ICameraView*, int32) { return false; }
    virtual shared_ptr<Camera> GetCamera(uint32) { return shared_ptr<Camera>(); }
    virtual int32 GetObjectCount() const { return 0; }
    virtual IGraphicObject* GetObjectById(uint64) const { return nullptr; }
    virtual IGraphicObject* GetNearestObject(const Vec3<double>&) const { return nullptr; }
    virtual bool CompleteTiles(ICameraView*, int32) { return false; }
    virtual void AddObject(const shared_ptr<IGraphicObject>&) {}
    virtual void RemoveObject(const shared_ptr<IGraphicObject>&) {}
    virtual void RemoveObjectTexture(uint64, int32) {}
    virtual bool RemoveObjectLayer(int64, uint64, ICameraView*) { return false; }
    virtual bool MoveObjectLayer(int64, int64, uint64, ICameraView*) { return false; }
    virtual void OnCameraViewErased(ICameraView*) {}
};

class ICameraViewListener
{
public:
    virtual ~ICameraViewListener() = default;
    // The two focus-change notifications, always in this order.
    virtual void OnFocusPointChanging(ICameraView* view) = 0;
    virtual void OnFocusPointChanged(ICameraView* view) = 0;
};

} // namespace zp
