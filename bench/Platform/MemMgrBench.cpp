// The memory manager against the C heap it sits on: the same allocate/free pattern through
// MemMgr (via the core's one-call pair) and through malloc/free, in one run.

#include "BenchMain.h"

#include "Platform/Alloc/MemMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 64; // blocks alive at once

struct CoreHeap
{
    static void* Alloc(size_t n) { return zp::CoreAlloc(n); }
    static void Free(void* p) { zp::CoreFree(p); }
};

struct CHeap
{
    static void* Alloc(size_t n) { return std::malloc(n); }
    static void Free(void* p) { std::free(p); }
};

// One block allocated and freed at a time.
template <class THeap> void AllocFree(benchmark::State& state, size_t size)
{
    for (auto _ : state) {
        void* p = THeap::Alloc(size);
        benchmark::DoNotOptimize(p);
        THeap::Free(p);
    }
}

// A batch of blocks of mixed sizes around the given one, touched, then freed.
template <class THeap> void AllocBatch(benchmark::State& state, size_t size)
{
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = THeap::Alloc(size + static_cast<size_t>(i % 8) * 8);
            static_cast<char*>(blocks[i])[0] = static_cast<char>(i);
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i)
            THeap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

bool Register()
{
    for (size_t size : {16, 64, 256, 4096}) {
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("AllocFree/" + n + ":ours").c_str(), AllocFree<CoreHeap>,
                                     size);
        benchmark::RegisterBenchmark(("AllocFree/" + n + ":malloc").c_str(), AllocFree<CHeap>,
                                     size);
        benchmark::RegisterBenchmark(("AllocBatch/" + n + ":ours").c_str(), AllocBatch<CoreHeap>,
                                     size);
        benchmark::RegisterBenchmark(("AllocBatch/" + n + ":malloc").c_str(), AllocBatch<CHeap>,
                                     size);
    }
    return true;
}

} // namespace

const zp::bench::BenchHooks g_hooks(Register);
