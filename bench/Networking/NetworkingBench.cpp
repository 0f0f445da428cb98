// HTTPS GETs through the HTTP connection pool against curl --parallel --parallel-max 5, over the
// same URLs, CA and server: a local nginx with TLS and keep-alive on a free loopback port, with a
// throwaway CA made at start-up. Each iteration starts cold (new connections and TLS sessions on
// both sides); "handshakes" counts the full TLS handshakes nginx saw in the iteration (connections
// whose session was not reused, from $ssl_session_reused in its access log).

#include "NginxBenchServer.h"

namespace {

using namespace nginxbench;

void Ours(benchmark::State& state, const char* file, int count, long long size)
{
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    zp::Platform::RelaxHttpLimits(); // one batch on all five engines, as the tile cache does
    const zp::StringA url(Url(file).c_str());
    int handshakes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pool->ResetSessions(); // cold: new connections and TLS sessions
        NewHandshakes();
        Batch batch;
        std::vector<std::unique_ptr<CountingObserver>> observers;
        for (int i = 0; i < count; ++i)
            observers.emplace_back(new CountingObserver(&batch));
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            if (!pool->DoRequest(url, zp::HttpObserverRef(observers[size_t(i)].get()), 0, nullptr, false,
                                 nullptr, 0, 0, false))
                state.SkipWithError("refused");
        std::unique_lock<std::mutex> lock(batch.mutex);
        batch.cv.wait(lock, [&] { return batch.done == count; });
        lock.unlock();
        state.PauseTiming();
        pool->CancelRequests(0, true, nullptr, true, true); // every engine handed back
        if (batch.failed || batch.bytes != size * count)
            state.SkipWithError("a request failed");
        handshakes = NewHandshakes();
        state.ResumeTiming();
    }
    zp::Platform::RestoreHttpLimits();
    state.counters["handshakes"] = handshakes;
    state.SetBytesProcessed(state.iterations() * size * count);
}

void Curl(benchmark::State& state, const char* file, int count, long long size)
{
    const fs::path config = g_server.dir / (std::string("curl-") + file + ".cfg");
    {
        std::ofstream out(config);
        for (int i = 0; i < count; ++i)
            out << "url = \"" << Url(file) << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string command = std::string(TARVUNE_CURL) + " -s --fail --http1.1 --parallel --parallel-max 5 --cacert " +
                                g_server.ca + " -K " + config.string();
    int handshakes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NewHandshakes();
        state.ResumeTiming();
        if (!Run(command))
            state.SkipWithError("curl failed");
        state.PauseTiming();
        handshakes = NewHandshakes();
        state.ResumeTiming();
    }
    state.counters["handshakes"] = handshakes;
    state.SetBytesProcessed(state.iterations() * size * count);
}

void HttpsGet1KiBOurs(benchmark::State& s) { Ours(s, "1k", 2000, 1024); }
void HttpsGet1KiBCurl(benchmark::State& s) { Curl(s, "1k", 2000, 1024); }
void HttpsGet1MiBOurs(benchmark::State& s) { Ours(s, "1m", 200, 1 << 20); }
void HttpsGet1MiBCurl(benchmark::State& s) { Curl(s, "1m", 200, 1 << 20); }

BENCHMARK(HttpsGet1KiBOurs)->Name("HttpsGet1KiB:ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HttpsGet1KiBCurl)->Name("HttpsGet1KiB:curl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HttpsGet1MiBOurs)->Name("HttpsGet1MiB:ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HttpsGet1MiBCurl)->Name("HttpsGet1MiB:curl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool SetUp()
{
    return SetUpServer("NetworkingBench");
}

void TearDown()
{
    StopServer();
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace
