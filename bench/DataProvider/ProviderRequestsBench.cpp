// "ProviderRequests": 100,000 tile requests of a provider served from an in-memory tile cache
// through the provider base (a load job per tile on the global pool, Process, the callbacks, and
// one cache update per ten tiles batched to main-thread jobs) against the same work dispatched
// with QThreadPool (5 threads) and direct callbacks ("QThreadPool").

#include "BenchMain.h"

#include "DataProvider/Cache.h"
#include "DataProvider/DataProvider.h"
#include "DataProvider/DataProviderController.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>

#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;

constexpr int32 kRequests = 100000;
constexpr int32 kTileBytes = 256;
constexpr int32 kUpdateEvery = 10;

// The tiles: level-12 ids, 256 bytes each, read under one lock as a cache would.
struct TStore
{
    std::mutex lock;
    std::unordered_map<uint64, std::vector<uint8>> tiles;
    std::vector<uint64> ids;

    bool Read(uint64 id, zp::BinMem& out)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = tiles.find(id);
        if (it == tiles.end())
            return false;
        out.Write(it->second.data(), it->second.size());
        return true;
    }
};

TStore g_store;

// The decoding both sides do: a checksum of the tile's bytes.
uint32 Decode(const uint8* data, int64 size)
{
    uint32 sum = 0;
    for (int64 i = 0; i < size; ++i)
        sum = sum * 31 + data[i];
    return sum;
}

class MemCache : public dp::cache::ICache
{
public:
    void AddListener(const zp::weak_ptr<IListener>& listener, uint32) override
    {
        m_listener = listener;
    }
    void RemoveListeners(uint32) override {}
    uint64 GetAvailableTile(uint64 tileId, uint32, int32&, uint32) override { return tileId; }
    bool IsTileAvailable(uint64, bool, bool, int32&) override { return true; }
    bool CanDownloadTile(uint64) override { return false; }
    bool GetTileInfo(uint64, uint32&, int32*) override { return true; }
    bool GetZoneTile(uint64, uint64&, uint32&) override { return false; }
    bool IsTileUpToDate(uint64) override { return true; }
    bool GetTile(uint64 tileId, uint32, zp::BinMem& stream, bool) override
    {
        const bool ok = g_store.Read(tileId, stream);
        // Every tenth tile is reported changed, as a download thread would.
        if (ok && (tileId % kUpdateEvery) == 0)
            if (auto listener = m_listener.Lock())
                listener->OnTileChanged(tileId);
        return ok;
    }
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, uint32) override
    {
        return {};
    }
    zp::StringW GetStoreName() override { return zp::StringW(); }
    int64 GetStoreUsage(const zp::StringW&) override { return -1; }
    bool GrabTiles(const zp::vector<uint64>&, const zp::function<void, dp::TAsyncOpStatus, int32>&,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>&) override
    {
        return false;
    }
    void CancelDownloads() override {}
    bool HasPendingDownloads() override { return false; }

private:
    zp::weak_ptr<IListener> m_listener;
};

class BenchTile : public dp::ITile
{
public:
    using dp::ITile::ITile;
    uint32 m_sum = 0;
};

class BenchProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<BenchTile>(tileId); }
    void Process(const TTilePtr& tile, zp::BinMem& data) override
    {
        static_cast<BenchTile*>(tile.get())->m_sum = Decode(data.GetData(), data.GetSize());
    }
};

class CountingListener : public dp::CDataProvider::IListener
{
public:
    void OnTileChanged(uint64, bool, uint8) override { ++m_changes; }
    void OnCacheRefresh() override {}
    int64 m_changes = 0;
};

void BM_ProviderRequestsOurs(benchmark::State& state)
{
    zp::shared_ptr<MemCache> cache = zp::make_shared<MemCache>();
    zp::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Create(
        dp::CDataProviderController::TMapCacheFactory(
            [cache]() { return zp::shared_ptr<dp::cache::ICache>(cache); }),
        dp::CDataProviderController::TProviderFactory(
            [](dp::CDataProviderController&, uint8, uint32) {
                return zp::shared_ptr<dp::CDataProvider>(dp::MakeProvider<BenchProvider>());
            }));
    zp::shared_ptr<dp::CDataProvider> provider = controller->GetDataProvider(1, 1);
    CountingListener listener;
    provider->AddListener(&listener);
    zp::MultiTimer* mainTimer = zp::Platform::GetTimerService(false);
    std::atomic<int64> loaded{0};
    const auto onLoaded = dp::CDataProvider::TOnLoaded(
        [&loaded](const zp::shared_ptr<dp::ITile>&, bool) { loaded.fetch_add(1); });
    std::vector<zp::shared_ptr<dp::ITile>> tiles(g_store.ids.size());
    for (auto _ : state) {
        loaded = 0;
        for (size_t i = 0; i < g_store.ids.size(); ++i)
            tiles[i] = provider->RequestTile(g_store.ids[i], onLoaded, nullptr).m_tile;
        // The main thread drains the batched updates while the loads run.
        while (loaded.load() < int64(tiles.size())) {
            mainTimer->OnTimer();
            std::this_thread::yield();
        }
        mainTimer->OnTimer();
        state.PauseTiming();
        for (auto& tile : tiles) {
            tile->Wait();
            tile.reset();
        }
        provider->ResetTiles();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(listener.m_changes);
    provider->RemoveListener(&listener);
    state.SetItemsProcessed(state.iterations() * int64(g_store.ids.size()));
}

void BM_ProviderRequestsPeer(benchmark::State& state)
{
    QThreadPool pool;
    pool.setMaxThreadCount(5);
    std::mutex listenerLock;
    int64 changes = 0;
    std::atomic<int64> loaded{0};
    std::vector<uint32> sums(g_store.ids.size());
    for (auto _ : state) {
        loaded = 0;
        for (size_t i = 0; i < g_store.ids.size(); ++i) {
            const uint64 id = g_store.ids[i];
            pool.start(QRunnable::create([id, i, &sums, &loaded, &listenerLock, &changes]() {
                zp::BinMem stream;
                if (g_store.Read(id, stream)) {
                    sums[i] = Decode(stream.GetData(), stream.GetSize());
                    if ((id % kUpdateEvery) == 0) {
                        std::lock_guard<std::mutex> guard(listenerLock);
                        ++changes;
                    }
                }
                loaded.fetch_add(1);
            }));
        }
        pool.waitForDone();
    }
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(state.iterations() * int64(g_store.ids.size()));
}

bool SetUp()
{
    zp::Platform::SetMainThreadId(zp::Platform::GetCurrentThreadId());
    std::vector<uint8> bytes(kTileBytes);
    for (int32 i = 0; i < kRequests; ++i) {
        const uint64 id = qttools::MakeTileId(uint32(i % 4096), uint32(i / 4096), 12);
        for (int32 b = 0; b < kTileBytes; ++b)
            bytes[size_t(b)] = uint8(i * 7 + b);
        g_store.tiles[id] = bytes;
        g_store.ids.push_back(id);
    }
    return true;
}

zp::bench::BenchHooks g_hooks(&SetUp);

} // namespace

BENCHMARK(BM_ProviderRequestsOurs)
    ->Name("ProviderRequests:ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProviderRequestsPeer)
    ->Name("ProviderRequests:QThreadPool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
