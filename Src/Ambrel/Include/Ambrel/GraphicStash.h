#pragma once

// IGraphicStash / CGraphicStash<T>: a render layer's store of graphic components, one per tile
// id (ascending), and the listener of the layer's data provider. When the provider reports
// changed, dropped or cleared tiles, the stash releases the affected components' GPU data,
// forgets those that must be rebuilt and has its owner (the camera-specific scene object)
// invalidate the tile renders that showed them and redraw.
//
// A component is "current" when it has a tile that is not invalidated (dp::ITile::KInvalidated
// is the tile's outdated flag). An entry may hold no component (a look-up with existingOnly).
//
// Threads: everything here runs on the render thread during the frame or on the main thread
// (the provider's notifications), which the manager lock serialises; the stash keeps no lock.
// Build and label jobs touch only their component (they hold a shared reference to it, so an
// erase here frees nothing under them); before the stash gives a component a new tile it joins
// the component's build.

#include "Ambrel/GraphicComponent.h"

#include "DataProvider/DataProvider.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

class CAmbrel;
class MapOperations;

// What a stash asks of its owner, the camera-specific scene object.
class IGraphicStashOwner
{
public:
    static constexpr uint64 KAllTiles = ~uint64(0);

    virtual ~IGraphicStashOwner() = default;
    // Invalidates the tile renders of tileId (KAllTiles: all) and empties their component lists.
    virtual void InvalidateTiles(uint64 tileId) = 0;
    // Asks for another frame.
    virtual void RequestNextFrame() = 0;
    // Tells the scene's update listener that an object of a provider changed; providerKey holds
    // the data type in its high 32 bits and the data location in its low 32 bits.
    virtual void NotifyUpdateListener(uint64 objectKey, uint64 providerKey) = 0;
};

class IGraphicStash : public dp::CDataProvider::IListener, public zpAlloc
{
public:
    using TComponentPtr = shared_ptr<IGraphicComponent>;

    IGraphicStash(CAmbrel* globe, renderer::IRenderer* renderer, MapOperations* operations);
    IGraphicStash(const IGraphicStash&) = delete;
    IGraphicStash& operator=(const IGraphicStash&) = delete;
    // Leaves the provider's listeners, then forgets the components.
    ~IGraphicStash() override;

    // --- the provider's notifications (main or render thread) ---
    // dropped: the provider removed the tile; quiet (non-zero): redraw only when a component
    // showed the tile.
    void OnTileChanged(uint64 tileId, bool dropped, uint8 quiet) override;
    void OnAreaChanged(const dp::TRect& rect, bool dropped, uint8 quiet) override;
    void OnDatasetChanged(uint8 updated) override { OnDataChanged(); }
    void OnCacheRefresh() override { RefreshTiles(); }
    void OnReset() override { OnDataCleared(); }

    // RefreshTiles, then every tile render is invalidated and a frame requested.
    virtual void OnDataChanged();
    // Asks the provider to refresh the tile of every component whose level is not deeper than
    // the provider's reduce level, in ascending tile order. Nothing without a provider.
    virtual void RefreshTiles();
    // Releases every component, empties the map, requests a frame and invalidates every tile
    // render.
    virtual void OnDataCleared();

    // --- the layer's and the layer factory's operations (render thread) ---
    // Hands component what it needs of the map operations and the globe. The base: nothing.
    virtual void InitComponent(TComponentPtr& component);
    // The component of tileId, when it has a tile, loses its GPU data (m_bUploaded cleared).
    virtual void ReleaseTile(uint64 tileId) = 0;
    virtual void ReleaseAll() = 0;
    // The provider's cache test: true only when the tile itself is cached at full level; found
    // gets the cached tile's id (the tile or its reduce-level ancestor) or 0.
    virtual bool FindCachedTile(uint64 tileId, uint64* found) = 0;
    // Whether the provider's cache can still deliver the tile (or its reduce-level ancestor).
    virtual bool CanFetchTile(uint64 tileId) = 0;
    // The current component of tileId, or (unless existingOnly) that component (made when
    // missing) given the provider's tile; true when the provider started a load for it.
    virtual bool FetchComponent(TComponentPtr& out, uint64 tileId, bool existingOnly) = 0;
    // The component of tileId, made without data when missing; never asks the provider.
    virtual void GetComponent(TComponentPtr& out, uint64 tileId) = 0;
    // Whether tileId's component has a tile that is not invalidated. With releaseOutdated an
    // uploaded component of an invalidated tile loses its GPU data.
    virtual bool IsComponentCurrent(uint64 tileId, bool releaseOutdated) = 0;
    // Keeps the provider and listens to it (from the old provider's list it is removed).
    virtual void SetDataProvider(const shared_ptr<dp::CDataProvider>& provider) = 0;
    dp::CDataProvider* GetDataProvider() const { return m_provider.get(); }
    virtual void SetOwner(IGraphicStashOwner* owner) = 0;
    // Erases every entry that is empty or whose component nobody but the stash holds.
    virtual void DropUnusedComponents() = 0;

    uint64 GetComponentCount() const { return m_components.size(); }

protected:
    using TComponents = map<uint64, TComponentPtr>;

    // Releases a component's GPU data (always deleting) and clears m_bUploaded.
    static void Release(IGraphicComponent& component);
    // The shared walk of OnTileChanged and OnAreaChanged: matches are released; those that are
    // dropped or borrow from a parent are erased and their tile renders invalidated. True when
    // something matched.
    template <class Match> bool ReleaseMatching(bool dropped, Match match);

    TComponents m_components;
    shared_ptr<dp::CDataProvider> m_provider;
    renderer::IRenderer* m_pRenderer; // not owned
    CAmbrel* m_pGlobe;                // not owned
    MapOperations* m_pMapOperations;  // not owned
    IGraphicStashOwner* m_pOwner = nullptr;
};

// The stash over component type T (constructible from the renderer and a tile rectangle).
template <class T> class CGraphicStash : public IGraphicStash
{
public:
    using IGraphicStash::IGraphicStash;

    void ReleaseTile(uint64 tileId) override
    {
        auto it = m_components.find(tileId);
        if (it != m_components.end() && it->second && it->second->m_tile)
            Release(*it->second);
    }
    void ReleaseAll() override
    {
        for (auto it = m_components.begin(); it != m_components.end(); ++it)
            if (it->second && it->second->m_tile)
                Release(*it->second);
    }
    bool FindCachedTile(uint64 tileId, uint64* found) override
    {
        uint64 id = 0;
        const bool cached = m_provider && m_provider->FindCachedTile(tileId, id);
        if (found)
            *found = id;
        return cached;
    }
    bool CanFetchTile(uint64 tileId) override
    {
        return m_provider && m_provider->NeedsDownload(tileId);
    }
    bool FetchComponent(TComponentPtr& out, uint64 tileId, bool existingOnly) override;
    void GetComponent(TComponentPtr& out, uint64 tileId) override;
    bool IsComponentCurrent(uint64 tileId, bool releaseOutdated) override;
    void SetDataProvider(const shared_ptr<dp::CDataProvider>& provider) override
    {
        if (m_provider && m_provider != provider)
            m_provider->RemoveListener(this);
        m_provider = provider;
        if (m_provider)
            m_provider->AddListener(this);
    }
    void SetOwner(IGraphicStashOwner* owner) override { m_pOwner = owner; }
    void DropUnusedComponents() override
    {
        for (auto it = m_components.begin(); it != m_components.end();) {
            if (it->second.use_count() <= 1)
                it = m_components.erase(it);
            else
                ++it;
        }
    }

protected:
    // A new component of tileId (its rectangle); empty when memory ran out.
    TComponentPtr MakeComponent(uint64 tileId)
    {
        TComponentPtr component(make_shared<T>(m_pRenderer, dp::TileRect(tileId)));
        if (component)
            component->m_tileId = tileId;
        return component;
    }
};

// Whether a tile is current: present and not invalidated.
inline bool IsTileCurrent(const shared_ptr<dp::ITile>& tile)
{
    return tile && tile->GetState() != dp::ITile::KInvalidated;
}

template <class T>
bool CGraphicStash<T>::FetchComponent(TComponentPtr& out, uint64 tileId, bool existingOnly)
{
    auto it = m_components.find(tileId);
    if (it == m_components.end()) {
        it = m_components.insert(tileId, TComponentPtr()).first;
        // Out of memory: nothing to draw.
        if (it.is_null()) {
            out.reset();
            return false;
        }
    }
    TComponentPtr& entry = it->second;
    if (existingOnly || (entry && IsTileCurrent(entry->m_tile))) {
        out = entry;
        return false;
    }
    if (!entry)
        entry = MakeComponent(tileId);
    bool started = false;
    if (entry && m_provider) {
        dp::CDataProvider::TRequest request = m_provider->RequestTile(
            tileId, dp::CDataProvider::TOnLoaded(), dp::CDataProvider::TOnCreated());
        // A build of the old tile may still read m_tile.
        if (entry->m_buildSession)
            entry->WaitBuild();
        entry->m_tile = request.m_tile;
        entry->m_parent.reset();
        started = request.m_queued;
    }
    out = entry;
    return started;
}

template <class T> void CGraphicStash<T>::GetComponent(TComponentPtr& out, uint64 tileId)
{
    auto it = m_components.find(tileId);
    if (it == m_components.end()) {
        it = m_components.insert(tileId, TComponentPtr()).first;
        if (it.is_null()) {
            out.reset();
            return;
        }
    }
    if (!it->second)
        it->second = MakeComponent(tileId);
    out = it->second;
}

template <class T> bool CGraphicStash<T>::IsComponentCurrent(uint64 tileId, bool releaseOutdated)
{
    auto it = m_components.find(tileId);
    if (it == m_components.end() || !it->second || !it->second->m_tile)
        return false;
    IGraphicComponent& component = *it->second;
    if (IsTileCurrent(component.m_tile))
        return true;
    if (releaseOutdated && component.m_bUploaded)
        Release(component);
    return false;
}

} // namespace zp
