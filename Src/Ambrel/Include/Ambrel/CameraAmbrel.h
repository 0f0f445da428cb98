#pragma once

// CAmbrelDataCameraSpecific: what the globe keeps for one camera view that shows it. It ties the
// view, its camera, the renderer that draws it and the view's layer factory together, owns the
// tile renders of the visible tiles (ordered by tile id, so entries stay put while shared),
// answers the tile queries of the culler and the labels (enclosures, heights, visibility), the
// picks against terrain and globe, and steps the globe-stepped camera movements.
//
// Units: scene points in globe units (the globe is centred at the origin with radius 1); integer
// coordinates are degrees x 3,200,000 (x longitude, y latitude); heights are 1/32 m.
//
// The layer factory is reached through ITileLayerFactory (its elevation flag and the height
// box of a tile); without one the globe is flat: heights 0, no terrain picks.
//
// Threads: the render thread only.

#include "Ambrel/GraphicStash.h"

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace renderer {
class IRenderer;
}

namespace zp {

class C3DCameraView;
class CAmbrel;
class CCuller;
class CTileRender;
class Camera;
class ICameraView;
class ISceneUpdateNotifier;
class MapOperations;

// What the record asks of the view's layer factory.
class ITileLayerFactory
{
public:
    virtual ~ITileLayerFactory() = default;
    // Whether 3-D terrain is shown.
    virtual bool HasElevation() const = 0;
    // The tile's lower and upper height (1/32 m) and the id of the tile that holds the data
    // (-1: none); false when the heights are not known yet.
    virtual bool GetAABox(uint64 tileId, int32& lower, int32& upper, int64& dataTile) = 0;
};

// Told of tiles whose data a view needs before it can refine them (the layer factory's tile
// requests). Render thread.
class ITileRequestListener
{
public:
    virtual ~ITileRequestListener() = default;
    virtual void OnTileRequested(uint64 tileId) = 0;
};

class CAmbrelDataCameraSpecific : public IGraphicStashOwner, public zpAlloc
{
public:
    using TTileRenders = map<uint64, shared_ptr<CTileRender>>;
    using TTileEntry = TTileRenders::iterator;

    static constexpr int32 KLevels = 18;
    // Enclosure buffers hold at least this many points.
    static constexpr int32 KMaxEnclosurePoints = 18;
    // The answer of the picks for a ray that hits nothing.
    static const Vec3<double> KNoHit;

    // The process-wide tile size table: T(0) = 192,020,480 units, each level half the one above.
    static const uint32* TileSizes();

    CAmbrelDataCameraSpecific(ISceneUpdateNotifier* notifier, CAmbrel* globe,
                              MapOperations* operations);
    ~CAmbrelDataCameraSpecific() override;

    // Wiring when the globe makes the record for a view: renderer, view and its camera, the level
    // size table, an empty tile-render map. The view must be a C3DCameraView.
    void Wire(renderer::IRenderer* renderer, ICameraView* view);
    void SetLayerFactory(const shared_ptr<ITileLayerFactory>& factory) { m_layerFactory = factory; }
    // The view's culler, made by Wire (deepest level 23).
    CCuller* GetCuller() const { return m_culler.get(); }
    // The view's level: the deepest level of the culler's last selection.
    int32 GetViewLevel() const;
    ITileLayerFactory* GetLayerFactory() const { return m_layerFactory.get(); }
    bool HasElevation() const { return m_layerFactory && m_layerFactory->HasElevation(); }

    ICameraView* GetCameraView() const { return m_view; }
    C3DCameraView* GetView3D() const { return m_view3D; }
    Camera* GetCamera() const { return m_camera; }
    CAmbrel* GetGlobe() const { return m_globe; }
    renderer::IRenderer* GetRenderer() const { return m_renderer; }
    MapOperations* GetMapOperations() const { return m_operations; }

    // ---- tile renders ----
    // The entry of the tile's render, made (with its rectangle) unless findOnly; End() when
    // findOnly finds nothing or the render cannot be made.
    TTileEntry GetOrCreateTileRender(uint64 tileId, bool findOnly);
    void RemoveTileRender(uint64 tileId);
    TTileEntry End() { return m_tileRenders->end(); }
    TTileRenders& GetTileRenders() { return *m_tileRenders; }

    // ---- tile heights and enclosures ----
    int32 GetTileMinHeight(uint64 tileId);
    void GetTileHeights(uint64 tileId, int32 heights[2]);
    int32 GetTileMidHeight(uint64 tileId);
    // Points whose hull encloses the tile (coarse: 2 x 2 grid and centre; fine: 4 x 4 flat or
    // 3 x 3 at two heights), written into points (KMaxEnclosurePoints x 3 doubles). No allocation.
    bool GetTileEnclosure(uint64 tileId, double* points, int32& midHeight, int32& numPoints,
                          bool fine);
    // Whether a rectangle of the tile can be seen in the view.
    bool IsRectVisible(uint64 tileId, const int32 rect[4], ICameraView* view);

    // ---- picks ----
    // The terrain point under the pixel; KNoHit when nothing is hit.
    Vec3<double> ScreenToTerrain(int32 x, int32 y, ICameraView* view);
    // The same with the globe's ball without terrain (the globe's ScreenToWorld).
    Vec3<double> ScreenToWorld(int32 x, int32 y, ICameraView* view) { return ScreenToTerrain(x, y, view); }
    // First terrain or globe point on the ray from `from` towards `to`.
    bool IntersectRay(const Vec3<double>& from, const Vec3<double>& to, Vec3<double>& out);
    bool PickSurface(const Vec3<double>& from, const Vec3<double>& to, Vec3<double>& out)
    {
        return IntersectRay(from, to, out);
    }
    // Whether a point projected at the screen position is not hidden behind the surface there:
    // its distance from the camera is below 1.05 x the distance of the surface under the pixel.
    bool IsPointVisible(const Vec2<double>& screen, const Vec3<double>& point, ICameraView* view,
                        const Vec3<double>& cameraPosition);

    // ---- per-frame values (stored by the globe's update) ----
    void SetPixelsPerUnit(float v) { m_pixelsPerUnit = v; }
    float GetPixelsPerUnit() const { return m_pixelsPerUnit; }
    void SetUnitsPerPixel(float v) { m_unitsPerPixel = v; }
    float GetUnitsPerPixel() const { return m_unitsPerPixel; }
    void SetLevel(int32 level) { m_level = level; }
    int32 GetLevel() const { return m_level; }
    void SetAltitude(float metres) { m_altitude = metres; }
    float GetAltitude() const { return m_altitude; }
    // Globe units per level-size unit at level index (0 outside 0..17).
    float GetLevelSize(int32 index) const;

    void NotifyTile(uint64 tileId);
    // A tile listed by a north-up view before its elevation range is known (level 14): passed
    // to the tile request listener, and the view is marked for a redraw once it arrives.
    void ReportMissingElevation(uint64 tileId);
    void SetTileRequestListener(ITileRequestListener* listener) { m_tileRequests = listener; }
    bool IsRedrawMarked() const { return m_redrawMarked; }
    void ClearRedrawMark() { m_redrawMarked = false; }
    // The integer setting of the view's scene view that the tile texture pass reads (0: the
    // base view); set by the scene view's owner.
    void SetSceneViewSetting(int32 setting) { m_sceneViewSetting = setting; }
    int32 GetSceneViewSetting() const { return m_sceneViewSetting; }

    // ---- camera steps (CameraAmbrelSteps.cpp) ----
    // Picks the step of the camera's flight kind (1, 16, 256, 8192, 12288, 12297, 20480),
    // releasing the previous one, and runs it; false for other kinds or no camera.
    bool StepCamera();
    bool HasStepFunction() const { return !m_step.empty(); }
    // The longest move of one fly-over step in metres (0: no limit).
    void SetFlyOverMaxStep(double metres) { m_flyOverMaxStepM = metres; }
    double GetFlyOverMaxStep() const { return m_flyOverMaxStepM; }

    // ---- IGraphicStashOwner ----
    void InvalidateTiles(uint64 tileId) override;
    void RequestNextFrame() override;
    void NotifyUpdateListener(uint64 objectKey, uint64 providerKey) override;

private:
    // Common timing of the animated steps: false (stale or not yet started handled by caller).
    bool StepZoom();
    bool StepCruise();
    bool StepFlyOver();
    bool StepOrient();
    bool StepOrbit();
    bool StepOrbitCamera();
    bool StepPath();
    // The fly-over's altitude (metres) at now, eased from the running easing's start towards
    // the height over the ground below.
    double FlyOverAltitude(int64 now, double current, double ground);
    // The fly-over's reference orbit: the camera looks at its reference position.
    void PlaceAtReferenceOrbit(const Vec3<double>& centre);
    // t of the skeleton: false when the animation has not started yet (answer true then).
    bool Progress(int32 mode, double& t, int64& elapsed);
    void Redraw();
    bool TerrainHit(const Vec3<double>& origin, const Vec3<double>& direction, Vec3<double>& out);
    bool BallHit(const Vec3<double>& origin, const Vec3<double>& direction, Vec3<double>& out) const;
    void Heights(uint64 tileId, int32& lower, int32& upper, int64& dataTile, bool& result);

    vector<float> m_levelSizes;
    MapOperations* m_operations;                 // not owned
    shared_ptr<CCuller> m_culler;
    shared_ptr<ITileLayerFactory> m_layerFactory;
    shared_ptr<TTileRenders> m_tileRenders;
    ICameraView* m_view = nullptr;               // not owned
    C3DCameraView* m_view3D = nullptr;           // not owned
    Camera* m_camera = nullptr;                  // not owned
    ISceneUpdateNotifier* m_notifier;            // not owned, may be null
    CAmbrel* m_globe;                            // not owned
    renderer::IRenderer* m_renderer = nullptr;   // not owned
    float m_pixelsPerUnit = 0.0f;
    float m_unitsPerPixel = 0.0f;
    int32 m_level = 0;
    int32 m_sceneViewSetting = 0;
    ITileRequestListener* m_tileRequests = nullptr; // not owned
    bool m_redrawMarked = false;
    float m_altitude = 0.0f; // metres
    function<bool> m_step;
    int64 m_lastStepMs = 0; // the cruise's previous step
    double m_flyOverMaxStepM = 0.0;
    double m_flyOverHeightStart = 0.0; // metres, where the running height easing began
    bool m_flyOverRising = false;      // the running height easing's direction
    int64 m_flyOverEaseMs = -1;        // the height change time the easing above belongs to
};

} // namespace zp
