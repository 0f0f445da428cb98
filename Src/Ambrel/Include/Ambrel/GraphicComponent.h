#pragma once

// IGraphicComponent: one render layer's drawable data for one map tile, built from that tile's
// data (dp::ITile) of the layer's provider. While the tile's data is missing, the layer factory
// links the component to the component of an ancestor tile that has data (m_parent) and the
// tile is drawn from that, cut to its square. Components live in shared pointers: the layer's
// graphic stash holds one reference, tile renders and running jobs hold others.
//
// Life: created (FetchComponent with a tile, GetComponent without) -> building (PostBuild sets
// m_bUploaded and runs Build on the global pool) -> built (WaitBuild joins before anything reads
// the result) -> uploaded and drawn on the render thread -> released (ReleaseGPUData clears
// m_bUploaded, so the next per-frame load builds it again) -> dropped by its stash.
//
// Threads: Build and CollectLabels run on the global pool and touch only their component and its
// tile (a job holds a shared reference to the component, which holds the layer's style record).
// Everything else runs on the render thread or the main thread, which the manager lock
// serialises; the render thread never reads built data before WaitBuild (or WaitLabels), and
// never replaces m_tile while a build may run (the stash joins the build first). When a job holds
// the last reference, the destructor runs on the pool worker: destructors free CPU memory only,
// GPU objects go in ReleaseGPUData, which a stash calls before it forgets a component.

#include "Ambrel/LayerStyles.h"

#include "DataProvider/Tile.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Types.h"

namespace renderer {
class IRenderer;
}

namespace zp {

class C3DCameraView;
class IRenderLayer;
class NCLabeller;

class IGraphicComponent : public zpAlloc
{
public:
    using TTilePtr = shared_ptr<dp::ITile>;
    using TSessionPtr = ThreadsPool::TSessionPtr;

    // rect: the tile's rectangle in integer WGS units. Every flag clear, no tile, no parent.
    IGraphicComponent(renderer::IRenderer* renderer, const dp::TRect& rect);
    IGraphicComponent(const IGraphicComponent&) = delete;
    IGraphicComponent& operator=(const IGraphicComponent&) = delete;
    virtual ~IGraphicComponent();

    // Render thread: moves what CreateBuffers built into GPU objects. True when it uploaded.
    virtual bool Upload() = 0;
    // Render thread: the base does nothing. Overriders delete their GPU objects only when
    // deleteObjects is set (textures go back to the pool), forget every handle and clear
    // m_bUploaded. Stashes always pass true.
    virtual void ReleaseGPUData(bool deleteObjects);
    // Worker: fills m_attributes for object index of tile and answers the layer's filter verdict
    // for node. The base accepts every object.
    virtual bool MatchesFilter(const TTilePtr& tile, uint32 index, const IStyleContainer* node,
                               IRenderLayer* layer);
    // Worker: CPU-side geometry or image from m_tile; no GPU calls. True when usable.
    virtual bool CreateBuffers() = 0;
    // Render thread: draws the uploaded data (called only by the owning layer; the argument is
    // the layer's: a pass number, a keep-blending flag).
    virtual void Render(int32 argument) = 0;
    // Worker: hands the component's labels to the labeller. The base does nothing.
    virtual void CollectLabels(const shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                               NCLabeller* labeller);

    // Worker: waits (no limit) for the tile's load job when there is a tile, then CreateBuffers.
    bool Build();
    // Render thread: joins the tile's load and then the posted Build job, and forgets the job.
    void WaitBuild();
    // Render thread: joins the posted CollectLabels job and forgets it.
    void WaitLabels();
    // Render thread: sets m_bUploaded and posts Build to the global pool, the job holding
    // component. Without a pool the build runs at once. False when nothing could run it.
    static bool PostBuild(const shared_ptr<IGraphicComponent>& component);

    // The filter verdict through the layer style record the component holds (what its layer
    // gave it when it last handed the component out); accepted without a record.
    bool FilterAccepts(const IStyleContainer* node) const;

    // The level of m_tileId (the tile the component stands for).
    int32 GetLevel() const { return dp::TileLevel(m_tileId); }

    TTilePtr m_tile;                         // the data tile; empty when shown through m_parent
    shared_ptr<IGraphicComponent> m_parent;  // an ancestor's component drawn in this tile's place
    TStyleAttributes m_attributes;           // the object offered to the style filter
    IRenderLayer* m_pLayer = nullptr;        // set by the layer that hands the component out
    shared_ptr<const TLayerStyles> m_styles; // that layer's style record (set with m_pLayer)
    uint64 m_tileId = 0;                     // set by the layer factory when it takes it
    dp::TRect m_rect;                        // the tile's rectangle (integer WGS)
    bool m_bUploaded = false;                // queued or built; cleared by ReleaseGPUData
    bool m_bLabelFlag = false;               // copied from the tile render for label collection
    bool m_bLayerFlag = false;               // free for the layer's own use
    bool m_bInFrame = false;                 // already drawn in this frame's on-screen pass
    TSessionPtr m_buildSession;              // the posted Build job
    TSessionPtr m_labelSession;              // the posted CollectLabels job

protected:
    renderer::IRenderer* m_pRenderer; // not owned
};

// A component of an elevation layer: the tile's height samples.
class IElevationComponent : public IGraphicComponent
{
public:
    using IGraphicComponent::IGraphicComponent;

    // Joins the build, then gives the (n + 1) x (n + 1) heights in 1/32 m and n; without own
    // data they are derived from the parent's.
    virtual void GetHeightData(shared_ptr<int32>& heights, int32* resolution) = 0;
    // The n of the last GetHeightData; 0 in the base.
    virtual int32 GetHeightResolution() { return 0; }
};

} // namespace zp
