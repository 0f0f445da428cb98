// PathMatch: route geometries turned into link paths (GenerateLinkPathFromGeometry) against the
// same number of nearest-link queries made for every geometry point ("nearest-per-point"), over
// the West Oakland extract with its roads in finest-level tiles. The 1,000 geometries of 200 to
// 2,000 points are random drives over the network (no U-turns), densified to a point every 4 m
// and cut to their length.
//
// EditDistance: the bounded edit distance at bound 2 against a plain O(n m) Levenshtein
// distance, over 1,000,000 word pairs (half near copies).

#include "BenchMain.h"
#include "BenchMapRoot.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"
#include "DBTools/TextHelpers.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace DBReader;
using DBTools::CDBTools;

struct TLink
{
    zp::uint32 flags = 0; // route flags: the one-way state in the low bits
    std::vector<zp::WgsPoint> points;
    std::vector<zp::uint64> start, end;
};

struct TData : benchmap::TBenchMap
{
    std::vector<zp::vector<zp::WgsPoint>> geometries;
    size_t points = 0;
    // The word pairs packed in one array (both measured functions read the same memory):
    // pair i is first [offsets[2i], offsets[2i+1]) and second [offsets[2i+1], offsets[2i+2]).
    std::vector<char16_t> text;
    std::vector<zp::uint32> offsets;
};
TData* g_Data = nullptr;

void PathMatch_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t matched = 0;
    for (auto _ : state) {
        for (const auto& g : d.geometries) {
            zp::deque<CDBTools::TLinkRef> out;
            matched += d.tools->GenerateLinkPathFromGeometry(g, 1, out, 18.0, 2.5, 0.5) ? 1 : 0;
        }
    }
    state.counters["matched"] = static_cast<double>(matched) / state.iterations();
}

void PathMatch_nearest(benchmark::State& state)
{
    TData& d = *g_Data;
    TLinkAllDataEx out(d.reader);
    zp::int64 sum = 0;
    for (auto _ : state) {
        for (const auto& g : d.geometries)
            for (zp::uint64 i = 0; i < g.size(); ++i) {
                zp::int32 distance = 0, segment = 0;
                d.tools->FindNearestMapObjects(g[i], &out, distance, segment, 2, -1, 0,
                                               CDBTools::TLinkFilter());
                sum += distance;
            }
    }
    benchmark::DoNotOptimize(sum);
}

int Levenshtein(const char16_t* a, size_t n, const char16_t* b, size_t m, int* row)
{
    for (size_t j = 0; j <= n; ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= m; ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= n; ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[j - 1] != b[i - 1])});
            diagonal = up;
        }
    }
    return row[n];
}

void EditDistance_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    std::vector<zp::int32> work(3 * 64);
    const char16_t* t = d.text.data();
    const zp::uint32* o = d.offsets.data();
    const size_t pairs = (d.offsets.size() - 1) / 2;
    zp::uint64 sum = 0;
    for (auto _ : state)
        for (size_t i = 0; i < pairs; ++i) {
            zp::uint8 r = 0;
            DBTools::GetEditDistance(r, t + o[2 * i], o[2 * i + 1] - o[2 * i], t + o[2 * i + 1],
                                     o[2 * i + 2] - o[2 * i + 1], 2, work.data());
            sum += r;
        }
    benchmark::DoNotOptimize(sum);
}

void EditDistance_levenshtein(benchmark::State& state)
{
    TData& d = *g_Data;
    int row[64];
    const char16_t* t = d.text.data();
    const zp::uint32* o = d.offsets.data();
    const size_t pairs = (d.offsets.size() - 1) / 2;
    zp::uint64 sum = 0;
    for (auto _ : state)
        for (size_t i = 0; i < pairs; ++i)
            sum += static_cast<zp::uint64>(Levenshtein(t + o[2 * i], o[2 * i + 1] - o[2 * i],
                                                       t + o[2 * i + 1],
                                                       o[2 * i + 2] - o[2 * i + 1], row));
    benchmark::DoNotOptimize(sum);
}

bool OpenMap(TData& d)
{
    return benchmap::OpenBenchMap(d, TARVUNE_BENCH_PATHS, "/tmp/tarvune-pathbench-XXXXXX");
}

bool MakeGeometries(TData& d)
{
    // The network: every link of the finest-level tiles over the extract.
    std::map<zp::uint64, TLink> net;
    const CMapBaseValues& v = *d.reader->GetBaseValues();
    const qttools::TTileRect world{-392500000, 120000000, -390500000, 122000000};
    zp::vector<zp::uint32> tiles;
    if (!d.reader->GetTilesInRect(world, tiles, TReaderCustomization(), true, v.m_MaxLevel))
        return false;
    const CDBTools::TTileLinkCallback each(
        [&](TLinkAllData& l, TLinkRoutingData& r, CDBTools::TSearchInfo&) {
            TLink& t = net[static_cast<zp::uint64>(l.dwSquare) << 32 | l.dwUniqueLinkID];
            t.points.assign(l.pPoints, l.pPoints + l.nNumPoints);
            t.flags = r.dwRouteFlags;
            for (zp::uint32 i = 0; i < zp::uint32(r.nbStartConnections) + r.nbEndConnections; ++i)
                (i < r.nbStartConnections ? t.start : t.end)
                    .push_back(static_cast<zp::uint64>(r.aConnections[i].dwTileId) << 32 |
                               r.aConnections[i].dwRef);
            return true;
        });
    // Tile by tile: tiles of the box outside the extract may not be readable.
    for (zp::uint64 i = 0; i < tiles.size(); ++i) {
        zp::vector<zp::uint32> one;
        one.push_back(tiles[i]);
        d.tools->CollectLinks(one, each, 0x402);
    }
    if (net.size() < 10)
        return false;
    std::vector<zp::uint64> keys;
    for (const auto& e : net)
        keys.push_back(e.first);
    std::mt19937 rng(42);
    while (d.geometries.size() < 1000) {
        const size_t wanted = 200 + rng() % 1801;
        zp::uint64 key = keys[rng() % keys.size()];
        bool forward = true;
        zp::vector<zp::WgsPoint> g;
        for (int steps = 0; steps < 4000; ++steps) {
            const TLink& l = net[key];
            std::vector<zp::WgsPoint> p = l.points;
            if (!forward)
                std::reverse(p.begin(), p.end());
            for (const auto& q : p)
                if (g.empty() || g.back() != q)
                    g.push_back(q);
            zp::vector<zp::WgsPoint> dense = g;
            CDBTools::DensifyPath(dense, 4.0);
            if (dense.size() >= wanted) {
                dense.resize(wanted);
                g = dense;
                break;
            }
            // On along a connection at the exit end, not straight back.
            const auto& exits = forward ? l.end : l.start;
            std::vector<std::pair<zp::uint64, bool>> options;
            for (zp::uint64 c : exits) {
                auto it = net.find(c);
                if (it == net.end() || c == key)
                    continue;
                const bool atStart =
                    std::count(it->second.start.begin(), it->second.start.end(), key) > 0;
                // cars: with the one-ways only, and never onto a closed link
                if ((it->second.flags & 0x200) || (it->second.flags & (atStart ? 2u : 1u)))
                    continue;
                options.push_back({c, atStart});
            }
            if (options.empty())
                break;
            const auto next = options[rng() % options.size()];
            key = next.first;
            forward = next.second;
        }
        if (g.size() >= 200) {
            d.points += g.size();
            d.geometries.push_back(g);
        }
    }
    return true;
}

void MakeWords(TData& d)
{
    std::mt19937 rng(7);
    const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz";
    d.offsets.push_back(0);
    for (int i = 0; i < 1000000; ++i) {
        std::u16string a;
        const int n = 3 + static_cast<int>(rng() % 10);
        for (int k = 0; k < n; ++k)
            a += alphabet[rng() % 26];
        std::u16string b = a;
        if (rng() % 2) { // a near copy: one or two letters replaced
            for (int e = 0; e < 1 + static_cast<int>(rng() % 2); ++e)
                b[rng() % b.size()] = alphabet[rng() % 26];
        } else {
            b.clear();
            const int m = 3 + static_cast<int>(rng() % 10);
            for (int k = 0; k < m; ++k)
                b += alphabet[rng() % 26];
        }
        d.text.insert(d.text.end(), a.begin(), a.end());
        d.offsets.push_back(static_cast<zp::uint32>(d.text.size()));
        d.text.insert(d.text.end(), b.begin(), b.end());
        d.offsets.push_back(static_cast<zp::uint32>(d.text.size()));
    }
}

bool SetUp()
{
    g_Data = new TData;
    if (!OpenMap(*g_Data) || !MakeGeometries(*g_Data))
        return false;
    MakeWords(*g_Data);
    std::fprintf(stderr, "PathMatch: %zu geometries, %zu points\n", g_Data->geometries.size(),
                 g_Data->points);
    benchmark::RegisterBenchmark("PathMatch:ours", PathMatch_ours)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("PathMatch:nearest-per-point", PathMatch_nearest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("EditDistance:ours", EditDistance_ours)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EditDistance:levenshtein", EditDistance_levenshtein)
        ->Unit(benchmark::kMillisecond);
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    g_Data->tools.reset();
    g_Data->reader.reset();
    std::filesystem::remove_all(g_Data->root);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

} // namespace
