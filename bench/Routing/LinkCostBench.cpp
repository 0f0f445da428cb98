// LinkCost: GetLinkCost of the car fastest and the bicycle evaluators over every link of the
// writer's evaluator grid (both directions; the bicycle walks the links' elevation samples),
// against a bare loop over the same records: round(L x 16 x 3.6 / v) from the link's speed byte
// (car), and for the bicycle the same time summed over the elevation samples' segments at its
// speed class's profile speed (the walk without the speed rules and the slope table);
// "bike-flat" prices the same records without their elevation samples, as on a map without
// terrain, against round(L x 16 x 3.6 / v) at the class speed.

#include "BenchMain.h"
#include "../DBTools/BenchMapRoot.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Dijkstra/RoutingLinkEvalWrappers.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zp;
using namespace DBReader;
using DBTools::CDBTools;

struct Listener : ICostListener
{
    bool IsFirstBlocked() override { return true; }
    void OnBlockedLink() override {}
};

struct TData : benchmap::TBenchMap
{
    std::unique_ptr<CDefRoutingParams> params;
    std::unique_ptr<CRoutePreferencesModule> carPrefs, bikePrefs;
    shared_ptr<CRoutingCDMEval> carCdm, bikeCdm;
    shared_ptr<CRoutingLinkEval> car, bike;
    std::vector<std::unique_ptr<CRutInfoReader>> links;
    std::vector<TRutInfo> flat; // the same records without their elevation samples
    std::vector<float> bikeSpeeds; // per speed class, as the profile gives them
    float bikeDefault = 0.0f;
    uint32 spacing = 30; // metres between elevation samples, the map's
};

TData* g_Data = nullptr;

bool OpenMap(TData& d)
{
    return benchmap::OpenBenchMap(d, TARVUNE_BENCH_EVAL_GRID, "/tmp/tarvune-linkcost-XXXXXX");
}

// Every link of the writer's graph, read once.
bool ReadLinks(TData& d)
{
    std::ifstream in(std::string(TARVUNE_BENCH_EVAL_GRID) + "/graph.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        const size_t t = line.find("\"tile\": "), o = line.find("\"offset\": ");
        if (t == std::string::npos || o == std::string::npos)
            return false;
        const uint64 tile = std::stoull(line.substr(t + 8)), offset = std::stoull(line.substr(o + 10));
        d.links.emplace_back(new CRutInfoReader);
        if (!d.links.back()->Read(*d.tools, tile << 32 | offset))
            return false;
    }
    return !d.links.empty();
}

void LinkCost_car_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    Listener listener;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const auto& l : d.links)
            sum += d.car->GetLinkCost(l->Get(), true, 1, listener) +
                   d.car->GetLinkCost(l->Get(), false, 1, listener);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.links.size()));
}

void LinkCost_car_bare(benchmark::State& state)
{
    TData& d = *g_Data;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const auto& l : d.links) {
            const TRutInfo& r = l->Get();
            for (bool forward : {true, false}) {
                const uint8 v = r.GetSpeed(forward);
                sum += v ? static_cast<uint32>(r.GetLength() * 16.0 * 3.6 / v + 0.5) : 0x7FFFFFu;
                benchmark::DoNotOptimize(sum);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.links.size()));
}

void LinkCost_bike_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    Listener listener;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const auto& l : d.links)
            sum += d.bike->GetLinkCost(l->Get(), true, 1, listener) +
                   d.bike->GetLinkCost(l->Get(), false, 1, listener);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.links.size()));
}

void LinkCost_bike_bare(benchmark::State& state)
{
    TData& d = *g_Data;
    const uint32 spacing = d.spacing;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const auto& l : d.links) {
            const TRutInfo& r = l->Get();
            const int32 cls = r.GetSpeedClass();
            const float v = cls >= 0 && size_t(cls) < d.bikeSpeeds.size() ? d.bikeSpeeds[size_t(cls)]
                                                                         : d.bikeDefault;
            if (!(v > 0.0f)) {
                sum += 2 * 0x7FFFFFu;
                continue;
            }
            // both directions: the time of each sample's segment at the class speed, no slope
            for (int direction = 0; direction < 2; ++direction) {
                uint32 remaining = r.GetLength();
                double total = 0.0;
                for (uint32 i = 1; i < r.GetElevationCount() && remaining > 0; ++i) {
                    const uint32 seg = remaining > spacing ? spacing : remaining;
                    remaining -= seg;
                    total += seg * 16.0 / (v / 3.6f);
                }
                sum += static_cast<uint32>(total + 0.5);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.links.size()));
}

// The bicycle over the records without elevation samples (a map without terrain).
void LinkCost_flat_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    Listener listener;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const TRutInfo& r : d.flat)
            sum += d.bike->GetLinkCost(r, true, 1, listener) +
                   d.bike->GetLinkCost(r, false, 1, listener);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.flat.size()));
}

void LinkCost_flat_bare(benchmark::State& state)
{
    TData& d = *g_Data;
    for (auto _ : state) {
        uint64 sum = 0;
        for (const TRutInfo& r : d.flat) {
            const int32 cls = r.GetSpeedClass();
            const float v = cls >= 0 && size_t(cls) < d.bikeSpeeds.size() ? d.bikeSpeeds[size_t(cls)]
                                                                         : d.bikeDefault;
            for (int direction = 0; direction < 2; ++direction) { // priced per direction
                const uint32 cost =
                    v > 0.0f ? static_cast<uint32>(r.GetLength() * 16.0f * 3.6f / v + 0.5f)
                             : 0x7FFFFFu;
                sum += cost;
                benchmark::DoNotOptimize(sum);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(d.flat.size()));
}

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    if (!OpenMap(d) || !ReadLinks(d)) {
        std::fprintf(stderr, "LinkCost: the evaluator grid could not be read\n");
        return false;
    }
    d.params.reset(new CDefRoutingParams);
    d.carPrefs.reset(new CRoutePreferencesModule(d.params.get()));
    d.bikePrefs.reset(new CRoutePreferencesModule(d.params.get()));
    d.bikePrefs->SetTransportMode(kTransportBicycle);
    d.bikePrefs->SetBikeProfile(2, TEBikeProfile(), 0.0f);
    d.carCdm = CreateCDMEval(d.carPrefs->GetData(), 1, 1000);
    d.bikeCdm = CreateCDMEval(d.bikePrefs->GetData(), 1, 1000);
    d.car = CreateLinkEvaluator(nullptr, nullptr, d.carPrefs->GetData(), d.tools.get(), nullptr,
                                nullptr, d.carCdm.get(), false, false);
    d.bike = CreateLinkEvaluator(nullptr, nullptr, d.bikePrefs->GetData(), d.tools.get(), nullptr,
                                 nullptr, d.bikeCdm.get(), false, false);
    if (!d.car || !d.bike)
        return false;
    const IRoutingParameters::TBikeProfileParams& profile = d.params->GetBikeProfileParams(2);
    for (float f : profile.arrSpeedClassFactors)
        d.bikeSpeeds.push_back(profile.uiSpeed * f);
    d.bikeDefault = static_cast<float>(profile.uiSpeed);
    d.spacing = d.reader->GetBaseValues()->m_ProfileStep;
    for (const auto& l : d.links) {
        d.flat.push_back(l->Get());
        d.flat.back().pElevation = nullptr;
        d.flat.back().unElvSampleCount = 0;
    }
    std::fprintf(stderr, "LinkCost: %zu links, both directions\n", d.links.size());
    benchmark::RegisterBenchmark("LinkCost/car:ours", LinkCost_car_ours);
    benchmark::RegisterBenchmark("LinkCost/car:bare-loop", LinkCost_car_bare);
    benchmark::RegisterBenchmark("LinkCost/bike:ours", LinkCost_bike_ours);
    benchmark::RegisterBenchmark("LinkCost/bike:bare-loop", LinkCost_bike_bare);
    benchmark::RegisterBenchmark("LinkCost/bike-flat:ours", LinkCost_flat_ours);
    benchmark::RegisterBenchmark("LinkCost/bike-flat:bare-loop", LinkCost_flat_bare);
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    g_Data->flat.clear();
    g_Data->links.clear();
    g_Data->car.reset();
    g_Data->bike.reset();
    g_Data->carCdm.reset();
    g_Data->bikeCdm.reset();
    g_Data->carPrefs.reset();
    g_Data->bikePrefs.reset();
    g_Data->params.reset();
    g_Data->tools.reset();
    g_Data->reader.reset();
    std::filesystem::remove_all(g_Data->root);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

} // namespace
