// The graphic stash's provider notifications: released, dropped and cleared components.

#include "Ambrel/GraphicStash.h"

namespace zp {

namespace {

// The elevation provider (location 2, type 3): its tile changes reach the update listener.
constexpr uint8 KElevationLocation = 2;
constexpr uint32 KElevationType = 3;

// The tile id of a component's own tile, or of its parent's: 0 when there is none.
uint64 TileIdOf(const shared_ptr<dp::ITile>& tile)
{
    return tile ? tile->GetTileId() : 0;
}

} // namespace

IGraphicStash::IGraphicStash(CAmbrel* globe, renderer::IRenderer* renderer,
                             MapOperations* operations)
    : m_pRenderer(renderer), m_pGlobe(globe), m_pMapOperations(operations)
{
}

IGraphicStash::~IGraphicStash()
{
    if (m_provider)
        m_provider->RemoveListener(this);
    m_provider.reset();
    m_components.clear();
}

void IGraphicStash::Release(IGraphicComponent& component)
{
    component.ReleaseGPUData(true);
    component.m_bUploaded = false;
}

template <class Match> bool IGraphicStash::ReleaseMatching(bool dropped, Match match)
{
    bool matched = false;
    for (auto it = m_components.begin(); it != m_components.end();) {
        IGraphicComponent* component = it->second.get();
        if (!component || !match(*component)) {
            ++it;
            continue;
        }
        matched = true;
        Release(*component);
        // A borrowing component must find its parent again: it is rebuilt from scratch.
        if (dropped || component->m_parent) {
            if (m_pOwner)
                m_pOwner->InvalidateTiles(component->m_tileId);
            it = m_components.erase(it);
        } else {
            ++it;
        }
    }
    return matched;
}

void IGraphicStash::OnTileChanged(uint64 tileId, bool dropped, uint8 quiet)
{
    const bool matched = ReleaseMatching(dropped, [tileId](const IGraphicComponent& c) {
        return (c.m_tile && TileIdOf(c.m_tile) == tileId) ||
               (c.m_parent && c.m_parent->m_tile && TileIdOf(c.m_parent->m_tile) == tileId);
    });
    if (!matched && quiet != 0)
        return;
    if (m_provider && m_provider->GetType() == KElevationLocation &&
        m_provider->GetParam() == KElevationType && m_pOwner)
        m_pOwner->NotifyUpdateListener(tileId,
                                       uint64(KElevationType) << 32 | uint64(KElevationLocation));
    if (m_pOwner)
        m_pOwner->RequestNextFrame();
}

void IGraphicStash::OnAreaChanged(const dp::TRect& rect, bool dropped, uint8 quiet)
{
    const bool matched = ReleaseMatching(dropped, [&rect](const IGraphicComponent& c) {
        return dp::RectsIntersect(dp::TileRect(c.m_tileId), rect);
    });
    if ((matched || quiet == 0) && m_pOwner)
        m_pOwner->RequestNextFrame();
}

void IGraphicStash::OnDataChanged()
{
    RefreshTiles();
    if (m_pOwner) {
        m_pOwner->InvalidateTiles(IGraphicStashOwner::KAllTiles);
        m_pOwner->RequestNextFrame();
    }
}

void IGraphicStash::RefreshTiles()
{
    if (!m_provider)
        return;
    const int32 reduce = m_provider->GetReduceLevel();
    vector<shared_ptr<dp::ITile>> tiles;
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        const IGraphicComponent* c = it->second.get();
        if (c && c->m_tile && dp::TileLevel(c->m_tileId) <= reduce)
            tiles.push_back(c->m_tile);
    }
    for (const shared_ptr<dp::ITile>& tile : tiles)
        m_provider->RefreshTile(tile);
}

void IGraphicStash::OnDataCleared()
{
    for (auto it = m_components.begin(); it != m_components.end(); ++it)
        if (it->second)
            Release(*it->second);
    m_components.clear();
    if (m_pOwner) {
        m_pOwner->RequestNextFrame();
        m_pOwner->InvalidateTiles(IGraphicStashOwner::KAllTiles);
    }
}

void IGraphicStash::InitComponent(TComponentPtr&) {}

} // namespace zp
