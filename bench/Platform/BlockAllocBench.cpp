// Arena allocation against malloc/free and std::pmr::monotonic_buffer_resource: a batch of small
// pieces handed out, then all given back at once (the arena's Reset, the resource's release).

#include "BenchMain.h"

#include "Platform/Alloc/BlockAlloc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>
#include <string>

namespace {

constexpr int kPieces = 1024;

void ArenaOurs(benchmark::State& state)
{
    const auto size = zp::uint32(state.range(0));
    zp::BlockAllocMgr mgr(nullptr, 0, 65536, 0);
    zp::BlockAllocMgr::PAllocator arena(&mgr, 0);
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            void* p = arena.Alloc(size);
            benchmark::DoNotOptimize(p);
        }
        arena.Reset();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void ArenaMalloc(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    void* pieces[kPieces];
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            pieces[i] = std::malloc(size);
            benchmark::DoNotOptimize(pieces[i]);
        }
        for (int i = 0; i < kPieces; ++i)
            std::free(pieces[i]);
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void ArenaPmr(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    std::pmr::monotonic_buffer_resource resource(65536);
    for (auto _ : state) {
        for (int i = 0; i < kPieces; ++i) {
            void* p = resource.allocate(size, 8);
            benchmark::DoNotOptimize(p);
        }
        resource.release();
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

bool Register()
{
    for (int size : {16, 64, 256}) {
        benchmark::RegisterBenchmark("ArenaAlloc:ours", ArenaOurs)->Arg(size);
        benchmark::RegisterBenchmark("ArenaAlloc:malloc", ArenaMalloc)->Arg(size);
        benchmark::RegisterBenchmark("ArenaAlloc:pmr", ArenaPmr)->Arg(size);
    }
    return true;
}

} // namespace

const zp::bench::BenchHooks g_hooks(Register);
