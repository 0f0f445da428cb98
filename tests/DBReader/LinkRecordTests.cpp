// The route part of detailed link records in both encodings: headers, connection limits, the
// border rule of connections and CDMs, flags, speeds, turn values, position and terrain; and the
// routing holder's buffer from the reader's pool.

#include "DBReaderTestSupport.h"
#include "LinkRecordBuilder.h"

#include <tuple>

using namespace dbtest;

namespace {

const uint32 kTile = qttools::MakeTileId(10, 5, 4);
using Bytes = std::vector<uint8_t>;

class LinkRecords : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        decoder.reset(new CLinksDecoder());
        ASSERT_TRUE(decoder->Init(kGolombOrder, kGolombClasses, 8, 16, 0));
        tile.m_uiID = kTile;
        tile.m_Rect = {1000, 2000, 1000 + 2550, 2000 + 2550};
    }
    // Parses r written in the given encoding; the cursor's end is checked against the bytes
    // written.
    bool Parse(const RouteRecord& r, bool bitCoded, TLinkRoutingData* link, uint32 profile = 0,
               uint16 request = 0)
    {
        CMapBaseValues v;
        InitValues(v, bitCoded);
        RecordWriter o(bitCoded);
        WriteRoute(o, r, v);
        CLinkRouteParser p(v, bitCoded ? decoder.get() : nullptr);
        TLinkCursor c(TBitSpan(o.w.b.data(), o.w.b.size()), 0, bitCoded ? decoder.get() : nullptr);
        TLinkParseState st;
        st.dwOffset = 77;
        st.wRequest = request;
        st.nbTable = 1;
        bool ok = p.Parse(c, link, st, tile, profile);
        if (ok) {
            EXPECT_EQ(c.BytesSince(0), o.w.b.size());
        }
        return ok;
    }

    void TearDown() override
    {
        decoder.reset(); // its table belongs to the platform's memory
        zptest::PlatformTest::TearDown();
    }

    std::unique_ptr<CLinksDecoder> decoder;
    TTileHeader tile;
    TLinkRoutingData link;
};

RouteRecord WithConnections(std::vector<uint8_t> header, uint32_t n1, uint32_t n2)
{
    RouteRecord r;
    r.header = std::move(header);
    r.n1 = n1;
    r.n2 = n2;
    return r;
}

TEST_F(LinkRecords, HeadersAndConnectionLimits)
{
    struct Case
    {
        const char* name;
        RouteRecord r;
        bool ok;
    } cases[] = {
        {"scheme 7 (0x0E)", WithConnections({0x0E}, 0, 2), true},
        {"scheme 5", WithConnections({0x0A}, 3, 2), true},
        // extended: N1 = 15 (bits 6-9) plus extension 45, N2 = 0
        {"N1 15 + 45 = 60", WithConnections({0xC1, 0x03, 45}, 60, 0), true},
        {"N1 61", WithConnections({0xC1, 0x03, 46}, 61, 0), false},
        // N1 = 15 + 15, N2 = 15 + 16: each group below 60, together 61
        {"groups together 61", WithConnections({0xDF, 0x03, 15, 16}, 30, 31), false},
        {"groups together 60", WithConnections({0xDF, 0x03, 15, 15}, 30, 30), true},
    };
    for (bool bit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bit ? " bit" : " byte"));
            ASSERT_EQ(Parse(c.r, bit, &link), c.ok);
            if (c.ok) {
                EXPECT_EQ(link.nbStartConnections, c.r.n1);
                EXPECT_EQ(link.nbEndConnections, c.r.n2);
                EXPECT_EQ(link.dwLength, 100u);
                EXPECT_EQ(link.dwOffset, 77u);
            }
        }
}

TEST_F(LinkRecords, ConnectionSumsBordersAndExtraBits)
{
    const uint32 right = qttools::MakeTileId(11, 5, 4), up = qttools::MakeTileId(10, 6, 4);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> header;
        uint32_t border;
        std::vector<uint32_t> raw;
        std::vector<std::pair<uint32_t, uint32_t>> refTile;
        std::vector<uint8_t> extra;
    } cases[] = {
        // scheme 0: two at each end; the first end connection starts a new sum
        {"running sums", {0x00}, 0, {3, 4, 5, 1}, {{3, kTile}, {7, kTile}, {5, kTile}, {6, kTile}},
         {}},
        // border flag 1, raw 0x21: column + 1, reference 2; the next one restarts from 0
        {"start border", {0x00}, 1, {0x21, 0x30, 5, 1},
         {{2, right}, {3, kTile}, {5, kTile}, {6, kTile}}, {}},
        {"end border", {0x00}, 2, {1, 1, 0x24, 0x10}, {{1, kTile}, {2, kTile}, {2, up}, {1, kTile}},
         {}},
        // link kind bit 0: three extra bits (the connected link's route class) below the value;
        // the sums run over the packed values (2:5, 3:1 | 0:3, 1:7)
        {"extra bits", {0x40}, 0, {(2 << 3) | 5, 4, 3, 12},
         {{2, kTile}, {3, kTile}, {0, kTile}, {1, kTile}}, {5, 1, 3, 7}},
    };
    for (bool bit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bit ? " bit" : " byte"));
            RouteRecord r = WithConnections(c.header, 2, 2);
            r.border = c.border;
            r.connections = c.raw;
            ASSERT_TRUE(Parse(r, bit, &link));
            for (size_t i = 0; i < c.refTile.size(); ++i) {
                EXPECT_EQ(link.aConnections[i].dwRef, c.refTile[i].first) << i;
                EXPECT_EQ(link.aConnections[i].dwTileId, c.refTile[i].second) << i;
                EXPECT_EQ(link.aConnections[i].nbExtra, c.extra.empty() ? 0 : c.extra[i]) << i;
            }
        }
}

TEST_F(LinkRecords, NeighbourTilesWrapColumnsAndStopAtTheWorldsRows)
{
    const uint32 west = qttools::MakeTileId(0, 2, 2), east = qttools::MakeTileId(23, 2, 2);
    EXPECT_EQ(CLinkRouteParser::NeighbourTile(west, 2), east);
    EXPECT_EQ(CLinkRouteParser::NeighbourTile(east, 1), west);
    EXPECT_EQ(CLinkRouteParser::NeighbourTile(qttools::MakeTileId(4, 0, 2), 8), 0xFFFFFFFFu);
    EXPECT_EQ(CLinkRouteParser::NeighbourTile(west, 0), west);
}

TEST_F(LinkRecords, RouteFlagsFromWordsAndDrawType)
{
    struct Case
    {
        uint32_t w, w2, drawType;
        uint32 flags;
    } cases[] = {
        {0x0001, 0, 2, kLRF_DIRECTION_FROM_TO},
        {0xE000 | 0x1000, 0, 2, kLRF_TOLLWAY}, // bits 13-15 dropped
        {0, 0, 25, kLRF_FERRY},
        {0, 0, 8, kLRF_MOTORWAY},
        {0, 0, 24, kLRF_UNPAVED},
        {0, 0x0003, 2, kLRF_SERVICE_ROAD | kLRF_IN_CONSTRUCTION},
        {0, 0x0110, 2, 0x40000000u},       // bit 8 not mapped
        {0, 0x4E00, 2, 0x80000000u | 0x4000000u | 0x8000000u | 0x2000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLinkRouteParser::BuildRouteFlags(static_cast<uint16>(c.w),
                                                    static_cast<uint16>(c.w2),
                                                    static_cast<uint8>(c.drawType)),
                  c.flags)
            << c.w << " " << c.w2 << " " << c.drawType;

    RouteRecord r;
    r.cls = (3 << 5) | 25;
    r.content = 4;
    r.w2 = 1;
    r.w = 0x800 | 0x2;
    r.unified = 9;
    for (bool bit : {false, true}) {
        ASSERT_TRUE(Parse(r, bit, &link));
        EXPECT_EQ(link.dwRouteFlags,
                  kLRF_FERRY | kLRF_SERVICE_ROAD | kLRF_UNIFIED_CONNECT | kLRF_DIRECTION_TO_FROM);
        EXPECT_EQ(link.nbDrawType, 25);
        EXPECT_EQ(link.nbRouteClass, 3);
        EXPECT_EQ(link.dwUnifiedId, 9 * 4);
    }
}

TEST_F(LinkRecords, CdmsTheirLimitsAndTiles)
{
    const uint32 right = qttools::MakeTileId(11, 5, 4);
    const uint32 farVia = qttools::MakeTileId(8, 8, 4); // column - 2, row + 3
    auto cdm = [](uint32_t kind, uint32_t value, uint32_t via) {
        CdmSpec c;
        c.kind = kind;
        c.value = value;
        c.via = via;
        return c;
    };
    struct Case
    {
        const char* name;
        uint32_t border;
        std::vector<CdmSpec> cdms;
        int count;
        bool ok;
        int32_t value, via;
        uint32 tile, viaTile;
    } cases[] = {
        {"own tile", 0, {cdm(0, 5, 0)}, -1, true, 4, -1, kTile, kTile},
        {"value 0", 0, {cdm(0, 0, 0)}, -1, true, -1, -1, kTile, kTile},
        // with a border flag the to-link's 4 neighbour bits sit below the value
        {"to-link across the border", 1, {cdm(0, (3 << 4) | 1, 0)}, -1, true, 2, -1, right,
         kTile},
        {"via in own tile", 0, {cdm(0x40, 5, 6)}, -1, true, 4, 2, kTile, kTile},
        {"via far", 0, {cdm(0x40, 5, (4u << 9) | (3 << 6) | (2 << 2) | 2 | 1)}, -1, true, 4, 3,
         kTile, farVia},
        {"via 0", 0, {cdm(0x40, 5, 0)}, -1, true, 4, -1, kTile, kTile},
        {"other kind keeps the raw value", 1, {cdm(0x200, 5, 9)}, -1, true, 5, 9, kTile, 0},
        {"30 CDMs", 0, std::vector<CdmSpec>(30, cdm(0, 1, 0)), -1, true, 0, -1, kTile, kTile},
        {"31 CDMs", 0, std::vector<CdmSpec>(31, cdm(0, 1, 0)), -1, false, 0, 0, 0, 0},
    };
    for (bool bit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bit ? " bit" : " byte"));
            RouteRecord r;
            r.w = kLRF_HAS_CDMS;
            r.border = c.border;
            r.cdms = c.cdms;
            r.cdmCount = c.count;
            link.aCdms[0].dwViaTileId = 0;
            ASSERT_EQ(Parse(r, bit, &link), c.ok);
            if (!c.ok)
                continue;
            EXPECT_EQ(link.wCdmCount, static_cast<int16>(c.cdms.size()));
            EXPECT_EQ(link.aCdms[0].dwValue, c.value);
            EXPECT_EQ(link.aCdms[0].dwTileId, c.tile);
            EXPECT_EQ(link.aCdms[0].dwViaRef, c.via);
            if (c.cdms[0].kind & 0x40) {
                EXPECT_EQ(link.aCdms[0].dwViaTileId, c.viaTile);
            }
        }
}

TEST_F(LinkRecords, CdmTimes)
{
    CdmSpec c;
    c.kind = 0x100;
    c.value = 1;
    c.times = {{0x81, 600, 7}, {0x00}, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}};
    for (bool bit : {false, true}) {
        RouteRecord r;
        r.w = kLRF_HAS_CDMS;
        r.cdms = {c};
        ASSERT_TRUE(Parse(r, bit, &link));
        const TLinkCdm& got = link.aCdms[0];
        ASSERT_EQ(got.nbTimeCount, 3);
        EXPECT_EQ(got.aTimes[0].aValues[0], 600);
        EXPECT_EQ(got.aTimes[0].aValues[1], 0xFFFF);
        EXPECT_EQ(got.aTimes[0].aBytes[0], 0xFF);
        EXPECT_EQ(got.aTimes[0].aBytes[1], 7);
        EXPECT_EQ(got.aTimes[1].aValues[5], 0xFFFF);
        EXPECT_EQ(got.aTimes[2].aValues[5], 6);
        EXPECT_EQ(got.aTimes[2].aBytes[1], 8);

        c.times.assign(31, {0});
        r.cdms = {c};
        EXPECT_FALSE(Parse(r, bit, &link));
        c.times.resize(3);
        c.times = {{0x81, 600, 7}, {0x00}, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}};
    }
}

TEST_F(LinkRecords, PlainSpeedsTurnValuesAndPosition)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> header;
        uint32_t n1, n2, w;
        std::vector<uint32_t> turns;
        std::vector<uint8_t> expected; // nbTurn per connection
    } cases[] = {
        {"both groups", {0x00}, 2, 2, 0, {1, 2, 3, 4}, {2, 4, 6, 8}},
        {"one-way forward: no start values", {0x00}, 2, 2, 1, {5, 6}, {0, 0, 10, 12}},
        {"one-way backward: no end values", {0x00}, 2, 2, 2, {5, 6}, {10, 12, 0, 0}},
        {"three and two, packing runs on", {0x0A}, 3, 2, 0, {1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}},
        {"single connections carry none", {0x06}, 1, 1, 0, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteRecord r = WithConnections(c.header, c.n1, c.n2);
        r.w = c.w | 0x8000;
        r.turns = c.turns;
        r.speeds = [](RecordWriter& o) {
            o.Small(80);
            o.Small(0); // stored as is without profile speeds
        };
        r.a = 255;
        r.b = 128;
        ASSERT_TRUE(Parse(r, false, &link, 0, kLinkRequestPosition));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(link.aConnections[i].nbTurn, c.expected[i]) << i;
        EXPECT_EQ(link.nbSpeedFwd, 80);
        EXPECT_EQ(link.nbSpeedBwd, 0);
        EXPECT_EQ(link.rcPosition[0], 1000 + 2550);
        EXPECT_EQ(link.rcPosition[1], 2000 + 1280);
        EXPECT_EQ(link.rcPosition[2], link.rcPosition[0]);
        EXPECT_EQ(link.nbSurface, kNoSpeed);
    }
    RouteRecord r;
    r.speeds = [](RecordWriter& o) { o.Small(70); };
    ASSERT_TRUE(Parse(r, false, &link));
    EXPECT_EQ(link.nbSpeedBwd, 70); // no backward byte without W bit 15
}

TEST_F(LinkRecords, ProfileSpeedBlocks)
{
    struct Case
    {
        const char* name;
        std::function<void(RecordWriter&)> block; // mask and bytes
        uint8_t fwd[3], bwd[3];
    } cases[] = {
        {"M = 0", [](RecordWriter& o) { o.Varint(0); }, {255, 255, 255}, {255, 255, 255}},
        {"M = 0b0100, stored 0",
         [](RecordWriter& o) {
             o.Varint(0x4);
             o.Small(0);
         },
         {255, 255, 255},
         {255, 255, 255}},
        {"profile 2 takes profile 0's forward",
         [](RecordWriter& o) {
             o.Varint(0x1 | 0x2 | 0x4);
             o.Small(90);
             o.Small(60);
             o.Small(40);
         },
         {90, 40, 90},
         {60, 40, 90}},
    };
    for (const Case& c : cases)
        for (uint32 profile = 0; profile < 3; ++profile) {
            SCOPED_TRACE(std::string(c.name) + " profile " + std::to_string(profile));
            RouteRecord r;
            r.speeds = [&c](RecordWriter& o) {
                c.block(o);
                for (int i = 0; i < 3; ++i)
                    o.Small(0);
            };
            ASSERT_TRUE(Parse(r, true, &link, profile));
            EXPECT_EQ(link.nbSpeedFwd, c.fwd[profile]);
            EXPECT_EQ(link.nbSpeedBwd, c.bwd[profile]);
        }
    // byte-coded records cannot carry profile blocks
    CMapBaseValues v;
    InitValues(v, false);
    CLinkRouteParser p(v, nullptr);
    const uint8 bytes[] = {0, 0};
    TLinkCursor cur(TBitSpan(bytes, 2), 0, nullptr);
    uint8 f = 0, b = 0;
    EXPECT_FALSE(p.ParseSpeeds(cur, false, f, b, 0));
    TLinkCursor plain(TBitSpan(bytes, 2), 0, nullptr);
    EXPECT_TRUE(p.ParseSpeeds(plain, true, f, b, 0));
    EXPECT_EQ(f, 255);
}

TEST_F(LinkRecords, TimeDependentSpeeds)
{
    RouteRecord r;
    r.speeds = [](RecordWriter& o) {
        o.Varint(0);
        o.Small(0);
        o.Small(2); // profile 1: two entries
        for (uint32_t unit : {1u, 3u}) {
            o.Small(30);       // A
            o.Field(2, 2);     // K
            o.Small(6);        // C
            o.Field(unit, 2);  // U
            o.Golomb(8);       // S
            o.Golomb(4);       // L
        }
        o.Small(0);
    };
    ASSERT_TRUE(Parse(r, true, &link, 1));
    ASSERT_EQ(link.nbTimeSpeeds, 2);
    EXPECT_EQ(link.aTimeSpeeds[0].nbA, 30);
    EXPECT_EQ(link.aTimeSpeeds[0].nbKind, 2);
    EXPECT_EQ(link.aTimeSpeeds[0].nbC, 6);
    EXPECT_EQ(link.aTimeSpeeds[0].wStart, 120);
    EXPECT_EQ(link.aTimeSpeeds[0].wEnd, 180);
    EXPECT_EQ(link.aTimeSpeeds[1].wStart, 8);
    EXPECT_EQ(link.aTimeSpeeds[1].wEnd, 12);
    ASSERT_TRUE(Parse(r, true, &link, 0));
    EXPECT_EQ(link.nbTimeSpeeds, 0);
}

TEST_F(LinkRecords, TerrainProfiles)
{
    float samples[8] = {};
    struct Case
    {
        const char* name;
        uint32_t drawType;
        std::function<void(RecordWriter&)> terrain;
        bool ok;
        uint8_t surface, b, c;
        std::vector<float> elevations;
        bool unpaved;
    } cases[] = {
        {"samples 10, 20, 20.2", 2,
         [](RecordWriter& o) {
             o.AVar(8);
             o.AVar(3);
             o.AVar(RecordWriter::SignCode(100));
             o.Field(0, 1);
             o.Field(1, 1);
             o.Signed(2);
         },
         true, 255, 255, 255, {10.f, 20.f, 20.2f}, false},
        {"two samples", 2,
         [](RecordWriter& o) {
             o.AVar(8);
             o.AVar(2);
             o.AVar(RecordWriter::SignCode(-50));
             o.Signed(30);
         },
         true, 255, 255, 255, {-5.f, -2.f}, false},
        {"surface 5 makes unpaved, bytes B and C", 2,
         [](RecordWriter& o) {
             o.AVar(7);
             o.Field(5, 8);
             o.Field(9, 8); // C
             o.Field(4, 8); // B
         },
         true, 5, 4, 9, {}, true},
        {"surface 1 clears unpaved", 24,
         [](RecordWriter& o) {
             o.AVar(2);
             o.Field(1, 8);
         },
         true, 1, 255, 255, {}, false},
        {"derived surface of draw type 24", 24, [](RecordWriter& o) { o.AVar(0); }, true, 3, 255,
         255, {}, true},
        {"more samples than the holder holds", 2,
         [](RecordWriter& o) {
             o.AVar(8);
             o.AVar(9);
             o.AVar(0);
             for (int i = 1; i < 9; ++i)
                 o.Field(0, 1);
         },
         false, 0, 0, 0, {}, false},
        {"ends inside a code", 2, [](RecordWriter& o) { o.Byte(0x11); }, false, 0, 0, 0, {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteRecord r;
        r.cls = c.drawType;
        r.terrain = c.terrain;
        link.pElevation = samples;
        link.dwElvCapacity = 8;
        ASSERT_EQ(Parse(r, true, &link), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(link.nbSurface, c.surface);
        EXPECT_EQ(link.nbTerrainB, c.b);
        EXPECT_EQ(link.nbTerrainC, c.c);
        ASSERT_EQ(link.unElvSampleCount, c.elevations.size());
        for (size_t i = 0; i < c.elevations.size(); ++i)
            EXPECT_FLOAT_EQ(samples[i], c.elevations[i]) << i;
        EXPECT_EQ((link.dwRouteFlags & kLRF_UNPAVED) != 0, c.unpaved);
    }
    // without an elevation array the samples are read and skipped
    RouteRecord r;
    r.terrain = cases[0].terrain;
    link.pElevation = nullptr;
    link.dwElvCapacity = 0;
    ASSERT_TRUE(Parse(r, true, &link));
    EXPECT_EQ(link.unElvSampleCount, 0);
    ASSERT_TRUE(Parse(r, true, nullptr));
}

TEST_F(LinkRecords, TruncatedRecordsFailAtEveryLength)
{
    RouteRecord r = WithConnections({0x00}, 2, 2);
    r.w = kLRF_HAS_CDMS | 0x8000;
    CdmSpec c;
    c.kind = 0x140;
    c.value = 3;
    c.via = 4;
    c.times = {{0xFF, 1, 2, 3, 4, 5, 6, 7, 8}};
    r.cdms = {c};
    r.turns = {1, 2, 3, 4};
    for (bool bit : {false, true}) {
        CMapBaseValues v;
        InitValues(v, bit);
        RecordWriter o(bit);
        WriteRoute(o, r, v);
        CLinkRouteParser p(v, bit ? decoder.get() : nullptr);
        for (size_t n = 0; n < o.w.n; ++n) {
            TBitSpan span(o.w.b.data(), o.w.b.size());
            span.m_LimitBits = bit ? n : n / 8 * 8;
            TLinkCursor cur(span, 0, bit ? decoder.get() : nullptr);
            TLinkParseState st;
            if (p.Parse(cur, &link, st, tile, 0))
                ADD_FAILURE() << "limit " << n << (bit ? " bit" : " byte");
        }
    }
}

TEST_F(LinkRecords, ElevationAlongALink)
{
    // a straight link due east along the equator: 3200000 units a degree, about 111.3 km; the
    // two points 0.01 degree apart make about 1113 m
    const zp::WgsPoint pts[2] = {{0, 0}, {32000, 0}};
    const float samples[4] = {100.f, 110.f, 130.f, 140.f};
    auto at = [&](int32 x, int32 y, uint32 count, uint32 length = 1113) {
        zp::WgsPoint p;
        p.x = x;
        p.y = y;
        return CLinkRouteParser::ElevationAtPosition(p, pts, 2, length, samples, count, 500);
    };
    EXPECT_FLOAT_EQ(at(0, 0, 4), 100.f);
    EXPECT_FLOAT_EQ(at(32000, 0, 4), 140.f);
    EXPECT_NEAR(at(7188, 0, 4), 105.f, 0.05f);  // 250 m: halfway to the second sample
    EXPECT_NEAR(at(25650, 0, 4), 125.7f, 0.2f); // 892 m: between 500 m and 1000 m
    EXPECT_NEAR(at(30361, 0, 4), 135.f, 0.3f);  // in the last stretch (1000 m to 1113 m)
    EXPECT_FLOAT_EQ(at(16000, 5, 4), -32640.f); // on no segment
    EXPECT_FLOAT_EQ(at(16000, 1, 1), 100.f);    // one sample
    EXPECT_FLOAT_EQ(at(16000, 0, 4, 0), -32640.f);
    EXPECT_FLOAT_EQ(CLinkRouteParser::ElevationAtPosition(pts[0], pts, 2, 10, nullptr, 0, 500),
                    -32640.f);
}

// --- composed (UF) links ---

TEST_F(LinkRecords, ComposedRouteRecords)
{
    CMapBaseValues v;
    InitValues(v, false);
    struct Case
    {
        const char* name;
        Bytes record;
        bool ok;
        uint32 flags;
        std::vector<uint32> refs;
        int32 cdmValue, via;
    } cases[] = {
        // delta 5 | scheme 3 | W 0x0400 (unpaved without terrain) | length 100 | connections 3,
        // 1 | speed 40 | turns | box
        {"unpaved from W bit 10", {5, 0x06, 0x00, 0x04, 0x90, 0x03, 3, 1, 40, 0x21, 0, 0, 0, 0,
                                   0xFF, 0xFF, 0xFF, 0xFF},
         true, kLRF_UNPAVED, {3 * 4 + 1, 1 * 4 + 1}, 0, 0},
        // W 0x0004: one CDM of kind 0x40, value 3, via 0
        {"CDM via 0", {5, 0x06, 0x04, 0x00, 0x90, 0x03, 1, 0x40, 0x00, 3, 1, 3, 0, 40, 0x00, 0, 0,
                       0, 0, 0, 0, 0, 0},
         true, kLRF_HAS_CDMS, {3 * 4 + 1, 1 * 4 + 1}, (3 * 4 - 4) | 1, -1},
        {"31 CDMs", {5, 0x06, 0x04, 0x00, 0x64, 1, 31}, false, 0, {}, 0, 0},
        {"cut short", {5, 0x06, 0x00, 0x04, 0x64, 1, 3, 1, 40, 0x21, 0, 0}, false, 0, {}, 0, 0},
    };
    CLinkRouteParser p(v, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLinkCursor cur(TBitSpan(c.record.data(), c.record.size()), 0, nullptr);
        TLinkParseState st;
        st.nbTable = 1;
        st.wRequest = kLinkRequestPosition;
        link.nbRouteClass = static_cast<uint8>(~1u);
        ASSERT_EQ(p.ParseUf(cur, link, st, kTile, tile.m_Rect, 1000, 0), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(cur.BytesSince(0), c.record.size());
        EXPECT_EQ(link.dwOffset, 1005u);
        EXPECT_EQ(link.dwRouteFlags, c.flags);
        EXPECT_EQ(link.dwLength, 100u);
        for (size_t i = 0; i < c.refs.size(); ++i) {
            EXPECT_EQ(link.aConnections[i].dwRef, c.refs[i]);
            EXPECT_EQ(link.aConnections[i].nbExtra, static_cast<uint8>(~1u));
        }
        if (link.wCdmCount) {
            EXPECT_EQ(link.aCdms[0].dwValue, c.cdmValue);
            EXPECT_EQ(link.aCdms[0].dwViaRef, c.via);
            EXPECT_EQ(link.aCdms[0].dwViaTileId, kTile);
        }
        EXPECT_EQ(link.nbSurface, kNoSpeed);
    }
    EXPECT_EQ(link.rcPosition[0], tile.m_Rect.x0);
}

TEST_F(LinkRecords, ComposedMembers)
{
    const uint32 composed = qttools::MakeTileId(3, 2, 10);
    uint64 out[4] = {};
    uint32 consumed = 0;
    const Bytes none = {0};
    EXPECT_EQ(CLinkRouteParser::DecodeUFMembers(none.data(), 1, composed, 2, 12, 4, out, consumed),
              0);
    EXPECT_EQ(consumed, 1u);
    const Bytes two = {2, 0, 0, 0x81, 0x01, 3, 1, 7};
    ASSERT_EQ(CLinkRouteParser::DecodeUFMembers(two.data(), static_cast<uint32>(two.size()),
                                                composed, 2, 12, 4, out, consumed),
              2);
    EXPECT_EQ(out[0], uint64(qttools::MakeTileId(12, 8, 12)) << 32 | 129);
    EXPECT_EQ(out[1], uint64(qttools::MakeTileId(15, 9, 12)) << 32 | 7);
    EXPECT_EQ(consumed, two.size());
    EXPECT_EQ(CLinkRouteParser::DecodeUFMembers(two.data(), 6, composed, 2, 12, 4, out, consumed),
              -1);
    EXPECT_EQ(CLinkRouteParser::DecodeUFMembers(two.data(), 8, composed, 2, 12, 1, out, consumed),
              -1);
}

// --- the road part ---

class LinkRoads : public LinkRecords
{
protected:
    // Writes the records (route part, then road part) one after the other; their offsets.
    std::vector<uint32_t> Write(RecordWriter& o, const std::vector<RouteRecord>& routes,
                                const std::vector<RoadRecord>& roads, const CMapBaseValues& v)
    {
        std::vector<uint32_t> offsets;
        for (size_t i = 0; i < routes.size(); ++i) {
            offsets.push_back(o.Align());
            WriteRoute(o, routes[i], v);
            WriteRoad(o, roads[i], routes[i].content, v);
        }
        o.Align();
        return offsets;
    }
    // Parses the record at offset into road (with a point array); false on failure.
    bool ParseAt(const RecordWriter& o, const CMapBaseValues& v, uint32_t offset,
                 TLinkAllData& road, uint16 request = 0)
    {
        CLinkRouteParser p(v, o.bit ? decoder.get() : nullptr);
        TLinkCursor c(TBitSpan(o.w.b.data(), o.w.b.size()), uint64(offset) * 8,
                      o.bit ? decoder.get() : nullptr);
        TLinkParseState st;
        st.dwOffset = offset;
        st.wRequest = request;
        road.pPoints = points;
        road.dwPointCapacity = 16;
        return p.Parse(c, nullptr, st, tile, 0) && p.ParseRoad(c, road, st, tile, 0);
    }
    zp::WgsPoint points[16];
};

RouteRecord Kind(uint8_t header, uint32_t content = 0)
{
    RouteRecord r;
    r.header = {header};
    r.content = content;
    return r;
}

TEST_F(LinkRoads, MasterPointsNameAdminAndLimits)
{
    RoadRecord m;
    m.r = 0x8001;
    m.chain = {{10, 20}, {300, 25}, {290, 40}, {1000, 1000}};
    m.name = 1234;
    m.g = 0x41;
    m.limits = (9 << 5) | 5;
    for (bool bit : {false, true}) {
        SCOPED_TRACE(bit ? "bit" : "byte");
        CMapBaseValues v;
        InitValues(v, bit);
        RecordWriter o(bit);
        Write(o, {Kind(0x86, 0x20)}, {m}, v);
        TLinkAllData d;
        ASSERT_TRUE(ParseAt(o, v, 0, d, kRoadRequestFlags));
        ASSERT_EQ(d.nNumPoints, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(points[i].x, tile.m_Rect.x0 + m.chain[i].first) << i;
            EXPECT_EQ(points[i].y, tile.m_Rect.y1 - m.chain[i].second) << i;
        }
        EXPECT_EQ(d.aEndNodes[0], points[0]);
        EXPECT_EQ(d.aEndNodes[1], points[3]);
        EXPECT_EQ(d.dwNameOffset, 1234u);
        EXPECT_EQ(d.dwAdminRef, 0x41u);
        EXPECT_EQ(d.nbSpeedLimitFwd, bit ? 0xFF : 5);
        EXPECT_EQ(d.nbSpeedLimitBwd, bit ? 0xFF : 9);
        EXPECT_EQ(d.dwDrawFlags, kLDF_ROUNDABOUT | kLDF_BRIDGE);
    }
}

TEST_F(LinkRoads, SlavesTakeTheirPointsFromTheMastersChain)
{
    const std::vector<std::pair<int64_t, int64_t>> chain = {{0, 0},  {10, 0}, {20, 0},
                                                            {30, 0}, {40, 5}, {50, 9}};
    struct Case
    {
        const char* name;
        uint8_t masterContent, slaveContent;
        uint32_t position, count;
        bool ok;
        std::vector<int64_t> us; // the slave's points' u in order
    } cases[] = {
        {"after the master's end point", 0, 0, 3, 3, true, {30, 40, 50}},
        {"slave inverted", 0, 0x80, 3, 3, true, {50, 40, 30}},
        {"master inverted, slave in chain order", 0x80, 0, 3, 3, true, {30, 40, 50}},
        {"past the chain's end", 0, 0, 4, 3, false, {}},
    };
    for (bool bit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bit ? " bit" : " byte"));
            CMapBaseValues v;
            InitValues(v, bit);
            RecordWriter o(bit);
            RoadRecord master, slave;
            master.chain = chain;
            master.own = 4;
            slave.master = false;
            slave.position = c.position;
            slave.count = c.count;
            RecordWriter probe(bit);
            WriteRoute(probe, Kind(0x86, c.masterContent), v);
            WriteRoad(probe, master, c.masterContent, v);
            slave.distance = probe.Align();
            std::vector<uint32_t> at =
                Write(o, {Kind(0x86, c.masterContent), Kind(0x06, c.slaveContent)},
                      {master, slave}, v);
            TLinkAllData d;
            ASSERT_EQ(ParseAt(o, v, at[1], d), c.ok);
            if (!c.ok)
                continue;
            ASSERT_EQ(d.nNumPoints, static_cast<int32>(c.us.size()));
            for (size_t i = 0; i < c.us.size(); ++i)
                EXPECT_EQ(points[i].x, tile.m_Rect.x0 + c.us[i]) << i;
            EXPECT_EQ(d.aEndNodes[0], points[0]);
            EXPECT_EQ(d.aEndNodes[1], points[c.us.size() - 1]);
            // the master's own points, in link direction
            ASSERT_TRUE(ParseAt(o, v, at[0], d));
            ASSERT_EQ(d.nNumPoints, 4);
            EXPECT_EQ(points[0].x, tile.m_Rect.x0 + ((c.masterContent & 0x80) ? 30 : 0));
        }
}

TEST_F(LinkRoads, KeptMasterChainsGiveTheSlavesTheSamePoints)
{
    const std::vector<std::pair<int64_t, int64_t>> chain = {{0, 0},  {10, 0}, {20, 0},
                                                            {30, 0}, {40, 5}, {50, 9}};
    for (bool bit : {false, true})
        for (uint32_t masterContent : {0x20u, 0xA0u}) {
            SCOPED_TRACE(std::string(bit ? "bit " : "byte ") + std::to_string(masterContent));
            CMapBaseValues v;
            InitValues(v, bit);
            RoadRecord master, slave, flipped, plain;
            master.chain = chain;
            master.own = 4;
            master.name = 321;
            master.g = 6;
            slave.master = false;
            slave.position = 3;
            slave.count = 2;
            flipped = slave;
            flipped.position = 4;
            plain.chain = {{7, 7}, {8, 8}};
            // the distances: written once to learn the offsets, then again
            RecordWriter probe(bit);
            std::vector<RouteRecord> routes = {Kind(0x86, masterContent), Kind(0x06, 0),
                                               Kind(0x06, 0x80), Kind(0x86, 0)};
            std::vector<uint32_t> at = Write(probe, routes, {master, slave, flipped, plain}, v);
            slave.distance = at[1] - at[0];
            flipped.distance = at[2] - at[0];
            RecordWriter o(bit);
            ASSERT_EQ(Write(o, routes, {master, slave, flipped, plain}, v), at);
            CLinkRouteParser kept(v, bit ? decoder.get() : nullptr);
            kept.KeepMasterChains(true);
            const TBitSpan span(o.w.b.data(), o.w.b.size());
            for (size_t i = 0; i < at.size(); ++i) {
                SCOPED_TRACE(i);
                TLinkAllData want, got;
                zp::WgsPoint gotPoints[16];
                ASSERT_TRUE(ParseAt(o, v, at[i], want, kRoadRequestFlags));
                TLinkCursor c(span, uint64(at[i]) * 8, bit ? decoder.get() : nullptr);
                TLinkParseState st;
                st.dwOffset = at[i];
                st.wRequest = kRoadRequestFlags;
                got.pPoints = gotPoints;
                got.dwPointCapacity = 16;
                ASSERT_TRUE(kept.Parse(c, nullptr, st, tile, 0) &&
                            kept.ParseRoad(c, got, st, tile, 0));
                EXPECT_EQ(c.BytesSince(uint64(at[i]) * 8),
                          (i + 1 < at.size() ? at[i + 1] : o.w.b.size()) - at[i]);
                ASSERT_EQ(got.nNumPoints, want.nNumPoints);
                for (int32 k = 0; k < got.nNumPoints; ++k)
                    EXPECT_EQ(gotPoints[k], points[k]) << k;
                EXPECT_EQ(got.aEndNodes[0], want.aEndNodes[0]);
                EXPECT_EQ(got.aEndNodes[1], want.aEndNodes[1]);
                EXPECT_EQ(got.dwNameOffset, want.dwNameOffset);
                EXPECT_EQ(got.dwAdminRef, want.dwAdminRef);
            }
            // the slave after the kept master does not read the master again: a master damaged
            // afterwards in the same data goes unnoticed (the data must stay unchanged), where a
            // fresh parser fails
            {
                TLinkAllData got, fresh;
                zp::WgsPoint gotPoints[16];
                got.pPoints = gotPoints;
                got.dwPointCapacity = 16;
                o.w.b[at[0]] = 0xFF;
                TLinkCursor c(span, uint64(at[1]) * 8, bit ? decoder.get() : nullptr);
                TLinkParseState st;
                st.dwOffset = at[1];
                EXPECT_TRUE(kept.Parse(c, nullptr, st, tile, 0) &&
                            kept.ParseRoad(c, got, st, tile, 0));
                EXPECT_FALSE(ParseAt(o, v, at[1], fresh));
            }
            // other data at the same offsets is not taken for the kept master
            RecordWriter copy(bit);
            Write(copy, routes, {master, slave, flipped, plain}, v);
            TLinkCursor c(TBitSpan(copy.w.b.data(), at[2]), uint64(at[1]) * 8,
                          bit ? decoder.get() : nullptr);
            TLinkParseState st;
            st.dwOffset = at[1];
            TLinkAllData got;
            zp::WgsPoint gotPoints[16];
            got.pPoints = gotPoints;
            got.dwPointCapacity = 16;
            ASSERT_TRUE(kept.Parse(c, nullptr, st, tile, 0) && kept.ParseRoad(c, got, st, tile, 0));
            EXPECT_EQ(got.dwNameOffset, 321u);
        }
}

TEST_F(LinkRoads, SecondRoadWordGivesTrafficSideAndLanes)
{
    // masters with and without the second word (content bit 3), each with a slave that takes
    // the master's words, read alone and with the master chain kept
    struct Case
    {
        uint8_t content;
        uint32_t r2;
        int32 left;
        uint8 forward, backward;
    } cases[] = {
        {0x00, 0, 0, kNoLanes, kNoLanes},         // no second word
        {0x08, 0x1, 1, kNoLanes, kNoLanes},       // traffic keeps left, no lane data
        {0x08, 0x2 | 3 << 2, 0, 3, 0},            // three lanes forward
        {0x08, 0x3 | 31 << 2 | 2 << 7, 1, 31, 2}, // both, 31 and 2 lanes
    };
    for (bool bit : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(bit ? "bit " : "byte ") + std::to_string(k.r2));
            CMapBaseValues v;
            InitValues(v, bit);
            RoadRecord master, slave;
            master.r = 0x21; // roundabout, dual carriageway
            master.r2 = k.r2;
            master.chain = {{0, 0}, {10, 0}, {20, 0}, {30, 5}};
            master.own = 3;
            slave.master = false;
            slave.position = 2;
            slave.count = 2;
            RouteRecord m = Kind(0x86, k.content), s = Kind(0x06);
            RecordWriter probe(bit);
            slave.distance = Write(probe, {m, s}, {master, slave}, v)[1];
            RecordWriter o(bit);
            std::vector<uint32_t> at = Write(o, {m, s}, {master, slave}, v);
            CLinkRouteParser kept(v, bit ? decoder.get() : nullptr);
            kept.KeepMasterChains(true);
            for (int keep = 0; keep < 2; ++keep)
                for (int i = 0; i < 2; ++i) {
                    TLinkAllData d;
                    if (!keep) {
                        ASSERT_TRUE(ParseAt(o, v, at[i], d, kRoadRequestFlags));
                    } else {
                        TLinkCursor c(TBitSpan(o.w.b.data(), o.w.b.size()), uint64(at[i]) * 8,
                                      bit ? decoder.get() : nullptr);
                        TLinkParseState st;
                        st.dwOffset = at[i];
                        st.wRequest = kRoadRequestFlags;
                        d.pPoints = points;
                        d.dwPointCapacity = 16;
                        ASSERT_TRUE(kept.Parse(c, nullptr, st, tile, 0) &&
                                    kept.ParseRoad(c, d, st, tile, 0));
                    }
                    SCOPED_TRACE(std::to_string(keep) + " " + std::to_string(i));
                    EXPECT_EQ(d.dwDrawFlags, kLDF_ROUNDABOUT | kLDF_MULTIPLY);
                    EXPECT_EQ(d.bLeftHandTraffic, k.left);
                    EXPECT_EQ(d.nbLanesFwd, k.forward);
                    EXPECT_EQ(d.nbLanesBwd, k.backward);
                }
        }
}

TEST_F(LinkRoads, SlavesFlagsAreTheirOwnWordsWithTheirMastersRoadWord)
{
    // a two-way master (roundabout, bridge, road bit 6) and a one-way service-road slave after it
    for (bool bit : {false, true}) {
        SCOPED_TRACE(bit ? "bit" : "byte");
        CMapBaseValues v;
        InitValues(v, bit);
        RoadRecord master, slave;
        master.r = 0x8041;
        master.chain = {{0, 0}, {10, 0}, {20, 0}, {30, 5}};
        master.own = 3;
        slave.master = false;
        slave.position = 2;
        slave.count = 2;
        RouteRecord m = Kind(0x86), s = Kind(0x06, 0x04);
        s.w = 1;
        s.w2 = 1;
        RecordWriter probe(bit);
        slave.distance = Write(probe, {m, s}, {master, slave}, v)[1];
        RecordWriter o(bit);
        std::vector<uint32_t> at = Write(o, {m, s}, {master, slave}, v);
        const uint32 masterFlags = kLDF_ROUNDABOUT | kLDF_BRIDGE;
        const uint32 slaveFlags = masterFlags | kLDF_ONEWAY_FROM_TO | kLDF_SERVICE_ROAD;
        CLinkRouteParser kept(v, bit ? decoder.get() : nullptr);
        kept.KeepMasterChains(true);
        for (int keep = 0; keep < 2; ++keep)
            for (uint16 request : {uint16(0), kRoadRequestFlags}) {
                SCOPED_TRACE(std::to_string(keep) + " " + std::to_string(request));
                TLinkAllData d[2];
                for (int i = 0; i < 2; ++i) {
                    if (!keep) {
                        ASSERT_TRUE(ParseAt(o, v, at[i], d[i], request));
                        continue;
                    }
                    TLinkCursor c(TBitSpan(o.w.b.data(), o.w.b.size()), uint64(at[i]) * 8,
                                  bit ? decoder.get() : nullptr);
                    TLinkParseState st;
                    st.dwOffset = at[i];
                    st.wRequest = request;
                    d[i].pPoints = points;
                    d[i].dwPointCapacity = 16;
                    ASSERT_TRUE(kept.Parse(c, nullptr, st, tile, 0) &&
                                kept.ParseRoad(c, d[i], st, tile, 0));
                }
                const bool flags = request != 0;
                EXPECT_EQ(d[0].dwDrawFlags, flags ? masterFlags : 0u);
                EXPECT_EQ(d[1].dwDrawFlags, flags ? slaveFlags : 0u);
                EXPECT_EQ(d[0].dwRouteFlags & 3u, 0u);
                EXPECT_EQ(d[1].dwRouteFlags & 3u, flags ? uint32(kLRF_DIRECTION_FROM_TO) : 0u);
                EXPECT_EQ(d[1].bRoadBit6, flags ? 1 : 0);
            }
    }
}

TEST_F(LinkRoads, RefusedChainsAndMasters)
{
    for (bool bit : {false, true}) {
        SCOPED_TRACE(bit ? "bit" : "byte");
        CMapBaseValues v;
        InitValues(v, bit);
        RoadRecord plain, slave;
        plain.chain = {{1, 1}, {2, 2}, {3, 3}};
        slave.master = false;
        slave.position = 1;
        slave.count = 2;
        TLinkAllData d;
        {
            // inverted without slaves
            RecordWriter o(bit);
            Write(o, {Kind(0x86, 0x80)}, {plain}, v);
            EXPECT_FALSE(ParseAt(o, v, 0, d));
        }
        {
            // a slave whose master has no slaves (orphan), and one pointing at a slave
            RecordWriter probe(bit);
            WriteRoute(probe, Kind(0x86), v);
            WriteRoad(probe, plain, 0, v);
            slave.distance = probe.Align();
            RecordWriter o(bit);
            std::vector<uint32_t> at =
                Write(o, {Kind(0x86), Kind(0x06), Kind(0x06)}, {plain, slave, slave}, v);
            EXPECT_FALSE(ParseAt(o, v, at[1], d));
            EXPECT_FALSE(ParseAt(o, v, at[2], d));
            RoadRecord far = slave;
            far.distance = at[1] + 1;
            RecordWriter o2(bit);
            at = Write(o2, {Kind(0x86), Kind(0x06)}, {plain, far}, v);
            EXPECT_FALSE(ParseAt(o2, v, at[1], d));
        }
        {
            // a chain longer than the point array
            RoadRecord lng = plain;
            lng.chain.assign(17, {5, 5});
            RecordWriter o(bit);
            Write(o, {Kind(0x86)}, {lng}, v);
            EXPECT_FALSE(ParseAt(o, v, 0, d));
            lng.chain.resize(16);
            RecordWriter o2(bit);
            Write(o2, {Kind(0x86)}, {lng}, v);
            EXPECT_TRUE(ParseAt(o2, v, 0, d));
        }
    }
}

TEST_F(LinkRoads, RelatedLinkReferences)
{
    const uint32 left = qttools::MakeTileId(9, 5, 4);
    for (bool bit : {false, true}) {
        CMapBaseValues v;
        InitValues(v, bit);
        RoadRecord m;
        m.chain = {{1, 1}, {2, 2}};
        m.related = {0x3FFFFFFF, 14, (7u << 9) | (1 << 2) | 2 | 1};
        RecordWriter o(bit);
        Write(o, {Kind(0x86, 2)}, {m}, v);
        TLinkAllData d;
        ASSERT_TRUE(ParseAt(o, v, 0, d, kRoadRequestRelated));
        ASSERT_EQ(d.nbRelatedLinks, 3);
        EXPECT_EQ(d.aRelatedLinks[0].dwRef, -1);
        EXPECT_EQ(d.aRelatedLinks[0].dwTileId, kTile);
        EXPECT_EQ(d.aRelatedLinks[1].dwRef, 7);
        EXPECT_EQ(d.aRelatedLinks[2].dwRef, 7);
        EXPECT_EQ(d.aRelatedLinks[2].dwTileId, left);
        EXPECT_EQ(d.aRelatedLinks[2].wValue, 1);
        EXPECT_EQ(d.aRelatedLinks[2].nbFlag, 1);
        ASSERT_TRUE(ParseAt(o, v, 0, d, 0));
        EXPECT_EQ(d.nbRelatedLinks, 0); // read, not kept without the request
    }
}

TEST_F(LinkRoads, RoutingHolderEndNodes)
{
    for (bool bit : {false, true}) {
        CMapBaseValues v;
        InitValues(v, bit);
        RoadRecord m;
        m.chain = {{7, 8}, {20, 30}, {40, 50}};
        RecordWriter o(bit);
        Write(o, {Kind(0x86)}, {m}, v);
        CLinkRouteParser p(v, bit ? decoder.get() : nullptr);
        TLinkCursor c(TBitSpan(o.w.b.data(), o.w.b.size()), 0, bit ? decoder.get() : nullptr);
        TLinkParseState st;
        st.wRequest = kLinkRequestPosition;
        ASSERT_TRUE(p.ParseWithEndNodes(c, link, st, tile, 0));
        EXPECT_EQ(link.aEndNodes[0].x, tile.m_Rect.x0 + 7);
        EXPECT_EQ(link.aEndNodes[0].y, tile.m_Rect.y1 - 8);
        EXPECT_EQ(link.aEndNodes[1].x, tile.m_Rect.x0 + 40);
        EXPECT_EQ(c.BytesSince(0), o.w.b.size());
    }
}

TEST_F(LinkRoads, NameParts)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::pair<std::string, int>> names;
    } cases[] = {
        {u"0Main,,2B12", {{"Main", 0}, {"B12", 2}}},
        {u"\u0007Elm,3A1,Oak", {{"Oak", 0}, {"Elm", 0}, {"A1", 3}}},
        {u",,,", {}},
    };
    for (const Case& c : cases) {
        zp::vector<TLinkName> out;
        ASSERT_TRUE(SplitLinkNames(c.text, out));
        ASSERT_EQ(out.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(Utf8(out[i].strName.GetPtr()), c.names[i].first);
            EXPECT_EQ(out[i].nKind, c.names[i].second);
        }
    }
}

// A literal with its embedded terminators, without the closing one.
template <size_t N>
std::u16string Raw(const char16_t (&s)[N])
{
    return std::u16string(s, N - 1);
}

TEST_F(LinkRoads, NamePhonemes)
{
    // name text, terminator, tag text; the expected (name, kind, phoneme) per part
    struct Case
    {
        std::u16string text;
        std::vector<std::tuple<std::string, int, std::u16string>> names;
    } cases[] = {
        {Raw(u"0Main,2B12\0P[eng-USA-Latn](mAn)"),
         {std::make_tuple("Main", 0, std::u16string(u"S[eng-USA-Latn]Main\bP[eng-USA-Latn](mAn)")),
          std::make_tuple("B12", 2, std::u16string(u"R[eng-USA-Latn]B12"))}},
        {Raw(u"\u0007Elm\0S[deu-DEU-Latn]"),
         {std::make_tuple("Elm", 0, std::u16string(u"S[deu-DEU-Latn]Elm"))}},
        // no ']' in the tag (or one at its start): no phonemes
        {Raw(u"Oak\0P(x)"), {std::make_tuple("Oak", 0, std::u16string())}},
        {Raw(u"Oak\0]x"), {std::make_tuple("Oak", 0, std::u16string())}},
        {Raw(u"\0"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text.c_str()));
        std::u16string buffer = c.text + u'\0';
        zp::vector<TLinkName> out;
        ASSERT_TRUE(SplitLinkNames(buffer.c_str(), out, true));
        ASSERT_EQ(out.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(Utf8(out[i].strName.GetPtr()), std::get<0>(c.names[i]));
            EXPECT_EQ(out[i].nKind, std::get<1>(c.names[i]));
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(
                          out[i].strPhoneme.GetPtr())),
                      std::get<2>(c.names[i]));
        }
        // without the phoneme request the tag text is not looked at
        ASSERT_TRUE(SplitLinkNames(buffer.c_str(), out));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].strPhoneme.GetLength(), 0u);
    }
}

// --- the routing holder ---

class LinkHolders : public ReaderTest
{
protected:
    zp::shared_ptr<CDBReader> Open(const char* dir, const char* file)
    {
        utils.reset(new FakeLanguageUtils(FixtureDir(dir)));
        auto reader = zp::make_shared<CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        std::string path = root.Put(file, ReadFile(FixtureDir(dir) + "/" + file));
        EXPECT_TRUE(reader->Create(Wide(path).c_str(), nullptr));
        return reader;
    }
    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
};

TEST_F(LinkHolders, BufferComesFromAndReturnsToTheReadersPool)
{
    auto first = Open("grid-bit", "WM_7_409.map");
    auto second = zp::make_shared<CDBReader>(utils.get());
    second->SetWeakSelf(second);
    ASSERT_TRUE(first->GetBaseValues());
    uint32 before = first->GetBufferPool().GetUsedCount();
    {
        TLinkRoutingDataEx holder(first.get());
        ASSERT_TRUE(holder.IsBound());
        EXPECT_EQ(holder.dwElvCapacity, first->GetBaseValues()->LINK_MAX_SHAPE_POINTS);
        EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before + 1);
        holder.pElevation[holder.dwElvCapacity - 1] = 1.f;
        // a reader without base values gives no buffer; the first one's is back in its pool
        EXPECT_FALSE(holder.AttachReader(second));
        EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before);
        EXPECT_TRUE(holder.AttachReader(first));
        EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before + 1);
    }
    EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before);

    // a reader that no strong reference holds gives an unbound holder without a buffer
    CDBReader loose(utils.get());
    TLinkRoutingDataEx unbound(&loose);
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_EQ(unbound.pElevation, nullptr);
    EXPECT_TRUE(unbound.AttachReader(zp::shared_ptr<CDBReader>()));

    // the road holder: its points from the same pool, back when it goes
    {
        TLinkAllDataEx road(first);
        ASSERT_TRUE(road.IsBound());
        EXPECT_EQ(road.dwPointCapacity, first->GetBaseValues()->LINK_MAX_SHAPE_POINTS);
        EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before + 1);
        road.pPoints[road.dwPointCapacity - 1].x = 1;
        EXPECT_FALSE(road.AttachReader(second));
        EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before);
        EXPECT_TRUE(road.AttachReader(first.get()));
    }
    EXPECT_EQ(first->GetBufferPool().GetUsedCount(), before);
    TLinkAllDataEx looseRoad(&loose);
    EXPECT_FALSE(looseRoad.IsBound());
}

TEST_F(LinkHolders, SharedFormsReturnTheirBuffersWithTheLastReference)
{
    auto reader = Open("grid-bit", "WM_7_409.map");
    ASSERT_TRUE(reader->GetBaseValues());
    const uint32 before = reader->GetBufferPool().GetUsedCount();
    {
        // one block for the counts and the holder (ref_count_obj)
        zp::shared_ptr<TLinkAllDataEx> road = zp::make_shared<TLinkAllDataEx>(reader);
        zp::shared_ptr<TLinkRoutingDataEx> route = zp::make_shared<TLinkRoutingDataEx>(reader);
        ASSERT_TRUE(road && route && road->IsBound() && route->IsBound());
        EXPECT_EQ(reader->GetBufferPool().GetUsedCount(), before + 2);
        zp::shared_ptr<TLinkAllDataEx> second = road;
        road.reset();
        EXPECT_EQ(reader->GetBufferPool().GetUsedCount(), before + 2);
        second.reset();
        EXPECT_EQ(reader->GetBufferPool().GetUsedCount(), before + 1);
    }
    EXPECT_EQ(reader->GetBufferPool().GetUsedCount(), before);
}

// --- per-link reads through the reader ---

class LinkReads : public LinkHolders
{
};

TEST_F(LinkReads, SlavesFarFromTheirMasterAndLongRecords)
{
    const char* fixtures[][2] = {{"grid-byte", "WM_7_271.map"}, {"grid-bit", "WM_7_409.map"}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        TileData().clear();
        RemovedTiles().clear();
        auto reader = Open(f[0], f[1]);
        ASSERT_TRUE(reader->GetBaseValues());
        const CMapBaseValues& v = *reader->GetBaseValues();
        const bool bit = reader->GetLinksDecoder() != nullptr;
        TTileHeader tile;
        tile.m_uiID = kTile;
        ASSERT_TRUE(qttools::TileIdToRect(v.m_LevelTileSizes, kTile, tile.m_Rect));
        // a master with slaves, records long enough to push its slave out of a first window,
        // the slave, and one more master with a long chain
        RoadRecord master, filler, slave, longChain;
        master.chain = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 5}, {50, 9}};
        master.own = 4;
        filler.chain.assign(40, {5, 5});
        slave.master = false;
        slave.position = 3;
        slave.count = 3;
        for (int i = 0; i < 90; ++i)
            longChain.chain.push_back({1000 + 37 * i, 2000 + (i % 7) * 300});
        RecordWriter o(bit);
        o.widthA = 20; // the writer's links decoder
        o.widthB = 30;
        RouteRecord m;
        m.header = {0x86};
        std::vector<uint32_t> at;
        at.push_back(o.Align());
        WriteRoute(o, m, v);
        WriteRoad(o, master, 0, v);
        at.push_back(o.Align());
        WriteRoute(o, m, v);
        WriteRoad(o, filler, 0, v);
        at.push_back(o.Align());
        slave.distance = at[2];
        RouteRecord s = m;
        s.header = {0x06};
        WriteRoute(o, s, v);
        WriteRoad(o, slave, 0, v);
        at.push_back(o.Align());
        WriteRoute(o, m, v);
        WriteRoad(o, longChain, 0, v);
        o.Align();
        ASSERT_GT(at[2], 64u);
        TileData()[{kTile, KMapDataLinks}] = o.w.b;

        TReaderCustomization custom;
        TLinkRoutingDataEx route(reader);
        ASSERT_TRUE(reader->ReadLinkRoute(kTile, at[2], route, kLinkRequestPosition, custom, 0));
        EXPECT_TRUE(reader->GetLastReadSucceeded());
        EXPECT_EQ(route.aEndNodes[0].x, tile.m_Rect.x0 + 30);
        EXPECT_EQ(route.aEndNodes[1].x, tile.m_Rect.x0 + 50);
        EXPECT_EQ(route.aEndNodes[1].y, tile.m_Rect.y1 - 9);
        EXPECT_EQ(route.dwOffset, at[2]);

        std::vector<zp::WgsPoint> pts(200);
        TLinkAllData road;
        road.pPoints = pts.data();
        road.dwPointCapacity = 200;
        EXPECT_EQ(reader->ReadLinkDraw(kTile, at[3], road, 0, custom, 0),
                  static_cast<int32>(o.w.b.size() - at[3]));
        ASSERT_EQ(road.nNumPoints, 90);
        EXPECT_EQ(pts[89].x, tile.m_Rect.x0 + 1000 + 37 * 89);
        EXPECT_TRUE(RemovedTiles().empty());

        // a record cut short is refused and its tile reported; a missing tile is no failure
        TileData()[{kTile, KMapDataLinks}].resize(at[3] + 20);
        EXPECT_EQ(reader->ReadLinkDraw(kTile, at[3], road, 0, custom, 0), -1);
        EXPECT_FALSE(RemovedTiles().empty());
        EXPECT_EQ(reader->ReadLinkDraw(kTile + 1, 0, road, 0, custom, 0), 0);
        EXPECT_FALSE(reader->GetLastReadSucceeded());
        EXPECT_TRUE(reader->ReadLinkRoute(kTile + 1, 0, route, 0, custom, 0));

        // the stream forms: bit-coded maps only, never reporting the tile
        RemovedTiles().clear();
        EXPECT_FALSE(reader->ReadLinkDrawStream(kTile, at[3], road, 0, custom, 0));
        // (the end nodes come from the road part, which the cut leaves short)
        EXPECT_FALSE(
            reader->ReadLinkRouteStream(kTile, at[3], route, kLinkRequestPosition, custom, 0));
        EXPECT_FALSE(reader->ReadLinkDrawStream(kTile + 1, 0, road, 0, custom, 0));
        EXPECT_TRUE(RemovedTiles().empty());
        TileData()[{kTile, KMapDataLinks}] = o.w.b;
        EXPECT_EQ(reader->ReadLinkDrawStream(kTile, at[3], road, 0, custom, 0), bit);
        EXPECT_EQ(reader->ReadLinkRouteStream(kTile, at[2], route, kLinkRequestPosition, custom, 0),
                  bit);
        if (bit) {
            EXPECT_EQ(road.nNumPoints, 90);
            EXPECT_EQ(route.aEndNodes[0].x, tile.m_Rect.x0 + 30);
        }
    }
}

TEST_F(LinkReads, CallerRecordsBoundEveryRead)
{
    const char* fixtures[][2] = {{"grid-byte", "WM_7_271.map"}, {"grid-bit", "WM_7_409.map"}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        TileData().clear();
        RemovedTiles().clear();
        auto reader = Open(f[0], f[1]);
        ASSERT_TRUE(reader->GetBaseValues());
        const CMapBaseValues& v = *reader->GetBaseValues();
        const bool bit = reader->GetLinksDecoder() != nullptr;
        // a master with two slaves, then a master of its own
        RoadRecord master, first, second, plain;
        master.chain = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 5}, {50, 9}};
        master.own = 3;
        master.name = 77;
        first.master = false;
        first.position = 2;
        first.count = 2;
        second = first;
        second.position = 3;
        second.count = 3;
        plain.chain = {{100, 100}, {200, 300}, {250, 350}};
        std::vector<RouteRecord> routes(4);
        for (size_t i = 0; i < routes.size(); ++i)
            routes[i].header = {uint8_t(i == 1 || i == 2 ? 0x06 : 0x86)};
        routes[0].content = 0x20;
        auto write = [&](RecordWriter& o) {
            std::vector<uint32_t> at;
            std::vector<RoadRecord> roads = {master, first, second, plain};
            for (size_t i = 0; i < roads.size(); ++i) {
                at.push_back(o.Align());
                WriteRoute(o, routes[i], v);
                WriteRoad(o, roads[i], routes[i].content, v);
            }
            o.Align();
            return at;
        };
        RecordWriter probe(bit);
        probe.widthA = 20; // the writer's links decoder
        probe.widthB = 30;
        std::vector<uint32_t> at = write(probe);
        first.distance = at[1];
        second.distance = at[2];
        RecordWriter o(bit);
        o.widthA = 20;
        o.widthB = 30;
        ASSERT_EQ(write(o), at);
        const Bytes area = o.w.b;
        TileData()[{kTile, KMapDataLinks}] = area;

        TReaderCustomization custom;
        TLinkAllDataEx read(reader), held(reader);
        TLinkRecordData whole;
        whole.pData = area.data();
        whole.dwSize = static_cast<uint32>(area.size());
        for (size_t i = 0; i < at.size(); ++i) {
            SCOPED_TRACE(i);
            const int32 length = reader->ReadLinkDraw(kTile, at[i], read, kRoadRequestFlags,
                                                      custom, 0);
            ASSERT_GT(length, 0);
            ASSERT_EQ(reader->ReadLinkDraw(kTile, at[i], &whole, held, kRoadRequestFlags, nullptr,
                                           custom, 0),
                      length);
            ASSERT_EQ(held.nNumPoints, read.nNumPoints);
            for (int32 k = 0; k < read.nNumPoints; ++k)
                EXPECT_EQ(held.pPoints[k], read.pPoints[k]) << k;
            EXPECT_EQ(held.dwNameOffset, read.dwNameOffset);
            EXPECT_EQ(held.dwDrawFlags, read.dwDrawFlags);
            EXPECT_EQ(held.dwRouteFlags, read.dwRouteFlags);
        }
        EXPECT_EQ(held.nNumPoints, 3);

        // runs that miss the record or a slave's master fail without reporting the tile; each
        // run in a block of its own, so a read past it is caught
        struct Run
        {
            const char* name;
            uint32 from, to; // area bytes [from, to)
            uint32 record;
            int32 want; // -1, or the record's index whose length is expected
        } runs[] = {
            {"a slave with its master", at[0], at[3], 2, 2},
            {"a slave without its master", at[1], at[3], 2, -1},
            {"a master alone", at[3], static_cast<uint32>(area.size()), 3, 3},
            {"the record cut short", at[3], static_cast<uint32>(area.size()) - 1, 3, -1},
            {"a record before the run", at[2], at[3], 1, -1},
            {"a record after the run", at[0], at[3], 3, -1},
            {"an empty run", at[1], at[1], 1, -1},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.name);
            Bytes copy(area.begin() + r.from, area.begin() + r.to);
            TLinkRecordData part;
            part.pData = copy.empty() ? nullptr : copy.data();
            part.dwSize = static_cast<uint32>(copy.size());
            part.dwBase = r.from;
            const int32 want =
                r.want < 0 ? -1
                           : static_cast<int32>((r.want + 1 < static_cast<int32>(at.size())
                                                     ? at[r.want + 1]
                                                     : area.size()) -
                                                at[r.want]);
            EXPECT_EQ(reader->ReadLinkDraw(kTile, at[r.record], &part, held, 0, nullptr, custom,
                                           0),
                      want);
        }
        EXPECT_TRUE(RemovedTiles().empty());

        // a damaged master in records reaching the area's end: the tile is reported
        Bytes damaged = area;
        damaged[at[0]] = 0xFF;
        TLinkRecordData all;
        all.pData = damaged.data();
        all.dwSize = static_cast<uint32>(damaged.size());
        EXPECT_EQ(reader->ReadLinkDraw(kTile, at[1], &all, held, 0, nullptr, custom, 0), -1);
        EXPECT_EQ(RemovedTiles().size(), 1u);
        // a missing tile header is no failure
        EXPECT_EQ(reader->ReadLinkDraw(kTile + 1, 0, &whole, held, 0, nullptr, custom, 0), 0);
        EXPECT_FALSE(reader->GetLastReadSucceeded());
    }
}

} // namespace

namespace {

TEST_F(LinkReads, NamedReferencesWithTheirNames)
{
    auto reader = Open("grid-bit", "WM_7_409.map");
    ASSERT_TRUE(reader->GetBaseValues());
    const CMapBaseValues& v = *reader->GetBaseValues();
    const std::string dir = FixtureDir("grid-bit");
    TileData()[{v.GetDataTileId(kTile, 5), KMapDataStrings}] = ReadFile(dir + "/strings.bin");
    // the first string record's English text
    uint32 offset = 0;
    std::string text;
    for (const auto& row : ReadTsv(dir + "/strings.tsv"))
        if (row.size() >= 3 && row[1] == "eng") {
            offset = static_cast<uint32>(std::stoul(row[0]));
            text = row[2];
            break;
        }
    ASSERT_FALSE(text.empty());
    RoadRecord master;
    master.chain = {{1, 1}, {2, 2}};
    master.named = {{offset << 1, 5 << 1}, {(offset << 1) | 1, 0x3FFFFFFF}};
    RecordWriter o(true);
    o.widthA = 20;
    o.widthB = 30;
    RouteRecord r;
    r.header = {0x86};
    r.content = 0x40;
    WriteRoute(o, r, v);
    WriteRoad(o, master, r.content, v);
    o.Align();
    TileData()[{kTile, KMapDataLinks}] = o.w.b;
    TReaderCustomization custom;
    TLinkAllDataEx road(reader);
    for (uint16 request :
         {uint16(kRoadRequestNamedRefs | kRoadRequestStrings),
          uint16(kRoadRequestNamedRefs | kRoadRequestStrings | kRoadRequestPhoneme)}) {
        SCOPED_TRACE(request);
        ASSERT_GT(reader->ReadLinkDraw(kTile, 0, road, request, custom, 0), 0);
        ASSERT_EQ(road.nbNamedRefs, 2);
        EXPECT_EQ(road.aNamedRefs[0].dwRef, 5);
        EXPECT_EQ(road.aNamedRefs[0].dwNameOffset, offset);
        EXPECT_EQ(road.aNamedRefs[1].dwRef, -1);
        EXPECT_EQ(road.aNamedRefs[1].wValue, 77);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::u16string(
                          reinterpret_cast<const char16_t*>(road.aNamedRefs[i].strName.GetPtr())),
                      Wide(text));
    }
    // without strings the references keep only their offsets
    ASSERT_GT(reader->ReadLinkDraw(kTile, 0, road, kRoadRequestNamedRefs, custom, 0), 0);
    EXPECT_EQ(road.nbNamedRefs, 2);
}

} // namespace
