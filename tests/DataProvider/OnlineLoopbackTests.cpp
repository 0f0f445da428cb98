// Whole downloads of the online caches from the loopback server's scripted routes: the tile
// protocol ("/overlays/info", "/overlays/data" with multi-part replies) into a persistent cache
// that a second process then reads back without a request, the WMTS-like GET with the empty
// tile's ETag and 304, and the foreign-data POST.

#include "OnlineCacheTestSupport.h"

#include "DataProvider/PersistentOnlineCache.h"
#include "DataProvider/VolatileOnlineCache.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace octest;
using dp::cache::CPersistentOnlineCache;
using dp::online::CWmtsTilesDownloader;

namespace {

const char kRestartDir[] = "TARVUNE_ONLINE_RESTART_DIR";

class OnlineLoopback : public OnlineTest
{
protected:
    void SetUp() override { Start(true); }
    // The last downloader may still hold the cache (through its grab) on an HTTP thread; the
    // cache is released on the main thread once that one is gone.
    void DropCaches() override
    {
        zp::weak_ptr<CPersistentOnlineCache> gone(m_cache);
        m_cache.reset();
        EXPECT_TRUE(PumpUntil([&] { return gone.expired(); }, 10));
    }
    void MakeCache(uint8 type, uint32 param = 0)
    {
        m_cache = zp::make_shared<CPersistentOnlineCache>(Env(), type, param, 1024, 2, 17);
        m_cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(m_cache)));
        m_cache->AddListener(Listener(), 0);
        ASSERT_TRUE(m_cache->Init());
    }
    // Ticks until the dataset information is valid.
    bool WaitForInfo()
    {
        m_cache->OnTimer();
        return PumpUntil([&] { return m_cache->IsInfoValid(); });
    }
    std::vector<std::pair<int32, int32>> Grab(const std::vector<uint64>& ids)
    {
        zp::vector<uint64> list;
        for (uint64 id : ids)
            list.push_back(id);
        GrabRecord record;
        EXPECT_TRUE(m_cache->GrabTiles(list, record.Completion(), dp::online::TTransferPtr()));
        EXPECT_TRUE(PumpUntil([&] { return record.m_Finished.load(); }));
        return record.Reports();
    }
    std::string Payload(uint64 id)
    {
        zp::BinMem out;
        if (!m_cache->GetTile(id, 0, out, false))
            return "<none>";
        return Text(Rest(out));
    }
    int32 StoredSize(uint64 id)
    {
        uint32 stamp = 0;
        int32 size = -1;
        return m_cache->GetTileInfo(id, stamp, &size) ? size : -1;
    }
    zp::shared_ptr<CPersistentOnlineCache> m_cache;
};

const uint64 kTiles[] = {0x80, 0x81, 0x93, 0xA5};

TEST_F(OnlineLoopback, TileProtocolFillsThePersistentCache)
{
    const std::string base = UniquePath("/svc");
    m_env->SetUrls(ServerPrefix() + base);
    Script(base + "/overlays/info", {{200, InfoReply(1700000000, 3600), {}}});
    std::vector<Bytes> parts{StatusPart(uint64(kNowSeconds) * 1000, {})};
    for (uint64 id : kTiles)
        if (id != 0xA5) // the reply does not list it: it has no data
            parts.push_back(DataPart(id, FromText("tile " + std::to_string(id)), Hash(uint8(id))));
    Script(base + "/overlays/data", {{200, Container(parts), {{"X-T39-ENCODING", "Chunked"}}}});

    MakeCache(2);
    ASSERT_TRUE(WaitForInfo());
    EXPECT_EQ(m_cache->GetDatasetVersion(), 1700000000u);
    EXPECT_EQ(m_listener->Datasets(), std::vector<bool>({true}));
    const auto infoLog = ScriptLog(base + "/overlays/info");
    ASSERT_EQ(infoLog.size(), 1u);
    EXPECT_EQ(infoLog[0].first, Bytes({0x03, 0x08, 0x04, 0x10, 0x00, 0x18, 0x00, 0x04}));

    const auto reports = Grab(std::vector<uint64>(std::begin(kTiles), std::end(kTiles)));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(0, 1));
    EXPECT_EQ(reports.back(), std::make_pair(2, 0));
    for (uint64 id : kTiles) {
        if (id == 0xA5) {
            EXPECT_EQ(StoredSize(id), 0);
        } else {
            EXPECT_EQ(Payload(id), "tile " + std::to_string(id));
        }
    }
    const auto dataLog = ScriptLog(base + "/overlays/data");
    ASSERT_EQ(dataLog.size(), 1u);
    TReqTiles asked;
    for (uint64 id : kTiles) {
        TReqTile t;
        t.tileId = id;
        asked.insert(t);
    }
    zp::BinMem expected;
    ASSERT_TRUE(dp::online::CTilesDownloader::EncodeRequest(expected, 2, 0, asked));
    EXPECT_EQ(dataLog[0].first, ToBytes(expected));

    // A separate process opens the same files and reads every tile back without a request. The
    // grab's last reference to the cache goes on the main thread.
    zp::weak_ptr<CPersistentOnlineCache> gone(m_cache);
    m_cache.reset();
    ASSERT_TRUE(PumpUntil([&] { return gone.expired(); }));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kRestartDir, m_env->m_folder.c_str(), 1);
        ::execl(self.c_str(), self.c_str(), "--gtest_filter=OnlineRestart.ReadBack", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The second process of the test above (skipped when run alone).
TEST(OnlineRestart, ReadBack)
{
    const char* folder = std::getenv(kRestartDir);
    if (!folder)
        GTEST_SKIP() << "started by OnlineLoopback.TileProtocolFillsThePersistentCache";
    fs::path root =
        fs::temp_directory_path() / ("tarvune-onlinecache-rb-" + std::to_string(::getpid()));
    fs::create_directories(root / "res");
    fs::create_directories(root / "data");
    ASSERT_TRUE(zp::Platform::Init(false));
    zptest::InstallCapture();
    zptest::NetHost host;
    zp::Platform::SetExternalFunctions(&host);
    {
        zp::StringW res((root.string() + "/res/").c_str());
        zp::StringW data((root.string() + "/data/").c_str());
        ASSERT_TRUE(zp::System::SetPaths(res.GetPtr(), true, data.GetPtr(), true));
    }
    FakeClock clock;
    {
        zp::MultiTimer timers(nullptr, &clock);
        auto env = zp::make_shared<FakeEnv>();
        env->m_folder = folder;
        env->m_timers = &timers;
        auto cache = zp::make_shared<CPersistentOnlineCache>(
            zp::shared_ptr<dp::online::IEnvironment>(env), 2, 0, 1024, 2, 17);
        cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(cache)));
        ASSERT_TRUE(cache->Init());
        EXPECT_EQ(cache->GetDatasetVersion(), 1700000000u);
        EXPECT_TRUE(cache->IsInfoValid());
        for (uint64 id : kTiles) {
            EXPECT_TRUE(cache->IsTileUpToDate(id)) << id;
            zp::BinMem out;
            if (id == 0xA5) {
                EXPECT_FALSE(cache->GetTile(id, 0, out, false));
            } else {
                ASSERT_TRUE(cache->GetTile(id, 0, out, false)) << id;
                EXPECT_EQ(Text(Rest(out)), "tile " + std::to_string(id));
                ASSERT_TRUE(cache->GetTile(id, 0, out, true));
                EXPECT_EQ(ToBytes(out), Hash(uint8(id)));
            }
        }
        EXPECT_TRUE(cache->GetPendingRequests().empty());
        EXPECT_FALSE(cache->HasPendingDownloads());
        cache.reset();
        env.reset();
        timers.Stop();
    }
    zp::Platform::Shutdown(false);
    std::error_code ec;
    fs::remove_all(root, ec);
}

TEST_F(OnlineLoopback, WmtsEmptyTileThenNotModified)
{
    CWmtsTilesDownloader::SetEmptyTileETag("");
    const std::string base = UniquePath("/wmts");
    m_env->SetUrls(ServerPrefix() + base + "/{Z}/{X}/{Y}.png");
    const Bytes empty = ForceCrc(Bytes(2517, 0x11), 0xC0D6B6BE);
    Script(base + "/0/3/1.png", {{200, empty, {{"ETag", "e-1"}}}});
    Script(base + "/0/4/1.png", {{200, FromText("PNGDATA"), {}}});
    Script(base + "/0/5/1.png", {{304, {}, {}}});
    MakeCache(11);
    ASSERT_TRUE(WaitForInfo());
    EXPECT_EQ(m_cache->GetDatasetVersion(), 0x7FFFFFFFu);

    EXPECT_EQ(Grab({0x93}).back(), std::make_pair(2, 0));
    EXPECT_EQ(StoredSize(0x93), 0);
    EXPECT_STREQ(CWmtsTilesDownloader::GetEmptyTileETag().GetPtr(), "e-1");
    const auto first = ScriptLog(base + "/0/3/1.png");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].second.find("if-none-match"), std::string::npos);

    EXPECT_EQ(Grab({0x94, 0x95}).back(), std::make_pair(2, 0));
    EXPECT_EQ(Payload(0x94), "PNGDATA");
    EXPECT_EQ(StoredSize(0x95), 0);
    uint32 stamp = 0;
    ASSERT_TRUE(m_cache->GetTileInfo(0x94, stamp, nullptr));
    EXPECT_EQ(stamp, 0x7FFFFFFFu);
    for (const char* path : {"/0/4/1.png", "/0/5/1.png"}) {
        const auto log = ScriptLog(base + path);
        ASSERT_EQ(log.size(), 1u) << path;
        EXPECT_NE(log[0].second.find("if-none-match: e-1"), std::string::npos) << path;
        EXPECT_NE(log[0].second.find("user-agent: Mozilla/5.0"), std::string::npos) << path;
    }
    CWmtsTilesDownloader::SetEmptyTileETag("");
}

TEST_F(OnlineLoopback, ForeignDataBatch)
{
    const std::string base = UniquePath("/fdw");
    m_env->SetUrls(ServerPrefix() + base);
    m_env->SetQueries({"select", "", "", ""});
    Bytes reply;
    for (const auto& e :
         std::vector<std::pair<uint64, std::string>>{{0x80, "A"}, {0x81, ""}, {0x99, "stray"}}) {
        Bytes f;
        Field(f, 1, e.first);
        LengthField(f, 3, FromText(e.second));
        const Bytes entry = Framed(f);
        reply.insert(reply.end(), entry.begin(), entry.end());
    }
    const std::string path =
        base + "/externaldb_connector/federated_server/query&response_format=binary";
    Script(path, {{200, reply, {}}});
    MakeCache(12, 5);
    ASSERT_TRUE(WaitForInfo());
    EXPECT_EQ(Grab({0x80, 0x81, 0x82}).back(), std::make_pair(2, 0));
    EXPECT_EQ(Payload(0x80), "A");
    EXPECT_EQ(StoredSize(0x81), 0);
    // Not listed in the reply: no data, not left in flight.
    EXPECT_EQ(StoredSize(0x82), 0);
    EXPECT_EQ(StoredSize(0x99), -1);
    const auto log = ScriptLog(path);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].second.find("content-type: me"), std::string::npos);
    zp::StringA q[4] = {zp::StringA("select"), zp::StringA(""), zp::StringA(""), zp::StringA("")};
    TReqTiles asked;
    for (uint64 id : {0x80, 0x81, 0x82}) {
        TReqTile t;
        t.tileId = id;
        asked.insert(t);
    }
    zp::BinMem expected;
    ASSERT_TRUE(dp::online::CFdwTilesDownloader::EncodeRequest(expected, asked, q));
    EXPECT_EQ(log[0].first, ToBytes(expected));
}

TEST_F(OnlineLoopback, ForeignDataErrorsFailTheBatch)
{
    const std::string base = UniquePath("/fdwerr");
    m_env->SetUrls(ServerPrefix() + base);
    const std::string path =
        base + "/externaldb_connector/federated_server/query&response_format=binary";
    Script(path, {{500, FromText("oops"), {}}});
    MakeCache(12, 6);
    ASSERT_TRUE(WaitForInfo());
    EXPECT_EQ(Grab({0x80}).back(), std::make_pair(2, -1));
    EXPECT_EQ(StoredSize(0x80), -1);
    EXPECT_FALSE(m_cache->HasPendingDownloads());
}

} // namespace

namespace {

TEST_F(OnlineLoopback, InformationRepliesThatDoNotDecode)
{
    const struct
    {
        const char* name;
        Bytes body;
        int64 seconds; // valid-until from now; -1: 0
    } cases[] = {{"not a record", FromText("garbage"), -1}, {"empty", {}, 600}};
    uint32 param = 0;
    for (const auto& c : cases) {
        const std::string base = UniquePath("/info" + std::to_string(param));
        m_env->SetUrls(ServerPrefix() + base);
        Script(base + "/overlays/info", {{200, c.body, {}}});
        DropCaches();
        MakeCache(2, param++);
        m_cache->OnTimer();
        ASSERT_TRUE(PumpUntil([&] {
            return m_cache->GetValidUntil().GetTicks() != COnlineCache::KInfoInFlight;
        })) << c.name;
        const int64 expected =
            c.seconds < 0 ? 0 : m_env->NowTicks() + c.seconds * zp::Time::kTicksPerSecond;
        EXPECT_EQ(m_cache->GetValidUntil().GetTicks(), expected) << c.name;
        EXPECT_EQ(m_cache->GetDatasetVersion(), 0u) << c.name;
    }
}

} // namespace

namespace {

class VolatileLoopback : public OnlineTest
{
protected:
    void SetUp() override { Start(true); }
    void DropCaches() override
    {
        zp::weak_ptr<dp::cache::CVolatileOnlineCache> gone(m_cache);
        m_cache.reset();
        EXPECT_TRUE(PumpUntil([&] { return gone.expired(); }, 10));
    }
    zp::shared_ptr<dp::cache::CVolatileOnlineCache> m_cache;
};

TEST_F(VolatileLoopback, RequestedTilesAreSentByTheTick)
{
    const std::string base = UniquePath("/weather");
    m_env->SetUrls(ServerPrefix() + base);
    Script(base + "/overlays/info", {{200, InfoReply(1800000000, 600, StorageBlock(2000)), {}}});
    const uint64 tile = qttools::MakeTileId(100, 60, 8);
    const uint64 zone = qttools::TTileIdOps64::BuildParentId64(tile, 7);
    Script(base + "/overlays/data",
           {{200,
             Container({StatusPart(uint64(kNowSeconds) * 1000), DataPart(tile, FromText("rain"))}),
             {{"X-T39-ENCODING", "Chunked"}}}});
    m_cache = zp::make_shared<dp::cache::CVolatileOnlineCache>(Env(), 4, 0, 1024, 2);
    m_cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(m_cache)));
    m_cache->AddListener(Listener(), 0);
    ASSERT_TRUE(m_cache->Open());
    m_cache->OnTimer();
    ASSERT_TRUE(PumpUntil([&] { return m_cache->IsInfoValid(); }));
    EXPECT_EQ(m_cache->GetChunkSize(), 2048u);

    int32 size = 0;
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), 0u);
    EXPECT_TRUE(m_cache->HasPendingDownloads());
    m_cache->OnTimer(); // sends the batch: the tile and its zone tile
    ASSERT_TRUE(PumpUntil([&] { return !m_cache->HasPendingDownloads(); }));
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), tile);
    zp::BinMem out;
    ASSERT_TRUE(m_cache->GetTile(tile, 0, out, false));
    EXPECT_EQ(Text(Rest(out)), "rain");
    uint32 stamp = 0;
    ASSERT_TRUE(m_cache->GetTileInfo(zone, stamp, &size));
    EXPECT_EQ(size, 0); // not in the reply: stored without data
    EXPECT_EQ(stamp, uint32(kNowSeconds));
    const auto changed = m_listener->Changed();
    EXPECT_EQ(std::set<uint64>(changed.begin(), changed.end()), std::set<uint64>({tile, zone}));
    const auto log = ScriptLog(base + "/overlays/data");
    ASSERT_EQ(log.size(), 1u);
    TReqTiles asked;
    TReqTile t;
    t.tileId = tile;
    asked.insert(t);
    t.tileId = zone;
    asked.insert(t);
    zp::BinMem expected;
    ASSERT_TRUE(dp::online::CTilesDownloader::EncodeRequest(expected, 4, 0, asked));
    EXPECT_EQ(log[0].first, ToBytes(expected));
}

} // namespace
