// "LinkTileProcess": every link tile of the city fixture (the West-Oakland extract that the map
// fixture writer copies 8 x 8 times and stitches, cached by its inputs in the build folder)
// turned into link tiles: ours, the link provider's Process (the reader decodes each section
// into the tile's arena and class index) and a walk over the drawn points of every link; peer,
// libprotozero decoding the vector tiles that tilemaker makes from the same extract (converted
// to PBF by osmium-tool; highways in one layer, zoom 14, uncompressed), every feature's tags
// and geometry commands decoded to points ("protozero-MVT").
//
// The section bytes and the tile blobs are read into memory before timing. Each run's time is
// reported per KFeatures features (manual time: elapsed x KFeatures / features), so the ratio
// compares the cost of one feature on each side.

#include "BenchMain.h"

#include "DataProvider/LinkDataProvider.h"
#include "DataProvider/MapTileCache.h"

#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TData
{
    fs::path root;
    zp::shared_ptr<dp::cache::CMapCache> cache;
    zp::shared_ptr<dp::CLinkDataProvider> provider;
    std::vector<zp::uint32> tiles;
    std::vector<std::vector<zp::uint8>> sections;
    std::vector<std::string> blobs;
    zp::uint64 ourFeatures = 0;
    zp::uint64 peerFeatures = 0;
};

TData* g_Data = nullptr;
constexpr double KFeatures = 10000;

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// The peer's tiles: osmium-tool, then tilemaker with a one-layer profile written here.
bool MakeVectorTiles(const fs::path& dir, std::vector<std::string>& blobs)
{
    const fs::path pbf = dir / "city.osm.pbf", mbtiles = dir / "city.mbtiles";
    std::ofstream(dir / "config.json") << R"({
  "layers": { "roads": { "minzoom": 14, "maxzoom": 14 } },
  "settings": { "minzoom": 14, "maxzoom": 14, "basezoom": 14, "include_ids": false,
                "compress": "none", "name": "bench", "version": "1", "description": "bench" }
})";
    std::ofstream(dir / "process.lua") << R"(node_keys = {}
function init_function() end
function exit_function() end
function node_function(node) end
function way_function(way)
  local highway = way:Find("highway")
  if highway ~= "" then
    way:Layer("roads", false)
    way:Attribute("class", highway)
    local name = way:Find("name")
    if name ~= "" then way:Attribute("name", name) end
  end
end
)";
    if (!Run("osmium cat -O -o " + pbf.string() + " " + TARVUNE_BENCH_OSM + " >/dev/null 2>&1") ||
        !Run("cd " + dir.string() + " && tilemaker --input " + pbf.string() + " --output " +
             mbtiles.string() + " --config config.json --process process.lua >/dev/null 2>&1"))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(mbtiles.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT tile_data FROM tiles", -1, &select, nullptr);
    while (select && sqlite3_step(select) == SQLITE_ROW)
        blobs.emplace_back(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                           size_t(sqlite3_column_bytes(select, 0)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return !blobs.empty();
}

// Ours: Process each link section into a new tile and walk the drawn points.
zp::uint64 ProcessOurs(TData& d, zp::int64& checksum)
{
    zp::uint64 features = 0;
    for (size_t i = 0; i < d.tiles.size(); ++i) {
        dp::CDataProvider::TTilePtr tile = d.provider->CreateTile(d.tiles[i]);
        zp::BinMem data(d.sections[i].data(), d.sections[i].size(), false);
        d.provider->Process(tile, data);
        auto* links = static_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
        for (const auto& link : links->GetLinks()) {
            const zp::WgsPoint* p = link.GetPoints();
            for (zp::uint16 k = 0; k < link.GetPointCount(); ++k)
                checksum += p[k].x ^ p[k].y;
            checksum += link.GetClass();
            ++features;
        }
    }
    return features;
}

// The peer: every layer's features, their tags and geometry decoded to points.
zp::uint64 DecodePeer(const std::vector<std::string>& blobs, zp::int64& checksum)
{
    zp::uint64 features = 0;
    for (const std::string& blob : blobs) {
        protozero::pbf_reader tile(blob);
        while (tile.next(3)) {
            protozero::pbf_reader layer = tile.get_message();
            while (layer.next()) {
                if (layer.tag() != 2) {
                    layer.skip();
                    continue;
                }
                protozero::pbf_reader feature = layer.get_message();
                while (feature.next()) {
                    if (feature.tag() == 2) {
                        for (zp::uint32 tag : feature.get_packed_uint32())
                            checksum += tag;
                    } else if (feature.tag() == 3) {
                        checksum += feature.get_enum();
                    } else if (feature.tag() == 4) {
                        auto geometry = feature.get_packed_uint32();
                        zp::int32 x = 0, y = 0;
                        for (auto it = geometry.begin(); it != geometry.end();) {
                            const zp::uint32 command = *it++;
                            const zp::uint32 id = command & 7, count = command >> 3;
                            if (id == 7)
                                continue; // ClosePath
                            for (zp::uint32 k = 0; k < count && it != geometry.end(); ++k) {
                                x += protozero::decode_zigzag32(*it++);
                                if (it == geometry.end())
                                    break;
                                y += protozero::decode_zigzag32(*it++);
                                checksum += x ^ y;
                            }
                        }
                    } else {
                        feature.skip();
                    }
                }
                ++features;
            }
        }
    }
    return features;
}

void LinkTileProcess_ours(benchmark::State& state)
{
    zp::int64 checksum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const zp::uint64 features = ProcessOurs(*g_Data, checksum);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds * KFeatures / double(features ? features : 1));
        g_Data->ourFeatures = features;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["features"] = double(g_Data->ourFeatures);
    state.counters["tiles"] = double(g_Data->tiles.size());
}

void LinkTileProcess_peer(benchmark::State& state)
{
    zp::int64 checksum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const zp::uint64 features = DecodePeer(g_Data->blobs, checksum);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds * KFeatures / double(features ? features : 1));
        g_Data->peerFeatures = features;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["features"] = double(g_Data->peerFeatures);
    state.counters["tiles"] = double(g_Data->blobs.size());
}

BENCHMARK(LinkTileProcess_ours)
    ->Name("LinkTileProcess:ours")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LinkTileProcess_peer)
    ->Name("LinkTileProcess:protozero-MVT")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    char pattern[] = "/tmp/tarvune-linktiles-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    d.root = pattern;
    const fs::path fixture(TARVUNE_BENCH_CITY);
    fs::create_directories(d.root / "Data/Res");
    fs::copy_file(fixture / "WM_7_271.map", d.root / "Data/Res/WM_7_271.map");
    if (fs::exists(fixture / "Data/Maps"))
        fs::copy(fixture / "Data/Maps", d.root / "Data/Maps", fs::copy_options::recursive);
    const std::string slash = d.root.string() + "/";
    zp::StringW paths(slash.c_str());
    if (!zp::System::SetPaths(paths.GetPtr(), false, paths.GetPtr(), false))
        return false;
    d.cache =
        zp::make_shared<dp::cache::CMapCache>(zp::shared_ptr<dp::cache::CMapCache::IEnvironment>());
    d.cache->SetWeakSelf(d.cache);
    if (!d.cache->Init() || !DBReader::CDBReader::GetInstance())
        return false;
    d.provider = dp::MakeProvider<dp::CLinkDataProvider>();
    d.provider->SetMapCache(d.cache);
    std::ifstream index(fixture / "links.tsv");
    std::string line;
    while (std::getline(index, line) && line.rfind("tile\t", 0) == 0) {
        const zp::uint32 id = zp::uint32(std::stoul(line.substr(5)));
        zp::BinMem data;
        if (!d.cache->GetTile(id, 1, data, false))
            return false;
        d.tiles.push_back(id);
        d.sections.emplace_back(data.GetData(), data.GetData() + data.GetSize());
    }
    zp::int64 checksum = 0;
    if (d.tiles.empty() || ProcessOurs(d, checksum) == 0)
        return false;
    if (!MakeVectorTiles(d.root, d.blobs) || DecodePeer(d.blobs, checksum) == 0)
        return false;
    std::printf("LinkTileProcess: %zu link tiles, %llu links; %zu vector tiles, %llu features\n",
                d.tiles.size(), (unsigned long long)ProcessOurs(d, checksum), d.blobs.size(),
                (unsigned long long)DecodePeer(d.blobs, checksum));
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    g_Data->provider.reset();
    g_Data->cache.reset();
    DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
    std::error_code ec;
    fs::remove_all(g_Data->root, ec);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace
