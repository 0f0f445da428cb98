#pragma once

// Helpers of the render layer and graphic stash tests: a data provider over an in-memory tile
// source whose loads can be held back, a component that counts what is done to it, a stash owner
// that records its calls, and a small concrete layer.

#include "Ambrel/GraphicStash.h"
#include "Ambrel/RenderLayer.h"

#include "QTreeTools/QTreeIdOps.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zptest {

using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::uint8;

inline uint64 Tile(uint32 level, uint32 column, uint32 row)
{
    return qttools::BuildTileId64(column, row, level);
}

class MemTile : public dp::ITile
{
public:
    using dp::ITile::ITile;
    int32 m_value = -1; // the source's value, set by the load
};

// A provider whose tiles carry one integer from m_source; loads wait while the gate is closed.
class MemProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<MemTile>(tileId); }
    void Process(const TTilePtr& tile, zp::BinMem&) override
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_gate.wait(lock, [this] { return m_open; });
        }
        auto it = m_source.find(tile->GetTileId());
        static_cast<MemTile*>(tile.get())->m_value = it != m_source.end() ? it->second : 0;
        ++m_loads;
    }
    uint8 GetReduceLevel() override { return m_reduce; }
    bool FindCachedTile(uint64 tileId, uint64& found) override
    {
        found = m_cachedAs;
        return tileId == m_cached;
    }
    bool NeedsDownload(uint64 tileId) override { return tileId == m_fetchable; }
    void RefreshTile(const TTilePtr& tile) override { m_refreshed.push_back(tile->GetTileId()); }

    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = false;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_gate.notify_all();
    }
    void Invalidate(uint64 tileId)
    {
        if (TTilePtr tile = FindTile(tileId))
            tile->SetState(dp::ITile::KInvalidated);
    }

    std::map<uint64, int32> m_source; // written before loads start
    std::atomic<int32> m_loads{0};
    uint8 m_reduce = 17;
    uint64 m_cached = 0, m_cachedAs = 0, m_fetchable = 0;
    std::vector<uint64> m_refreshed;

private:
    std::mutex m_lock;
    std::condition_variable m_gate;
    bool m_open = true;
};

// Counts uploads, releases and builds; a build copies the tile's value.
class CountingComponent : public zp::IGraphicComponent
{
public:
    CountingComponent(renderer::IRenderer* renderer, const dp::TRect& rect)
        : IGraphicComponent(renderer, rect)
    {
        ++s_alive;
    }
    ~CountingComponent() override { --s_alive; }

    bool Upload() override
    {
        ++m_uploads;
        return true;
    }
    void ReleaseGPUData(bool deleteObjects) override
    {
        ++m_releases;
        m_lastDelete = deleteObjects;
        m_bUploaded = false;
    }
    bool CreateBuffers() override
    {
        m_built = m_tile ? static_cast<MemTile*>(m_tile.get())->m_value : -2;
        ++m_builds;
        return m_tile != nullptr;
    }
    void Render(int32) override {}

    int32 m_uploads = 0, m_releases = 0;
    bool m_lastDelete = false;
    std::atomic<int32> m_builds{0};
    int32 m_built = -1;
    inline static std::atomic<int32> s_alive{0};
};

class RecordingOwner : public zp::IGraphicStashOwner
{
public:
    void InvalidateTiles(uint64 tileId) override { m_calls.push_back({'I', tileId}); }
    void RequestNextFrame() override { m_calls.push_back({'R', 0}); }
    void NotifyUpdateListener(uint64 objectKey, uint64 providerKey) override
    {
        m_notified.push_back({objectKey, providerKey});
    }
    int32 Count(char kind) const
    {
        int32 n = 0;
        for (const auto& c : m_calls)
            n += c.first == kind ? 1 : 0;
        return n;
    }
    std::vector<std::pair<char, uint64>> m_calls;
    std::vector<std::pair<uint64, uint64>> m_notified;
};

using CountingStash = zp::CGraphicStash<CountingComponent>;

// A layer that only holds a stash of counting components.
class PlainLayer : public zp::IRenderLayer
{
public:
    PlainLayer(renderer::IRenderer* renderer, zp::MapOperations* operations,
               const zp::shared_ptr<const zp::TLayerStyleList>& styles, bool withStash = true)
        : IRenderLayer(nullptr, renderer, nullptr, nullptr, operations, styles)
    {
        if (withStash)
            m_pStash = zp::make_shared<CountingStash>(nullptr, renderer, operations);
    }
    void RenderToTexture(int32, const TComponentPtr&, zp::C3DCameraView*,
                         zp::CTileRenderData*) override
    {
    }
};

} // namespace zptest
