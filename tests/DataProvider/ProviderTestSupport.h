#pragma once

// Support of the data provider tests: a platform per test with a log capture and the test's
// thread as the main thread (the test ticks the main timer itself), an in-memory tile cache, a
// test provider whose tiles keep the bytes they were given, a recording listener and a
// controller made with test makers.

#include "DataProvider/Cache.h"
#include "DataProvider/DataProvider.h"
#include "DataProvider/DataProviderController.h"

#include "../Platform/Utils/LogCapture.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dptest {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;

// Tile ids: level-0 tiles are 0x80 | row << 4 | column.
inline uint64 Id(uint32 column, uint32 row, uint32 level)
{
    return level <= 12 ? uint64(qttools::MakeTileId(column, row, level))
                       : qttools::BuildTileId64(column, row, level);
}

// A tile cache in memory: tiles by cache id, answers and counters for the tests.
class MemCache : public dp::cache::ICache
{
public:
    void Put(uint64 cacheId, const std::vector<uint8>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_tiles[cacheId] = bytes;
    }
    bool Has(uint64 cacheId)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_tiles.count(cacheId) != 0;
    }
    // The stamps' wire form as the core's struct decoder reads it: a main message (0x03 ... 0x04)
    // whose field 1 holds the packed, zigzag-coded stamps. Without the end marker.
    static std::vector<uint8> StampBytes(const std::vector<int32>& stamps)
    {
        std::vector<uint8> packed;
        for (int32 stamp : stamps)
            for (uint32 v = (uint32(stamp) << 1) ^ uint32(stamp >> 31);; v >>= 7) {
                packed.push_back(uint8((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
                if (v < 0x80)
                    break;
            }
        std::vector<uint8> bytes{0x03, 0x0A, uint8(packed.size())};
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        return bytes;
    }
    void SetStamps(const std::vector<int32>& stamps)
    {
        std::vector<uint8> bytes = StampBytes(stamps);
        bytes.push_back(0x04);
        SetInfo(bytes);
    }
    void SetInfo(const std::vector<uint8>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_info = bytes;
        m_hasInfo = true;
    }
    // Calls every listener's OnTileChanged as a download thread would.
    void TellTileChanged(uint64 cacheId)
    {
        std::vector<zp::weak_ptr<IListener>> listeners;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            listeners = m_listeners;
        }
        for (auto& weak : listeners)
            if (auto listener = weak.Lock())
                listener->OnTileChanged(cacheId);
    }

    void AddListener(const zp::weak_ptr<IListener>& listener, uint32 dataType) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_listeners.push_back(listener);
        m_listenerKeys.push_back(dataType);
    }
    void RemoveListeners(uint32 dataType) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_removedKeys.push_back(dataType);
    }
    uint64 GetAvailableTile(uint64 tileId, uint32, int32& size, uint32) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_findCalls;
        m_findAsked = tileId;
        const uint64 stamp = tileId & 0xFFFFFFFF00000000ull;
        for (int32 level = dp::TileLevel(tileId & 0xFFFFFFFFull); level >= 0; --level) {
            const uint64 id = level == dp::TileLevel(tileId & 0xFFFFFFFFull)
                                  ? tileId
                                  : stamp | dp::TileParent(tileId & 0xFFFFFFFFull, uint32(level));
            auto it = m_tiles.find(id);
            if (it != m_tiles.end()) {
                size = int32(it->second.size());
                return id;
            }
        }
        return 0;
    }
    bool IsTileAvailable(uint64 tileId, bool, bool, int32& size) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_tiles.find(tileId);
        size = it != m_tiles.end() ? int32(it->second.size()) : 0;
        return it != m_tiles.end();
    }
    bool CanDownloadTile(uint64 tileId) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_downloadAsked = tileId;
        return m_tiles.count(tileId) == 0;
    }
    bool GetTileInfo(uint64, uint32&, int32*) override { return false; }
    bool GetZoneTile(uint64, uint64&, uint32&) override { return false; }
    bool IsTileUpToDate(uint64 tileId) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_freshAsked.push_back(tileId);
        return m_tiles.count(tileId) != 0 && m_stale.count(tileId) == 0;
    }
    bool GetDatasetInfo(zp::BinMem& stream) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_hasInfo)
            return false;
        stream.Write(m_info.data(), m_info.size());
        return true;
    }
    bool GetTile(uint64 tileId, uint32, zp::BinMem& stream, bool) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_loads;
        auto it = m_tiles.find(tileId);
        if (it == m_tiles.end())
            return false;
        stream.Write(it->second.data(), it->second.size());
        return true;
    }
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, uint32) override
    {
        return m_trim;
    }
    zp::StringW GetStoreName() override
    {
        if (m_onStoreName)
            m_onStoreName();
        return zp::StringW(m_storeName.c_str());
    }
    int64 GetStoreUsage(const zp::StringW&) override { return m_usage; }
    bool GrabTiles(const zp::vector<uint64>& tiles,
                   const zp::function<void, dp::TAsyncOpStatus, int32>& done,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>&) override
    {
        m_grabbed.assign(tiles.begin(), tiles.end());
        m_grabDone = done;
        return true;
    }
    void CancelDownloads() override { ++m_cancels; }
    bool HasPendingDownloads() override { return m_pending; }

    std::mutex m_lock;
    std::map<uint64, std::vector<uint8>> m_tiles;
    std::vector<uint8> m_info;
    bool m_hasInfo = false;
    std::set<uint64> m_stale;
    std::vector<zp::weak_ptr<IListener>> m_listeners;
    std::vector<uint32> m_listenerKeys;
    std::vector<uint32> m_removedKeys;
    std::vector<uint64> m_freshAsked;
    uint64 m_findAsked = 0;
    uint64 m_downloadAsked = 0;
    int32 m_findCalls = 0;
    std::atomic<int32> m_loads{0};
    std::atomic<int32> m_cancels{0};
    bool m_pending = false;
    std::string m_storeName;
    std::function<void()> m_onStoreName;
    int64 m_usage = -1;
    dp::cache::TStoreFileAnswer m_trim;
    std::vector<uint64> m_grabbed;
    zp::function<void, dp::TAsyncOpStatus, int32> m_grabDone;
};

class TestTile : public dp::ITile
{
public:
    using dp::ITile::ITile;
    std::vector<uint8> m_data;
    std::atomic<int32> m_processed{0};
};

class TestProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<TestTile>(tileId); }
    void Process(const TTilePtr& tile, zp::BinMem& data) override
    {
        auto* t = static_cast<TestTile*>(tile.get());
        const uint8* at = data.GetData();
        t->m_data.assign(at, at + data.GetSize());
        ++t->m_processed;
    }
    bool DropsChangedTiles(uint64, uint8) override { return m_drops; }
    bool DropsChangedTiles(const dp::TRect&, uint8) override { return m_drops; }
    uint8 GetReduceLevel() override
    {
        return GetType() == 8 ? 12 : dp::CDataProvider::GetReduceLevel();
    }
    int64 GetNow() override { return m_now != 0 ? m_now : dp::CDataProvider::GetNow(); }

    using dp::CDataProvider::ChooseStamp;
    bool m_drops = true;
    int64 m_now = 0;
};

// Records the calls it gets as text lines.
class RecordingListener : public dp::CDataProvider::IListener
{
public:
    void OnTileChanged(uint64 tileId, bool dropped, uint8 flag) override
    {
        m_events.push_back("tile " + std::to_string(tileId) + (dropped ? " dropped" : " kept") +
                           " " + std::to_string(flag));
    }
    void OnAreaChanged(const dp::TRect&, bool dropped, uint8 flag) override
    {
        m_events.push_back(std::string("area") + (dropped ? " dropped" : " kept") + " " +
                           std::to_string(flag));
    }
    void OnDatasetChanged(uint8 updated) override
    {
        m_events.push_back("dataset " + std::to_string(updated));
    }
    void OnCacheRefresh() override {}
    void OnReset() override { m_events.push_back("reset"); }
    std::vector<std::string> m_events;
};

class ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        zptest::InstallCapture();
        zp::Platform::SetMainThreadId(zp::Platform::GetCurrentThreadId());
    }
    void TearDown() override
    {
        m_controller.reset();
        zp::Platform::Shutdown(false);
    }

    // One pass of the main timer on this (the main) thread.
    static void RunMainJobs()
    {
        if (zp::MultiTimer* timer = zp::Platform::GetTimerService(false))
            timer->OnTimer();
    }
    static size_t Asserts(const char* function)
    {
        return zptest::LinesWith(std::string("<RUNTIME ASSERTION><") + function + ">").size();
    }

    // A controller whose map cache is m_cache and whose providers are TestProviders.
    void MakeController(bool withMapCache = true)
    {
        m_cache = zp::make_shared<MemCache>();
        zp::shared_ptr<MemCache> cache = withMapCache ? m_cache : zp::shared_ptr<MemCache>();
        m_controller = dp::CDataProviderController::Create(
            dp::CDataProviderController::TMapCacheFactory(
                [cache]() { return zp::shared_ptr<dp::cache::ICache>(cache); }),
            dp::CDataProviderController::TProviderFactory(
                [this](dp::CDataProviderController&, uint8, uint32) {
                    ++m_made;
                    return zp::shared_ptr<dp::CDataProvider>(dp::MakeProvider<TestProvider>());
                }),
            dp::CDataProviderController::TOnlineCacheFactory(
                [this](uint8 type, uint32 param, uint32 pageSize, uint32, uint32) {
                    zp::shared_ptr<MemCache> online = zp::make_shared<MemCache>();
                    online->m_storeName = m_storeNames[type];
                    m_online[uint64(type) << 32 | param] = online;
                    m_pageSizes[type] = pageSize;
                    return zp::shared_ptr<dp::cache::ICache>(online);
                }));
    }
    // A provider of (type, param) made and initialised directly.
    static zp::shared_ptr<TestProvider> MakeTestProvider(uint8 type, uint32 param)
    {
        zp::shared_ptr<TestProvider> provider = dp::MakeProvider<TestProvider>();
        provider->Init(type, param);
        return provider;
    }

    zp::shared_ptr<MemCache> m_cache;
    zp::shared_ptr<dp::CDataProviderController> m_controller;
    int32 m_made = 0;
    // The online caches made, by type << 32 | param, with the storage name of each type.
    std::map<uint64, zp::shared_ptr<MemCache>> m_online;
    std::map<uint8, std::string> m_storeNames;
    std::map<uint8, uint32> m_pageSizes;
};

} // namespace dptest
