// TileRead: random raw reads of tile bytes (16 to 4,096 bytes) over about 200 MB of online zone
// files (15 zones: as many as the storage keeps loaded), through CDBReader::ReadMapData (zone
// directory, block cache, storage lock) against pread() on the same files with an offset table of
// our own. The files are generated once per machine (a fixed seed) under the temporary folder and
// reused while their marker matches; the page cache is warmed by one pass before the runs.
// 1,000,000 reads per run.

#include "BenchMain.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/QTreeZones.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The storage keeps 15 zones loaded at a time: the set is 15 zone files of about 14 MB.
constexpr zp::uint32 kZones = 15;
constexpr zp::uint32 kTilesPerZone = 5400;
constexpr zp::uint32 kReads = 1000000;
constexpr const char* kMarker = "tileread-v2";

struct TTile
{
    zp::uint32 id;
    zp::uint32 zone;  // index into the file descriptors
    zp::uint32 start; // in its zone file
    zp::uint32 size;
};

struct TRead
{
    zp::uint32 tile;
    zp::uint32 offset;
    zp::uint32 size;
};

struct TData
{
    std::string folder;
    std::vector<TTile> tiles;
    std::vector<TRead> reads;
    std::vector<int> fds;
    zp::shared_ptr<DBReader::CDBReader> reader;
};

TData* g_Data = nullptr;

std::u16string Wide(const std::string& s)
{
    std::u16string out(s.size() + 1, u'\0');
    int n = zp::Utf8ToUtf16(s.c_str(), static_cast<zp::int32>(s.size()), &out[0],
                            static_cast<zp::int32>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

void PutU32(std::vector<zp::uint8>& b, size_t at, zp::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<zp::uint8>(v >> (8 * i));
}

// Zone files of kTilesPerZone tiles each (header: id, flags 0x40, extra byte, varint size of
// section 6), sizes 1 KiB to 4 KiB.
bool MakeFiles(TData& d, zp::uint32 version, const DBReader::CQTreeZones& zones)
{
    std::mt19937 rng(20261217);
    std::string marker = d.folder + "marker";
    bool reuse = false;
    {
        std::ifstream m(marker);
        std::string text;
        reuse =
            std::getline(m, text) && text == std::string(kMarker) + " " + std::to_string(version);
    }
    for (zp::uint32 z = 0; z < kZones; ++z) {
        zp::uint32 key = zones.BuildTileId(10 + z, 20, 6);
        zp::uint32 n = zones.GetTilesInZone(key);
        std::vector<zp::uint8> file((4 * n + 511) / 512 * 512, 0);
        for (zp::uint32 t = 0; t < kTilesPerZone; ++t) {
            zp::uint32 index = t;
            zp::uint32 id = zones.GetTileIdInZone(key, index);
            zp::uint32 body = 1024 + rng() % 3072;
            std::vector<zp::uint8> tile = {0, 0, 0, 0, 0x40, 7};
            PutU32(tile, 0, id);
            for (zp::uint32 v = body;; v >>= 7) {
                tile.push_back(static_cast<zp::uint8>(v > 127 ? (v & 0x7F) | 0x80 : v));
                if (v <= 127)
                    break;
            }
            tile.resize(tile.size() + body, static_cast<zp::uint8>(id));
            PutU32(file, 4 * index, static_cast<zp::uint32>(file.size()));
            d.tiles.push_back({id, z, static_cast<zp::uint32>(file.size()),
                               static_cast<zp::uint32>(tile.size())});
            if (!reuse)
                file.insert(file.end(), tile.begin(), tile.end());
            else
                file.resize(file.size() + tile.size());
        }
        std::string path =
            d.folder + "WM_" + std::to_string(version) + "_" + std::to_string(key) + ".dat1";
        if (!reuse) {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(file.data()),
                    static_cast<std::streamsize>(file.size()));
            if (!f)
                return false;
        }
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        d.fds.push_back(fd);
    }
    if (!reuse)
        std::ofstream(marker) << kMarker << " " << version << "\n";
    return true;
}

void TileRead_ours(benchmark::State& state);
void TileRead_pread(benchmark::State& state);

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    const std::string header = std::string(TARVUNE_BENCH_TILES) + "/WM_7_271.map";
    zp::uint32 version = 0;
    if (!DBReader::CDBReader::ExtractMapVersionFromHeader(Wide(header).c_str(), &version))
        return false;
    d.folder = std::string(P_tmpdir) + "/tarvune-bench-tileread/";
    mkdir(d.folder.c_str(), 0755);
    DBReader::CQTreeZones zones;
    zones.Init(12, 8);
    if (!MakeFiles(d, version, zones))
        return false;
    d.reader = zp::make_shared<DBReader::CDBReader>(nullptr);
    if (!d.reader->Create(Wide(header).c_str(), nullptr) ||
        !d.reader->OpenMaps(Wide(d.folder).c_str()))
        return false;
    std::mt19937 rng(7);
    for (zp::uint32 i = 0; i < kReads; ++i) {
        zp::uint32 t = rng() % static_cast<zp::uint32>(d.tiles.size());
        zp::uint32 size = 16 + rng() % (4096 - 16 + 1);
        if (size > d.tiles[t].size)
            size = d.tiles[t].size;
        zp::uint32 offset = rng() % (d.tiles[t].size - size + 1);
        d.reads.push_back({t, offset, size});
    }
    // warm the page cache: every file once
    std::vector<char> buf(1 << 20);
    for (int fd : d.fds)
        for (off_t at = 0; pread(fd, buf.data(), buf.size(), at) > 0; at += buf.size())
            ;
    std::fprintf(stderr, "TileRead: %zu tiles in %u zone files, %u reads\n", d.tiles.size(), kZones,
                 kReads);
    benchmark::RegisterBenchmark("TileRead:ours", TileRead_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TileRead:pread", TileRead_pread)->Unit(benchmark::kMillisecond);
    return true;
}

void TearDown()
{
    for (int fd : g_Data->fds)
        close(fd);
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

void TileRead_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    DBReader::TReaderCustomization c;
    std::vector<zp::uint8> out(4096);
    for (auto _ : state) {
        for (const TRead& r : d.reads) {
            if (d.reader->ReadMapData(d.tiles[r.tile].id, r.offset, out.data(), r.size,
                                      DBReader::KMapDataTile, c) != static_cast<zp::int32>(r.size))
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.reads.size()));
}

void TileRead_pread(benchmark::State& state)
{
    TData& d = *g_Data;
    std::vector<zp::uint8> out(4096);
    for (auto _ : state) {
        for (const TRead& r : d.reads) {
            const TTile& t = d.tiles[r.tile];
            if (pread(d.fds[t.zone], out.data(), r.size, static_cast<off_t>(t.start) + r.offset) !=
                static_cast<ssize_t>(r.size))
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.reads.size()));
}

} // namespace
