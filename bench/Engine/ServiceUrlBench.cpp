// The service URL registry against a plain reader-writer-locked hash map, in one run:
//   ServiceUrlLookup  1,000,000 GetServiceURL calls spread over 8 threads on a list of 20
//                     services of 3 URLs each, against a std::shared_mutex-guarded
//                     std::unordered_map of the same URLs.

#include "BenchMain.h"

#include "Engine/Sdk/Online/ServiceRegistry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCalls = 1000000;
constexpr int kThreads = 8;
constexpr int kServices = 20;

class NoOwner : public tevImpl::IServiceRegistryOwner
{
public:
    void ScheduleServicesListRefresh(uint32_t) override {}
    void OnlineServiceStateChanged(int32_t, bool) override {}
};

std::string UrlOf(int service, int i)
{
    return "https://s" + std::to_string(service) + "-" + std::to_string(i) + ".example";
}

template <class F> void RunSpread(F&& call)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&call, t] {
            for (int i = t; i < kCalls; i += kThreads)
                call(1 + i % kServices);
        });
    for (auto& th : threads)
        th.join();
}

void ServiceUrlLookupOurs(benchmark::State& state)
{
    NoOwner owner;
    tevImpl::CServiceRegistry registry(&owner);
    registry.SetState(1);
    tevImpl::TServicesMap map;
    for (int s = 1; s <= kServices; ++s) {
        tevImpl::TService service;
        for (int i = 0; i < 3; ++i) {
            tevImpl::TUrlPtr url = zp::make_shared<zp::StringA>();
            *url = UrlOf(s, i).c_str();
            service.m_Entries.emplace_back(url, tevImpl::TDataPtr());
        }
        map.insert(static_cast<uint32_t>(s), service);
    }
    registry.SetServices(map);
    for (auto _ : state) {
        RunSpread([&](int s) {
            tevImpl::TUrlPtr url = registry.GetServiceURL(s, false);
            benchmark::DoNotOptimize(url.get());
        });
    }
}

void ServiceUrlLookupPeer(benchmark::State& state)
{
    std::shared_mutex lock;
    std::unordered_map<int, std::vector<std::shared_ptr<std::string>>> map;
    for (int s = 1; s <= kServices; ++s)
        for (int i = 0; i < 3; ++i)
            map[s].push_back(std::make_shared<std::string>(UrlOf(s, i)));
    for (auto _ : state) {
        RunSpread([&](int s) {
            std::shared_lock<std::shared_mutex> guard(lock);
            auto it = map.find(s);
            std::shared_ptr<std::string> url = it == map.end() ? nullptr : it->second[0];
            benchmark::DoNotOptimize(url.get());
        });
    }
}

} // namespace

BENCHMARK(ServiceUrlLookupOurs)
    ->Name("ServiceUrlLookup:ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ServiceUrlLookupPeer)
    ->Name("ServiceUrlLookup:shared_mutex")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
