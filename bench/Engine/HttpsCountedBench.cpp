// 2,000 HTTPS GETs of 1 KiB through the HTTP connection pool with the transfer-statistics hook
// counting them, against the same requests with no hook, over a local nginx with TLS and
// keep-alive on a free loopback port (throwaway CA made at start-up). Each iteration starts cold.
//   HttpsGetCounted:ours       the requests carry a TOffboardDataTransferStatistics hook
//   HttpsGetCounted:uncounted  the same requests without a hook

#include "NginxBenchServer.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

namespace {

using namespace nginxbench;

void Run(benchmark::State& state, zp::HTTPConnectionPool::ITransfer* hook)
{
    constexpr int count = 2000;
    constexpr long long size = 1024;
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    zp::Platform::RelaxHttpLimits(); // one batch on all five engines, as the tile cache does
    const zp::StringA url(Url("1k").c_str());
    for (auto _ : state) {
        state.PauseTiming();
        pool->ResetSessions(); // cold: new connections and TLS sessions
        Batch batch;
        std::vector<std::unique_ptr<CountingObserver>> observers;
        for (int i = 0; i < count; ++i)
            observers.emplace_back(new CountingObserver(&batch));
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            if (!pool->DoRequest(url, zp::HttpObserverRef(observers[size_t(i)].get()), 0, nullptr, false,
                                 hook, 0, 0, false))
                state.SkipWithError("refused");
        std::unique_lock<std::mutex> lock(batch.mutex);
        batch.cv.wait(lock, [&] { return batch.done == count; });
        lock.unlock();
        state.PauseTiming();
        pool->CancelRequests(0, true, nullptr, true, true); // every engine handed back
        if (batch.failed || batch.bytes != size * count)
            state.SkipWithError("a request failed");
        state.ResumeTiming();
    }
    zp::Platform::RestoreHttpLimits();
    state.SetBytesProcessed(state.iterations() * size * count);
}

void HttpsGetCountedOurs(benchmark::State& s)
{
    tevImpl::TOffboardDataTransferStatistics statistics(1);
    Run(s, &statistics);
    if (statistics.GetTotalRequestCount() != uint64_t(s.iterations()) * 2000)
        s.SkipWithError("not every request was counted");
}

void HttpsGetCountedUncounted(benchmark::State& s)
{
    Run(s, nullptr);
}

BENCHMARK(HttpsGetCountedOurs)->Name("HttpsGetCounted:ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HttpsGetCountedUncounted)->Name("HttpsGetCounted:uncounted")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool SetUp()
{
    return SetUpServer("HttpsCountedBench");
}

void TearDown()
{
    StopServer();
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace
