// The graphic component base: its build and label jobs on the global pool.

#include "Ambrel/GraphicComponent.h"

#include "Platform/Utils/Platform.h"

namespace zp {

ILevelStyle::~ILevelStyle() = default;

bool TLayerStyles::FilterAccepts(const TStyleAttributes& attributes,
                                 const IStyleContainer* node) const
{
    auto it = m_filters.find(node);
    if (it == m_filters.end())
        return true;
    return EvaluateStyleFilter(m_operators, attributes, it->second);
}

const ILevelStyle* FindCachedStyle(const TStyleCache& cache, const IStyleContainer* node,
                                   int32 level)
{
    if (level < 0 || level >= KStyleCacheLevels)
        return nullptr;
    auto it = cache.find(node);
    if (it == cache.end() || it->second.size() <= uint64(level))
        return nullptr;
    const TStyleCacheRecord& record = it->second[uint64(level)];
    return record.m_valid ? record.m_style.get() : nullptr;
}

IGraphicComponent::IGraphicComponent(renderer::IRenderer* renderer, const dp::TRect& rect)
    : m_rect(rect), m_pRenderer(renderer)
{
}

IGraphicComponent::~IGraphicComponent() = default;

void IGraphicComponent::ReleaseGPUData(bool) {}

bool IGraphicComponent::MatchesFilter(const TTilePtr&, uint32, const IStyleContainer*,
                                      IRenderLayer*)
{
    return true;
}

void IGraphicComponent::CollectLabels(const shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                      NCLabeller*)
{
}

bool IGraphicComponent::Build()
{
    if (m_tile)
        m_tile->Wait();
    return CreateBuffers();
}

void IGraphicComponent::WaitBuild()
{
    if (m_tile)
        m_tile->Wait();
    if (m_buildSession) {
        ThreadsPool::TSession::Wait(m_buildSession, -1);
        m_buildSession.reset();
    }
}

void IGraphicComponent::WaitLabels()
{
    if (m_labelSession) {
        ThreadsPool::TSession::Wait(m_labelSession, -1);
        m_labelSession.reset();
    }
}

bool IGraphicComponent::PostBuild(const shared_ptr<IGraphicComponent>& component)
{
    if (!component)
        return false;
    component->m_bUploaded = true;
    ThreadsPool* pool = Platform::GetThreadsPool();
    if (pool) {
        // The job's reference keeps the component (and the style record it holds) alive until
        // the build is over; the pool empties the procedure when the job completes, which
        // breaks the component -> session -> job -> component cycle.
        const shared_ptr<IGraphicComponent> self = component;
        component->m_buildSession = pool->Execute(procedure<void>([self]() { self->Build(); }));
        if (component->m_buildSession)
            return true;
    }
    // No pool: build here, so the component is not left queued for ever.
    return component->Build();
}

bool IGraphicComponent::FilterAccepts(const IStyleContainer* node) const
{
    return !m_styles || m_styles->FilterAccepts(m_attributes, node);
}

} // namespace zp
