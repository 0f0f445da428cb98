#pragma once

// Graphic objects: everything the scene draws (the globe, mesh objects). The scene keeps them in
// a list of shared pointers and drives them through these operations, one camera view at a time
// (a view is a camera view pointer; a renderer belongs to the view that draws). Operations that
// are not pure answer the neutral value given beside them, so an object overrides only what it
// does. GetCenter and GetRadius come from IPickedObject: a pick answers the object itself.
//
// Heights are signed 32-bit values in 1/32 m; geographic degrees are (longitude, latitude).
//
// Threads: the render thread that draws the scene; no locks.

#include "Ambrel/Scene/SceneCore.h"
#include "Ambrel/Scene/SceneNode.h"

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class ISceneUpdateNotifier;
class ILayerSource; // a data source that asks for a layer of its own (markers, paths, overlays)

// Told when a camera view goes away, so that per-view records can go too.
class INotifyCameraViewErased
{
public:
    virtual ~INotifyCameraViewErased() = default;
    virtual void OnCameraViewErased(ICameraView* view) {}
};

class IGraphicObject : public SceneNode, public IPickedObject, public INotifyCameraViewErased
{
public:
    explicit IGraphicObject(uint64 id = 0) : m_id(id) {}
    ~IGraphicObject() override = default;

    // Prepares the object; the scene lists an object only when this answers true.
    virtual bool Init() = 0;
    // Applies the object's node of the scene resource.
    virtual bool Configure(const IStyleContainer* node, float scale, double value) { return true; }
    // Per-frame work before drawing; false stops the scene's update of the later objects.
    virtual bool Update(ICameraView* view, ICamera* camera, const TSceneFrameInfo* frame) = 0;
    // Drawn in the scene's main pass (late-pass flag 0) or its late pass (flag 1).
    virtual bool Draw(renderer::IRenderer* renderer, ICameraView* view, ICamera* camera) = 0;
    // Drawn after every object's Draw.
    virtual bool DrawLate(renderer::IRenderer* renderer, ICameraView* view, ICamera* camera)
    {
        return false;
    }
    virtual bool CompleteTiles(ICameraView* view, int32 argument) { return true; }
    virtual bool NotifyLayers(ICameraView* view, int32 argument) { return true; }
    virtual void CollectLabels(ICameraView* view, int32 argument, NCLabeller* labeller) {}
    virtual void SetCenter(const Vec3<double>& centre) = 0;
    virtual void DrawTileDebug(ICameraView* view) {}
    virtual void DrawFootprintDebug(ICameraView* view) {}
    virtual void DrawTileIdsDebug(ICameraView* view, renderer::IFontRenderer* font) {}
    // Introduces the renderer (and its font renderer) that draws the view.
    virtual void AttachRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* font,
                                ICameraView* view) = 0;
    virtual void ApplyStyle(ICameraView* view, const IStyleContainer* style) = 0;
    virtual int32 GetLevel(ICameraView* view) { return -1; }
    virtual double LevelToDistance(float level, bool fine) const { return -1.0; }
    virtual float DistanceToLevel(double distance, bool fine) const { return -1.0f; }
    virtual double GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                                       int32 argument)
    {
        return 0.0;
    }
    virtual int32 GetTerrainHeight(ICameraView* view, double lon, double lat, bool flag,
                                   int32 argument)
    {
        return 0;
    }
    virtual bool HasElevation(ICameraView* view) { return false; }
    virtual int32 GetWorldPointHeight(ICameraView* view, const Vec3<double>& point, int32 argument)
    {
        return 2147483647;
    }
    virtual bool ScreenToTerrain(const Vec2<double>& screen, ICameraView* view, int32 value,
                                 Vec3<double>& out)
    {
        return false;
    }
    // The scene's pick test along the ray from `from` through `through`.
    virtual bool IntersectRay(const Vec3<double>& from, const Vec3<double>& through,
                              Vec3<double>& hit, ICameraView* view)
    {
        return false;
    }
    virtual bool RemoveLayer(int64 layerId, ICameraView* view) { return false; }
    virtual bool MoveLayer(int64 layerId, int64 otherLayerId, ICameraView* view) { return false; }
    virtual bool SetLayerFlag(uint8 flag, int64 layerId, ICameraView* view) { return false; }
    virtual bool GetLayerFlag(int64 layerId, ICameraView* view) { return false; }
    virtual int64 AddLayer(ILayerSource* source, ICameraView* view, int32 value) { return -1; }
    virtual bool GetPixelScales(float& pixelsPerUnit, float& unitsPerPixel, ICameraView* view)
    {
        return false;
    }
    // The texture removal the scene asks for by object id (mesh objects: index, group).
    virtual void RemoveTexture(int32 index, int32 group, int32 value) {}
    // Appends the ids of the layers whose style name is `name`; true when the list is not empty.
    virtual bool FindLayerIds(const StringW& name, vector<int64>& ids, ICameraView* view)
    {
        return false;
    }
    virtual void GetLevelRange(int32& minimum, float& maximum, bool fine) const {}

    // ---- the object's own data ----
    uint64 GetId() const { return m_id; }
    void SetId(uint64 id) { m_id = id; }
    // The scene's notifier interface (not owned), set by whoever places the object.
    ISceneUpdateNotifier* GetUpdateNotifier() const { return m_notifier; }
    void SetUpdateNotifier(ISceneUpdateNotifier* notifier) { m_notifier = notifier; }
    // 0: drawn in the scene's main pass; 1: in its late pass.
    uint8 GetLatePass() const { return m_latePass; }
    void SetLatePass(uint8 latePass) { m_latePass = latePass; }
    const StringW& GetName() const { return m_name; }
    void SetName(const StringW& name) { m_name = name; }

private:
    uint64 m_id;
    ISceneUpdateNotifier* m_notifier = nullptr; // not owned
    uint8 m_latePass = 0;
    StringW m_name;
};

} // namespace zp
