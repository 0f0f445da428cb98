#pragma once

// IRenderLayer: the base of every render layer. A layer draws one kind of map feature for every
// visible tile; it owns its graphic stash (made by the concrete layer), knows its style nodes,
// compiles their filters, caches resolved styles per node and zoom level, and forwards the tile
// look-ups of the layer factory and the tile renders to its stash. IRenderLayerWithTexture adds
// the GPU textures of style images; IElevationLayer the elevation queries and the two
// hill-shading programs, which it gives up when the renderer drops its GPU objects.
//
// Layers live in shared pointers made by the layer factory; the factory's list and the scene
// hold them.
//
// Threads: everything runs on the render thread (or the main thread under the manager lock),
// except what build and label jobs read: they read the style record (m_styles: style nodes and
// filters, fixed after construction) and a snapshot of the style cache (GetStyleCache), both
// through shared references, so a style reload or ResetStyleCache meanwhile frees nothing under
// them. The style cache is filled only on the render thread (FillStyleCache, before the label
// jobs of the frame start); a job that meets an unfilled record resolves a copy of its own and
// does not store it.

#include "Ambrel/GraphicStash.h"
#include "Ambrel/LayerStyles.h"

#include "Platform/Graphics/SoftDrawContext16.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_set.h"
#include "Platform/Strings/StringA.h"
#include "Renderer/IRenderer.h"

namespace zp {

class CAmbrel;
class CAmbrelDataCameraSpecific; // the camera-specific scene object: zoom level, elevation flag
class C3DCameraView;
class ICamera;
class ILabelCollector;
class MapOperations;
class PrimitivesRenderer;
class CTileRenderData; // per tile of the tile-texture pass: its texture context

// A shader program a layer owns and creates on first use; the elevation layers' hill-shading
// programs derive from it.
class CProgram : public zpAlloc
{
public:
    virtual ~CProgram();
    // Deletes the program's GL objects through renderer (the program object itself stays).
    virtual void Release(renderer::IRenderer* renderer) = 0;
};

class IRenderLayer : public zpAlloc
{
public:
    using TComponentPtr = IGraphicStash::TComponentPtr;
    // The components already drawn during one on-screen pass (shared by all its calls).
    using TDrawnSet = set<const IGraphicComponent*>;
    // Resolves the style of a node at a level (render thread); empty when it cannot.
    using TStyleResolver = function<shared_ptr<const ILevelStyle>, const IStyleContainer*, int32>;

    static constexpr int32 KMaxLevel = 17;

    // Stores the arguments, compiles the styles (InitStyles) and sizes the style cache
    // (ResetStyleCache). styles may be empty (a layer without style nodes).
    IRenderLayer(CAmbrel* globe, renderer::IRenderer* renderer,
                 CAmbrelDataCameraSpecific* sceneContext, PrimitivesRenderer* primitives,
                 MapOperations* operations, const shared_ptr<const TLayerStyleList>& styles);
    IRenderLayer(const IRenderLayer&) = delete;
    IRenderLayer& operator=(const IRenderLayer&) = delete;
    // Cancels the provider's pending cache requests, then frees the layer's own data.
    virtual ~IRenderLayer();

    // --- the stash's tile operations, forwarded (render thread) ---
    // False without a stash (found untouched).
    virtual bool FindCachedTile(uint64 tileId, uint64* found);
    // Needs a stash. A component handed out knows this layer and its style record.
    virtual bool FetchComponent(TComponentPtr& out, uint64 tileId, bool existingOnly);
    virtual void GetComponent(TComponentPtr& out, uint64 tileId);
    // False without a stash.
    virtual bool IsComponentCurrent(uint64 tileId, bool releaseOutdated);

    // --- drawing (render thread) ---
    // The layer's part of one tile, drawn into the bound tile texture.
    virtual void RenderToTexture(int32 textureSize, const TComponentPtr& entry, C3DCameraView* view,
                                 CTileRenderData* pass) = 0;
    virtual void RenderOnScreen(const TComponentPtr& entry, TDrawnSet& drawn, C3DCameraView* view,
                                ICamera* camera);
    virtual void RenderLateOnScreen(const TComponentPtr& entry, TDrawnSet& drawn,
                                    C3DCameraView* view, ICamera* camera);
    // Once per frame after all tile passes.
    virtual void RenderLayerOnScreen(C3DCameraView* view, ICamera* camera);
    // Once per frame before the layer's tiles are loaded (layers with style images).
    virtual void UpdateTextures();
    // 1 area-like, 2 line-like, 0 other.
    virtual int32 GetPrimitiveKind() { return 0; }
    virtual bool IsSelectable() { return false; }
    // The globe's style scale changed: drop style data that depends on it.
    virtual void ClearTextureCache();

    // --- styles ---
    // A new cache: 18 records per style node, none valid. A snapshot a job holds stays as it is.
    void ResetStyleCache();
    // Render thread, before the frame's label jobs start: fills every record of level (0 to
    // 17) that is not valid, through resolve. A snapshot still held by a job is copied first.
    void FillStyleCache(int32 level, const TStyleResolver& resolve);
    // The cache snapshot a job reads (render thread hands it out).
    shared_ptr<const TStyleCache> GetStyleCache() const { return m_styleCache; }
    // The verdict of node's filter on the attributes; true for a node without filter.
    bool FilterAccepts(const TStyleAttributes& attributes, const IStyleContainer* node) const;
    bool HasFilters() const { return m_styles && !m_styles->m_filters.empty(); }
    const shared_ptr<const TLayerStyles>& GetStyles() const { return m_styles; }
    const TLayerStyleList* GetStyleList() const;

    // --- the software draw context (symbol groups' occupancy) ---
    // Makes the context match the renderer's viewport. True when it has pixels of that
    // (non-empty) size; otherwise its users skip their work this frame, and a context whose
    // pixels could not be allocated is created again by the next call. Pixels are kept while the
    // size stays; after a resize they are undefined until the user sets them.
    bool EnsureDrawContext();
    SoftDrawContext16* GetDrawContext() const { return m_pDrawContext; }

    IGraphicStash* GetStash() const { return m_pStash.get(); }

    shared_ptr<IGraphicStash> m_pStash; // set by the concrete layer's constructor
    int32 m_altitude = 0;               // tile mesh altitude in metres (set by the factory)
    int64 m_id = 0;                     // creation ordinal or data-source id
    int32 m_orderKey = 0;               // key 1 of the first style node with a non-zero key 1
    int32 m_index = 0;                  // position in the factory's layer list
    int32 m_minLevel = 0;               // always 0
    int32 m_maxLevel = KMaxLevel;       // drawn in the tile passes up to this level
    CAmbrel* m_pGlobe;                  // not owned
    renderer::IRenderer* m_pRenderer;   // not owned
    CAmbrelDataCameraSpecific* m_pSceneContext;    // not owned
    PrimitivesRenderer* m_pPrimitives;             // not owned
    MapOperations* m_pMapOperations;               // not owned
    shared_ptr<ILabelCollector> m_pLabelCollector; // layers that make labels
    bool m_bHidden = false;                        // skipped by the per-frame tile loading

protected:
    // Level range, filters and order key from the style nodes.
    void InitStyles(const shared_ptr<const TLayerStyleList>& styles);
    // Sets what a handed-out component must know of its layer (written only when it differs, so
    // a build reading it meanwhile sees no store).
    void Adopt(const TComponentPtr& component);

    shared_ptr<const TLayerStyles> m_styles;
    shared_ptr<TStyleCache> m_styleCache;
    SoftDrawContext16* m_pDrawContext = nullptr; // owned
};

// A layer with GPU textures made from style images (pattern icons).
class IRenderLayerWithTexture : public IRenderLayer
{
public:
    using IRenderLayer::IRenderLayer;

    map<int32, int32> m_styleTextures; // style image id -> texture id (UpdateTextures fills it)
};

// A layer of terrain heights: elevation queries, and the two hill-shading programs made by
// RenderToTexture on first use and given up when the renderer drops its GPU objects.
class IElevationLayer : public IRenderLayer, public renderer::IRenderingListener
{
public:
    // Registers with the renderer until destruction.
    IElevationLayer(CAmbrel* globe, renderer::IRenderer* renderer,
                    CAmbrelDataCameraSpecific* sceneContext, PrimitivesRenderer* primitives,
                    MapOperations* operations, const shared_ptr<const TLayerStyleList>& styles);
    ~IElevationLayer() override;

    // The elevation range of a tile (1/32 m) for its bounding box; usedTile: the tile the range
    // came from.
    virtual bool GetAABox(uint64 tileId, int32* minimum, int32* maximum, uint64* usedTile) = 0;
    // The elevation at an integer WGS position, loading the tile synchronously.
    virtual int32 GetElevation(const int32 position[2], uint32 mode, bool limitLevel) = 0;
    // The same from cached tiles only; 0 when none is cached.
    virtual int32 GetCachedElevation(const int32 position[2], uint32 mode) = 0;
    // How far (1/32 m) the terrain rises above sample points around a globe point; the minimum
    // int32 when the point is above the highest terrain.
    virtual int32 GetTerrainExcess(const Vec3<double>& point, const Quat<double>& orientation,
                                   const vector<Vec3<double>>& directions, double scale) = 0;
    // Stores a tile's elevation range in the layer's box cache. The base: nothing.
    virtual void SetAABox(uint64 tileId, int32 minimum, int32 maximum);

    // The renderer dropped its GPU objects: both programs are released and deleted, and made
    // again by the next RenderToTexture. Render thread.
    void ContextReset();
    void OnResourcesReleased() override { ContextReset(); }

    bool m_bTextureEnabled = true; // RenderToTexture draws nothing while false
    StringA m_shadowProgramName;   // set by the layer factory
    StringA m_normalProgramName;   // set by the layer factory

protected:
    // Releases program through the renderer, deletes it and forgets it.
    void DropProgram(CProgram*& program);

    CProgram* m_pShadowProgram = nullptr; // owned
    CProgram* m_pNormalProgram = nullptr; // owned
};

} // namespace zp
