#pragma once

// The globe: the graphic object that carries the map. Scene units: one world unit is one Earth
// radius (6,371,000 m); the globe is centred at its centre (the origin by default) with its
// radius (1 by default), the z axis to the North Pole and longitude 0 in the x-z plane.
// Integer geographic coordinates are degrees x 3,200,000; heights are 1/32 m.
//
// Level tables tie map levels to camera distances in metres: coarse levels 0-17 with
// d(17) = 100 x level scale, fine levels 0-20 with d(20) = 12 x level scale, each lower level
// doubling the distance.
//
// The globe keeps one RenderContainer per renderer that draws it (made by AttachRenderer,
// dropped with the renderer's last camera view) and one per-camera record per camera view (made
// on demand once the view has a renderer). A RenderContainer and its framebuffer pool belong to
// that renderer and its GL context only.
//
// Threads: the render thread that draws the scene; no locks.

#include "Ambrel/FBOPoolMgr.h"
#include "Ambrel/GraphicObject.h"
#include "Ambrel/Scene/GlobeRoot.h"

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

class C3DCameraView;
class CAmbrelDataCameraSpecific; // the per-camera-view record: tile enclosure and layers
class CMarginPointsCreator;
class CMapTexture;
class MapOperations;
class GLESAtmosphereRenderer;

// The globe's resources for one renderer, made in this order: the framebuffer pool (renderer
// set, then Init), the margin points creator, the map texture, the map operations over those
// three, the atmosphere renderer. Members whose subsystem has not landed stay empty; their
// users check for that.
class RenderContainer : public zpAlloc
{
public:
    RenderContainer(renderer::IRenderer* renderer, renderer::IFontRenderer* font,
                    ITimerClock* clock);

    shared_ptr<NCFBOPoolMgr> pool;
    shared_ptr<CMarginPointsCreator> marginPoints;
    shared_ptr<CMapTexture> mapTexture;
    shared_ptr<MapOperations> mapOperations;
    shared_ptr<GLESAtmosphereRenderer> atmosphere;
    renderer::IRenderer* renderer; // not owned
    renderer::IFontRenderer* font; // not owned; the value given to AttachRenderer
};

class CAmbrel : public IGraphicObject, public IGlobeRoot
{
public:
    static constexpr int32 KUnitsPerDegree = 3200000;
    static constexpr double KEarthRadiusM = 6371000.0;
    // 1 / (6,371,000 x 32): one height unit (1/32 m) in globe radii.
    static constexpr double KHeightToRadius = 4.905038455501491e-9;
    static constexpr int32 KCoarseLevels = 17;
    static constexpr int32 KFineLevels = 20;
    static constexpr int32 KDirections = 37;

    // Placed by the scene with a centre and radius; the owner is kept and not used.
    CAmbrel(uint64 id, void* owner, const Vec3<double>& centre, double radius);
    // Made by the scene controller's object factory: centre (0, 0, 0), radius 1.
    explicit CAmbrel(uint64 id);
    ~CAmbrel() override;

    // ---- IGraphicObject ----
    // Builds the direction table and both level tables; true.
    bool Init() override;
    // Double properties 41, 42, 43: the centre; 12: the radius.
    bool Configure(const IStyleContainer* node, float scale, double value) override;
    // Trims the view's framebuffer pool (once per 5 s at most); the rest of the frame cycle
    // arrives with the tile enclosure and the layer factory. True.
    bool Update(ICameraView* view, ICamera* camera, const TSceneFrameInfo* frame) override;
    bool Draw(renderer::IRenderer* renderer, ICameraView* view, ICamera* camera) override;
    bool DrawLate(renderer::IRenderer* renderer, ICameraView* view, ICamera* camera) override;
    Vec3<double> GetCenter() const override { return GetPosition(); }
    void SetCenter(const Vec3<double>& centre) override { SetPosition(centre); }
    double GetRadius() const override { return m_radius; }
    void AttachRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* font,
                        ICameraView* view) override;
    void ApplyStyle(ICameraView* view, const IStyleContainer* style) override;
    int32 GetLevel(ICameraView* view) override;
    double LevelToDistance(float level, bool fine) const override;
    float DistanceToLevel(double distance, bool fine) const override;
    // The point on the globe at the degrees lifted by the terrain height there (heights come
    // from the view's layers; 0 until they exist); answers the height used (1/32 m).
    double GeoToWorldOnTerrain(ICameraView* view, double lon, double lat, Vec3<double>& out,
                               int32 argument) override;
    void GetLevelRange(int32& minimum, float& maximum, bool fine) const override;
    void OnCameraViewErased(ICameraView* view) override;
    // The globe-stepped camera movements: runs the view's per-camera step (see
    // CAmbrelDataCameraSpecific::StepCamera) and answers it; the camera's new pose is written
    // back. False without a per-camera record.
    bool GetNextFramePositionAndOrientation(ICameraView* view, Vec3<double>& position,
                                            Quat<double>& orientation) override;

    // ---- IGlobeRoot (the camera's view of its globe) ----
    void GetGlobeCenterAndRadius(Vec3<double>& centre, double& radius) const override;
    // The coarse level table's distance at a fractional level (metres).
    double GetLevelValue(double level) const override;

    // ---- conversions ----
    // Integer coordinates (x = longitude, y = latitude).
    Vec3<double> GeoToCartesian(int32 x, int32 y) const;
    // With a height in 1/32 m: the radius grows by height x KHeightToRadius.
    Vec3<double> GeoToCartesian(int32 x, int32 y, int32 height) const;
    Vec3<double> GeoToCartesianDeg(double lon, double lat) const;
    Vec3<double> GeoToCartesianDeg(float lon, float lat) const;
    // Truncated toward zero; (lon, lat).
    Vec2<int32> CartesianToGeo(const Vec3<double>& point) const;
    Vec2<double> CartesianToGeoDeg(const Vec3<double>& point) const;
    // Device pixels through the camera view's projection; the height form lifts the point to
    // length (1 + height x KHeightToRadius) x radius from the world origin.
    Vec2<double> GeoToScreen(const C3DCameraView& view, int32 x, int32 y, bool* inFront) const;
    Vec2<double> GeoToScreen(const C3DCameraView& view, int32 x, int32 y, int32 height,
                             bool* inFront) const;
    Vec2<double> GeoToScreenDeg(const C3DCameraView& view, double lon, double lat,
                                bool* inFront) const;

    // ---- globe values ----
    float GetLevelScale() const { return m_levelScale; }
    // Rebuilds both level tables.
    void SetLevelScale(float scale);
    void SetRadius(double radius) { m_radius = radius; }
    float GetLatitudeFactor() const { return m_latitudeFactor; }
    float GetSmoothedAltitude() const { return float(m_smoothedAltitude); }
    float GetPixelsPerUnit() const { return m_pixelsPerUnit; }
    float GetUnitsPerPixel() const { return m_unitsPerPixel; }
    const Vec3<double>* GetDirections() const { return m_directions; }
    void ResetSmoothing() { m_smoothingCount = 0; }
    // |camera position - centre| - radius, globe units.
    double GetAltitudeOf(const ICamera& camera) const;
    // The cosine of the latitude where the ray from the camera to the world origin meets the
    // unit ball; stored and answered (the stored factor stays when the ray misses).
    double UpdateLatitudeFactor(const ICamera& camera);
    // Whether the point is on the side of the globe the camera sees.
    bool IsFacingCamera(const Vec3<double>& point, const ICamera& camera) const;
    // Metres as the view's per-camera record reports it; 0 without one.
    double GetViewAltitude(ICameraView* view) const;

    // ---- per-renderer and per-view records ----
    RenderContainer* GetRenderContainer(renderer::IRenderer* renderer) const;
    // The record of the renderer that draws the view; null before AttachRenderer.
    RenderContainer* GetRenderContainerOf(ICameraView* view) const;
    uint64 GetRenderContainerCount() const { return m_renderers.size(); }
    // The view's per-camera record, made on demand once the view has a renderer (null before,
    // or when it cannot be made).
    CAmbrelDataCameraSpecific* GetCameraData(ICameraView* view);
    // The record if it exists; never makes one.
    CAmbrelDataCameraSpecific* FindCameraData(ICameraView* view) const;
    ICameraView* FindCameraView(const CAmbrelDataCameraSpecific* data) const;

    // ---- online permission ----
    // Whether tiles may come from online services (the data provider controller's permission
    // for kind 2), asked by the tile enclosure each frame. The scene controller sets the query;
    // without one the globe is offline.
    void SetOnlinePermission(const function<bool>& query) { m_onlinePermission = query; }
    bool IsOnlineAllowed() const;

    // The clock of the framebuffer pools made from now on (tests); null: the system clock.
    void SetPoolClock(ITimerClock* clock) { m_poolClock = clock; }

private:
    void BuildLevelTables();
    const map<int32, float>& Table(bool fine) const { return fine ? m_fineLevels : m_coarseLevels; }

    void* m_owner = nullptr; // kept, not used
    map<ICameraView*, shared_ptr<CAmbrelDataCameraSpecific>> m_cameraData;
    Vec3<double> m_directions[KDirections];
    double m_smoothing[8] = {};
    int32 m_smoothingCount = 0;
    double m_smoothedAltitude = 0.0; // metres
    double m_rawAltitude = 0.0;      // metres
    int32 m_level = 0;
    float m_pixelsPerUnit = 1.0f;
    float m_unitsPerPixel = 0.0f;
    float m_levelScale = 1.0f;
    map<int32, float> m_coarseLevels;
    map<int32, float> m_fineLevels;
    map<renderer::IRenderer*, shared_ptr<RenderContainer>> m_renderers;
    map<ICameraView*, renderer::IRenderer*> m_viewRenderers;
    double m_radius = 1.0;
    float m_latitudeFactor = 1.0f;
    uint8 m_lastMoving = 0;
    uint8 m_levelChangedWhileMoving = 0;
    function<bool> m_onlinePermission;
    ITimerClock* m_poolClock = nullptr; // not owned
};

} // namespace zp
