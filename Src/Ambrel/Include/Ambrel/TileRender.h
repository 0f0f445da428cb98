#pragma once

// CTileRender: the drawing of one visible globe tile for one camera view. The per-camera record
// keeps it by tile id (shared); the culler lists it; the layer factory fills its components,
// posts its mesh job and calls its passes.
//
// It holds the tile's mesh (the globe patch of the tile, lifted by heights when it has them;
// vertices relative to the tile centre, 5 floats: position, u, v), a square tile texture
// borrowed from the framebuffer pool into which the layers draw their components of the tile,
// and one graphic component per layer (index = the layer's index; entries may be empty).
//
// Frame order: the mesh job (BuildMesh, on the global pool) -> UploadComponents and UploadMesh
// -> RenderComponentsToTexture (only while dirty) -> RenderTileOnScreen -> the two on-screen
// component passes. Off-screen renders (kept around the camera only so that elevation data is
// fetched for them) get no texture, mesh or passes.
//
// Threads: the render thread, except BuildMesh and its vertex callback (a pool worker; the render
// thread joins the mesh session before it uploads). A posted mesh job holds a shared reference,
// so the render outlives it.

#include "Ambrel/GraphicComponent.h"
#include "Ambrel/MeshCreator.h"

#include "Renderer/IRenderer.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Types.h"

namespace zp {

class C3DCameraView;
class CAmbrel;
class CAmbrelDataCameraSpecific;
class ICamera;
class NCFBOPoolMgr;

// The context of one tile-texture pass: the tile and an optional object a layer makes on
// demand (deleted at the end of the pass).
class ITileRenderAux : public zpAlloc
{
public:
    virtual ~ITileRenderAux() = default;
};

// The lighting object of 3-D map mode (the globe's atmosphere renderer): it makes its own
// program current for a tile drawn around centre (globe units) and answers the vertex attribute
// indices of position and texture coordinates in that program. Render thread.
class ITileLighting
{
public:
    virtual ~ITileLighting() = default;
    virtual void PrepareProgram(C3DCameraView* view, ICamera* camera, const Vec3<double>& centre,
                                int32& positionAttribute, int32& texCoordAttribute) = 0;
};

class CTileRenderData
{
public:
    CTileRenderData() = default;
    CTileRenderData(const CTileRenderData&) = delete;
    CTileRenderData& operator=(const CTileRenderData&) = delete;
    ~CTileRenderData() { delete aux; }
    uint64 tileId = 0;
    ITileRenderAux* aux = nullptr; // owned
};

class CTileRender : public IMesh3DCallback, public renderer::IRenderingListener, public zpAlloc
{
public:
    using TComponentPtr = shared_ptr<IGraphicComponent>;
    using THeights = CMeshCreator::THeights;
    static constexpr int32 KMaxResolution = 64; // height samples per side, at most
    static constexpr int32 KSubBoxes = 8;       // sub-boxes per side, at most
    // The tile texture's pixel format (RGB in the renderer's table) and pool flag.
    static constexpr uint32 KTextureFormat = 12672;
    static constexpr uint32 KTextureFlag = 1;
    // GetHeightAt without heights.
    static constexpr int32 KNoHeight = int32(0x80000000u);

    // All pointers are kept, not owned; registers with the renderer until destruction.
    CTileRender(CAmbrel* globe, renderer::IRenderer* renderer, CAmbrelDataCameraSpecific* record,
                NCFBOPoolMgr* pool);
    CTileRender(const CTileRender&) = delete;
    CTileRender& operator=(const CTileRender&) = delete;
    ~CTileRender() override;

    // ---- identity and marks ----
    void SetTileId(uint64 id) { m_tileId = id; }
    uint64 GetTileId() const { return m_tileId; }
    int32 GetLevel() const;
    // The tile's rectangle in integer coordinates (x0, y0, x1, y1).
    void SetRect(const int32 rect[4]);
    const int32* GetRect() const { return m_rect; }
    bool IsDirty() const { return m_bDirty; }
    // With release the GPU objects go too (recreated by the next upload).
    void SetDirty(bool release);
    // The stash owner's invalidation: redraw the texture.
    void Invalidate() { m_bDirty = true; }
    // The culler's marks: wholly inside the view's side planes (the label flag); the frame's
    // weight; listed by level; kept only for its data around the camera point (off-screen).
    void SetFullyInside(bool inside) { m_bLabelFlag = inside; }
    bool IsFullyInside() const { return m_bLabelFlag; }
    void SetLabelFlag(bool flag) { m_bLabelFlag = flag; }
    bool GetLabelFlag() const { return m_bLabelFlag; }
    void SetCullWeight(float weight) { m_cullWeight = weight; }
    float GetCullWeight() const { return m_cullWeight; }
    void SetLevelListed(bool listed) { m_levelListed = listed; }
    bool IsLevelListed() const { return m_levelListed; }
    void SetOffScreen(bool offScreen) { m_bOffScreen = offScreen; }
    bool IsOffScreen() const { return m_bOffScreen; }
    // Listed by the culler in the current frame (picks only test these).
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    int32 GetTextureSize() const { return m_textureSize; }
    int32 GetFramebuffer() const { return m_framebuffer; }
    int32 GetTexture() const { return m_texture; }
    void SetHeightResolution(int32 r) { m_heightResolution = r; }
    int32 GetHeightResolution() const { return m_heightResolution; }
    int32 GetGridSize() const { return m_gridSize; }
    vector<TComponentPtr>& GetComponents() { return m_components; }

    // ---- mesh ----
    // Worker thread: builds the mesh from heights ((r + 1)^2 samples, r at most 64) or, without
    // heights, a flat grid whose size follows the tile level. Only while no mesh exists.
    void BuildMesh(const THeights& heights, int32 resolution, int32 parentLevel);
    // Posts BuildMesh on the global pool (the job holds self); builds here without a pool.
    static void PostBuildMesh(const shared_ptr<CTileRender>& self, const THeights& heights,
                              int32 resolution, int32 parentLevel);
    // Waits for a posted mesh job and drops its session (render thread).
    void JoinMesh();
    bool HasMesh() const { return m_vertices.size() != 0 || m_vbo != renderer::KNone; }
    uint64 GetCpuVertexFloats() const { return m_vertices.size(); }
    uint64 GetCpuIndexCount() const { return m_indices.size(); }
    void UploadMesh();
    uint32 GetIndexCount() const { return m_indexCount; }

    // ---- passes (render thread) ----
    // Borrows the tile texture (a new size gives the old one back and redraws); uploads the
    // components while dirty. False when the pool gave no framebuffer (the tile keeps its old
    // state and is not drawn into this frame; logged once per tile).
    bool UploadComponents(const int32& textureSize);
    void RenderComponentsToTexture(const int32& textureSize, C3DCameraView* view);
    // The textured mesh; with a lighting object its program draws it, else the renderer's
    // default program with back faces culled.
    void RenderTileOnScreen(C3DCameraView* view, ICamera* camera,
                            ITileLighting* lighting = nullptr);
    // The globe's debug pass: with elevation and heights the mesh's wireframe (black) and
    // border (blue), kept in three buffers made on first use; otherwise the tile's outline
    // through its four corners (blue).
    void DrawDebug(bool bElevation, C3DCameraView* view);
    uint32 GetDebugBuffer(int32 index) const { return m_debugBuffers[index]; }
    void RenderComponentsOnScreen(C3DCameraView* view, ICamera* camera);
    void RenderLateOnScreen(C3DCameraView* view, ICamera* camera);
    void ClearInFrameFlags();
    void ClearComponents();
    void ReleaseGPUObjects();

    // ---- terrain ----
    // Height (1/32 m) at an integer point of the tile over the mesh's triangulation; KNoHeight
    // without heights.
    int32 GetHeightAt(const int32 point[2]) const;
    bool HasTerrain() const { return m_heights && m_heightResolution > 0 && m_gridSize > 0; }
    // The nearest terrain hit of the ray (unit direction) closer than 10 globe units.
    bool IntersectRay(const Vec3<double>& origin, const Vec3<double>& direction,
                      Vec3<double>& out) const;
    void GetBoundingBox(Vec3<double>& boxMin, Vec3<double>& boxMax) const;
    void GetSubBox(int32 column, int32 row, Vec3<double>& boxMin, Vec3<double>& boxMax) const;
    const Vec3<double>& GetCentre() const { return m_centre; }

    // ---- IMesh3DCallback (the mesh job's thread) ----
    void OnVertex(const float position[3], int32 column, int32 row, int32 count) override;
    // ---- renderer::IRenderingListener ----
    void OnResourcesReleased() override { ReleaseGPUObjects(); }

private:
    void FreeRows();
    static void Extend(Vec3<double>& boxMin, Vec3<double>& boxMax, const Vec3<double>& p);
    int32 CurrentLevel() const;
    // Pushes the model-view matrix: the view matrix with the tile centre as its origin.
    void PushTileMatrix(C3DCameraView* view);
    void ReleaseDebugBuffers();

    ThreadsPool::TSessionPtr m_meshSession;
    uint64 m_tileId = ~uint64(0);
    int32 m_framebuffer = -1;
    int32 m_texture = -1;
    int32 m_rect[4] = {};
    bool m_bDirty = true;
    bool m_bLabelFlag = false;
    vector<TComponentPtr> m_components;
    bool m_bOffScreen = false;
    bool m_visible = false;
    bool m_levelListed = false;
    bool m_poolFailureLogged = false;
    float m_cullWeight = 0.0f;
    renderer::IRenderer* m_pRenderer;             // not owned
    CAmbrel* m_pGlobe;                            // not owned
    CAmbrelDataCameraSpecific* m_pSceneContext;   // not owned
    NCFBOPoolMgr* m_pFBOPool;                     // not owned
    uint32 m_vbo = renderer::KNone;
    uint32 m_ibo = renderer::KNone;
    uint32 m_indexCount = 0;
    uint32 m_vertexCount = 0;
    int32 m_gridSize = 0;
    int32 m_heightResolution = 0;
    THeights m_heights;
    // The globe positions of the mesh vertices: r + 1 rows (latitude) of r + 1 columns.
    vector<Vec3<double>> m_rows;
    int32 m_rowCount = 0;
    const Vec3<double>& At(int32 row, int32 column) const
    {
        return m_rows[uint64(row) * uint64(m_rowCount) + uint64(column)];
    }
    Vec3<double> m_boxMin, m_boxMax;
    Vec3<double> m_subMin[KSubBoxes][KSubBoxes], m_subMax[KSubBoxes][KSubBoxes];
    Vec3<double> m_centre;
    vector<uint16> m_indices;
    vector<float> m_vertices;
    int32 m_textureSize = 0;
    // Debug overlay: wireframe positions, its line indices, border positions; their counts.
    uint32 m_debugBuffers[3] = {renderer::KNone, renderer::KNone, renderer::KNone};
    uint32 m_debugCounts[3] = {};
};

} // namespace zp
