#pragma once

// Visible tiles: which globe tiles a camera view draws, and at which level.
//
// CCuller keeps one QuadTree per root tile (the 6 x 3 level-0 tiles of 60 degrees) and, once per
// frame, lets QuadTree::Subdivide walk them depth first: tiles facing away from the camera or
// outside the view's side planes are dropped (with their subtrees), tiles small enough on screen
// (or at the target level) are listed, the rest split into their four children. Nodes are made
// on first visit and kept between frames, so corner geometry is computed once per node.
//
//   globe mode:    split while the projected tile is larger than the view's pixel threshold
//                  (scaled by how near the tile is compared with the camera height; 5 %
//                  hysteresis for tiles already drawn); down to level 17 at most.
//   north-up mode: views facing north or south above level 5 refine to the zoom level itself;
//                  distance strips on the ground let far nodes stop early (IsBeyondStrip).
//
// Around the point under the camera the culler adds off-screen tile renders at the deepest
// level, so that their data is loaded. The visible list is sorted by descending tile id; tile
// renders that leave it are dropped from the per-camera record in the same update.
//
// Units: scene points in globe units; integer coordinates degrees x 3,200,000; heights 1/32 m;
// angles in degrees unless named radians.
//
// Threads: the render thread only.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

class C3DCameraView;
class CAmbrel;
class CAmbrelDataCameraSpecific;
class CCuller;
class CTileRender;
class Camera;

using TTileRenderList = vector<shared_ptr<CTileRender>>;

// A distance strip on the ground (integer coordinates, longitudes scaled by the globe's
// longitude factor): the line A -> B across the view and the side lines C -> A and B -> D.
struct TCullStrip
{
    Vec2<double> a, b, c, d;
    double radius = 0.0;
};

// The per-frame parameters of a subdivision, filled by the culler.
struct TConstantProps
{
    double tilt = 0.0;                 // degrees, the view's angle at its focus
    const Vec2<double>* focus = nullptr; // (lon, lat) radians; set only for tilts above 10
    float zoomLevel = 0.0f;            // the globe's level for the camera height
    float cameraHeight = 0.0f;         // globe units
    Camera* camera = nullptr;
    C3DCameraView* view = nullptr;
    CAmbrel* pAmbrel = nullptr;
    CAmbrelDataCameraSpecific* record = nullptr;
    CCuller* culler = nullptr;
    bool elevation = false;            // tiles lifted by their mean elevation
    bool northUp = false;              // the distance strips hold (views facing north or south)
    bool reportMissingElevation = false; // north-up: level-14 tiles without heights are reported
    int32 threshold = 128;             // pixels
    int32 maxLevel = 17;
    uint32 lastPolarRow = 23;          // the last row of level 3
};

class QuadTree : public zpAlloc
{
public:
    static constexpr int32 KGlobeMaxLevel = 17;
    // North-up views split deeper than this level only over known heights.
    static constexpr int32 KReportLevel = 14;

    QuadTree() = default;
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;
    ~QuadTree();

    // Visits this node for the tile id (extent null for a root: the tile's rectangle), appends
    // the tiles it stops at to out and raises deepest to their level.
    void Subdivide(uint64 tileId, TTileRenderList& out, uint32& deepest,
                   const TConstantProps& props, const int32* extent);

    bool IsInitialised() const { return m_initialised; }
    int32 GetLevel() const { return m_level; }
    const int32* GetExtent() const { return m_extent; }
    const Vec3<double>* GetCorners() const { return m_corners; }
    QuadTree* GetChild(int32 k) const { return m_children[k]; }
    // Nodes below this one (children, grandchildren, ...).
    int32 CountDescendants() const;

private:
    void Init(uint64 tileId, const int32* extent);
    bool IsFacing(const TConstantProps& props) const;
    void DropChildren();
    void Emit(uint64 tileId, TTileRenderList& out, uint32& deepest, const TConstantProps& props,
              bool fullyInside);
    void Split(TTileRenderList& out, uint32& deepest, const TConstantProps& props);

    QuadTree* m_children[4] = {}; // owned: lower-left, lower-right, upper-right, upper-left
    Vec3<double> m_cornerSum;
    int32 m_extent[4] = {};
    Vec3<double> m_corners[4];
    // The point of the extent's centre on the unit globe (the far-tile test's fifth point).
    Vec3<double> m_centrePoint;
    // The enclosure of a flat globe depends on the tile alone: kept after the first visit.
    Vec3<double> m_enclosure[18];
    int32 m_enclosureCount = 0;
    bool m_enclosureKept = false;
    int32 m_column = -1;
    int32 m_row = -1;
    int32 m_level = -1;
    bool m_initialised = false;
};

class CCuller : public zpAlloc
{
public:
    static constexpr int32 KStrips = 8;
    static constexpr int32 KRootColumns = 6;
    static constexpr int32 KRootRows = 3;

    CCuller(CAmbrel* globe, CAmbrelDataCameraSpecific* record);
    ~CCuller();

    void SetMaxLevel(int32 level) { m_maxLevel = level; }
    int32 GetMaxLevel() const { return m_maxLevel; }
    // The per-frame selection; skipped (list kept) while camera, viewport and reference zoom
    // are unchanged and the fixed-zoom mode is the same. fixedZoom: the level follows the
    // record's reference zoom value instead of the camera altitude.
    void Update(bool fixedZoom, Camera* camera, C3DCameraView* view);
    void Force() { m_force = true; }

    const TTileRenderList& GetTiles() const { return m_tiles; }
    int32 GetDeepestLevel() const { return m_deepestLevel; }
    float GetLevelValue() const { return m_levelValue; }
    bool HasStrips() const { return m_strips; }
    const TCullStrip* GetStrips() const { return m_stripTable; }
    // Subdivisions run by the full updates (tests and statistics).
    int64 GetPassCount() const { return m_passes; }
    uint64 GetQuadTreeCount() const { return m_quadTrees.size(); }
    // The quadtree of a root tile; null before the first update.
    shared_ptr<QuadTree> GetQuadTree(uint64 rootId) const;

    // Appends an off-screen render of the tile unless the list has one.
    void EnsureTile(uint64 tileId);
    // Whether a node whose corners were projected should split (screen-size test).
    bool NeedsRefine(uint64 tileId, const Vec2<double>* corners, int32 level, float scale,
                     const TConstantProps& props, int32 visibleCorners) const;
    // Whether a node lies beyond the distance strip of its level difference; k receives that
    // difference (trunc(level value - node level)).
    bool IsBeyondStrip(const int32* extent, int32 level, const TConstantProps& props,
                       int32& k) const;

private:
    void SetupStrips(bool fixedZoom, float zoom, C3DCameraView* view);
    void AddAroundCamera(Camera* camera, float zoom);
    bool Scaled(int32 x, int32 y, Vec2<double>& out) const;

    map<uint64, shared_ptr<QuadTree>> m_quadTrees;
    int32 m_maxLevel = 23;
    CAmbrel* m_pGlobe;                           // not owned
    CAmbrelDataCameraSpecific* m_pSceneContext; // not owned: it owns this culler
    int32 m_deepestLevel = 0;
    bool m_fixedZoom = false;
    float m_levelValue = -1.0f;
    Vec2<int32> m_viewport{0, -1};
    float m_zoom = -1.0f;
    TTileRenderList m_tiles;
    Vec3<double> m_position;
    Quat<double> m_orientation{0.0, 0.0, 0.0, 1.0};
    bool m_force = false;
    TConstantProps m_props;
    Vec2<double> m_focus;
    TCullStrip m_stripTable[KStrips];
    bool m_strips = false;
    bool m_online = false;
    int64 m_passes = 0;
};

} // namespace zp
