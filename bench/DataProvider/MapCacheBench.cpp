// "MapCacheLookup": 10 million header lookups over a working set of 20,000 level-12 tiles stored
// in the online tile store beside the writer's grid world map. The lookups follow a panning
// view: a window of 2,000 neighbouring tiles that moves by one tile every 500 lookups, each
// tile asked for twice in a row (header, then section), so the whole set passes through the
// 5,003 shared headers once per run. Ours: the map tile cache's shared header cache; peer: an
// LRU of the same capacity written here from std::unordered_map and std::list, holding the
// same headers as shared pointers and reading a missing one through the same reader the same
// way, under a mutex like ours ("std-LRU").
//
// "MapTileDownload": 2,000 tiles fetched with GrabTiles from the loopback map tile service into
// the online tile store (25 batches of 80); peer: libcurl's easy API posting the same 25 request
// bodies to the same service one after the other and writing each reply to a file
// ("libcurl-to-file"). Every run fetches tiles not stored yet.

#include "BenchMain.h"

#include "../../tests/Networking/LoopbackServer.h"
#include "../../tests/Platform/Utils/HostStub.h"

#include "DataProvider/MapTileCache.h"
#include "DataProvider/MapTileDownloader.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/IO/SystemLogger.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using dp::cache::CMapCache;
using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::uint8;
namespace fs = std::filesystem;

constexpr uint32 kWorkingSet = 20000;
constexpr uint32 kLookups = 10000000;
constexpr uint32 kWindow = 2000;
constexpr uint32 kStepEvery = 500;
constexpr uint32 kCapacity = 5003;
constexpr uint32 kDownloadTiles = 2000;
constexpr uint32 kDownloadRuns = 12; // warm-up and repetitions of both sides

// The HTTP engines need a host; transfers log a few lines each, dropped here.
zptest::HostStub g_Host;
class QuietLog : public zp::LogInterface
{
public:
    void Print(int32, const char*, uint32) override {}
    int32 GetLevel(int32, const char*, int32) override { return 5; }
    bool UseConsole() override { return false; }
};

class Env : public CMapCache::IEnvironment
{
public:
    bool IsOnlineAllowed() override { return true; }
    zp::StringA GetServiceAddress() override
    {
        zp::StringA a;
        a.Set(m_Address.c_str());
        return a;
    }
    zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> GetTransfer() override
    {
        return zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>();
    }
    bool HasMapProvider() override { return false; }
    bool IsTileBusy(uint32) override { return false; }
    std::string m_Address;
};

struct TGlobals
{
    fs::path root;
    std::unique_ptr<zptest::LoopbackServer> server;
    zp::shared_ptr<Env> env;
    zp::shared_ptr<CMapCache> cache;
    std::vector<uint32> working;  // the stored tiles
    std::vector<uint32> sequence; // the lookups
    uint32 downloadRun = 0;
    uint32 peerRun = 0;
    std::vector<std::vector<uint8>> bodies[kDownloadRuns]; // per run, the batches' bodies
} g;

std::vector<uint8> TileBytes(uint32 id)
{
    DBReader::TTileHeader h;
    h.m_uiID = id;
    const uint32 sizes[7] = {20, 1, 0, 12, 0, 10, 30};
    for (uint32 n = 0; n < 7; ++n)
        if (sizes[n]) {
            h.m_Flags |= 1u << n;
            h.m_Sizes[n] = sizes[n];
        }
    uint8 head[DBReader::kMaxTileHeaderSize];
    uint32 n = h.Encode(head, sizeof(head));
    std::vector<uint8> out(head, head + n);
    for (uint32 s = 0; s < 7; ++s)
        for (uint32 i = 0; i < sizes[s]; ++i)
            out.push_back(uint8(id * 31 + s * 7 + i));
    return out;
}

std::string Base64(const std::vector<uint8>& data)
{
    zp::BinMem mem;
    mem.Write(data.data(), data.size());
    return mem.ToBase64().GetPtr();
}

void Pump()
{
    if (zp::MultiTimer* main = zp::ThreadServices::GetTimerService(false))
        main->OnTimer();
}

size_t AppendToString(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The service's configuration is posted with libcurl: the bench runs without a host, which the
// platform's engine needs.
std::string PostToService(const std::string& path, const std::string& body)
{
    std::string text;
    const std::string url = g.server->Info().Url(path);
    const std::string ca = (g.root / "res/Data/Res/cacerts/bundle.pem").string();
    if (CURL* curl = curl_easy_init()) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToString);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    return text;
}

// Tiles of download run r: a block of level-12 tiles of its own.
std::vector<uint32> DownloadTiles(uint32 run)
{
    std::vector<uint32> out;
    for (uint32 i = 0; i < kDownloadTiles; ++i)
        out.push_back(qttools::MakeTileId(3000 + i % 100, 3000 + run * 20 + i / 100, 12));
    return out;
}

bool SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    g.root =
        fs::path((tmp && *tmp) ? tmp : "/tmp") / ("tarvune_mapcache_" + std::to_string(getpid()));
    fs::remove_all(g.root);
    fs::create_directories(g.root / "res/Data/Res/cacerts");
    fs::create_directories(g.root / "data");
    fs::copy_file(TARVUNE_BENCH_WORLD_MAP, g.root / "res/Data/Res/WM_7_271.map");
    g.server = std::make_unique<zptest::LoopbackServer>();
    if (!g.server->Info().ok)
        return false;
    fs::copy_file(g.server->Info().ca, g.root / "res/Data/Res/cacerts/bundle.pem");
    zp::StringW res((g.root.string() + "/res/").c_str());
    zp::StringW data((g.root.string() + "/data/").c_str());
    if (!zp::System::SetPaths(res.GetPtr(), true, data.GetPtr(), true))
        return false;
    zp::Platform::SetExternalFunctions(&g_Host);
    zp::Platform::GetInstance()->GetSystemLogger()->SetHook(new QuietLog);
    g.env = zp::make_shared<Env>();
    g.env->m_Address = g.server->Info().Prefix();
    g.cache = zp::make_shared<CMapCache>(zp::shared_ptr<CMapCache::IEnvironment>(g.env));
    if (!g.cache || !g.cache->Init())
        return false;
    auto reader = CMapCache::GetReader();
    if (!reader)
        return false;

    // The working set, written into the online tile store.
    for (uint32 i = 0; i < kWorkingSet; ++i) {
        const uint32 id = qttools::MakeTileId(1000 + i % 142, 1000 + i / 142, 12);
        std::vector<uint8> tile = TileBytes(id);
        const uint32 start = reader->NewTileStart(id, uint32(tile.size()), false);
        uint32 length = uint32(tile.size());
        if (start == 0xFFFFFFFF ||
            !reader->NewTileData(id, start, tile.data(), length, false, start))
            return false;
        g.working.push_back(id);
    }
    std::mt19937 rng(11);
    g.sequence.reserve(kLookups);
    for (uint32 i = 0; g.sequence.size() < kLookups; ++i) {
        const uint32 base = (i / (kStepEvery / 2)) % (kWorkingSet - kWindow);
        const uint32 id = g.working[base + rng() % kWindow];
        g.sequence.push_back(id);
        g.sequence.push_back(id);
    }

    // The download runs' tiles, served by the loopback service; their request bodies for the
    // peer (the batches GrabTiles cuts: 80 ids each).
    std::string json = "{\"tiles\":{";
    bool first = true;
    for (uint32 run = 0; run < kDownloadRuns; ++run) {
        std::vector<uint32> ids = DownloadTiles(run);
        for (uint32 id : ids) {
            json += (first ? "\"" : ",\"") + std::to_string(id) + "\":\"" + Base64(TileBytes(id)) +
                    "\"";
            first = false;
        }
        std::sort(ids.begin(), ids.end());
        for (size_t at = 0; at < ids.size(); at += 80) {
            zp::set<uint32> batch, deep;
            for (size_t i = at; i < at + 80 && i < ids.size(); ++i) {
                batch.insert(ids[i]);
                deep.insert(ids[i]);
            }
            zp::BinMem body;
            dp::cache::CMapDownloader::EncodeBody(body, reader->GetMapVersion(), batch, deep);
            g.bodies[run].emplace_back(body.GetData(), body.GetData() + body.GetSize());
        }
    }
    json += "}}";
    return PostToService("/tilemap_maps7/config", json) == "ok";
}

void TearDown()
{
    g.cache.reset();
    g.env.reset();
    g.server.reset();
    std::error_code ec;
    fs::remove_all(g.root, ec);
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

// --- MapCacheLookup ---

void BM_LookupOurs(benchmark::State& state)
{
    CMapCache& cache = *g.cache;
    for (auto _ : state) {
        uint64 sum = 0;
        for (uint32 id : g.sequence)
            sum += cache.GetTileHeader(id, 3)->m_Sizes[6];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["reads"] = double(cache.GetHeaderReads());
}

// The peer: an LRU of the same capacity over the same reader.
class StdLru
{
public:
    std::shared_ptr<CMapCache::TTileHeader> Get(uint32 id)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Index.find(id);
        if (it != m_Index.end()) {
            m_Order.splice(m_Order.begin(), m_Order, it->second);
            return it->second->second;
        }
        auto h = std::make_shared<CMapCache::TTileHeader>();
        Fill(*h, id);
        if (m_Index.size() >= kCapacity) {
            m_Index.erase(m_Order.back().first);
            m_Order.pop_back();
        }
        m_Order.emplace_front(id, h);
        m_Index[id] = m_Order.begin();
        return h;
    }

private:
    static void Fill(CMapCache::TTileHeader& h, uint32 id)
    {
        static uint32 sizes[qttools::kLevelCount];
        static bool ready = (qttools::InitLevelTileSizes(sizes), true);
        (void)ready;
        h.m_uiID = id;
        zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
        uint8 bytes[DBReader::kMaxTileHeaderSize];
        DBReader::TReadResult source;
        int32 n = reader->ReadMapData(id, 0, bytes, sizeof(bytes), DBReader::KMapDataTile,
                                      reader->GetReaderCustomization(3), &source);
        h.m_Valid = n > 0 && DBReader::ReadTileHeader(h, bytes, uint32(n), source.m_Source == 0);
        qttools::TileIdToRect(sizes, id, h.m_Rect);
        h.m_Level = uint8(qttools::GetTileLevel(id));
    }

    std::mutex m_Mutex;
    using TEntry = std::pair<uint32, std::shared_ptr<CMapCache::TTileHeader>>;
    std::list<TEntry> m_Order;
    std::unordered_map<uint32, std::list<TEntry>::iterator> m_Index;
};

void BM_LookupPeer(benchmark::State& state)
{
    StdLru lru;
    for (auto _ : state) {
        uint64 sum = 0;
        for (uint32 id : g.sequence)
            sum += lru.Get(id)->m_Sizes[6];
        benchmark::DoNotOptimize(sum);
    }
}

// --- MapTileDownload ---

void BM_DownloadOurs(benchmark::State& state)
{
    for (auto _ : state) {
        const uint32 run = g.downloadRun++ % kDownloadRuns;
        zp::vector<uint64> list;
        for (uint32 id : DownloadTiles(run))
            list.push_back(id);
        std::atomic<bool> finished{false};
        std::atomic<int32> result{1};
        g.cache->GrabTiles(
            list, zp::function<void, dp::TAsyncOpStatus, int32>([&](dp::TAsyncOpStatus s, int32 v) {
                if (s == dp::KAsyncOpFinished) {
                    result = v;
                    finished = true;
                }
            }),
            zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>());
        while (!finished.load()) {
            Pump();
            std::this_thread::yield();
        }
        if (result.load() != 0)
            state.SkipWithError("download failed");
        while (g.cache->HasPendingDownloads()) // the store's last reports
            Pump();
    }
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_DownloadPeer(benchmark::State& state)
{
    const std::string url = g.server->Info().Url("/tilemap_maps7");
    const std::string ca = (g.root / "res/Data/Res/cacerts/bundle.pem").string();
    const std::string out = (g.root / "peer.bin").string();
    for (auto _ : state) {
        const uint32 run = g.peerRun++ % kDownloadRuns;
        CURL* curl = curl_easy_init();
        FILE* f = std::fopen(out.c_str(), "wb");
        bool ok = curl && f;
        for (size_t i = 0; ok && i < g.bodies[run].size(); ++i) {
            const std::vector<uint8>& body = g.bodies[run][i];
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
            long status = 0;
            ok = curl_easy_perform(curl) == CURLE_OK &&
                 curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                 status == 200;
        }
        if (f)
            std::fclose(f);
        if (curl)
            curl_easy_cleanup(curl);
        if (!ok)
            state.SkipWithError("peer download failed");
    }
}

BENCHMARK(BM_LookupOurs)->Name("MapCacheLookup:ours")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupPeer)
    ->Name("MapCacheLookup:std-LRU")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadOurs)
    ->Name("MapTileDownload:ours")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DownloadPeer)
    ->Name("MapTileDownload:libcurl-to-file")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
