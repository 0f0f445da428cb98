// The core containers and shared pointers against their standard counterparts, in one run.

#include "BenchMain.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_shash.h"
#include "Platform/STL/stl_vector.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<zp::uint32> Keys(size_t n)
{
    std::mt19937 rng(42);
    std::vector<zp::uint32> keys(n);
    for (auto& k : keys)
        k = rng() % 0x7FFFFFFFu;
    return keys;
}

template <class V> void PushBack(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        V v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class V> void Iterate(benchmark::State& state)
{
    const int n = int(state.range(0));
    V v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    for (auto _ : state) {
        zp::int64 sum = 0;
        for (int x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <class M, class Insert> void MapInsertFind(benchmark::State& state, Insert insert)
{
    const auto keys = Keys(size_t(state.range(0)));
    for (auto _ : state) {
        M m;
        for (zp::uint32 k : keys)
            insert(m, k);
        zp::uint64 found = 0;
        for (zp::uint32 k : keys)
            found += m.find(k) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ShashOurs(benchmark::State& state)
{
    const auto keys = Keys(size_t(state.range(0)));
    for (auto _ : state) {
        zp::shash_map<zp::uint32, zp::uint32> m;
        m.Init(zp::uint32(keys.size() * 2), 0.8f);
        for (zp::uint32 k : keys)
            m.Set(k, k);
        zp::uint64 found = 0;
        for (zp::uint32 k : keys)
            found += m.Find(k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ShashStd(benchmark::State& state)
{
    const auto keys = Keys(size_t(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<zp::uint32, zp::uint32> m;
        m.reserve(keys.size() * 2);
        for (zp::uint32 k : keys)
            m[k] = k;
        zp::uint64 found = 0;
        for (zp::uint32 k : keys)
            found += m.find(k) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class P> void SharedCopy(benchmark::State& state, P p)
{
    for (auto _ : state) {
        P copy = p;
        benchmark::DoNotOptimize(copy.get());
    }
}

bool Register()
{
    for (int n : {1000, 100000}) {
        benchmark::RegisterBenchmark("VectorPushBack:ours", PushBack<zp::vector<int>>)->Arg(n);
        benchmark::RegisterBenchmark("VectorPushBack:std", PushBack<std::vector<int>>)->Arg(n);
        benchmark::RegisterBenchmark("VectorIterate:ours", Iterate<zp::vector<int>>)->Arg(n);
        benchmark::RegisterBenchmark("VectorIterate:std", Iterate<std::vector<int>>)->Arg(n);
    }
    for (int n : {1000, 50000}) {
        benchmark::RegisterBenchmark("MapInsertFind:ours", [](benchmark::State& st) {
            MapInsertFind<zp::map<zp::uint32, zp::uint32>>(
                st, [](auto& m, zp::uint32 k) { m.insert(k, k); });
        })->Arg(n);
        benchmark::RegisterBenchmark("MapInsertFind:std", [](benchmark::State& st) {
            MapInsertFind<std::map<zp::uint32, zp::uint32>>(st, [](auto& m, zp::uint32 k) {
                m.insert({k, k});
            });
        })->Arg(n);
        benchmark::RegisterBenchmark("HashInsertFind:ours", ShashOurs)->Arg(n);
        benchmark::RegisterBenchmark("HashInsertFind:std", ShashStd)->Arg(n);
    }
    benchmark::RegisterBenchmark("SharedPtrCopy:ours", [](benchmark::State& st) {
        SharedCopy(st, zp::make_shared<int>(1));
    });
    benchmark::RegisterBenchmark("SharedPtrCopy:std", [](benchmark::State& st) {
        SharedCopy(st, std::make_shared<int>(1));
    });
    return true;
}

} // namespace

const zp::bench::BenchHooks g_hooks(Register);
