#pragma once

// CTileRender: the globe's drawing of one visible tile for one camera view. Made by the view's
// per-camera record (GetOrCreateTileRender) and shared with whoever holds it; the record's map
// keeps it by tile id.
//
// What is here so far: the tile's identity and rectangle, the culler's visibility mark, and its
// terrain: the mesh positions (absolute globe coordinates, 3 floats each) with their triangle
// indices and bounding box, against which picking rays are intersected. The texture passes
// over the framebuffer pool arrive with the layer factory.
//
// Threads: the render thread.

#include "Ambrel/MeshCreator.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace renderer {
class IRenderer;
}

namespace zp {

class CAmbrel;
class CAmbrelDataCameraSpecific;
class NCFBOPoolMgr;

class CTileRender : public IMesh3DCallback, public zpAlloc
{
public:
    // All pointers are kept, not owned; the record and the pool outlive the render while the
    // record's map holds it.
    CTileRender(CAmbrel* globe, renderer::IRenderer* renderer, CAmbrelDataCameraSpecific* record,
                NCFBOPoolMgr* pool);
    ~CTileRender() override;

    void SetTileId(uint64 id) { m_tileId = id; }
    uint64 GetTileId() const { return m_tileId; }
    // The tile's rectangle in integer coordinates (x0, y0, x1, y1).
    void SetRect(const int32 rect[4]);
    const int32* GetRect() const { return m_rect; }

    // Set by the culler for the tiles of the current frame.
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    // The culler's marks: the tile lies wholly inside the view's side planes; its weight in
    // the frame (1 for listed tiles); listed by level; added around the camera point although
    // not seen (its data is loaded, it is not drawn).
    void SetFullyInside(bool inside) { m_fullyInside = inside; }
    bool IsFullyInside() const { return m_fullyInside; }
    void SetCullWeight(float weight) { m_cullWeight = weight; }
    float GetCullWeight() const { return m_cullWeight; }
    void SetLevelListed(bool listed) { m_levelListed = listed; }
    bool IsLevelListed() const { return m_levelListed; }
    void SetOffScreen(bool offScreen) { m_offScreen = offScreen; }
    bool IsOffScreen() const { return m_offScreen; }
    // Marks the render's content stale (its layers draw it again); a new render is stale.
    void Invalidate() { m_valid = false; }
    void SetValid() { m_valid = true; }
    bool IsValid() const { return m_valid; }

    // ---- terrain ----
    // Builds the terrain of the tile from an elevation grid of (count + 1)^2 samples (1/32 m),
    // keeping absolute positions for picks. False when the mesh could not be made.
    bool BuildTerrain(const int32* heights, int32 count, int32 level);
    bool HasTerrain() const { return m_indices.size() != 0; }
    void GetBoundingBox(Vec3<float>& boxMin, Vec3<float>& boxMax) const;
    // The nearest hit of the ray (unit direction) with the terrain triangles: distance along
    // the ray and the point. False without terrain or without a hit.
    bool IntersectTerrain(const Vec3<float>& origin, const Vec3<float>& direction, float& distance,
                          Vec3<float>& hit) const;

    // ---- IMesh3DCallback ----
    void OnVertex(const float position[3], int32 column, int32 row, int32 count) override;

private:
    CAmbrel* m_globe;                            // not owned
    renderer::IRenderer* m_renderer;             // not owned
    CAmbrelDataCameraSpecific* m_record;         // not owned
    NCFBOPoolMgr* m_pool;                        // not owned
    uint64 m_tileId = 0;
    int32 m_rect[4] = {};
    bool m_visible = false;
    bool m_valid = false;
    bool m_fullyInside = false;
    bool m_levelListed = false;
    bool m_offScreen = false;
    float m_cullWeight = 0.0f;
    vector<float> m_positions; // absolute, 3 floats per grid vertex, in vertex order
    vector<uint16> m_indices;  // grid triangles only
    Vec3<float> m_boxMin, m_boxMax;
};

} // namespace zp
