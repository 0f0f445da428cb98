// The downloaders of the online caches: request bodies, the parts of a tiles reply fed as the
// HTTP engine feeds them (hostile ones included), WMTS URLs and foreign-data paths and bodies.

#include "OnlineCacheTestSupport.h"

#include "Platform/IO/Encodings.h"

using namespace octest;
using dp::online::CFdwTilesDownloader;
using dp::online::CInfoDownloader;
using dp::online::CTilesDownloader;
using dp::online::CWmtsTilesDownloader;

namespace octest {

Bytes ForceCrc(Bytes data, uint32 target)
{
    // Reflected CRC-32 (zlib): the state after four more bytes is reversed step by step; a
    // table entry is found by its top byte, which is unique.
    uint32 table[256];
    for (uint32 i = 0; i < 256; ++i) {
        uint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    const uint32 state = ~zp::Crc32(data.data(), int32(data.size()), 0);
    uint32 want = ~target;
    for (int step = 0; step < 4; ++step) {
        uint32 index = 0;
        while ((table[index] >> 24) != (want >> 24))
            ++index;
        want = ((want ^ table[index]) << 8) | index;
    }
    want ^= state;
    for (int i = 0; i < 4; ++i)
        data.push_back(uint8(want >> (8 * i)));
    return data;
}

} // namespace octest

namespace {

class TilesRecorder : public CTilesDownloader::IListener
{
public:
    void OnTileDownloaded(uint64 id, uint32 stamp, zp::BinMem& record) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downloaded.push_back({id, stamp, Rest(record)});
    }
    void OnTileUnchanged(uint64 id, uint32 stamp) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unchanged.emplace_back(id, stamp);
    }
    void OnTileDownloadFailed(uint64 id, int32 result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed.emplace_back(id, result);
    }
    bool CanRequest() override { return true; }

    struct Tile
    {
        uint64 id;
        uint32 stamp;
        Bytes record;
    };
    std::mutex m_mutex;
    std::vector<Tile> m_downloaded;
    std::vector<std::pair<uint64, uint32>> m_unchanged;
    std::vector<std::pair<uint64, int32>> m_failed;
};

TReqTiles Tiles(const std::vector<uint64>& ids)
{
    TReqTiles set;
    for (uint64 id : ids) {
        TReqTile t;
        t.tileId = id;
        set.insert(t);
    }
    return set;
}

class Downloaders : public OnlineTest
{
protected:
    CTilesDownloader* NewTiles(const std::vector<uint64>& ids, uint8 type = 2)
    {
        auto* d = new CTilesDownloader(Env(), type, 0, dp::online::TTransferPtr(),
                                       zp::shared_ptr<CTilesDownloader::IListener>(m_tiles));
        d->GetPendingTiles() = Tiles(ids);
        return d;
    }
    // One part: offered in pieces (nothing is taken), then handed whole to the end.
    static int32 Feed(CTilesDownloader& d, const Bytes& part)
    {
        d.HttpChunkBegin(uint32(part.size()));
        uint32 offered = uint32(part.size());
        int32 r = d.HttpChunkData(part.data(), &offered);
        EXPECT_EQ(offered, 0u);
        if (r != 0)
            return r;
        return d.HttpChunkEnd(part.data(), uint32(part.size()));
    }
    void SetUp() override
    {
        OnlineTest::SetUp();
        m_tiles = zp::make_shared<TilesRecorder>();
    }
    void DropCaches() override { m_tiles.reset(); }
    zp::shared_ptr<TilesRecorder> m_tiles;
};

struct BodyCase
{
    const char* name;
    uint8 type;
    uint32 param;
    std::vector<uint64> ids;
    Bytes expected;
};

TEST_F(Downloaders, RequestBodies)
{
    const BodyCase cases[] = {
        {"elevation, one tile",
         2,
         0,
         {0x80},
         {0x03, 0x08, 0x04, 0x10, 0x00, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x04}},
        {"satellite param 1",
         3,
         1,
         {0x80},
         {0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x20, 0x01, 0x04}},
        {"satellite param 2",
         3,
         2,
         {0x80},
         {0x03, 0x08, 0x03, 0x10, 0x02, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x04}},
        {"largest id first",
         4,
         0,
         {0x80, 0x81},
         {0x03, 0x08, 0x01, 0x10, 0x00, 0x1A, 0x03, 0x08, 0x81, 0x01, 0x1A, 0x03, 0x08, 0x80, 0x01,
          0x04}},
    };
    for (const BodyCase& c : cases) {
        zp::BinMem body;
        ASSERT_TRUE(CTilesDownloader::EncodeRequest(body, c.type, c.param, Tiles(c.ids))) << c.name;
        EXPECT_EQ(ToBytes(body), c.expected) << c.name;
    }
    zp::BinMem info;
    ASSERT_TRUE(CInfoDownloader::EncodeRequest(info, 2, 0, 0));
    EXPECT_EQ(ToBytes(info), Bytes({0x03, 0x08, 0x04, 0x10, 0x00, 0x18, 0x00, 0x04}));
}

TEST_F(Downloaders, TileEntryWithHashAndLevel)
{
    TReqTiles set;
    TReqTile t;
    t.tileId = 0x93;
    t.level = 0;
    const Bytes hash = Hash(1);
    std::memcpy(t.hash, hash.data(), 32);
    set.insert(t);
    zp::BinMem body;
    ASSERT_TRUE(CTilesDownloader::EncodeRequest(body, 6, 3, set));
    Bytes entry;
    Field(entry, 1, 0x93);
    LengthField(entry, 2, hash);
    Field(entry, 3, 0);
    uint64 first = 0;
    for (int i = 0; i < 8; ++i)
        first |= uint64(hash[i]) << (8 * i);
    Field(entry, 4, first);
    Bytes f;
    Field(f, 1, 6);
    Field(f, 2, 3);
    LengthField(f, 3, entry);
    EXPECT_EQ(ToBytes(body), Framed(f));
}

TEST_F(Downloaders, GroupIdsAndNames)
{
    EXPECT_EQ(dp::online::MakeGroupId(2, 0, 0), 0x02000000u);
    EXPECT_EQ(dp::online::MakeGroupId(11, 3, 1), 0x0B000301u);
    EXPECT_EQ(dp::online::MakeGroupId(26, 300, 1), 0x1A000259u);
    EXPECT_STREQ(dp::online::GetTransferName(6, 7).GetPtr(), "overlays_7");
    EXPECT_STREQ(dp::online::GetTransferName(13, 2).GetPtr(), "fdw_clusters_2");
    EXPECT_EQ(dp::online::GetGenericTileDataProviderId(4), 1u);
}

TEST_F(Downloaders, ReplyPartsReachTheListener)
{
    std::unique_ptr<CTilesDownloader> d(NewTiles({0x80, 0x81, 0x82, 0x83}));
    d->HttpHeaderReceived(nullptr);
    ASSERT_EQ(Feed(*d, StatusPart(1234567000, {0x81})), 0);
    ASSERT_EQ(Feed(*d, DataPart(0x80, FromText("tile 80"), Hash(3))), 0);
    // A record of a tile the batch did not ask for is dropped.
    ASSERT_EQ(Feed(*d, DataPart(0x95, FromText("stray"))), 0);
    d->HttpRequestCompleted(0, "");
    ASSERT_EQ(m_tiles->m_unchanged.size(), 1u);
    EXPECT_EQ(m_tiles->m_unchanged[0], std::make_pair(uint64(0x81), uint32(1234567)));
    ASSERT_EQ(m_tiles->m_downloaded.size(), 3u);
    EXPECT_EQ(m_tiles->m_downloaded[0].id, 0x80u);
    EXPECT_EQ(m_tiles->m_downloaded[0].stamp, 1234567u);
    EXPECT_EQ(m_tiles->m_downloaded[0].record, DataPart(0x80, FromText("tile 80"), Hash(3)));
    // The tiles the reply did not list have no data (largest id first).
    EXPECT_EQ(m_tiles->m_downloaded[1].id, 0x83u);
    EXPECT_TRUE(m_tiles->m_downloaded[1].record.empty());
    EXPECT_EQ(m_tiles->m_downloaded[2].id, 0x82u);
    EXPECT_TRUE(m_tiles->m_failed.empty());
}

TEST_F(Downloaders, BadPartsEndTheReply)
{
    struct Case
    {
        const char* name;
        Bytes status;
        Bytes data;
    };
    Bytes longPayload = DataPart(0x80, FromText("abc"));
    longPayload[longPayload.size() - 5] = 0x7F; // the payload's length runs past the part
    const Case cases[] = {
        {"status time below one second", StatusPart(999), {}},
        {"status not framed", {0x08, 0x01}, {}},
        {"payload length past the part", StatusPart(5000), longPayload},
        {"empty payload", StatusPart(5000), DataPart(0x80, {})},
    };
    for (const Case& c : cases) {
        m_tiles = zp::make_shared<TilesRecorder>();
        std::unique_ptr<CTilesDownloader> d(NewTiles({0x80}));
        d->HttpHeaderReceived(nullptr);
        int32 r = Feed(*d, c.status);
        if (!c.data.empty()) {
            ASSERT_EQ(r, 0) << c.name;
            r = Feed(*d, c.data);
        }
        EXPECT_EQ(r, -15) << c.name;
        // The engine then ends the transfer with an error: the tile fails.
        d->HttpRequestCompleted(-15, "");
        ASSERT_EQ(m_tiles->m_failed.size(), 1u) << c.name;
        EXPECT_EQ(m_tiles->m_failed[0].second, -15) << c.name;
    }
    // Raw (not multi-part) data is refused.
    std::unique_ptr<CTilesDownloader> d(NewTiles({0x80}));
    EXPECT_EQ(d->HttpDataReceived(reinterpret_cast<const uint8*>("x"), 1), -6);
    d.reset();
    // A downloader destroyed with tiles pending reports them abandoned.
    ASSERT_FALSE(m_tiles->m_failed.empty());
    EXPECT_EQ(m_tiles->m_failed.back(), std::make_pair(uint64(0x80), int32(-21)));
}

TEST_F(Downloaders, WmtsUrls)
{
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
        uint64 id;
        const char* url; // null: refused
    };
    const uint64 box = (uint64(1) << 63) | 0x80;
    const Case cases[] = {
        {"level 0, row 1, column 3", "https://t.example/{Z}/{X}/{Y}.png", "", 0x93,
         "https://t.example/0/3/1.png"},
        {"repeated keys", "http://t.example/{Z}-{Z}?x={X}&y={Y}", "", 0x80,
         "http://t.example/0-0?x=0&y=0"},
        {"a box of the second template", "", "https://b.example/{L},{T},{R},{B}", box,
         "https://b.example/-180.000000,-90.000000,-119.993600,-29.993600"},
        {"not a web template", "file:///etc/{Z}", "", 0x93, nullptr},
        {"no template", "", "", 0x93, nullptr},
    };
    for (const Case& c : cases) {
        zp::StringA url;
        const bool ok = CWmtsTilesDownloader::MakeTileUrl(url, zp::StringA(c.first),
                                                          zp::StringA(c.second), c.id);
        EXPECT_EQ(ok, c.url != nullptr) << c.name;
        if (c.url) {
            EXPECT_STREQ(url.GetPtr(), c.url) << c.name;
        }
    }
}

TEST_F(Downloaders, ForeignDataPathsAndBody)
{
    EXPECT_STREQ(CFdwTilesDownloader::MakePath(12, zp::StringA("")).GetPtr(),
                 "/externaldb_connector/federated_server/query&response_format=binary");
    EXPECT_STREQ(CFdwTilesDownloader::MakePath(12, zp::StringA("agg")).GetPtr(),
                 "/externaldb_connector/federated_server/query&response_format=binary_hex_agg");
    EXPECT_STREQ(CFdwTilesDownloader::MakePath(13, zp::StringA("")).GetPtr(),
                 "/externaldb_connector/federated_server/query&response_format=binary_clusters");
    zp::StringA q[4] = {zp::StringA("q1"), zp::StringA(""), zp::StringA("q3"), zp::StringA("")};
    zp::BinMem body;
    ASSERT_TRUE(CFdwTilesDownloader::EncodeRequest(body, Tiles({0x80}), q));
    Bytes entry, f;
    Field(entry, 1, 0x80);
    LengthField(f, 1, entry);
    LengthField(f, 2, FromText("q1"));
    LengthField(f, 4, FromText("q3"));
    EXPECT_EQ(ToBytes(body), Framed(f));
}

TEST_F(Downloaders, ForcedCrcMatches)
{
    Bytes body = ForceCrc(Bytes(2517, 0x5A), 0xC0D6B6BE);
    ASSERT_EQ(body.size(), 2521u);
    EXPECT_EQ(zp::Crc32(body.data(), int32(body.size()), 0), 0xC0D6B6BEu);
}

} // namespace
