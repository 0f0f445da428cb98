// RouteSample: one path search (car fastest, default mode: A*, limits) between seeded pairs of
// links of the writer's replicated Oakland sample (four copies side by side), against a plain
// edge-based Dijkstra with a binary heap over the writer's neutral graph in memory
// ("ref-dijkstra": link and direction as nodes, time costs from length and speed, one-way and
// turn values as the map gives them). Settled links per query are reported beside the time.

#include "BenchMain.h"
#include "../DBTools/BenchMapRoot.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Dijkstra/RoutingDijkstra.h"
#include "Routing/Dijkstra/RoutingLinkEvalWrappers.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zp;
using namespace DBReader;
using DBTools::CDBTools;

struct TLink
{
    uint32 tile = 0, offset = 0;
    std::string nodes[2];
    uint32 cost[2] = {0, 0}; // 1/16 s by direction (0 backward); 0x7FFFFF closed
    std::vector<std::pair<uint32, uint32>> groups[2]; // link, turn value
    int32 x = 0, y = 0;
};

struct TData : benchmap::TBenchMap
{
    std::unique_ptr<CDefRoutingParams> params;
    std::unique_ptr<CRoutePreferencesModule> prefs;
    std::vector<TLink> links;
    std::vector<std::pair<uint32, uint32>> pairs;
    std::unique_ptr<CRoutingDijkstra> search;
};

TData* g_Data = nullptr;

bool OpenMap(TData& d)
{
    return benchmap::OpenBenchMap(d, TARVUNE_BENCH_ROUTE_SAMPLE, "/tmp/tarvune-route-XXXXXX");
}

// The neutral graph with the reference's costs: round(L x 57.6 / v), one-way closing a direction.
bool LoadGraph(TData& d)
{
    std::ifstream in(std::string(TARVUNE_BENCH_ROUTE_SAMPLE) + "/graph.jsonl");
    std::string line;
    std::vector<nlohmann::json> rows;
    std::map<std::pair<uint32, uint32>, uint32> index;
    while (std::getline(in, line))
        if (!line.empty()) {
            rows.push_back(nlohmann::json::parse(line));
            index[{rows.back()["tile"].get<uint32>(), rows.back()["offset"].get<uint32>()}] =
                static_cast<uint32>(rows.size() - 1);
        }
    for (const auto& j : rows) {
        TLink l;
        l.tile = j["tile"].get<uint32>();
        l.offset = j["offset"].get<uint32>();
        l.nodes[0] = j["nodes"][0].dump();
        l.nodes[1] = j["nodes"][1].dump();
        l.x = j["start"][0].get<int32>();
        l.y = j["start"][1].get<int32>();
        const uint32 v = j["speed"].get<uint32>(), len = j["length"].get<uint32>();
        const uint32 oneway = j["oneway"].get<uint32>();
        const uint32 c = v ? static_cast<uint32>(len * 57.6 / v + 0.5) : 0x7FFFFFu;
        l.cost[1] = oneway == 2 ? 0x7FFFFFu : c;
        l.cost[0] = oneway == 1 ? 0x7FFFFFu : c;
        const char* names[2] = {"start_links", "end_links"};
        for (int k = 0; k < 2; ++k) {
            std::map<uint32, uint32> turn;
            if (j["turns"][k].is_array())
                for (const auto& t : j["turns"][k])
                    turn[index.at({t[0].get<uint32>(), t[1].get<uint32>()})] = t[2].get<uint32>();
            for (const auto& n : j[names[k]]) {
                const uint32 to = index.at({n[0].get<uint32>(), n[1].get<uint32>()});
                l.groups[k].emplace_back(to, turn.count(to) ? turn[to] : 0u);
            }
        }
        d.links.push_back(l);
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<uint32> pick(0, static_cast<uint32>(d.links.size() - 1));
    while (d.pairs.size() < 200) {
        const uint32 a = pick(rng), b = pick(rng);
        if (a != b)
            d.pairs.emplace_back(a, b);
    }
    return !d.links.empty();
}

// The reference: from the middle of link a to the middle of link b.
uint32 RefDijkstra(const TData& d, uint32 a, uint32 b, uint32& settled)
{
    using Item = std::pair<uint32, uint32>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    std::vector<uint32> dist(d.links.size() * 2, 0xFFFFFFFFu);
    uint32 best = 0xFFFFFFFFu;
    for (int dir = 0; dir < 2; ++dir)
        if (d.links[a].cost[dir] < 0x7FFFFFu) {
            dist[a * 2 + dir] = d.links[a].cost[dir] / 2;
            open.push({dist[a * 2 + dir], a * 2 + dir});
        }
    settled = 0;
    while (!open.empty()) {
        const Item top = open.top();
        open.pop();
        if (top.first != dist[top.second] || top.first >= best)
            continue;
        ++settled;
        const TLink& l = d.links[top.second / 2];
        const int dir = top.second % 2;
        for (const auto& [to, turn] : l.groups[dir]) {
            const TLink& t = d.links[to];
            for (int d2 = 0; d2 < 2; ++d2) {
                if (t.nodes[d2 ? 0 : 1] != l.nodes[dir] || t.cost[d2] >= 0x7FFFFFu)
                    continue;
                const uint32 before = top.first + turn * 16;
                if (to == b)
                    best = std::min(best, before + t.cost[d2] / 2);
                const uint32 c = before + t.cost[d2];
                if (c < dist[to * 2 + d2]) {
                    dist[to * 2 + d2] = c;
                    open.push({c, to * 2 + d2});
                }
            }
        }
    }
    return best;
}

void Place(CRouteWaypoint& w, const TLink& l)
{
    w.SetLinkId(static_cast<int64>(static_cast<uint64>(l.tile) << 32 | l.offset));
    w.SetLinkPosition(0.5);
    CCoordinate c;
    c.SetDegrees(Vec2<double>(l.x / 3.2e6, l.y / 3.2e6));
    w.SetPosition(c);
    w.SetMatchedPosition(c);
}

void RouteSample_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t i = 0;
    uint64 settled = 0, queries = 0;
    for (auto _ : state) {
        const auto [a, b] = d.pairs[i++ % d.pairs.size()];
        CRouteWaypoint start(0), target(0);
        Place(start, d.links[a]);
        Place(target, d.links[b]);
        d.search->Init(start, target, d.prefs->GetData(), d.tools.get(), TDijkstraOptions(), 0);
        benchmark::DoNotOptimize(d.search->ComputeRoute(0));
        settled += d.search->GetSettledCount();
        ++queries;
    }
    state.counters["settled/query"] = queries ? double(settled) / queries : 0.0;
}

void RouteSample_ref_dijkstra(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t i = 0;
    uint64 settled = 0, queries = 0;
    for (auto _ : state) {
        const auto [a, b] = d.pairs[i++ % d.pairs.size()];
        uint32 n = 0;
        benchmark::DoNotOptimize(RefDijkstra(d, a, b, n));
        settled += n;
        ++queries;
    }
    state.counters["settled/query"] = queries ? double(settled) / queries : 0.0;
}

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    if (!OpenMap(d) || !LoadGraph(d)) {
        std::fprintf(stderr, "RouteSample: the replicated sample could not be read\n");
        return false;
    }
    d.params.reset(new CDefRoutingParams);
    d.prefs.reset(new CRoutePreferencesModule(d.params.get()));
    d.search.reset(new CRoutingDijkstra);
    std::fprintf(stderr, "RouteSample: %zu links, %zu pairs\n", d.links.size(), d.pairs.size());
    benchmark::RegisterBenchmark("RouteSample:ours", RouteSample_ours);
    benchmark::RegisterBenchmark("RouteSample:ref-dijkstra", RouteSample_ref_dijkstra);
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    g_Data->search.reset();
    g_Data->prefs.reset();
    g_Data->params.reset();
    g_Data->tools.reset();
    g_Data->reader.reset();
    std::filesystem::remove_all(g_Data->root);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

} // namespace
