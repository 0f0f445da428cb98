// "OnlineCacheHits": 100,000 GetTile calls on the 2,000 stored tiles (records of 1 to 4 KB) of a
// persistent online cache, in random order, against reading the same blobs from one SQLite
// table (id INTEGER PRIMARY KEY, stamp INTEGER, data BLOB) and copying them out
// ("SQLite-blob-table"). "TileBatchDecode": a 500-tile multi-part reply (a status part and 500
// tile records of 1 to 4 KB) decoded by the tiles downloader and stored in a persistent online
// cache, against decoding the same parts with libprotozero and appending each payload to a
// file ("protozero").

#include "../Platform/BenchMain.h"

#include "DataProvider/OnlineCache.h"
#include "DataProvider/OnlineDownloaders.h"
#include "DataProvider/PersistentOnlineCache.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/StructEncoder.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zp::uint32;
using zp::uint64;
using Bytes = std::vector<uint8_t>;

constexpr int kStored = 2000;
constexpr int kHits = 100000;
constexpr int kBatch = 500;

class BenchEnv : public dp::online::IEnvironment
{
public:
    bool IsOnlineAllowed(zp::uint8) override { return false; }
    zp::int32 GetServiceType(zp::uint8) override { return 2; }
    void GetServerURL(zp::StringA& url, zp::uint8, uint32, bool) override { url.Set(""); }
    dp::online::TTransferPtr GetTransfer(zp::uint8) override { return {}; }
    zp::int32 GetMaxTilesPerRequest() override { return 2147483647; }
    void GetCacheFolder(zp::StringW& path) override { path.Set(m_folder.c_str()); }
    void GetQueryTexts(zp::uint8, uint32, zp::StringA texts[4]) override
    {
        for (int i = 0; i < 4; ++i)
            texts[i].Set("");
    }
    zp::Time Now() override
    {
        zp::Time t;
        t.SetNowUTC();
        return t;
    }
    std::string m_folder;
};

struct TState
{
    std::string dir;
    std::vector<uint64> ids;
    std::vector<Bytes> records; // TData records
    std::vector<int> order;     // kHits indexes
    std::vector<Bytes> parts;   // the batch reply: status, then kBatch records
};

TState g;

void Varint(Bytes& out, uint64 v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

bool SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    g.dir = std::string((tmp && *tmp) ? tmp : "/tmp") + "/tarvune_ocbench_" +
            std::to_string(getpid()) + "/";
    if (std::system(("mkdir -p '" + g.dir + "'").c_str()) != 0)
        return false;
    std::mt19937 rng(11);
    for (int i = 0; i < kStored; ++i) {
        g.ids.push_back(qttools::BuildTileId64(40000 + i % 50, 20000 + i / 50, 15));
        Bytes payload(1024 + rng() % 3072);
        for (auto& b : payload)
            b = uint8_t(rng());
        uint8_t hash[32];
        for (auto& b : hash)
            b = uint8_t(rng());
        zp::BinMem record;
        if (!dp::dec::EncodeData(record, g.ids.back(), hash, payload.data(),
                                 uint32(payload.size())))
            return false;
        g.records.emplace_back(record.GetData(), record.GetData() + record.GetSize());
    }
    for (int i = 0; i < kHits; ++i)
        g.order.push_back(int(rng() % kStored));
    Bytes status{0x03};
    Varint(status, 0x08);
    Varint(status, 1767225600000ull);
    status.push_back(0x04);
    g.parts.push_back(status);
    for (int i = 0; i < kBatch; ++i)
        g.parts.push_back(g.records[size_t(i)]);
    return true;
}

void TearDown()
{
    std::system(("rm -rf '" + g.dir + "'").c_str());
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

zp::shared_ptr<dp::cache::CPersistentOnlineCache> OpenCache(uint32 param)
{
    auto env = zp::make_shared<BenchEnv>();
    env->m_folder = g.dir;
    auto cache = zp::make_shared<dp::cache::CPersistentOnlineCache>(
        zp::shared_ptr<dp::online::IEnvironment>(env), 2, param, 4096, 2, 17);
    cache->SetWeakSelf(
        zp::weak_ptr<dp::cache::COnlineCache>(zp::shared_ptr<dp::cache::COnlineCache>(cache)));
    if (!cache->Init())
        return {};
    return cache;
}

// The provider side: records are stored as they come.
class Provider : public dp::cache::ICache::IListener
{
public:
    void OnDatasetChanged(bool) override {}
    void OnTileChanged(uint64) override {}
    void OnCacheChanged() override {}
};

// --- OnlineCacheHits ---

void BM_HitsOurs(benchmark::State& state)
{
    auto provider = zp::make_shared<Provider>();
    auto cache = OpenCache(1);
    if (!cache) {
        state.SkipWithError("open failed");
        return;
    }
    cache->AddListener(zp::weak_ptr<dp::cache::ICache::IListener>(
                           zp::shared_ptr<dp::cache::ICache::IListener>(provider)),
                       0);
    for (int i = 0; i < kStored; ++i) {
        zp::BinMem record(g.records[size_t(i)].data(), g.records[size_t(i)].size(), false);
        cache->OnTileDownloaded(g.ids[size_t(i)], 0x7FFFFFFF, record);
    }
    zp::BinMem out;
    for (auto _ : state) {
        uint64 total = 0;
        for (int i : g.order)
            if (cache->GetTile(g.ids[size_t(i)], 0, out, false))
                total += out.GetRemaining();
        benchmark::DoNotOptimize(total);
    }
}

void BM_HitsPeer(benchmark::State& state)
{
    const std::string path = g.dir + "blob.db";
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = PERSIST", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE tiles(id INTEGER PRIMARY KEY, stamp INTEGER, data BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES(?,?,?)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kStored; ++i) {
        sqlite3_bind_int64(insert, 1, sqlite3_int64(g.ids[size_t(i)] & 0x7FFFFFFFFFFFFFFFull));
        sqlite3_bind_int64(insert, 2, 0x7FFFFFFF);
        sqlite3_bind_blob(insert, 3, g.records[size_t(i)].data(), int(g.records[size_t(i)].size()),
                          SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT stamp,data FROM tiles WHERE id=?", -1, &select, nullptr);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        uint64 total = 0;
        for (int i : g.order) {
            sqlite3_bind_int64(select, 1, sqlite3_int64(g.ids[size_t(i)] & 0x7FFFFFFFFFFFFFFFull));
            if (sqlite3_step(select) == SQLITE_ROW) {
                const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(select, 1));
                out.assign(p, p + sqlite3_column_bytes(select, 1));
                total += out.size();
            }
            sqlite3_reset(select);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// --- TileBatchDecode ---

// Hands every tile of the batch on to the cache, as the cache's own listener does.
class BatchSink : public dp::online::CTilesDownloader::IListener
{
public:
    explicit BatchSink(dp::cache::COnlineCache* cache) : m_cache(cache) {}
    void OnTileDownloaded(uint64 id, uint32 stamp, zp::BinMem& record) override
    {
        m_cache->OnTileDownloaded(id, stamp, record);
        ++m_count;
    }
    void OnTileUnchanged(uint64, uint32) override {}
    void OnTileDownloadFailed(uint64, zp::int32) override {}
    bool CanRequest() override { return true; }
    dp::cache::COnlineCache* m_cache;
    int m_count = 0;
};

void BM_BatchOurs(benchmark::State& state)
{
    auto provider = zp::make_shared<Provider>();
    auto cache = OpenCache(2);
    if (!cache) {
        state.SkipWithError("open failed");
        return;
    }
    cache->AddListener(zp::weak_ptr<dp::cache::ICache::IListener>(
                           zp::shared_ptr<dp::cache::ICache::IListener>(provider)),
                       0);
    dp::online::TReqTiles batch;
    for (int i = 0; i < kBatch; ++i) {
        dp::online::TReqTile t;
        t.tileId = g.ids[size_t(i)];
        batch.insert(t);
    }
    for (auto _ : state) {
        auto sink = zp::make_shared<BatchSink>(cache.get());
        {
            dp::online::CTilesDownloader d(
                zp::shared_ptr<dp::online::IEnvironment>(), 2, 2, dp::online::TTransferPtr(),
                zp::shared_ptr<dp::online::CTilesDownloader::IListener>(sink));
            d.GetPendingTiles() = batch;
            d.HttpHeaderReceived(nullptr);
            for (const Bytes& part : g.parts) {
                d.HttpChunkBegin(uint32(part.size()));
                uint32 offered = uint32(part.size());
                d.HttpChunkData(part.data(), &offered);
                d.HttpChunkEnd(part.data(), uint32(part.size()));
            }
            d.HttpRequestCompleted(0, "");
        }
        if (sink->m_count != kBatch)
            state.SkipWithError("tiles lost");
    }
}

void BM_BatchPeer(benchmark::State& state)
{
    const std::string path = g.dir + "batch.bin";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        uint64 stamp = 0;
        int count = 0;
        for (size_t k = 0; k < g.parts.size(); ++k) {
            // Each part is one message framed by 0x03 ... 0x04.
            const Bytes& part = g.parts[k];
            protozero::pbf_reader reader(reinterpret_cast<const char*>(part.data()) + 1,
                                         part.size() - 2);
            if (k == 0) {
                while (reader.next())
                    if (reader.tag() == 1)
                        stamp = reader.get_uint64() / 1000;
                    else
                        reader.skip();
                continue;
            }
            uint64 id = 0;
            protozero::data_view payload;
            while (reader.next()) {
                switch (reader.tag()) {
                case 1:
                    id = reader.get_uint64();
                    break;
                case 3:
                    payload = reader.get_view();
                    break;
                default:
                    reader.skip();
                }
            }
            std::fwrite(&id, sizeof(id), 1, f);
            std::fwrite(&stamp, sizeof(stamp), 1, f);
            std::fwrite(payload.data(), 1, payload.size(), f);
            ++count;
        }
        std::fclose(f);
        if (count != kBatch)
            state.SkipWithError("tiles lost");
    }
}

BENCHMARK(BM_HitsOurs)->Name("OnlineCacheHits:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitsPeer)->Name("OnlineCacheHits:SQLite-blob-table")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOurs)->Name("TileBatchDecode:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchPeer)->Name("TileBatchDecode:protozero")->Unit(benchmark::kMillisecond);

} // namespace
