// AreaScan: decoding every area and building of a map (the writer's bench map: 50 tiles of 1,000
// fan-triangulated polygons and 1,000 roofed buildings each, second encodings) against reading
// the same polygons (points and triangle or roof indices) from SQLite blobs with a full table
// scan. Both sides copy each polygon's arrays into a bump arena, reset every pass, and form its
// envelope (ours while decoding, the peer from the copied points).

#include "BenchMain.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/MapDBReader_Area.h"
#include "DBReader/MapDBReader_Buildings.h"
#include "DBReader/TileHeader.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<zp::uint8>;

class Utils : public DBReader::ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32*, const char*) override { return false; }
    bool GetCountryName(zp::StringWBase&, zp::uint16) override { return false; }
};

// A bump arena: Allocate hands out 8-byte aligned pieces; Reset starts again.
struct Arena : DBReader::IAllocator
{
    std::vector<zp::uint8> block = std::vector<zp::uint8>(64u << 20);
    size_t used = 0;
    void* Allocate(zp::uint64 bytes) override
    {
        const size_t n = (static_cast<size_t>(bytes) + 7) & ~size_t(7);
        if (used + n > block.size())
            return nullptr;
        void* p = block.data() + used;
        used += n;
        return p;
    }
    void Reset() { used = 0; }
};

struct Areas : DBReader::IAreasProvider
{
    std::vector<DBReader::TDrawArea> pool;
    size_t next = 0;
    bool Reserve(zp::uint32 count) override
    {
        if (pool.size() < next + count)
            pool.resize(next + count);
        return true;
    }
    DBReader::TDrawArea* GetArea(zp::uint32) override { return nullptr; }
    DBReader::TDrawArea* GetStartArea(zp::uint8) override { return nullptr; }
    DBReader::TDrawArea* NewArea(zp::uint8) override
    {
        pool[next] = DBReader::TDrawArea();
        return &pool[next++];
    }
};

struct Buildings : DBReader::IBuildingsProvider
{
    std::vector<DBReader::TOutlineDrawBuilding> pool;
    size_t next = 0;
    zp::uint8 encoding = 0;
    bool Reserve(zp::uint32 count) override
    {
        if (pool.size() < next + count)
            pool.resize(next + count);
        return true;
    }
    DBReader::TOutlineDrawBuilding* NewBuilding() override
    {
        pool[next] = DBReader::TOutlineDrawBuilding();
        return &pool[next++];
    }
    void SetEncoding(const zp::uint8* e) override { encoding = *e; }
    zp::uint8 GetEncoding() override { return encoding; }
};

struct TTile
{
    DBReader::TTileHeader header;
    size_t areaAt, buildingAt;
};

struct TData
{
    Utils utils;
    std::unique_ptr<DBReader::CDBReader> reader;
    Bytes sections;
    std::vector<TTile> tiles;
    Arena arena;
    Areas areas;
    Buildings buildings;
    sqlite3* db = nullptr;
    std::string dbPath;
    size_t polygons = 0;
};

TData* g_Data = nullptr;

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Decodes every tile; false when a load fails.
bool DecodeAll(TData& d)
{
    d.arena.Reset();
    d.areas.next = 0;
    d.buildings.next = 0;
    DBReader::TReaderCustomization c;
    c.m_pAllocator = &d.arena;
    for (const TTile& t : d.tiles)
        if (!d.reader->LoadTileAreas(t.header, d.sections.data() + t.areaAt, c, d.areas) ||
            !d.reader->LoadTileBuildings(t.header, d.sections.data() + t.buildingAt, c,
                                         d.buildings))
            return false;
    return true;
}

void AreaScan_ours(benchmark::State& state);
void AreaScan_sqlite(benchmark::State& state);

bool SetUp()
{
    const std::string dir = TARVUNE_BENCH_AREAS;
    g_Data = new TData;
    TData& d = *g_Data;
    d.reader.reset(new DBReader::CDBReader(&d.utils));
    const std::string header = dir + "/WM_bench.map";
    const std::u16string wide(header.begin(), header.end());
    if (!d.reader->Create(wide.c_str(), nullptr))
        return false;
    d.sections = ReadFile(dir + "/sections.bin");
    std::ifstream index(dir + "/tiles.tsv");
    std::string line;
    size_t at = 0;
    while (std::getline(index, line)) {
        std::istringstream f(line);
        TTile t;
        zp::uint32 level = 0;
        f >> t.header.m_uiID >> level >> t.header.m_Rect.x0 >> t.header.m_Rect.y0 >>
            t.header.m_Rect.x1 >> t.header.m_Rect.y1 >> t.header.m_Sizes[1] >> t.header.m_Sizes[4];
        t.header.m_Level = static_cast<zp::uint8>(level);
        t.areaAt = at;
        t.buildingAt = at + t.header.m_Sizes[1];
        at = t.buildingAt + t.header.m_Sizes[4];
        d.tiles.push_back(t);
    }
    if (d.tiles.empty() || at != d.sections.size() || !DecodeAll(d))
        return false;

    // The peer's table: the same polygons as decoded, one row each.
    d.dbPath = "/tmp/tarvune-areascan-" + std::to_string(getpid()) + ".db";
    std::remove(d.dbPath.c_str());
    if (sqlite3_open(d.dbPath.c_str(), &d.db) != SQLITE_OK)
        return false;
    sqlite3_exec(d.db,
                 "CREATE TABLE polys(id INTEGER PRIMARY KEY, kind INTEGER, type INTEGER, "
                 "points BLOB, indices BLOB); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO polys(kind, type, points, indices) VALUES(?,?,?,?)", -1,
                       &insert, nullptr);
    auto put = [&](int kind, int type, const void* pts, size_t ptsBytes, const void* idx,
                   size_t idxBytes) {
        sqlite3_bind_int(insert, 1, kind);
        sqlite3_bind_int(insert, 2, type);
        sqlite3_bind_blob(insert, 3, pts, static_cast<int>(ptsBytes), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 4, idx, static_cast<int>(idxBytes), SQLITE_STATIC);
        const bool ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        return ok;
    };
    for (size_t i = 0; i < d.areas.next; ++i) {
        const DBReader::TDrawArea& a = d.areas.pool[i];
        if (!put(0, a.m_usType, a.m_pPoints, a.m_usPointCount * sizeof(zp::WgsPoint),
                 a.m_pTriangles, a.m_uiTriangleIndexCount * sizeof(zp::uint16)))
            return false;
    }
    for (size_t i = 0; i < d.buildings.next; ++i) {
        const DBReader::TOutlineDrawBuilding& b = d.buildings.pool[i];
        if (!put(1, 0, b.m_pPoints, b.m_usPointCount * sizeof(zp::WgsPoint), b.m_pIndices,
                 b.m_usIndexCount * sizeof(zp::uint16)))
            return false;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(d.db, "COMMIT;", nullptr, nullptr, nullptr);
    d.polygons = d.areas.next + d.buildings.next;
    std::fprintf(stderr, "AreaScan: %zu tiles, %zu polygons, %zu section bytes\n", d.tiles.size(),
                 d.polygons, d.sections.size());
    benchmark::RegisterBenchmark("AreaScan:ours", AreaScan_ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AreaScan:sqlite", AreaScan_sqlite)->Unit(benchmark::kMillisecond);
    return true;
}

void TearDown()
{
    if (g_Data) {
        sqlite3_close(g_Data->db);
        std::remove(g_Data->dbPath.c_str());
    }
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

void AreaScan_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    for (auto _ : state) {
        if (!DecodeAll(d)) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(d.areas.pool.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.polygons));
}

void AreaScan_sqlite(benchmark::State& state)
{
    TData& d = *g_Data;
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT kind, type, points, indices FROM polys", -1, &scan, nullptr);
    for (auto _ : state) {
        d.arena.Reset();
        size_t rows = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const int bytes = sqlite3_column_bytes(scan, 2);
            auto* pts = static_cast<zp::WgsPoint*>(d.arena.Allocate(bytes));
            std::memcpy(pts, sqlite3_column_blob(scan, 2), bytes);
            const int ibytes = sqlite3_column_bytes(scan, 3);
            if (ibytes) {
                void* idx = d.arena.Allocate(ibytes);
                std::memcpy(idx, sqlite3_column_blob(scan, 3), ibytes);
            }
            zp::int32 env[4] = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
            for (int i = 1; i < bytes / static_cast<int>(sizeof(zp::WgsPoint)); ++i) {
                env[0] = pts[i].x < env[0] ? pts[i].x : env[0];
                env[1] = pts[i].y < env[1] ? pts[i].y : env[1];
                env[2] = pts[i].x > env[2] ? pts[i].x : env[2];
                env[3] = pts[i].y > env[3] ? pts[i].y : env[3];
            }
            benchmark::DoNotOptimize(env);
            ++rows;
        }
        sqlite3_reset(scan);
        if (rows != d.polygons) {
            state.SkipWithError("scan lost rows");
            break;
        }
    }
    sqlite3_finalize(scan);
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.polygons));
}

} // namespace
