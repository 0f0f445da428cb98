// "TileHeaderCache": 1,000,000 tile-header look-ups over the tiles of a writer fixture, round
// robin (so the two-record shortcut never answers), through the custom map reader's cache
// (ours: CMapReaderCustomization::GetTileHeader) against the base reader's storage path
// ("storage": CDBReader::GetTileHeader, which reads and parses the header every time).

#include "BenchMain.h"

#include "DBTools/MapReader.h"

#include "Platform/Utils/System.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLookups = 1000000;

zp::StringW Wide(const std::string& path)
{
    return zp::StringW(QString::fromStdString(path).toStdU16String().c_str());
}

zp::shared_ptr<DBReader::CMapReader> g_reader;
std::vector<zp::uint32> g_tiles;
std::string g_root;

void BM_TileHeaderOurs(benchmark::State& state)
{
    DBReader::CMapReaderCustomization* cache = g_reader->GetCustomization();
    for (auto _ : state) {
        zp::uint64 sum = 0;
        bool found = false;
        for (int i = 0; i < kLookups; ++i) {
            const DBReader::TTileHeader* h =
                cache->GetTileHeader(g_tiles[size_t(i) % g_tiles.size()], &found, 4);
            sum += h ? h->m_Flags : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_TileHeaderStorage(benchmark::State& state)
{
    const DBReader::TReaderCustomization plain;
    for (auto _ : state) {
        zp::uint64 sum = 0;
        bool found = false;
        DBReader::TTileHeader header;
        for (int i = 0; i < kLookups; ++i) {
            const DBReader::TTileHeader* h = g_reader->GetTileHeader(
                g_tiles[size_t(i) % g_tiles.size()], &header, &found, plain);
            sum += h ? h->m_Flags : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}

bool SetUp()
{
    namespace fs = std::filesystem;
    const std::string fixture = std::string(TARVUNE_BENCH_TILES) + "/roadgrid-byte";
    char pattern[] = "/tmp/tarvune-tilebench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_root = pattern;
    fs::create_directories(g_root + "/Data/Maps");
    fs::create_directories(g_root + "/cache");
    fs::copy_file(fixture + "/WM_7_271.map", g_root + "/WM_7_271.map");
    for (const auto& e : fs::directory_iterator(fixture + "/Data/Maps"))
        fs::copy_file(e.path(), g_root + "/Data/Maps/" + e.path().filename().string());
    if (!zp::System::SetPaths(Wide(g_root + "/").GetPtr(), true, Wide(g_root + "/").GetPtr(), true))
        return false;
    std::ifstream tiles(fixture + "/tiles.tsv");
    std::string line;
    while (std::getline(tiles, line)) {
        const zp::uint32 id = zp::uint32(std::strtoul(line.c_str(), nullptr, 10));
        if (id != 0 && (g_tiles.empty() || g_tiles.back() != id))
            g_tiles.push_back(id);
    }
    g_reader = zp::make_shared<DBReader::CMapReader>();
    g_reader->SetWeakSelf(zp::shared_ptr<DBReader::CDBReader>(g_reader));
    return g_tiles.size() >= 3 &&
           g_reader->Open(Wide(g_root + "/WM_7_271.map").GetPtr(),
                          Wide(g_root + "/cache/").GetPtr(), nullptr);
}

void TearDown()
{
    g_reader = zp::shared_ptr<DBReader::CMapReader>();
    std::filesystem::remove_all(g_root);
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace

BENCHMARK(BM_TileHeaderOurs)->Name("TileHeaderCache:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileHeaderStorage)->Name("TileHeaderCache:storage")->Unit(benchmark::kMillisecond);
