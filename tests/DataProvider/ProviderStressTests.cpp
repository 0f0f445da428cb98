// Many threads against four providers: requests, invalidations, releases of tiles and of the
// providers themselves, cache updates from a download thread, while broadcasts run without
// pause. A watchdog ends the process on a deadlock; the sanitizers catch a use after free; every
// request's callbacks must have run exactly once.

#include "ProviderTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace dptest {
namespace {

constexpr int32 KThreads = 8;
constexpr int32 KOperations = 20000;
constexpr uint32 KLevel = 2; // 24 x 12 tiles

// The four providers' keys.
const std::pair<uint8, uint32> KProviders[] = {{1, 1}, {1, 3}, {3, 1}, {6, 1}};

uint64 RandomTile(std::mt19937& random)
{
    return Id(random() % 24, random() % 12, KLevel);
}

class Watchdog
{
public:
    explicit Watchdog(int32 seconds)
        : m_thread([this, seconds]() {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds),
                                   [this]() { return m_over; })) {
                  std::fprintf(stderr, "provider stress: no progress for %d s (deadlock)\n",
                               seconds);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_over = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

struct Counters
{
    std::atomic<int64> requests{0};
    std::atomic<int64> created{0};
    std::atomic<int64> loaded{0};
};

TEST_F(ProviderTest, ManyThreadsRequestInvalidateAndReleaseWhileBroadcastsRun)
{
    MakeController();
    for (uint32 row = 0; row < 12; row += 2)
        for (uint32 column = 0; column < 24; ++column)
            m_cache->Put(Id(column, row, KLevel), {uint8(column), uint8(row)});
    // The engine's mutex: tile maps and listeners are touched only under it.
    std::mutex engine;
    Counters counters;
    std::atomic<int32> running{KThreads};
    Watchdog watchdog(120);

    auto worker = [&](int32 index) {
        std::mt19937 random(uint32(index) * 7919u + 1u);
        zp::shared_ptr<dp::CDataProvider> providers[4];
        std::vector<zp::ThreadsPool::TSessionPtr> sessions[4];
        std::vector<zp::shared_ptr<dp::ITile>> held;
        const auto onLoaded = dp::CDataProvider::TOnLoaded(
            [&counters](const zp::shared_ptr<dp::ITile>&, bool) { ++counters.loaded; });
        const auto onCreated = dp::CDataProvider::TOnCreated(
            [&counters](const zp::shared_ptr<dp::ITile>&) { ++counters.created; });
        // Before a provider reference goes, this thread's loads on it are over: a load whose
        // provider is gone drops out without calling back.
        auto release = [&](int32 p) {
            for (auto& session : sessions[p])
                zp::ThreadsPool::TSession::Wait(session, -1);
            sessions[p].clear();
            std::lock_guard<std::mutex> lock(engine);
            providers[p].reset();
        };
        for (int32 op = 0; op < KOperations; ++op) {
            const int32 p = int32(random() % 4);
            const uint32 kind = random() % 100;
            if (kind < 60) {
                std::lock_guard<std::mutex> lock(engine);
                if (!providers[p])
                    providers[p] =
                        m_controller->GetDataProvider(KProviders[p].first, KProviders[p].second);
                ++counters.requests;
                const auto request =
                    providers[p]->RequestTile(RandomTile(random), onLoaded, onCreated);
                if (request.m_queued)
                    sessions[p].push_back(request.m_tile->GetSession());
                held.push_back(request.m_tile);
            } else if (kind < 80) {
                std::lock_guard<std::mutex> lock(engine);
                if (providers[p])
                    providers[p]->NotifyTileChanged(RandomTile(random), 0);
            } else if (kind < 97) {
                std::lock_guard<std::mutex> lock(engine);
                held.clear();
            } else {
                {
                    std::lock_guard<std::mutex> lock(engine);
                    held.clear();
                }
                release(p);
            }
        }
        {
            std::lock_guard<std::mutex> lock(engine);
            held.clear();
        }
        for (int32 p = 0; p < 4; ++p)
            release(p);
        --running;
    };

    // Broadcasts without pause; the purge touches tile maps, so it holds the engine's mutex.
    std::thread broadcaster([&]() {
        zp::vector<zp::StringW> names;
        for (uint32 round = 0; running.load() > 0; ++round) {
            switch (round % 4) {
            case 0:
                m_controller->IsIdle();
                break;
            case 1:
                names.clear();
                m_controller->GetStorageNames(names);
                break;
            case 2:
                m_controller->StopCaches(uint8(round % 8 == 2 ? 0 : 6));
                break;
            default: {
                std::lock_guard<std::mutex> lock(engine);
                m_controller->PurgeProviders();
            }
            }
            std::this_thread::yield();
        }
    });
    // A download thread reporting changed tiles of the map cache.
    std::thread downloads([&]() {
        std::mt19937 random(4242);
        while (running.load() > 0) {
            m_cache->TellTileChanged(RandomTile(random));
            std::this_thread::yield();
        }
    });

    std::vector<std::thread> workers;
    for (int32 i = 0; i < KThreads; ++i)
        workers.emplace_back(worker, i);
    // This thread is the main thread: it drains the batched cache updates under the mutex.
    while (running.load() > 0) {
        {
            std::lock_guard<std::mutex> lock(engine);
            RunMainJobs();
        }
        std::this_thread::yield();
    }
    for (auto& t : workers)
        t.join();
    broadcaster.join();
    downloads.join();
    {
        std::lock_guard<std::mutex> lock(engine);
        RunMainJobs();
    }
    EXPECT_GT(counters.requests.load(), KThreads * KOperations / 2);
    EXPECT_EQ(counters.requests.load(), counters.created.load());
    EXPECT_EQ(counters.requests.load(), counters.loaded.load());
    // Every provider is gone: the registry lets a new one take instance 0.
    m_controller->PurgeProviders();
    EXPECT_TRUE(m_controller->IsIdle());
}

} // namespace
} // namespace dptest
