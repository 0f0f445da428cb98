#pragma once

// NCLabeller: the label placer of one scene view. Every drawn frame it sorts the label items the
// render layers' collectors submitted, asks each in turn whether it is visible and to place
// itself against the shared occupancy map, and draws the texts and icons the placed items left in
// its three draw lists. It owns the symbol renderer through which items measure and draw, and two
// occupancy maps (A for every item, B for bubbles only).
//
// Which items are tried: a full pass (the camera still for 150 ms, or a full refresh asked) walks
// the submitted list, sorted, the first time after a collection cycle and records the items that
// placed in the placed list; later full passes re-try exactly the placed list, in placing order,
// until the next cycle. A moving pass tries only items placed in the previous pass, unsorted.
//
// Life: the scene view makes one per viewport (a resize makes a new one). A collection job holds a
// shared reference to the labeller it submits to, so a replaced labeller lives until its jobs end;
// nothing they submit reaches the new one.
//
// Threads: SubmitLabel, GetHolders (under the collection lock, see LockCollection) and
// AddReserver run on pool threads; everything else on the render thread. FinishCollection waits
// for the queued collection jobs before the render thread touches the holders and lists unlocked.

#include "Ambrel/Labels/LabelDrawItem.h"
#include "Ambrel/Labels/LabelItem.h"
#include "Ambrel/Labels/LabelOccupancyMap.h"
#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/ThreadSync.h"

namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer

namespace zp {

class C3DCameraView;
class Camera;
class LabelOccupancyMap;

// An object that reserves screen area before the labels are placed (a route line, a marker).
class ITrolReserve
{
public:
    virtual ~ITrolReserve() = default;
    virtual void Reserve(LabelOccupancyMap& map, C3DCameraView* view, Camera* camera) = 0;
};

// Distances used by street labels, in 1/32 pixel units of the label scale.
struct LabelRepeatSpacing
{
    float m_near = 0.0f;
    float m_far = 0.0f;
    float m_unit = 0.0f;
};

class NCLabeller : public zpAlloc
{
public:
    // One candidate: an item and the holder that owns it (the holder outlives the entry).
    struct TEntry
    {
        ILabelItem* item = nullptr;
        LabelHolder* holder = nullptr;
    };
    using TEntries = vector<TEntry>;
    using TRect = LabelOccupancyMap::TRect;
    using TPoint = LabelOccupancyMap::TPoint;
    // A text placed in this frame: position and caller key.
    struct TTextEntry
    {
        float x = 0.0f;
        float y = 0.0f;
        int32 key = 0;
    };

    static constexpr int32 KMovingWindowMs = 150;
    static constexpr double KTextUniqueDistance = 500.0;
    static constexpr uint32 KDrawLists = 3;

    NCLabeller();
    ~NCLabeller();
    NCLabeller(const NCLabeller&) = delete;
    NCLabeller& operator=(const NCLabeller&) = delete;

    // viewRect: (0, 0, width, height) pixels. Creates both occupancy maps and readies the symbol
    // renderer (renderer and font renderer may be null in tests without a context).
    void Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
              const TRect& viewRect, int32 dpi, int32 pixelScale);

    // ---- collection (BeginCollect on the render thread; the rest on pool threads) ----
    void BeginCollect();
    // Under the collection lock; false (nothing kept) when the list cannot grow.
    bool SubmitLabel(ILabelItem* item, LabelHolder* holder);
    // The holders; callers search and extend the list holding LockCollection.
    vector<LabelHolder*>& GetHolders() { return m_holders; }
    ThreadSync& LockCollection() { return m_collectionLock; }
    // The holder of component, made and appended when there is none; null when it could not be
    // made. Takes the collection lock.
    LabelHolder* FindOrAddHolder(const shared_ptr<IGraphicComponent>& component);
    // Render thread: remembers a queued collection job for FinishCollection.
    void AddPendingJob(const ThreadsPool::TSessionPtr& job);
    // Render thread: queues the component's CollectLabels on the global pool (at once without a
    // pool). The job holds shared references to the labeller and the component, so a labeller
    // replaced meanwhile lives until the job ends and its labels never reach the new one.
    static bool QueueCollection(const shared_ptr<NCLabeller>& labeller,
                                const shared_ptr<IGraphicComponent>& component,
                                C3DCameraView* view);

    void AddReserver(const weak_ptr<ITrolReserve>& reserver);
    void AddGroupLabel(const shared_ptr<IGroupLabel>& label);
    void AddPersistentLabel(const shared_ptr<ILabelItem>& label);
    deque<shared_ptr<IGroupLabel>>& GetGroupLabels() { return m_groupLabels; }
    deque<shared_ptr<ILabelItem>>& GetPersistentLabels() { return m_persistentLabels; }
    const TEntries& GetSubmittedLabels() const { return m_submitted; }
    const TEntries& GetPlacedLabels() const { return m_placed; }

    // ---- per frame (render thread) ----
    // Waits for every queued collection job.
    void FinishCollection(C3DCameraView* view, Camera* camera);
    // Drops holders whose component is gone (with their entries) and expired group labels.
    void Purge();
    void SetFrameTime(int64 ms) { m_frameTime = ms; }
    int64 GetFrameTime() const { return m_frameTime; }
    // Stands for the view's own full-refresh request: the next passes are full while it is set.
    void SetWantsFullRefresh(bool value) { m_wantsFullRefresh = value; }
    void Place(C3DCameraView* view, Camera* camera);
    // Pass flag true: list 1; false: lists 2 then 3. Empties what it drew.
    void Draw(bool firstPass);

    // Items ask for another frame while they fade; the scene view takes the request.
    void RequestRedraw() { m_redraw = true; }
    bool* GetRedrawRequest() { return &m_redraw; }
    bool TakeRedrawRequest()
    {
        const bool r = m_redraw;
        m_redraw = false;
        return r;
    }

    void Reset();
    void InvalidateTile(uint64 tileId);
    void RemoveOwner(const IGraphicComponent* component);
    int32 NeedsRefresh() const { return m_refresh; }
    void SetNeedsRefresh(int32 value) { m_refresh = value; }

    int32 GetDpi() const { return m_dpi; }
    int32 GetPixelScale() const { return m_pixelScale; }
    TRect GetViewRect() const { return m_viewRect2; }
    CSymbolRenderer* GetSymbolRenderer() { return &m_symbolRenderer; }
    renderer::IRenderer* GetRenderer() const { return m_renderer; }
    renderer::IFontRenderer* GetFontRenderer() const { return m_fontRenderer; }
    LabelOccupancyMap* GetOccupancyMap() { return m_mapA; }
    LabelOccupancyMap* GetSecondaryOccupancyMap() { return m_mapB; }
    // From the scene's label scale s: 5 x 32 s, floor(min side / 2) x 32 s, 32 s.
    void SetRepeatSpacing(float labelScale);
    const LabelRepeatSpacing& GetRepeatSpacing() const { return m_spacing; }

    // ---- collision services on map A (render thread, during Place) ----
    bool TestRect(const TRect& rect) const;
    void MarkRect(const TRect& rect);
    void MarkPolygon(const TPoint* points, uint32 count);
    bool TestPath(const float* segments, uint32 count, int32& flags) const;
    // Total width in pixels; advances (count floats) when given.
    float MeasureText(const wchar16* text, int32 length, float* advances);

    // ---- text index of the current frame ----
    static int32 TextHash(const wchar16* text);
    bool IsTextUnique(double x, double y, const wchar16* text, int32 key) const;
    void AddText(double x, double y, const wchar16* text, int32 key);

    // ---- draw lists (index 0..2 for lists 1..3) ----
    vector<LabelDrawItem>& GetDrawList(uint32 index) { return m_drawLists[index]; }

private:
    // Places one entry of the walk; the pass rank on success, else 0.
    bool TryPlace(const TEntry& entry, C3DCameraView* view, Camera* camera);
    static void Hide(ILabelItem* item)
    {
        item->m_nFadeInTime = -1;
        item->m_nPlacementRank = 0;
    }
    void DeleteHolders();
    void DrawList(vector<LabelDrawItem>& list, bool flushEach, bool firstPass);

    CSymbolRenderer m_symbolRenderer;
    renderer::IRenderer* m_renderer = nullptr;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    int32 m_dpi = 0;
    int32 m_pixelScale = 1;
    TRect m_viewRect;
    LabelOccupancyMap* m_mapA = nullptr;
    LabelOccupancyMap* m_mapB = nullptr;
    vector<int32> m_advances;
    deque<shared_ptr<IGroupLabel>> m_groupLabels;
    deque<shared_ptr<ILabelItem>> m_persistentLabels;
    vector<weak_ptr<ITrolReserve>> m_reservers;
    map<int32, vector<TTextEntry>> m_textIndex;
    vector<LabelHolder*> m_holders;
    TEntries m_submitted;
    TEntries m_placed;
    Mat4<float> m_projection;
    Mat4<float> m_modelView;
    ThreadSync m_reserveLock;
    TRect m_viewRect2;
    int32 m_refresh = 0;
    int64 m_frameTime = 0;
    vector<LabelDrawItem> m_drawLists[KDrawLists];
    ThreadSync m_collectionLock;
    vector<ThreadsPool::TSessionPtr> m_pendingJobs;
    LabelRepeatSpacing m_spacing;
    bool m_wantsFullRefresh = false;
    bool m_redraw = false;
    // The holder of the entry being placed and its locked component (one lock per run of
    // entries of a holder during a walk).
    const LabelHolder* m_walkHolder = nullptr;
    shared_ptr<IGraphicComponent> m_walkComponent;
    int32 m_walkLevel = 0;
};

} // namespace zp
