// "TilesCacheRW": 20,000 tiles of 2 to 20 KB written, read back in random order, then 30 % of
// them deleted and added again; ours (the generic tiles cache, page size 4096) against one
// SQLite table (id INTEGER PRIMARY KEY, stamp INTEGER, data BLOB) with journal PERSIST and
// synchronous off like our table of contents, one transaction per 500 tiles; the tiles are a
// block of level-15 tiles
// ("SQLite-blob-table"). "TilesCacheTrim": half of a cache of about 200 MiB trimmed in calls
// with a 20 ms budget; the call count is printed as a counter (no peer).

#include "BenchMain.h"

#include "DataProvider/GenericTilesCache.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zp::uint32;
using zp::uint64;

constexpr int kTiles = 20000;
constexpr int kBatch = 500;

struct TData
{
    std::string dir;
    std::vector<uint64> ids;
    std::vector<uint32> sizes;
    std::vector<uint8_t> bytes; // 20 KB of noise; tile i is its first sizes[i] bytes
    std::vector<int> readOrder;
    std::vector<int> redo; // 30 % of the tiles
};

TData g;

std::string Path(const char* name)
{
    return g.dir + "/" + name;
}

void RemoveAll()
{
    for (const char* f : {"tc.toc", "tc.toc-journal", "tc.bin", "blob.db", "blob.db-journal",
                          "big.toc", "big.bin", "trim.toc", "trim.toc-journal", "trim.bin"})
        std::remove(Path(f).c_str());
}

dp::cache::TTilesCacheSettings Settings()
{
    // No tile-id functions: the cache uses the map's.
    return dp::cache::TTilesCacheSettings(1, 4096, nullptr, nullptr, nullptr, 0,
                                          zp::function<void>(), 17);
}

bool SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    g.dir =
        std::string((tmp && *tmp) ? tmp : "/tmp") + "/tarvune_tcbench_" + std::to_string(getpid());
    if (std::system(("mkdir -p '" + g.dir + "'").c_str()) != 0)
        return false;
    std::mt19937 rng(7);
    g.bytes.resize(20480);
    for (auto& b : g.bytes)
        b = uint8_t(rng());
    for (int i = 0; i < kTiles; ++i) {
        // A block of level-15 tiles, as a map view's online tiles are: about 80 zones.
        g.ids.push_back(qttools::BuildTileId64(40000 + i % 142, 20000 + i / 142, 15));
        g.sizes.push_back(2048 + rng() % (20480 - 2048 + 1));
        g.readOrder.push_back(i);
    }
    std::shuffle(g.readOrder.begin(), g.readOrder.end(), rng);
    g.redo.assign(g.readOrder.begin(), g.readOrder.begin() + kTiles * 3 / 10);
    return true;
}

void TearDown()
{
    RemoveAll();
    std::system(("rm -rf '" + g.dir + "'").c_str());
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

// --- Ours ---

bool OursWrite(dp::cache::CGenericTilesCache& cache, const char* name)
{
    const zp::StringW folder(g.dir.c_str());
    const zp::StringW wname(name);
    if (!cache.Open(folder.GetPtr(), wname.GetPtr(), Settings()))
        return false;
    for (int i = 0; i < kTiles; ++i)
        if (!cache.AddCachedTile(g.ids[i], g.bytes.data(), g.sizes[i], uint32(i)))
            return false;
    return true;
}

void BM_WriteOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAll();
        state.ResumeTiming();
        dp::cache::CGenericTilesCache cache;
        if (!OursWrite(cache, "tc"))
            state.SkipWithError("write failed");
        cache.Close();
    }
}

void BM_ReadOurs(benchmark::State& state)
{
    RemoveAll();
    dp::cache::CGenericTilesCache cache;
    if (!OursWrite(cache, "tc")) {
        state.SkipWithError("write failed");
        return;
    }
    cache.Close();
    const zp::StringW folder(g.dir.c_str());
    cache.Open(folder.GetPtr(), u"tc", Settings());
    zp::BinMem out;
    for (auto _ : state) {
        uint64 total = 0;
        for (int i : g.readOrder) {
            uint32 uv = 0;
            if (!cache.GetCachedTile(g.ids[i], out, uv))
                state.SkipWithError("read failed");
            total += uint64(out.GetSize());
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_RedoOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAll();
        dp::cache::CGenericTilesCache cache;
        if (!OursWrite(cache, "tc"))
            state.SkipWithError("write failed");
        cache.Close();
        const zp::StringW folder(g.dir.c_str());
        cache.Open(folder.GetPtr(), u"tc", Settings());
        state.ResumeTiming();
        for (int i : g.redo)
            cache.DelCachedTile(g.ids[i]);
        for (int i : g.redo)
            cache.AddCachedTile(g.ids[i], g.bytes.data(), g.sizes[i], 1);
        cache.Close();
    }
}

// --- The peer ---

struct TBlobDb
{
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* del = nullptr;

    bool Open()
    {
        if (sqlite3_open(Path("blob.db").c_str(), &db) != SQLITE_OK)
            return false;
        sqlite3_exec(db, "PRAGMA journal_mode = PERSIST", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS tiles(id INTEGER PRIMARY KEY, stamp INTEGER, "
                     "data BLOB)",
                     nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tiles VALUES(?,?,?)", -1, &insert,
                                  nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "SELECT stamp,data FROM tiles WHERE id=?", -1, &select,
                                  nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "DELETE FROM tiles WHERE id=?", -1, &del, nullptr) ==
                   SQLITE_OK;
    }
    ~TBlobDb()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_finalize(del);
        sqlite3_close(db);
    }
    bool Put(int i)
    {
        sqlite3_bind_int64(insert, 1, sqlite3_int64(g.ids[i]));
        sqlite3_bind_int64(insert, 2, i);
        sqlite3_bind_blob(insert, 3, g.bytes.data(), int(g.sizes[i]), SQLITE_STATIC);
        const bool ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        return ok;
    }
    bool Del(int i)
    {
        sqlite3_bind_int64(del, 1, sqlite3_int64(g.ids[i]));
        const bool ok = sqlite3_step(del) == SQLITE_DONE;
        sqlite3_reset(del);
        return ok;
    }
    // The bytes are copied out, as ours copies them into its output stream.
    size_t Get(int i, std::vector<uint8_t>& out)
    {
        sqlite3_bind_int64(select, 1, sqlite3_int64(g.ids[i]));
        size_t n = 0;
        if (sqlite3_step(select) == SQLITE_ROW) {
            n = size_t(sqlite3_column_bytes(select, 1));
            auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(select, 1));
            out.assign(p, p + n);
        }
        sqlite3_reset(select);
        return n;
    }
    template <class F> bool Batched(const std::vector<int>& order, F f)
    {
        for (size_t k = 0; k < order.size(); ++k) {
            if (k % kBatch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            if (!f(order[k]))
                return false;
            if (k % kBatch == kBatch - 1 || k + 1 == order.size())
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        return true;
    }
};

std::vector<int> AllInOrder()
{
    std::vector<int> v(kTiles);
    for (int i = 0; i < kTiles; ++i)
        v[size_t(i)] = i;
    return v;
}

void BM_WritePeer(benchmark::State& state)
{
    const std::vector<int> all = AllInOrder();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAll();
        state.ResumeTiming();
        TBlobDb db;
        if (!db.Open() || !db.Batched(all, [&](int i) { return db.Put(i); }))
            state.SkipWithError("write failed");
    }
}

void BM_ReadPeer(benchmark::State& state)
{
    RemoveAll();
    {
        TBlobDb db;
        const std::vector<int> all = AllInOrder();
        db.Open();
        db.Batched(all, [&](int i) { return db.Put(i); });
    }
    TBlobDb db;
    db.Open();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        uint64 total = 0;
        for (int i : g.readOrder)
            total += db.Get(i, out);
        benchmark::DoNotOptimize(total);
    }
}

void BM_RedoPeer(benchmark::State& state)
{
    const std::vector<int> all = AllInOrder();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAll();
        {
            TBlobDb db;
            db.Open();
            db.Batched(all, [&](int i) { return db.Put(i); });
        }
        state.ResumeTiming();
        TBlobDb db;
        db.Open();
        db.Batched(g.redo, [&](int i) { return db.Del(i); });
        db.Batched(g.redo, [&](int i) { return db.Put(i); });
    }
}

// --- Trimming ---

void BM_TrimOurs(benchmark::State& state)
{
    RemoveAll();
    {
        dp::cache::CGenericTilesCache cache;
        if (!OursWrite(cache, "big")) {
            state.SkipWithError("write failed");
            return;
        }
    }
    double calls = 0;
    double cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::system(("cp '" + Path("big.toc") + "' '" + Path("trim.toc") + "' && cp '" +
                     Path("big.bin") + "' '" + Path("trim.bin") + "'")
                        .c_str());
        dp::cache::CGenericTilesCache cache;
        const zp::StringW folder(g.dir.c_str());
        cache.Open(folder.GetPtr(), u"trim", Settings());
        state.ResumeTiming();
        dp::cache::TTrimResult r;
        calls = 0;
        do {
            r = cache.TrimStorage(0.5, 20, false, false);
            ++calls;
        } while (r.nStatus == 0);
        cut = double(r.nBytes);
        state.PauseTiming();
        cache.Close();
        state.ResumeTiming();
    }
    state.counters["calls"] = calls;
    state.counters["MiB_cut"] = cut / 1048576.0;
}

BENCHMARK(BM_WriteOurs)
    ->Name("TilesCacheRW/Write:ours")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePeer)
    ->Name("TilesCacheRW/Write:SQLite-blob-table")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOurs)
    ->Name("TilesCacheRW/Read:ours")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeer)
    ->Name("TilesCacheRW/Read:SQLite-blob-table")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoOurs)
    ->Name("TilesCacheRW/DeleteReAdd:ours")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoPeer)
    ->Name("TilesCacheRW/DeleteReAdd:SQLite-blob-table")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimOurs)->Name("TilesCacheTrim")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
