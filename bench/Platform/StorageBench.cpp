// Storage formats against their peers, in one run:
//   LzmaDecode          our LZMA decoding (the SDK's coder behind LzmaDecodeStream) against
//                       liblzma's .lzma decoder on the same 8 MiB stream (goal: >= 0.8x)
//   BtreeInsert1M       1,000,000 keys in random order into the paged B-tree file against an
//                       SQLite table with an integer primary key (one transaction, no sync)
//   BtreeLookup1M       1,000,000 random exact lookups in those tables

#include "Platform/Compression/LzmaUtil.h"
#include "Platform/Containers/Database/db_table.h"
#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zp;

constexpr int kKeys = 1000000;

std::string TempFile(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string((dir && *dir) ? dir : "/tmp") + "/tarvune_storagebench_" +
           std::to_string(getpid()) + "_" + name;
}

// Text-like data: words from a small vocabulary with numbers, the kind of payload the HTTP
// engine receives.
const std::vector<uint8>& Plain()
{
    static std::vector<uint8> data = [] {
        static const char* words[] = {"road", "turn",   "left",   "right",  "exit",   "lane",
                                      "keep", "street", "avenue", "bridge", "tunnel", "north"};
        std::vector<uint8> d;
        uint32 x = 2463534242u;
        while (d.size() < (8u << 20)) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const char* w = words[x % 12];
            d.insert(d.end(), w, w + std::char_traits<char>::length(w));
            d.push_back(' ');
            if (x % 7 == 0) {
                const std::string n = std::to_string(x % 100000);
                d.insert(d.end(), n.begin(), n.end());
                d.push_back('\n');
            }
        }
        return d;
    }();
    return data;
}

const std::vector<uint8>& Packed()
{
    static std::vector<uint8> packed = [] {
        BinMem in(Plain().data(), Plain().size(), false);
        BinMem out;
        LzmaEncodeStream(in, out, 5);
        return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
    }();
    return packed;
}

void LzmaDecodeOurs(benchmark::State& state)
{
    const std::vector<uint8>& packed = Packed();
    BinMem out(Plain().size() + 64, 1);
    for (auto _ : state) {
        BinMem in(packed.data(), packed.size(), false);
        out.SetSize(0);
        out.SeekStart();
        if (!LzmaDecodeStream(in, out) || uint64(out.GetSize()) != Plain().size())
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Plain().size()));
}

void LzmaDecodeLiblzma(benchmark::State& state)
{
    const std::vector<uint8>& packed = Packed();
    std::vector<uint8> out(Plain().size() + 64);
    for (auto _ : state) {
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("init failed");
        s.next_in = packed.data();
        s.avail_in = packed.size();
        s.next_out = out.data();
        s.avail_out = out.size();
        const lzma_ret r = lzma_code(&s, LZMA_FINISH);
        if ((r != LZMA_STREAM_END && r != LZMA_OK) || s.total_out != Plain().size())
            state.SkipWithError("decode failed");
        lzma_end(&s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Plain().size()));
}

// --- B-tree against SQLite ---

struct IntRecord : dbrecord
{
    int32 value = 0;
    bool ReadBody(Stream& s, void*) override { return s.Read(value); }
    bool WriteBody(Stream& s, void*) override { return s.Write(value); }
};

const std::vector<int32>& Keys()
{
    static std::vector<int32> keys = [] {
        std::vector<int32> k(kKeys);
        for (int i = 0; i < kKeys; ++i)
            k[size_t(i)] = i * 7 - 3500000;
        uint32 x = 88172645u;
        for (size_t i = k.size() - 1; i > 0; --i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::swap(k[i], k[x % (i + 1)]);
        }
        return k;
    }();
    return keys;
}

constexpr uint32 kCacheBytes = 16u << 20;

bool BuildOurs(const std::string& path)
{
    std::remove(path.c_str());
    const std::u16string w(path.begin(), path.end());
    dbdatabase<int> db;
    dbtable<dbkey<int, int>, 15> t;
    if (!db.create(w.c_str()) || !t.create(db, u"bench", kCacheBytes, true, false, 0, 0, false))
        return false;
    IntRecord r;
    for (int32 k : Keys()) {
        r.value = k;
        if (!t.Insert(k, r, nullptr, 0))
            return false;
    }
    return db.close(true);
}

bool BuildSqlite(const std::string& path)
{
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER); BEGIN;", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &st, nullptr);
    bool ok = st != nullptr;
    for (int32 k : Keys()) {
        if (!ok)
            break;
        sqlite3_bind_int(st, 1, k);
        sqlite3_bind_int(st, 2, k);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void BtreeInsertOurs(benchmark::State& state)
{
    const std::string path = TempFile("ours.db");
    Keys();
    for (auto _ : state)
        if (!BuildOurs(path))
            state.SkipWithError("insert failed");
    std::remove(path.c_str());
}

void BtreeInsertSqlite(benchmark::State& state)
{
    const std::string path = TempFile("sqlite.db");
    Keys();
    for (auto _ : state)
        if (!BuildSqlite(path))
            state.SkipWithError("insert failed");
    std::remove(path.c_str());
}

void BtreeLookupOurs(benchmark::State& state)
{
    const std::string path = TempFile("ours_lookup.db");
    if (!BuildOurs(path)) {
        state.SkipWithError("build failed");
        return;
    }
    const std::u16string w(path.begin(), path.end());
    dbdatabase<int> db;
    dbtable<dbkey<int, int>, 15> t;
    if (!db.open(w.c_str(), nullptr, true, 0, 4096) || !t.open(db, u"bench", kCacheBytes, false)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        int64 sum = 0;
        IntRecord r;
        for (int32 k : Keys()) {
            auto c = t.Find(k);
            if (c.empty() || !t.read_record(c, r, nullptr)) {
                state.SkipWithError("lookup failed");
                break;
            }
            sum += r.value;
        }
        benchmark::DoNotOptimize(sum);
    }
    t.Close();
    db.close(false);
    std::remove(path.c_str());
}

void BtreeLookupSqlite(benchmark::State& state)
{
    const std::string path = TempFile("sqlite_lookup.db");
    if (!BuildSqlite(path)) {
        state.SkipWithError("build failed");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &st, nullptr);
    for (auto _ : state) {
        int64 sum = 0;
        for (int32 k : Keys()) {
            sqlite3_bind_int(st, 1, k);
            if (sqlite3_step(st) != SQLITE_ROW) {
                state.SkipWithError("lookup failed");
                break;
            }
            sum += sqlite3_column_int(st, 0);
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(LzmaDecodeOurs)->Name("LzmaDecode:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LzmaDecodeLiblzma)->Name("LzmaDecode:liblzma")->Unit(benchmark::kMillisecond);
BENCHMARK(BtreeInsertOurs)
    ->Name("BtreeInsert1M:ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BtreeInsertSqlite)
    ->Name("BtreeInsert1M:sqlite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BtreeLookupOurs)
    ->Name("BtreeLookup1M:ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BtreeLookupSqlite)
    ->Name("BtreeLookup1M:sqlite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
