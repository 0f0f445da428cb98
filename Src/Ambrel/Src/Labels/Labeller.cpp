#include "Ambrel/Labels/Labeller.h"

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "DataProvider/Tile.h"
#include "Platform/Utils/Platform.h"
#include "Renderer/IRenderer.h"
#include "Renderer/TextRenderer.h"

#include <algorithm>

namespace zp {

namespace {

// Submitted-list order as two integers compared in turn: not deferred first, then higher
// priority; then placed before (smaller rank first), then live holders before dead ones and, among
// live ones, the smaller style order (unsigned). Dead entries without a rank are equivalent.
struct TSubmittedKey
{
    uint64 first;
    uint64 second;
    uint32 index;
};

TSubmittedKey MakeKey(bool deferred, int32 priority, uint16 rank, bool alive, uint32 styleOrder,
                      uint32 index)
{
    TSubmittedKey k;
    const uint32 descending = 0xFFFFFFFFu - (static_cast<uint32>(priority) ^ 0x80000000u);
    k.first = (static_cast<uint64>(deferred ? 1 : 0) << 32) | descending;
    if (rank != 0)
        k.second = static_cast<uint64>(rank) << 34;
    else if (alive)
        k.second = (static_cast<uint64>(0x10000) << 34) | styleOrder;
    else
        k.second = (static_cast<uint64>(0x10000) << 34) | (static_cast<uint64>(1) << 33);
    k.index = index;
    return k;
}

inline bool KeyBefore(const TSubmittedKey& a, const TSubmittedKey& b)
{
    // One 128-bit comparison: no data-dependent branch between the two halves.
    const unsigned __int128 ka = (static_cast<unsigned __int128>(a.first) << 64) | a.second;
    const unsigned __int128 kb = (static_cast<unsigned __int128>(b.first) << 64) | b.second;
    return ka < kb;
}

} // namespace

NCLabeller::NCLabeller() = default;

NCLabeller::~NCLabeller()
{
    DeleteHolders();
    delete m_mapA;
    delete m_mapB;
}

void NCLabeller::Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                      const TRect& viewRect, int32 dpi, int32 pixelScale)
{
    m_renderer = renderer;
    m_fontRenderer = fontRenderer;
    m_viewRect = viewRect;
    m_dpi = dpi;
    m_pixelScale = pixelScale;
    for (LabelOccupancyMap** map : {&m_mapA, &m_mapB}) {
        delete *map;
        *map = new LabelOccupancyMap();
        if (*map) {
            (*map)->SetRect(viewRect);
            (*map)->SetSteps(0);
        }
    }
    if (renderer)
        m_symbolRenderer.Init(renderer, fontRenderer);
    m_modelView.SetIdentity();
    m_modelView.Scale(Vec3<float>(0.125f, 0.125f, 0.125f), false);
    m_viewRect2 = viewRect;
}

// ---- collection ----

void NCLabeller::BeginCollect()
{
    ScopedLock lock(m_collectionLock);
    m_submitted.clear();
    m_placed.clear();
    m_refresh = 1;
}

bool NCLabeller::SubmitLabel(ILabelItem* item, LabelHolder* holder)
{
    ScopedLock lock(m_collectionLock);
    TEntry entry;
    entry.item = item;
    entry.holder = holder;
    return m_submitted.push_back(entry);
}

LabelHolder* NCLabeller::FindOrAddHolder(const shared_ptr<IGraphicComponent>& component)
{
    ScopedLock lock(m_collectionLock);
    for (LabelHolder* holder : m_holders) {
        if (holder->GetOwner() == component.get() && holder->Lock() == component)
            return holder;
    }
    LabelHolder* holder = new LabelHolder(component);
    if (!holder)
        return nullptr;
    if (!m_holders.push_back(holder)) {
        delete holder;
        return nullptr;
    }
    return holder;
}

void NCLabeller::AddPendingJob(const ThreadsPool::TSessionPtr& job)
{
    if (job)
        m_pendingJobs.push_back(job);
}

bool NCLabeller::QueueCollection(const shared_ptr<NCLabeller>& labeller,
                                 const shared_ptr<IGraphicComponent>& component,
                                 C3DCameraView* view)
{
    if (!labeller || !component)
        return false;
    ThreadsPool* pool = Platform::GetThreadsPool();
    if (pool) {
        // The job's reference to the labeller. When the job ends it is handed to the render
        // thread, so that a labeller the view dropped meanwhile (its symbol renderer owns GL
        // objects) is destroyed there and not on the worker.
        struct TOwner
        {
            shared_ptr<NCLabeller> labeller;
        };
        const shared_ptr<TOwner> owner = make_shared<TOwner>();
        if (!owner)
            return false;
        owner->labeller = labeller;
        const shared_ptr<IGraphicComponent> self = component;
        ThreadsPool::TSessionPtr job = pool->Execute(procedure<void>([owner, self, view]() {
            self->CollectLabels(self, view, owner->labeller.get());
            renderer::IRenderer* renderer = owner->labeller->GetRenderer();
            if (renderer) {
                const shared_ptr<NCLabeller> last = owner->labeller;
                owner->labeller.reset();
                renderer->RunOnRenderThread(procedure<void>([last]() {}));
            }
        }));
        if (job) {
            labeller->AddPendingJob(job);
            return true;
        }
    }
    component->CollectLabels(component, view, labeller.get());
    return true;
}

void NCLabeller::AddReserver(const weak_ptr<ITrolReserve>& reserver)
{
    ScopedLock lock(m_reserveLock);
    m_reservers.push_back(reserver);
}

void NCLabeller::AddGroupLabel(const shared_ptr<IGroupLabel>& label)
{
    if (label)
        m_groupLabels.push_back(label);
}

void NCLabeller::AddPersistentLabel(const shared_ptr<ILabelItem>& label)
{
    if (label)
        m_persistentLabels.push_back(label);
}

// ---- per frame ----

void NCLabeller::FinishCollection(C3DCameraView*, Camera*)
{
    for (const ThreadsPool::TSessionPtr& job : m_pendingJobs)
        ThreadsPool::TSession::Wait(job, -1);
    m_pendingJobs.clear();
}

void NCLabeller::Purge()
{
    ScopedLock lock(m_collectionLock);
    auto dead = [](const TEntry& e) { return e.holder && !e.holder->Lock(); };
    for (TEntries* list : {&m_placed, &m_submitted}) {
        TEntry* end = std::remove_if(list->data(), list->data() + list->size(), dead);
        list->erase(end, list->data() + list->size());
    }
    uint64 kept = 0;
    for (uint64 i = 0; i < m_holders.size(); ++i) {
        if (m_holders[i]->Lock())
            m_holders[kept++] = m_holders[i];
        else
            delete m_holders[i];
    }
    m_holders.erase(m_holders.data() + kept, m_holders.data() + m_holders.size());
    for (auto it = m_groupLabels.begin(); it != m_groupLabels.end();) {
        if (!*it || (*it)->IsExpired())
            it = m_groupLabels.erase(it);
        else
            ++it;
    }
}

bool NCLabeller::TryPlace(const TEntry& entry, C3DCameraView* view, Camera* camera)
{
    ILabelItem* item = entry.item;
    // Entries of one holder mostly follow each other: its component is locked once for them.
    if (entry.holder != m_walkHolder) {
        m_walkHolder = entry.holder;
        m_walkComponent = entry.holder ? entry.holder->Lock() : shared_ptr<IGraphicComponent>();
        m_walkLevel = m_walkComponent ? m_walkComponent->GetLevel() : 0;
    }
    IGraphicComponent* component = m_walkComponent.get();
    if (!component) {
        Hide(item);
        return false;
    }
    IRenderLayer* layer = component->m_pLayer;
    if (!item->IsVisible(layer, camera, view, m_walkLevel)) {
        Hide(item);
        return false;
    }
    // The next item starts from the font style this attempt left in place (the live record, so
    // setting it again would change nothing).
    const bool placed = item->Place(view, camera, this, layer);
    if (!placed)
        Hide(item);
    return placed;
}

void NCLabeller::Place(C3DCameraView* view, Camera* camera)
{
    int32 width = 0;
    int32 height = 0;
    if (m_renderer) {
        int32 x = 0;
        int32 y = 0;
        m_renderer->GetViewport(x, y, width, height);
    } else {
        width = m_viewRect.maxX - m_viewRect.minX;
        height = m_viewRect.maxY - m_viewRect.minY;
    }
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    // The maps keep their text index through a clear when nothing was marked since the last
    // one; the texts of the last frame must not hold this frame's labels back, so it goes too.
    if (m_mapA) {
        m_mapA->SetTextRadii(1, width, height);
        m_mapA->Clear();
        m_mapA->ClearIndex();
    }
    if (m_mapB) {
        m_mapB->Clear();
        m_mapB->ClearIndex();
    }
    m_textIndex.clear();

    // The reservers are read from a copy: AddReserver may run on another thread meanwhile.
    vector<weak_ptr<ITrolReserve>> reservers;
    {
        ScopedLock lock(m_reserveLock);
        reservers = m_reservers;
    }
    if (m_mapA) {
        for (const weak_ptr<ITrolReserve>& weak : reservers) {
            if (shared_ptr<ITrolReserve> reserver = weak.lock())
                reserver->Reserve(*m_mapA, view, camera);
        }
    }

    // Persistent labels: those placed last time first, in their order.
    vector<shared_ptr<ILabelItem>> persistent;
    persistent.reserve(m_persistentLabels.size());
    for (const shared_ptr<ILabelItem>& label : m_persistentLabels)
        persistent.push_back(label);
    std::sort(persistent.data(), persistent.data() + persistent.size(),
              [](const shared_ptr<ILabelItem>& a, const shared_ptr<ILabelItem>& b) {
                  return b->m_nPlacementRank == 0 ||
                         (a->m_nPlacementRank != 0 && a->m_nPlacementRank < b->m_nPlacementRank);
              });
    if (persistent.size() == m_persistentLabels.size()) {
        m_persistentLabels.clear();
        for (const shared_ptr<ILabelItem>& label : persistent)
            m_persistentLabels.push_back(label);
    }
    uint16 rank = 0;
    for (const shared_ptr<ILabelItem>& label : m_persistentLabels) {
        const bool placed = label->Place(view, camera, this, nullptr);
        if (placed) {
            label->m_nPlacementRank = ++rank;
        } else {
            Hide(label.get());
        }
    }

    // Group labels: one failure and the group is gone for good.
    for (auto it = m_groupLabels.begin(); it != m_groupLabels.end();) {
        if ((*it)->Place(view, camera, this, nullptr))
            ++it;
        else
            it = m_groupLabels.erase(it);
    }

    const bool moving = view && view->HasChangedWithin(KMovingWindowMs) && !m_wantsFullRefresh;
    const bool walkSubmitted = m_placed.empty();
    if (!moving && walkSubmitted) {
        vector<TSubmittedKey> keys;
        const uint64 n = m_submitted.size();
        if (keys.reserve(n)) {
            const LabelHolder* lastHolder = nullptr;
            bool lastAlive = false;
            for (uint64 i = 0; i < n; ++i) {
                ILabelItem* item = m_submitted[i].item;
                const LabelHolder* holder = m_submitted[i].holder;
                if (holder != lastHolder || i == 0) {
                    lastHolder = holder;
                    lastAlive = holder && !holder->IsExpired();
                }
                keys.push_back(MakeKey(
                    item->IsDeferred(), item->GetPriority(), item->m_nPlacementRank, lastAlive,
                    static_cast<uint32>(item->m_nStylePriority), static_cast<uint32>(i)));
            }
            std::sort(
                keys.data(), keys.data() + keys.size(),
                [](const TSubmittedKey& a, const TSubmittedKey& b) { return KeyBefore(a, b); });
            TEntries sorted;
            if (sorted.reserve(n)) {
                for (uint64 i = 0; i < n; ++i)
                    sorted.push_back(m_submitted[keys[i].index]);
                m_submitted.swap(sorted);
            }
        }
    }

    const TEntries& walk = walkSubmitted ? m_submitted : m_placed;
    rank = 0;
    m_walkHolder = nullptr;
    m_walkComponent.reset();
    for (uint64 i = 0; i < walk.size(); ++i) {
        const TEntry entry = walk[i];
        if (moving && entry.item->m_nPlacementRank == 0)
            continue;
        if (!TryPlace(entry, view, camera))
            continue;
        entry.item->m_nPlacementRank = ++rank;
        // When the placed list cannot grow it keeps its contents; the item stays placed.
        if (walkSubmitted)
            m_placed.push_back(entry);
    }
    m_walkHolder = nullptr;
    m_walkComponent.reset();
}

// ---- lists ----

void NCLabeller::DeleteHolders()
{
    for (LabelHolder* holder : m_holders)
        delete holder;
    m_holders.clear();
}

void NCLabeller::Reset()
{
    ScopedLock lock(m_collectionLock);
    DeleteHolders();
    m_submitted.clear();
    m_groupLabels.clear();
    m_persistentLabels.clear();
    m_placed.clear();
    m_refresh = 1;
}

void NCLabeller::InvalidateTile(uint64 tileId)
{
    const dp::TRect r = dp::TileRect(tileId);
    ScopedLock lock(m_collectionLock);
    for (LabelHolder* holder : m_holders) {
        const shared_ptr<IGraphicComponent> component = holder->Lock();
        if (!component || !dp::RectsIntersect(component->m_rect, r))
            continue;
        for (ILabelItem* item : holder->GetItems())
            item->ResetPosition();
    }
    m_placed.clear();
}

void NCLabeller::RemoveOwner(const IGraphicComponent* component)
{
    ScopedLock lock(m_collectionLock);
    auto owned = [component](const TEntry& e) {
        return e.holder && e.holder->GetOwner() == component;
    };
    for (TEntries* list : {&m_placed, &m_submitted}) {
        TEntry* end = std::remove_if(list->data(), list->data() + list->size(), owned);
        list->erase(end, list->data() + list->size());
    }
    uint64 kept = 0;
    for (uint64 i = 0; i < m_holders.size(); ++i) {
        if (m_holders[i]->GetOwner() != component)
            m_holders[kept++] = m_holders[i];
        else
            delete m_holders[i];
    }
    m_holders.erase(m_holders.data() + kept, m_holders.data() + m_holders.size());
}

void NCLabeller::SetRepeatSpacing(float labelScale)
{
    const int32 w = m_viewRect2.maxX - m_viewRect2.minX;
    const int32 h = m_viewRect2.maxY - m_viewRect2.minY;
    const int32 aw = w < 0 ? -w : w;
    const int32 ah = h < 0 ? -h : h;
    const int32 side = aw < ah ? aw : ah;
    m_spacing.m_near = 5.0f * 32.0f * labelScale;
    m_spacing.m_far = static_cast<float>(side / 2) * 32.0f * labelScale;
    m_spacing.m_unit = 32.0f * labelScale;
}

// ---- collision services ----

bool NCLabeller::TestRect(const TRect& rect) const
{
    return m_mapA && m_mapA->TestRect(rect);
}

void NCLabeller::MarkRect(const TRect& rect)
{
    if (m_mapA)
        m_mapA->MarkRect(rect);
}

void NCLabeller::MarkPolygon(const TPoint* points, uint32 count)
{
    if (m_mapA)
        m_mapA->MarkPolygon(points, count);
}

bool NCLabeller::TestPath(const float* segments, uint32 count, int32& flags) const
{
    return m_mapA && m_mapA->TestPath(segments, count, flags);
}

float NCLabeller::MeasureText(const wchar16* text, int32 length, float* advances)
{
    if (length < 0 || !m_advances.resize(static_cast<uint64>(length)))
        return 0.0f;
    for (int32 i = 0; i < length; ++i)
        m_advances[i] = 0;
    const int32 total =
        m_fontRenderer ? m_fontRenderer->MeasureText(text, length, m_advances.data()) : 0;
    if (advances) {
        for (int32 i = 0; i < length; ++i)
            advances[i] = static_cast<float>(m_advances[i]);
    }
    return static_cast<float>(total);
}

// ---- text index ----

int32 NCLabeller::TextHash(const wchar16* text)
{
    uint32 h = 0;
    for (const wchar16* c = text; c && *c; ++c)
        h = h * 31u + *c;
    return static_cast<int32>(h);
}

bool NCLabeller::IsTextUnique(double x, double y, const wchar16* text, int32 key) const
{
    auto it = m_textIndex.find(TextHash(text));
    if (it == m_textIndex.end())
        return true;
    for (const TTextEntry& e : it->second) {
        double dx = x - static_cast<double>(e.x);
        double dy = y - static_cast<double>(e.y);
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        if (dx < KTextUniqueDistance && dy < KTextUniqueDistance && (key == 0 || key == e.key))
            return false;
    }
    return true;
}

void NCLabeller::AddText(double x, double y, const wchar16* text, int32 key)
{
    TTextEntry entry;
    entry.x = static_cast<float>(x);
    entry.y = static_cast<float>(y);
    entry.key = key;
    const int32 hash = TextHash(text);
    auto it = m_textIndex.find(hash);
    if (it == m_textIndex.end())
        it = m_textIndex.insert(hash, vector<TTextEntry>()).first;
    if (it != m_textIndex.end())
        it->second.push_back(entry);
}

} // namespace zp
