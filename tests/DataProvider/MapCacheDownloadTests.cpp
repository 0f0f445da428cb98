// Map tile downloads: the request body, the parts of a reply into the online tile store (fed
// as the HTTP engine feeds them, and hostile ones), the on-demand runs and GrabTiles on a
// hand-moved clock, and whole downloads from the loopback map tile service.

#include "MapCacheTestSupport.h"

#include "Platform/Internet/HTTPConnectionPool.h"

#include <cstring>

using namespace mctest;
using dp::cache::ICache;

namespace {

std::vector<uint32> Sorted(std::vector<uint32> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

zp::set<uint32> Set(const std::vector<uint32>& v)
{
    zp::set<uint32> s;
    for (uint32 id : v)
        s.insert(id);
    return s;
}

// Level-12 tiles far from the writer's zone: no data anywhere, no storage chain.
std::vector<uint32> FarTiles(uint32 n, uint32 row = 1000)
{
    std::vector<uint32> out;
    for (uint32 i = 0; i < n; ++i)
        out.push_back(qttools::MakeTileId(1000 + i % 2000, row + i / 2000, 12));
    return out;
}

// --- the request body ---

struct BodyCase
{
    const char* name;
    std::vector<uint32> ids;
    std::vector<uint8_t> expected;
};

TEST(MapTileRequest, BodiesOfEveryShape)
{
    const uint32 a = 0x1234, b = 0x80000001; // b is of level 12
    const BodyCase cases[] = {
        {"a and level-12 b", {b, a}, {0x03, 0x08, 0x07, 0x12, 0x07, 0xB4, 0x24, 0x81, 0x80, 0x80,
                                      0x80, 0x08, 0x1A, 0x05, 0x81, 0x80, 0x80, 0x80, 0x08, 0x04}},
        {"no level 12", {a}, {0x03, 0x08, 0x07, 0x12, 0x02, 0xB4, 0x24, 0x04}},
        {"no ids", {}, {0x03, 0x08, 0x07, 0x04}},
    };
    ASSERT_TRUE(zp::Platform::Init(false));
    for (const BodyCase& c : cases) {
        zp::set<uint32> ids = Set(c.ids), deep;
        for (uint32 id : c.ids)
            if (CMapDownloader::IsLevel12(id))
                deep.insert(id);
        zp::BinMem body;
        ASSERT_TRUE(CMapDownloader::EncodeBody(body, 7, ids, deep)) << c.name;
        EXPECT_EQ(Bytes(body.GetData(), body.GetData() + body.GetSize()), c.expected) << c.name;
    }
    zp::Platform::Shutdown(false);
}

// --- parts into the store, fed the way the HTTP engine feeds them ---

class MapTileParts : public MapCacheTest
{
protected:
    void SetUp() override
    {
        MapCacheTest::SetUp();
        MakeCache();
        done = zp::make_shared<RecordingDoneListener>();
        missing = WriterTiles("b");
        ids.clear();
        for (const auto& t : missing)
            ids.push_back(t.first);
    }
    CMapDownloader* NewDownloader(const std::vector<uint32>& all)
    {
        auto* d = new CMapDownloader(zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>(),
                                     zp::shared_ptr<CMapDownloader::IListener>(done));
        zp::set<uint32> deep;
        for (uint32 id : all)
            if (CMapDownloader::IsLevel12(id))
                deep.insert(id);
        d->SetTiles(Set(all), std::move(deep));
        owned.emplace_back(d);
        return d;
    }
    // One part offered in pieces of step bytes; bytes not taken are offered again with the next
    // piece and handed to the part's end. The first non-zero answer.
    static int32 Feed(CMapDownloader& d, const Bytes& part, size_t step)
    {
        d.HttpChunkBegin(uint32(part.size()));
        Bytes pending;
        for (size_t at = 0; at < part.size(); at += step) {
            size_t n = std::min(step, part.size() - at);
            pending.insert(pending.end(), part.begin() + at, part.begin() + at + n);
            uint32 taken = uint32(pending.size());
            int32 r = d.HttpChunkData(pending.data(), &taken);
            EXPECT_LE(taken, pending.size());
            pending.erase(pending.begin(), pending.begin() + taken);
            if (r != 0)
                return r;
        }
        return d.HttpChunkEnd(pending.empty() ? nullptr : pending.data(), uint32(pending.size()));
    }
    Bytes Stored(uint32 id, uint32 size = 4096, zp::int32* source = nullptr)
    {
        Bytes out(size);
        DBReader::TReadResult result;
        int32 n = Reader()->ReadMapData(id, 0, out.data(), size, DBReader::KMapDataTile,
                                        DBReader::TReaderCustomization(), &result);
        out.resize(n > 0 ? size_t(n) : 0);
        if (source)
            *source = result.m_Source;
        return out;
    }

    zp::shared_ptr<RecordingDoneListener> done;
    std::map<uint32, Bytes> missing;
    std::vector<uint32> ids;
    std::vector<std::unique_ptr<CMapDownloader>> owned;
};

TEST_F(MapTileParts, TwoByteFirstCallConsumesNothing)
{
    CMapDownloader& d = *NewDownloader(ids);
    const Bytes& tile = missing.at(ids[0]);
    d.HttpChunkBegin(uint32(tile.size()));
    uint32 length = 2;
    EXPECT_EQ(d.HttpChunkData(tile.data(), &length), 0);
    EXPECT_EQ(length, 0u);
    length = 0;
    EXPECT_EQ(d.HttpChunkData(tile.data(), &length), 0);
}

TEST_F(MapTileParts, WholeTilesArriveInAnyPiecesAndReadBackAsWritten)
{
    CMapDownloader& d = *NewDownloader(ids);
    const size_t steps[] = {1, 3, 7, 100000};
    size_t i = 0;
    for (const auto& t : missing) {
        EXPECT_EQ(Feed(d, t.second, steps[i++ % 4]), 0) << t.first;
        int32 source = -1;
        EXPECT_EQ(Stored(t.first, uint32(t.second.size()), &source), t.second) << t.first;
        EXPECT_EQ(source, 0);
    }
    auto reports = done->Done();
    ASSERT_EQ(reports.size(), missing.size());
    for (const auto& r : reports)
        EXPECT_EQ(r.second, 0);
    // The store reports the whole records; the level-12 tiles wait for section 4.
    for (uint32 id : ids) {
        bool asked = false;
        m_Cache->EnqueueTile(id, asked);
    }
    Pump();
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
    for (uint32 id : ids)
        EXPECT_TRUE(m_Cache->GetTileHeader(id, 3)->m_Valid);
    // Success leaves the section-4 records empty: complete.
    d.HttpRequestCompleted(0, "");
    Pump();
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    EXPECT_EQ(done->Done().size(), 2 * missing.size());
}

TEST_F(MapTileParts, SectionFourRecordSkipsTheHeaderAndGoesToStoreOne)
{
    // A level-12 tile's whole record names section 4 (empty) so that its section-4 record can
    // be placed later.
    const uint32 id = ids[0];
    CMapDownloader& d = *NewDownloader({id});
    ASSERT_EQ(Feed(d, MakeTile(id, {{1, Bytes{'b'}}, {4, Bytes()}, {6, Bytes(30, 6)}}), 5), 0);
    Bytes s4(700);
    for (size_t i = 0; i < s4.size(); ++i)
        s4[i] = uint8(i * 7);
    ASSERT_EQ(Feed(d, SectionFourPart(id, s4), 64), 0);
    EXPECT_TRUE(d.GetAllTiles().empty());
    EXPECT_TRUE(d.GetLevel12Tiles().empty());
    Pump();
    zp::BinMem s;
    ASSERT_TRUE(m_Cache->GetTile(id, 4, s, false));
    EXPECT_EQ(Bytes(s.GetData(), s.GetData() + s.GetSize()), s4);
    // The whole tile's other sections are unchanged.
    ASSERT_TRUE(m_Cache->GetTile(id, 2, s, false));
    EXPECT_EQ(s.GetData()[0], 'b');
}

TEST_F(MapTileParts, HostileRepliesNeverWriteOutsideTheRules)
{
    const uint32 a = ids[0], b = ids[1], c = ids[2];
    const uint32 stranger = FarTiles(1)[0];
    CMapDownloader& d = *NewDownloader({a, b, c});
    // An unrequested tile: consumed and dropped, nothing stored, nothing reported.
    Bytes foreign = MakeTile(stranger, {{0, Bytes(40, 9)}});
    EXPECT_EQ(Feed(d, foreign, 3), 0);
    EXPECT_TRUE(Stored(stranger).empty());
    // A tile, then a duplicate of it: the second one is dropped.
    EXPECT_EQ(Feed(d, missing.at(a), 1), 0);
    Bytes other = MakeTile(a, {{0, Bytes(10, 1)}});
    EXPECT_EQ(Feed(d, other, 1), 0);
    EXPECT_EQ(Stored(a, uint32(missing.at(a).size())), missing.at(a));
    // A short part: abandoned with -1, not stored.
    Bytes shortPart = missing.at(b);
    shortPart.resize(shortPart.size() - 3);
    EXPECT_EQ(Feed(d, shortPart, 1), 0);
    EXPECT_TRUE(Stored(b).empty());
    // An over-long part: refused before its surplus reaches the store, the reply stops.
    Bytes longPart = missing.at(c);
    longPart.insert(longPart.end(), 600, 0xEE);
    EXPECT_EQ(Feed(d, longPart, 100000), dp::cache::KMapTileStoreRefused);
    d.HttpRequestCompleted(dp::cache::KMapTileStoreRefused, "");
    EXPECT_TRUE(Stored(c).empty());
    auto reports = done->Done();
    std::map<uint32, std::vector<int32>> byTile;
    for (const auto& r : reports)
        byTile[r.first].push_back(r.second);
    EXPECT_EQ(byTile.count(stranger), 0u);
    EXPECT_EQ(byTile[a], (std::vector<int32>{0, -6})); // whole, then its level-12 entry
    EXPECT_EQ(byTile[b], (std::vector<int32>{-1, -6}));
    EXPECT_EQ(byTile[c], (std::vector<int32>{-6, -6}));
}

TEST_F(MapTileParts, CorruptHeaderPartIsDroppedAndAMissingPartBecomesAnEmptyRecord)
{
    const uint32 a = ids[0];
    const uint32 deep = FarTiles(1)[0];
    CMapDownloader& d = *NewDownloader({a, deep});
    // A header that never parses within 128 bytes: the whole part is dropped.
    Bytes bad(200, 0xFF);
    std::memcpy(bad.data(), &a, 4);
    EXPECT_EQ(Feed(d, bad, 50), 0);
    EXPECT_TRUE(Stored(a).empty());
    d.HttpRequestCompleted(0, "");
    Pump();
    for (uint32 id : {a, deep}) {
        const CMapCache::TTileHeader* h = m_Cache->GetTileHeader(id, 3);
        EXPECT_TRUE(h->m_Valid) << id; // stored, without data
        EXPECT_EQ(h->m_Flags, 0u) << id;
        zp::int32 size = 0;
        EXPECT_EQ(m_Cache->GetAvailableTile(id, 1, size, 2), 0u);
        EXPECT_FALSE(m_Cache->CanDownloadTile(id));
    }
    for (const auto& r : done->Done())
        EXPECT_EQ(r.second, 0);
    EXPECT_EQ(done->Done().size(), 4u);
}

TEST_F(MapTileParts, StartWithoutAddressKeepsAndCountsTheTiles)
{
    const uint32 a = 0x1234, b = ids[0];
    auto* d = new CMapDownloader(zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>(),
                                 zp::shared_ptr<CMapDownloader::IListener>(done));
    owned.emplace_back(d);
    std::atomic<int32> counter{0};
    EXPECT_FALSE(m_Cache->StartRequest(d, Set({a, b}), &counter));
    EXPECT_EQ(counter.load(), 3);
    EXPECT_EQ(d->GetAllTiles().size(), 2u);
    EXPECT_EQ(d->GetLevel12Tiles().size(), 1u);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 1);
}

// --- scheduling on a hand-moved clock (no address: every start fails) ---

class MapTileScheduling : public MapCacheTest
{
protected:
    void SetUp() override
    {
        MapCacheTest::SetUp();
        timers = new zp::MultiTimer(nullptr, &clock);
        MakeCache(timers);
    }
    void TearDown() override
    {
        m_Cache.reset();
        delete timers;
        MapCacheTest::TearDown();
    }
    void Advance(zp::int64 ms)
    {
        clock.m_Now += ms;
        timers->OnTimer();
    }
    FakeClock clock;
    zp::MultiTimer* timers = nullptr;
};

TEST_F(MapTileScheduling, RequestsWithinFiveMsMakeOneRunAndAFailingStartRetriesEveryFiveMs)
{
    const uint32 t = FarTiles(1)[0];
    ASSERT_EQ(Reader()->FindTileTable(t, DBReader::KMapDataTile), t);
    const CMapCache::TTileHeader h = *m_Cache->GetTileHeader(t, 3);
    EXPECT_TRUE(m_Cache->RequestTile(h, 3));
    Advance(2);
    EXPECT_TRUE(m_Cache->RequestTile(h, 3)); // pending already: asked, nothing queued again
    Advance(2);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 0);
    Advance(1);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 1); // one run, one request
    for (int run = 2; run <= 4; ++run) {
        Advance(4);
        EXPECT_EQ(m_Env->m_AddressCalls.load(), run - 1);
        Advance(1);
        EXPECT_EQ(m_Env->m_AddressCalls.load(), run);
    }
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
    // Online data not allowed: nothing is asked for.
    m_Cache->Clear();
    m_Env->m_Online = false;
    zp::vector<uint32> list;
    list.push_back(t);
    EXPECT_FALSE(m_Cache->RequestTiles(list, 3));
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    m_Env->m_Online = true;
    EXPECT_TRUE(m_Cache->RequestTiles(list, 3));
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
}

TEST_F(MapTileScheduling, GrabOfNothingOfflineAndAllPending)
{
    struct Case
    {
        const char* name;
        bool online;
        bool pendingFirst;
        size_t count;
        int32 result;
    };
    const Case cases[] = {
        {"empty list", true, false, 0, -35},
        {"offline", false, false, 3, -25},
        {"all pending", true, true, 3, -10},
    };
    for (const Case& c : cases) {
        m_Cache->Clear();
        m_Env->m_Online = c.online;
        const int calls = m_Env->m_AddressCalls.load();
        std::vector<uint32> tiles = FarTiles(uint32(c.count), 1100);
        zp::vector<uint64> list;
        for (uint32 id : tiles) {
            list.push_back(id);
            bool asked = false;
            if (c.pendingFirst)
                m_Cache->EnqueueTile(id, asked);
        }
        GrabRecord record;
        EXPECT_TRUE(m_Cache->GrabTiles(list, record.Completion(),
                                       zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>()));
        EXPECT_TRUE(record.Reports().empty()) << c.name << ": reports are posted";
        Advance(0);
        EXPECT_EQ(record.Reports(), (std::vector<std::pair<int32, int32>>{{0, 0}, {2, c.result}}))
            << c.name;
        EXPECT_EQ(m_Env->m_AddressCalls.load(), calls) << c.name << ": no request";
    }
}

TEST_F(MapTileScheduling, FailedBatchStartsRetryEvery500MsUntilCancelled)
{
    zp::vector<uint64> list;
    for (uint32 id : FarTiles(30))
        list.push_back(id);
    GrabRecord record;
    m_Cache->GrabTiles(list, record.Completion(),
                       zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>());
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 2); // 20 + 10, both refused
    Advance(0);
    EXPECT_EQ(record.Reports(), (std::vector<std::pair<int32, int32>>{{0, 1}}));
    Advance(499);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 2);
    Advance(1);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 4);
    Advance(500);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 6);
    m_Cache->CancelDownloads();
    Advance(500);
    Advance(500);
    EXPECT_EQ(m_Env->m_AddressCalls.load(), 6);
    EXPECT_TRUE(m_Cache->HasPendingDownloads()); // the tiles were asked for and not answered
}

// --- against the loopback map tile service ---

class MapTileService : public MapCacheTest
{
protected:
    void SetUp() override
    {
        Start(true);
        MakeCache();
        m_Env->SetAddress(ServiceAddress());
    }
};

TEST_F(MapTileService, TilesNotOnDiskArriveAndReachTheProvider)
{
    std::map<uint32, Bytes> remote = WriterTiles("a");
    for (const auto& t : WriterTiles("b"))
        remote[t.first] = t.second;
    for (const auto& t : WriterTiles("w"))
        remote.erase(t.first); // those are on disk already
    ASSERT_GE(remote.size(), 4u);
    ServiceConfig service;
    service.tiles = remote;
    Serve(service);

    auto provider = zp::make_shared<RecordingCacheListener>();
    m_Cache->AddListener(zp::shared_ptr<ICache::IListener>(provider), 2);
    for (const auto& t : remote) {
        zp::int32 size = 0;
        EXPECT_EQ(m_Cache->GetAvailableTile(t.first, 2, size, 0), 0u) << t.first;
    }
    ASSERT_TRUE(m_Cache->HasPendingDownloads());
    ASSERT_TRUE(PumpUntil([&] { return !m_Cache->HasPendingDownloads(); }));

    // One run asked for all of them, with the world map's version.
    std::vector<Bytes> log = ServiceLog();
    ASSERT_EQ(log.size(), 1u);
    uint32 version = 0;
    std::vector<uint32> asked, deep;
    ASSERT_TRUE(DecodeRequest(log[0], version, asked, deep));
    EXPECT_EQ(version, Reader()->GetMapVersion());
    for (const auto& t : remote) {
        EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(), t.first)) << t.first;
        EXPECT_TRUE(std::binary_search(deep.begin(), deep.end(), t.first)) << t.first;
    }
    EXPECT_EQ(asked, Sorted(asked));
    // The zone tile of the missing tiles was asked for too.
    EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(),
                                   Reader()->GetZoneKey(remote.begin()->first, nullptr)));

    std::vector<uint64> changed = provider->Changed();
    for (const auto& t : remote) {
        EXPECT_NE(std::find(changed.begin(), changed.end(), t.first), changed.end()) << t.first;
        zp::int32 size = 0;
        EXPECT_EQ(m_Cache->GetAvailableTile(t.first, 2, size, 4), t.first);
        zp::BinMem s;
        ASSERT_TRUE(m_Cache->GetTile(t.first, 1, s, false));
        const Bytes& tile = t.second;
        EXPECT_EQ(Bytes(s.GetData(), s.GetData() + s.GetSize()),
                  Bytes(tile.end() - s.GetSize(), tile.end()));
    }
}

TEST_F(MapTileService, NotFoundAndCancelSettleEveryTile)
{
    struct Case
    {
        const char* name;
        int status;
        bool hold;
        int32 result;
    };
    const Case cases[] = {{"404", 404, false, -24}, {"cancelled", 200, true, -3}};
    for (const Case& c : cases) {
        ServiceConfig service;
        service.status = c.status;
        service.hold = c.hold;
        Serve(service);
        auto listener = zp::make_shared<RecordingDoneListener>();
        auto* d = new CMapDownloader(zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>(),
                                     zp::shared_ptr<CMapDownloader::IListener>(listener));
        std::vector<uint32> tiles = FarTiles(3);
        tiles.push_back(0x1234); // not of level 12
        std::atomic<int32> counter{0};
        ASSERT_TRUE(m_Cache->StartRequest(d, Set(tiles), &counter)) << c.name;
        EXPECT_EQ(counter.load(), 7);
        if (c.hold) {
            ASSERT_TRUE(PumpUntil([] { return ServiceLog().size() == 1; }));
            m_Cache->CancelDownloads();
        }
        ASSERT_TRUE(PumpUntil([&] { return listener->Done().size() == 7; })) << c.name;
        for (const auto& r : listener->Done())
            EXPECT_EQ(r.second, c.result) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return !m_Cache->HasPendingDownloads(); }));
    }
}

TEST_F(MapTileService, SentTileStaysPendingUntilAbandonedAndTheCacheCancelsOnItsEnd)
{
    ServiceConfig service;
    service.hold = true;
    Serve(service);
    const uint32 t = FarTiles(1)[0];
    const CMapCache::TTileHeader h = *m_Cache->GetTileHeader(t, 3);
    ASSERT_TRUE(m_Cache->RequestTile(h, 3));
    ASSERT_TRUE(PumpUntil([] { return ServiceLog().size() == 1; }));
    EXPECT_TRUE(m_Cache->HasPendingDownloads()); // sent, not answered
    m_Cache->CancelDownloads();
    ASSERT_TRUE(PumpUntil([&] { return !m_Cache->HasPendingDownloads(); }));

    // A request still running when the cache goes is cancelled and waited for.
    bool asked = false;
    m_Cache->EnqueueTile(FarTiles(2)[1], asked);
    ASSERT_TRUE(PumpUntil([] { return ServiceLog().size() == 2; }));
    m_Cache.reset();
    // The request has ended when the cache is gone; its engine returns to the pool right after
    // (on the engine's own thread), so the pool is asked until it reports no engine busy.
    EXPECT_TRUE(
        PumpUntil([] { return zp::HTTPConnectionPool::GetInstance()->GetBusyCount() == 0u; }));
}

TEST_F(MapTileService, GrabOfThirtyTilesRunsTwoBatchesWithProgress)
{
    Serve(ServiceConfig());
    zp::vector<uint64> list;
    std::vector<uint32> tiles = FarTiles(30);
    for (uint32 id : tiles)
        list.push_back(id);
    list.push_back(tiles[0]); // duplicates count once
    GrabRecord record;
    EXPECT_TRUE(m_Cache->GrabTiles(list, record.Completion(),
                                   zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>()));
    ASSERT_TRUE(PumpUntil([&] { return record.m_Finished.load(); }));
    auto reports = record.Reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (std::pair<int32, int32>{0, 1}));
    EXPECT_EQ(reports.back(), (std::pair<int32, int32>{2, 0}));
    int32 last = 0;
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, 1);
        EXPECT_GT(reports[i].second, last);
        EXPECT_LT(reports[i].second, 100);
        last = reports[i].second;
    }
    std::vector<Bytes> log = ServiceLog();
    ASSERT_EQ(log.size(), 2u);
    std::vector<size_t> sizes;
    for (const Bytes& body : log) {
        uint32 version = 0;
        std::vector<uint32> asked, deep;
        ASSERT_TRUE(DecodeRequest(body, version, asked, deep));
        EXPECT_EQ(asked, deep); // all of level 12
        sizes.push_back(asked.size());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{10, 20}));
    ASSERT_TRUE(PumpUntil([&] { return !m_Cache->HasPendingDownloads(); }));
}

TEST_F(MapTileService, GrabOfAThousandTilesUsesBatchesOfForty)
{
    ServiceConfig service;
    service.status = 404;
    Serve(service);
    zp::vector<uint64> list;
    for (uint32 id : FarTiles(1000))
        list.push_back(id);
    GrabRecord record;
    m_Cache->GrabTiles(list, record.Completion(),
                       zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>());
    ASSERT_TRUE(PumpUntil([&] { return record.m_Finished.load(); }, 120));
    EXPECT_EQ(record.Reports().back(), (std::pair<int32, int32>{2, -24}));
    std::vector<Bytes> log = ServiceLog();
    ASSERT_EQ(log.size(), 25u);
    for (const Bytes& body : log) {
        uint32 version = 0;
        std::vector<uint32> asked, deep;
        ASSERT_TRUE(DecodeRequest(body, version, asked, deep));
        EXPECT_EQ(asked.size(), 40u);
    }
    ASSERT_TRUE(PumpUntil([&] { return !m_Cache->HasPendingDownloads(); }));
}

} // namespace
