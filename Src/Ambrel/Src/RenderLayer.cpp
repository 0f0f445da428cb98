// The render layer base: style compilation, the per-level style cache, the stash forwarding,
// the software draw context; the elevation layer's programs.

#include "Ambrel/RenderLayer.h"

#include "Ambrel/MapOperations.h"

#include "Platform/Utils/Log.h"

#include <cstdlib>

namespace zp {

namespace {

constexpr int64 KFilterChild = 73;
constexpr uint32 KOrderKey = 1;
constexpr uint32 KHighestLevelKey = 53;

// A viewport extent as a pixel count (int32, never negative).
int32 Extent(int32 a, int32 b)
{
    const int64 d = std::llabs(int64(b) - int64(a));
    return d > 0x7FFFFFFF ? 0x7FFFFFFF : int32(d);
}

} // namespace

CProgram::~CProgram() = default;

// ---- construction ----

IRenderLayer::IRenderLayer(CAmbrel* globe, renderer::IRenderer* renderer,
                           CAmbrelDataCameraSpecific* sceneContext, PrimitivesRenderer* primitives,
                           MapOperations* operations,
                           const shared_ptr<const TLayerStyleList>& styles)
    : m_pGlobe(globe), m_pRenderer(renderer), m_pSceneContext(sceneContext),
      m_pPrimitives(primitives), m_pMapOperations(operations)
{
    InitStyles(styles);
    ResetStyleCache();
}

IRenderLayer::~IRenderLayer()
{
    if (m_pStash) {
        if (dp::CDataProvider* provider = m_pStash->GetDataProvider())
            provider->StopCache();
    }
    m_styleCache.reset();
    delete m_pDrawContext;
    m_pDrawContext = nullptr;
    m_styles.reset();
    m_pLabelCollector.reset();
    m_pStash.reset();
}

void IRenderLayer::InitStyles(const shared_ptr<const TLayerStyleList>& styles)
{
    m_minLevel = 0;
    m_maxLevel = KMaxLevel;
    shared_ptr<TLayerStyles> record = make_shared<TLayerStyles>();
    if (!record)
        return;
    record->m_styles = styles;
    if (m_pMapOperations)
        record->m_operators = m_pMapOperations->GetFilterOperators();
    else
        FillStyleFilterOperators(record->m_operators);
    if (styles) {
        for (const shared_ptr<const IStyleContainer>& node : *styles) {
            if (!node)
                continue;
            if (const IStyleContainer* filterNode = node->FindChild(KFilterChild)) {
                auto it = record->m_filters.find(node.get());
                if (it == record->m_filters.end())
                    it = record->m_filters.insert(node.get(), StyleFilter()).first;
                if (!it.is_null())
                    BuildStyleFilter(record->m_operators, filterNode, it->second);
            }
            if (m_orderKey == 0)
                node->GetIntValue(KOrderKey, m_orderKey);
        }
        if (styles->size() == 1 && (*styles)[0]) {
            int32 highest = 0;
            (*styles)[0]->GetIntValue(KHighestLevelKey, highest);
            m_maxLevel = highest != 0 ? highest : KMaxLevel;
        }
    }
    m_styles = record;
}

// ---- the stash's operations ----

void IRenderLayer::Adopt(const TComponentPtr& component)
{
    if (!component)
        return;
    if (component->m_pLayer != this)
        component->m_pLayer = this;
    if (component->m_styles.get() != m_styles.get())
        component->m_styles = m_styles;
}

bool IRenderLayer::FindCachedTile(uint64 tileId, uint64* found)
{
    return m_pStash && m_pStash->FindCachedTile(tileId, found);
}

bool IRenderLayer::FetchComponent(TComponentPtr& out, uint64 tileId, bool existingOnly)
{
    if (!m_pStash) {
        out.reset();
        return false;
    }
    const bool started = m_pStash->FetchComponent(out, tileId, existingOnly);
    Adopt(out);
    return started;
}

void IRenderLayer::GetComponent(TComponentPtr& out, uint64 tileId)
{
    if (!m_pStash) {
        out.reset();
        return;
    }
    m_pStash->GetComponent(out, tileId);
    Adopt(out);
}

bool IRenderLayer::IsComponentCurrent(uint64 tileId, bool releaseOutdated)
{
    return m_pStash && m_pStash->IsComponentCurrent(tileId, releaseOutdated);
}

// ---- drawing: the base draws nothing ----

void IRenderLayer::RenderOnScreen(const TComponentPtr&, TDrawnSet&, C3DCameraView*, ICamera*) {}

void IRenderLayer::RenderLateOnScreen(const TComponentPtr&, TDrawnSet&, C3DCameraView*, ICamera*) {}

void IRenderLayer::RenderLayerOnScreen(C3DCameraView*, ICamera*) {}

void IRenderLayer::UpdateTextures() {}

void IRenderLayer::ClearTextureCache() {}

// ---- styles ----

const TLayerStyleList* IRenderLayer::GetStyleList() const
{
    return m_styles ? m_styles->m_styles.get() : nullptr;
}

void IRenderLayer::ResetStyleCache()
{
    // A new object: a job still reading the old snapshot keeps it.
    m_styleCache = make_shared<TStyleCache>();
    const TLayerStyleList* styles = GetStyleList();
    if (!m_styleCache || !styles)
        return;
    for (const shared_ptr<const IStyleContainer>& node : *styles) {
        auto it = m_styleCache->find(node.get());
        if (it == m_styleCache->end())
            it = m_styleCache->insert(node.get(), vector<TStyleCacheRecord>()).first;
        if (!it.is_null())
            it->second.resize(KStyleCacheLevels);
    }
}

void IRenderLayer::FillStyleCache(int32 level, const TStyleResolver& resolve)
{
    if (level < 0 || level >= KStyleCacheLevels || !m_styleCache || !resolve)
        return;
    if (m_styleCache.use_count() > 1) {
        // A job reads the current snapshot: fill a copy.
        shared_ptr<TStyleCache> copy = make_shared<TStyleCache>(*m_styleCache);
        if (!copy || copy->alloc_failed())
            return;
        m_styleCache = copy;
    }
    for (auto it = m_styleCache->begin(); it != m_styleCache->end(); ++it) {
        if (it->second.size() <= uint64(level))
            continue;
        TStyleCacheRecord& record = it->second[uint64(level)];
        if (record.m_valid)
            continue;
        shared_ptr<const ILevelStyle> style = resolve(it->first, level);
        if (style) {
            record.m_style = style;
            record.m_valid = true;
        }
    }
}

bool IRenderLayer::FilterAccepts(const TStyleAttributes& attributes,
                                 const IStyleContainer* node) const
{
    return !m_styles || m_styles->FilterAccepts(attributes, node);
}

// ---- the software draw context ----

bool IRenderLayer::EnsureDrawContext()
{
    if (!m_pRenderer)
        return false;
    renderer::TRect viewport;
    m_pRenderer->GetViewportRect(viewport);
    const int32 width = Extent(viewport.left, viewport.right);
    const int32 height = Extent(viewport.top, viewport.bottom);
    if (!m_pDrawContext) {
        m_pDrawContext = new SoftDrawContext16();
        if (!m_pDrawContext)
            return false;
        m_pDrawContext->Create(width, height, true);
    } else if (!m_pDrawContext->GetImage()) {
        // The last creation found no memory: try again.
        m_pDrawContext->Create(width, height, true);
    } else if (m_pDrawContext->GetWidth() != width || m_pDrawContext->GetHeight() != height) {
        if (!m_pDrawContext->Resize(width, height))
            m_pDrawContext->Create(width, height, true);
    }
    // An empty viewport has nothing to draw into.
    return width > 0 && height > 0 && m_pDrawContext->GetImage() != nullptr &&
           m_pDrawContext->GetWidth() == width && m_pDrawContext->GetHeight() == height;
}

// ---- the elevation layer ----

IElevationLayer::IElevationLayer(CAmbrel* globe, renderer::IRenderer* renderer,
                                 CAmbrelDataCameraSpecific* sceneContext,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 const shared_ptr<const TLayerStyleList>& styles)
    : IRenderLayer(globe, renderer, sceneContext, primitives, operations, styles)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

IElevationLayer::~IElevationLayer()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    DropProgram(m_pNormalProgram);
    DropProgram(m_pShadowProgram);
}

void IElevationLayer::SetAABox(uint64, int32, int32) {}

void IElevationLayer::ContextReset()
{
    // Without a renderer the programs' GL objects cannot be given back; the objects still go.
    if (!m_pRenderer && (m_pNormalProgram || m_pShadowProgram))
        ZP_LOG(Log::Error, "<%s><%s> Hillshade shaders weren't deleted.", "Ambrel",
               "zp::IElevationLayer::ContextReset");
    DropProgram(m_pNormalProgram);
    DropProgram(m_pShadowProgram);
}

void IElevationLayer::DropProgram(CProgram*& program)
{
    if (!program)
        return;
    if (m_pRenderer)
        program->Release(m_pRenderer);
    delete program;
    program = nullptr;
}

} // namespace zp
