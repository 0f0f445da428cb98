// Link draw records: the detailed loader (masters, slaves from their master's chain, flags,
// names and countries, the address position, the section's bounds) and the upper loader (flag
// byte, carried draw type and extension value, level shift, clamping) in both encodings.

#include "DBReaderTestSupport.h"
#include "LinkRecordBuilder.h"

#include "DBReader/MapDBReader_Link.h"

#include <deque>
#include <memory>

using namespace dbtest;

namespace {

using Bytes = std::vector<uint8_t>;

// Collects what a load hands over; the points live in its arena.
class TCollector : public ILinksProvider, public IAllocator
{
public:
    bool Reserve(uint32 count) override
    {
        reserved = count;
        return true;
    }
    TDrawLink* GetLink(uint32 index) override
    {
        return index < links.size() ? &links[index] : nullptr;
    }
    TDrawLink* GetStartLink(uint32) override { return nullptr; }
    TDrawLink* NewLink() override
    {
        links.emplace_back();
        return &links.back();
    }
    void AddLinkGroup(uint32 index, uint32 count) override { groups.push_back({index, count}); }
    void BeginTile(const TTileHeader& header, const uint8*, const TReaderCustomization&) override
    {
        tile = header.m_uiID;
    }
    void LinkDone(TDrawLink* link) override { done.push_back(link); }
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(bytes, 0xAB); // the reader zeroes what it takes
        return blocks.back().data();
    }

    std::deque<TDrawLink> links;
    std::vector<TDrawLink*> done;
    std::vector<std::pair<uint32, uint32>> groups;
    std::deque<Bytes> blocks;
    uint32 reserved = 0, tile = 0;
};

class LinkDraw : public ReaderTest
{
protected:
    void Open(bool bitCoded)
    {
        const char* dir = bitCoded ? "grid-bit" : "grid-byte";
        utils.reset(new FakeLanguageUtils(FixtureDir(dir)));
        reader = zp::make_shared<CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        const char* file = bitCoded ? "WM_7_409.map" : "WM_7_271.map";
        std::string path = root.Put(file, ReadFile(FixtureDir(dir) + "/" + file));
        ASSERT_TRUE(reader->Create(Wide(path).c_str(), nullptr));
        ASSERT_TRUE(reader->GetBaseValues());
        ASSERT_EQ(reader->GetLinksDecoder() != nullptr, bitCoded);
    }
    const CMapBaseValues& Values() const { return *reader->GetBaseValues(); }
    TTileHeader Header(uint32 tileId, uint32 section, uint32 size, uint32 start = 0)
    {
        TTileHeader h;
        h.m_uiID = tileId;
        qttools::TTileXY xy;
        EXPECT_TRUE(qttools::DecodeTileId(tileId, xy));
        h.m_Level = static_cast<uint8>(xy.level);
        EXPECT_TRUE(qttools::TileIdToRect(Values().m_LevelTileSizes, tileId, h.m_Rect));
        h.m_Flags = 1u << section;
        h.m_Sizes[section] = size;
        h.m_Extra = static_cast<uint8>(start);
        return h;
    }
    RecordWriter Writer(bool bit)
    {
        RecordWriter o(bit);
        o.widthA = 20; // the writer's links decoder
        o.widthB = 30;
        return o;
    }

    TempRoot root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    TReaderCustomization custom;
    TCollector out;
    const uint32 kTile = qttools::MakeTileId(2100, 1500, 12);
};

RouteRecord Route(uint8_t header, uint32_t content, uint32_t w = 0)
{
    RouteRecord r;
    r.header = {header};
    r.content = content;
    r.w = w;
    return r;
}

// The detailed section: group words, then the records.
struct DetailedSection
{
    Bytes bytes;
    uint32 start = 0;
    std::vector<uint32_t> offsets;
};

DetailedSection Detailed(RecordWriter& o, const std::vector<RouteRecord>& routes,
                         std::vector<RoadRecord> roads, const CMapBaseValues& v,
                         const Bytes& groups)
{
    DetailedSection s;
    for (size_t i = 0; i < routes.size(); ++i) {
        s.offsets.push_back(o.Align());
        if (!roads[i].master)
            roads[i].distance = s.offsets[i] - s.offsets[roads[i].distance];
        WriteRoute(o, routes[i], v);
        WriteRoad(o, roads[i], routes[i].content, v);
    }
    o.Align();
    s.bytes = groups;
    s.start = static_cast<uint32>(groups.size());
    s.bytes.insert(s.bytes.end(), o.w.b.begin(), o.w.b.end());
    return s;
}

TEST_F(LinkDraw, MastersSlavesFlagsNamesAndCountries)
{
    // a master (chain of 6, own 4, named, bridge, one-way, tunnel) with a slave at the chain's
    // end and an inverted slave; an inverted master with its slave; a named master of another
    // admin area; a plain master without a name
    const std::vector<std::pair<int64_t, int64_t>> chain = {{0, 0},  {10, 0}, {20, 0},
                                                            {30, 0}, {40, 5}, {50, 9}};
    for (bool bit : {false, true}) {
        SCOPED_TRACE(bit ? "bit" : "byte");
        Open(bit);
        if (HasFatalFailure())
            return;
        const uint32 parent = Values().GetDataTileId(kTile, 5);
        TileData()[{parent, KMapDataAdminAreas}] = {0, 0, 7, 0, 9, 0};
        RoadRecord master, slave, flipped, inverted, itsSlave, other, plain;
        master.r = 0x8000;
        master.chain = chain;
        master.own = 4;
        master.name = 1234;
        master.g = 4; // admin record at offset 2: country 7
        slave.master = false;
        slave.distance = 0; // index of the master (Detailed turns it into a distance)
        slave.position = 3;
        slave.count = 3;
        flipped = slave;
        flipped.position = 4;
        flipped.count = 2;
        inverted.chain = chain;
        inverted.own = 4;
        inverted.name = 77;
        inverted.g = 4;
        itsSlave = slave;
        itsSlave.distance = 3;
        other.chain = {{100, 100}, {200, 300}};
        other.name = 99;
        other.g = 8; // offset 4: country 9
        plain.chain = {{5, 5}, {6, 6}, {7, 8}};
        RecordWriter o = Writer(bit);
        DetailedSection s =
            Detailed(o,
                     {Route(0x86, 0x20, 0x2001), Route(0x06, 0), Route(0x06, 0x80),
                      Route(0x86, 0xA0), Route(0x06, 0), Route(0x86, 0x20, 0x1002), Route(0x86, 0)},
                     {master, slave, flipped, inverted, itsSlave, other, plain}, Values(),
                     {0x09, 0x0F, 0x08}); // 2 (more), 3 (restart, more), 2
        TTileHeader h = Header(kTile, 6, static_cast<uint32>(s.bytes.size()), s.start);
        custom.m_pAllocator = &out;
        ASSERT_TRUE(reader->LoadTileDetailedLinks(h, s.bytes.data(), custom, out));
        EXPECT_TRUE(RemovedTiles().empty());
        EXPECT_EQ(out.tile, kTile);
        EXPECT_EQ(out.groups, (std::vector<std::pair<uint32, uint32>>{{0, 2}, {0, 3}, {1, 2}}));
        EXPECT_EQ(out.reserved, 7u);
        ASSERT_EQ(out.done.size(), 7u);
        const TTileHeader& t = h;
        auto x = [&](int64_t u) { return static_cast<int32>(t.m_Rect.x0 + u); };
        auto y = [&](int64_t v) { return static_cast<int32>(t.m_Rect.y1 - v); };

        const TDrawLink& m = out.links[0];
        EXPECT_EQ(m.m_uiOffset, s.offsets[0]);
        EXPECT_EQ(m.m_uiTileId, kTile);
        EXPECT_EQ(m.m_uiFlags, TDrawLink::KMaster | TDrawLink::KBridge | TDrawLink::KTunnel |
                                   TDrawLink::KOneWayFromTo);
        EXPECT_EQ(m.m_uiChainPoints, 6);
        ASSERT_EQ(m.m_uiNumPoints, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m.m_pPoints[i].x, x(chain[i].first)) << i;
        EXPECT_EQ(m.m_uiNameOffset, 1234u);
        EXPECT_EQ(m.m_uiAdminRef, 5u);
        EXPECT_EQ(m.m_nbCountry, 7);
        EXPECT_EQ(m.m_nbSlaves, 2);
        EXPECT_EQ(m.m_rcBounds[0], x(0));
        EXPECT_EQ(m.m_rcBounds[2], x(30));
        EXPECT_EQ(m.m_uiAddressPos, 0xFFFFFFFFu);

        // the slave at position 3 starts at the master's end point
        const TDrawLink& sl = out.links[1];
        EXPECT_EQ(sl.m_uiFlags & TDrawLink::KMaster, 0u);
        ASSERT_EQ(sl.m_uiNumPoints, 3);
        EXPECT_EQ(sl.m_pPoints[0].x, x(30));
        EXPECT_EQ(sl.m_pPoints[2].x, x(50));
        EXPECT_EQ(sl.m_pPoints[2].y, y(9));
        EXPECT_EQ(sl.m_uiNameOffset, 1234u);
        EXPECT_EQ(sl.m_uiAdminRef, 5u);
        EXPECT_EQ(sl.m_nbCountry, 7);
        EXPECT_EQ(sl.m_rcBounds[1], y(9));
        EXPECT_EQ(sl.m_rcBounds[3], y(0));
        // its own F bit 7: points reversed
        const TDrawLink& fl = out.links[2];
        EXPECT_EQ(fl.m_uiFlags, TDrawLink::KInverted);
        ASSERT_EQ(fl.m_uiNumPoints, 2);
        EXPECT_EQ(fl.m_pPoints[0].x, x(50));
        EXPECT_EQ(fl.m_pPoints[1].x, x(40));

        // the inverted master: chain held reversed, own points in link direction
        const TDrawLink& inv = out.links[3];
        EXPECT_EQ(inv.m_uiFlags, TDrawLink::KMaster | TDrawLink::KInverted);
        ASSERT_EQ(inv.m_uiNumPoints, 4);
        EXPECT_EQ(inv.m_pPoints[0].x, x(30));
        EXPECT_EQ(inv.m_pPoints[3].x, x(0));
        EXPECT_EQ(inv.m_pPoints[-1].x, x(40)); // the chain beyond lies in front
        EXPECT_EQ(inv.m_nbSlaves, 1);
        EXPECT_EQ(inv.m_nbCountry, 7); // the same admin value: no new look-up
        const TDrawLink& is = out.links[4];
        ASSERT_EQ(is.m_uiNumPoints, 3);
        EXPECT_EQ(is.m_pPoints[0].x, x(30)); // chain order, whatever the master's storage
        EXPECT_EQ(is.m_pPoints[2].x, x(50));
        EXPECT_EQ(is.m_uiNameOffset, 77u);

        const TDrawLink& ot = out.links[5];
        EXPECT_EQ(ot.m_uiFlags,
                  TDrawLink::KMaster | TDrawLink::KTollway | TDrawLink::KOneWayToFrom);
        EXPECT_EQ(ot.m_nbCountry, 9);
        EXPECT_EQ(ot.m_uiAdminRef, 9u);
        const TDrawLink& pl = out.links[6];
        EXPECT_EQ(pl.m_uiNameOffset, 0xFFFFFFFFu);
        EXPECT_EQ(pl.m_nbCountry, 9); // unnamed: the previous country stays
        EXPECT_EQ(pl.m_uiAdminRef, 1u);
        EXPECT_EQ(pl.m_rcBounds[2], x(7));
        EXPECT_EQ(pl.m_rcBounds[1], y(8));
        out = TCollector();
    }
}

TEST_F(LinkDraw, DetailedSectionsThatFail)
{
    RoadRecord plain, inverted, slave, far, longName;
    plain.chain = {{1, 1}, {2, 2}, {3, 3}};
    inverted = plain;
    slave.master = false;
    slave.position = 1;
    slave.count = 2;
    far = slave;
    far.position = 2;
    far.count = 2; // chain points 2 and 3 of a chain of 3
    longName = plain;
    longName.name = 0x1000000;
    struct Case
    {
        const char* name;
        std::vector<RouteRecord> routes;
        std::vector<RoadRecord> roads;
        int extra; // bytes added after the records
        bool ok;
    } cases[] = {
        {"one master", {Route(0x86, 0)}, {plain}, 0, true},
        {"one byte more than the records", {Route(0x86, 0)}, {plain}, 1, false},
        {"inverted without slaves", {Route(0x86, 0x80)}, {inverted}, 0, false},
        {"slave first", {Route(0x06, 0)}, {slave}, 0, false},
        {"slave past the chain", {Route(0x86, 0), Route(0x06, 0)}, {plain, far}, 0, false},
        {"name offset above 24 bits", {Route(0x86, 0x20)}, {longName}, 0, false},
    };
    for (bool bit : {false, true}) {
        Open(bit);
        if (HasFatalFailure())
            return;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bit ? " bit" : " byte"));
            RemovedTiles().clear();
            out = TCollector();
            RecordWriter o = Writer(bit);
            Bytes groups = {static_cast<uint8_t>(c.routes.size() << 2)};
            DetailedSection s = Detailed(o, c.routes, c.roads, Values(), groups);
            s.bytes.resize(s.bytes.size() + static_cast<size_t>(c.extra), 0);
            TTileHeader h = Header(kTile, 6, static_cast<uint32>(s.bytes.size()), s.start);
            custom.m_pAllocator = &out;
            EXPECT_EQ(reader->LoadTileDetailedLinks(h, s.bytes.data(), custom, out), c.ok);
            EXPECT_EQ(RemovedTiles().empty(), c.ok);
        }
    }

    // group words summing to no records: a section of just its prefix loads
    Open(false);
    Bytes empty = {0x01, 0x00};
    out.links.clear();
    TTileHeader h = Header(kTile, 6, 2, 2);
    ASSERT_TRUE(reader->LoadTileDetailedLinks(h, empty.data(), custom, out));
    EXPECT_TRUE(out.links.empty());
    EXPECT_EQ(out.groups.back(), (std::pair<uint32, uint32>{1, 0}));
    // without an allocator nothing is loaded and the tile stays
    RemovedTiles().clear();
    TReaderCustomization none;
    EXPECT_FALSE(reader->LoadTileDetailedLinks(h, empty.data(), none, out));
    EXPECT_TRUE(RemovedTiles().empty());
}

// An upper link record: flag byte, optional extension byte, count - 2, optional extension
// value, points as offsets, optional name value.
struct UpperRecord
{
    uint32_t flags = 0;
    int ext = -1; // the extension byte; -1: none
    uint32_t extValue = 0;
    std::vector<std::pair<int64_t, int64_t>> points;
    uint32_t name = 0;
};

Bytes UpperSection(RecordWriter& o, const std::vector<UpperRecord>& records)
{
    o.Leb(records.size());
    for (const UpperRecord& r : records) {
        o.Align();
        o.Small(r.flags | (r.ext >= 0 ? 0x10u : 0u));
        if (r.ext >= 0)
            o.Small(static_cast<uint32_t>(r.ext));
        o.Varint(r.points.size() - 2);
        if (r.ext >= 0 && (r.ext & 1))
            o.Varint(r.extValue);
        WritePoints(o, r.points);
        if (r.flags & 1)
            o.Varint(r.name);
    }
    o.Align();
    return o.w.b;
}

TEST_F(LinkDraw, UpperLinks)
{
    for (bool bit : {false, true}) {
        SCOPED_TRACE(bit ? "bit" : "byte");
        Open(bit);
        if (HasFatalFailure())
            return;
        custom.m_pAllocator = &out;
        UpperRecord a, b, c;
        a.flags = 0x01 | 0x02 | 0x40 | 0x20; // name, tollway, one-way, tunnel
        a.ext = (9 << 1) | 1;
        a.extValue = 0x1234; // its low byte is kept
        a.points = {{10, 20}, {30, 25}, {5, 5}};
        a.name = (500 << 1) | 1;
        b.flags = 0x04 | 0x08 | 0x80; // bridge, in construction, one-way back; no ext. byte
        b.points = {{0, 0}, {1 << 17, 1 << 17}}; // beyond the tile, within the prefix codes
        c.ext = 3 << 1;                          // draw type 3, the extension value carried
        c.points = {{1, 1}, {2, 2}};
        for (uint32 shift : {0u, 2u}) {
            SCOPED_TRACE(shift);
            out = TCollector();
            const uint32 tile = qttools::MakeTileId(2100 >> shift, 1500 >> shift, 12 - shift);
            RecordWriter o = Writer(bit);
            Bytes s = UpperSection(o, {a, b, c});
            TTileHeader h = Header(tile, 2, static_cast<uint32>(s.size()));
            ASSERT_TRUE(reader->LoadTileUpperLinks(h, s.data(), custom, out));
            ASSERT_EQ(out.done.size(), 3u);
            EXPECT_EQ(out.groups.size(), shift == 0 ? 1u : 0u);
            const qttools::TTileRect& r = h.m_Rect;
            const TDrawLink& la = out.links[0];
            EXPECT_EQ(la.m_uiOffset, 0u);
            EXPECT_EQ(la.m_uiTileId, tile);
            EXPECT_EQ(la.m_uiFlags, TDrawLink::KNameFlag | TDrawLink::KTollway |
                                        TDrawLink::KOneWayFromTo | TDrawLink::KTunnel |
                                        (shift == 0 ? TDrawLink::KMaster : 0u));
            EXPECT_EQ(la.m_nbDrawType, 9);
            EXPECT_EQ(la.m_nbCountry, 0x34);
            EXPECT_EQ(la.m_uiNameOffset, 500u);
            ASSERT_EQ(la.m_uiNumPoints, 3);
            EXPECT_EQ(la.m_uiChainPoints, shift == 0 ? 3 : 0);
            EXPECT_EQ(la.m_pPoints[1].x, r.x0 + (30 << shift));
            EXPECT_EQ(la.m_pPoints[1].y, r.y1 - (25 << shift));
            EXPECT_EQ(la.m_rcBounds[0], r.x0 + (5 << shift));
            EXPECT_EQ(la.m_rcBounds[3], r.y1 - (5 << shift));
            // far outside the tile: clamped onto its border
            const TDrawLink& lb = out.links[1];
            EXPECT_GT(lb.m_uiOffset, 0u);
            EXPECT_EQ(lb.m_uiFlags & ~TDrawLink::KMaster,
                      TDrawLink::KBridge | TDrawLink::KInConstruction | TDrawLink::KOneWayToFrom);
            EXPECT_EQ(lb.m_nbDrawType, 9);
            EXPECT_EQ(lb.m_nbCountry, 0x34);
            EXPECT_EQ(lb.m_uiNameOffset, 0xFFFFFFFFu);
            EXPECT_EQ(lb.m_pPoints[1].x, r.x1);
            EXPECT_EQ(lb.m_pPoints[1].y, r.y0);
            const TDrawLink& lc = out.links[2];
            EXPECT_EQ(lc.m_nbDrawType, 3);
            EXPECT_EQ(lc.m_nbCountry, 0x34);
        }
        // the first record without an extension byte: draw type 255, extension value 0
        {
            out = TCollector();
            RecordWriter o2 = Writer(bit);
            Bytes s2 = UpperSection(o2, {b});
            TTileHeader h = Header(kTile, 2, static_cast<uint32>(s2.size()));
            ASSERT_TRUE(reader->LoadTileUpperLinks(h, s2.data(), custom, out));
            EXPECT_EQ(out.links[0].m_nbDrawType, 255);
            EXPECT_EQ(out.links[0].m_nbCountry, 0);
        }
        // too many points; a byte too many; cut short: the tile is reported
        UpperRecord many;
        many.points.assign(Values().LINK_MAX_SHAPE_POINTS + 1, {1, 1});
        RecordWriter o1 = Writer(bit), o2 = Writer(bit), o3 = Writer(bit);
        Bytes tooMany = UpperSection(o1, {many});
        Bytes longer = UpperSection(o2, {a});
        longer.push_back(0);
        Bytes shorter = UpperSection(o3, {a, b});
        shorter.resize(shorter.size() - 1);
        for (Bytes* s : {&tooMany, &longer, &shorter}) {
            RemovedTiles().clear();
            out = TCollector();
            TTileHeader h = Header(kTile, 2, static_cast<uint32>(s->size()));
            EXPECT_FALSE(reader->LoadTileUpperLinks(h, s->data(), custom, out));
            EXPECT_EQ(RemovedTiles(), std::vector<uint32_t>{kTile});
        }
    }
}

} // namespace

namespace {

// An address block: points (dx, dy, E) and ranges (four offsets, four numbers).
std::function<void(RecordWriter&)> AddressBlock(std::vector<std::vector<int64_t>> points,
                                                std::vector<std::vector<int64_t>> ranges)
{
    return [points, ranges](RecordWriter& o) {
        o.Varint(points.size());
        for (const auto& p : points) {
            o.Signed(p[0]);
            o.Signed(p[1]);
            o.Varint(static_cast<uint64_t>(p[2]));
        }
        o.Varint(ranges.size());
        for (const auto& r : ranges) {
            for (int i = 0; i < 4; ++i)
                o.Signed(r[i]);
            for (int i = 4; i < 8; ++i)
                o.Varint(static_cast<uint64_t>(r[i]));
        }
    };
}

TEST_F(LinkDraw, AddressPositionsAndBlocks)
{
    Open(true);
    if (HasFatalFailure())
        return;
    RoadRecord plain, withAddresses, slave;
    plain.chain = {{1, 1}, {2, 2}};
    withAddresses.chain = {{100, 200}, {300, 200}, {500, 250}};
    withAddresses.own = 2;
    // E = 24: the number 12; a range north of the link
    withAddresses.address =
        AddressBlock({{5, -7, 24}, {-3, 4, 2 * 99999}}, {{0, 10, 200, 0, 1, 19, 2, 20}});
    slave.master = false;
    slave.distance = 1;
    slave.position = 1;
    slave.count = 2;
    slave.address = AddressBlock({}, {{1, 1, 1, 1, 7, 7, 8, 8}});
    RecordWriter o = Writer(true);
    DetailedSection s = Detailed(o, {Route(0x86, 0), Route(0x86, 0x10), Route(0x06, 0x10)},
                                 {plain, withAddresses, slave}, Values(), {0x0C});
    TTileHeader h = Header(kTile, 6, static_cast<uint32>(s.bytes.size()), s.start);
    custom.m_pAllocator = &out;
    ASSERT_TRUE(reader->LoadTileDetailedLinks(h, s.bytes.data(), custom, out));
    ASSERT_EQ(out.links.size(), 3u);
    EXPECT_EQ(out.links[0].m_uiAddressPos, 0xFFFFFFFFu);
    const TBitSpan span(s.bytes.data(), s.bytes.size());
    const zp::WgsPoint first[2] = {{h.m_Rect.x0 + 100, h.m_Rect.y1 - 200},
                                   {h.m_Rect.x0 + 100, h.m_Rect.y1 - 200}};
    TAddressOutput block[2];
    for (int k = 1; k <= 2; ++k) {
        const TDrawLink& l = out.links[k];
        ASSERT_NE(l.m_uiAddressPos, 0xFFFFFFFFu);
        // the block at byte m_uiAddressPos / 8 + m_uiOffset of the section, bit
        // m_uiAddressPos & 7
        TLinkCursor c(span, uint64(l.m_uiOffset) * 8 + l.m_uiAddressPos, reader->GetLinksDecoder());
        ASSERT_TRUE(reader->ReadAddressBlock(c, kTile, first[k - 1], &block[k - 1], custom));
    }
    ASSERT_EQ(block[0].vPoints.size(), 2u);
    EXPECT_EQ(block[0].vPoints[0].x, first[0].x + 5);
    EXPECT_EQ(block[0].vPoints[0].y, first[0].y - 7);
    EXPECT_EQ(GetAddressNumber(block[0].vPoints[0]), 12u);
    EXPECT_EQ(block[0].vPoints[1].nNumber, 99999u);
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(block[0].vPoints[1].strLabel.GetPtr())),
        u"99999");
    ASSERT_EQ(block[0].vRanges.size(), 1u);
    EXPECT_EQ(block[0].vRanges[0].aPoints[0].y, first[0].y + 10);
    EXPECT_EQ(block[0].vRanges[0].aPoints[1].x, first[0].x + 200);
    EXPECT_EQ(block[0].vRanges[0].nLast1, 19u);
    EXPECT_EQ(block[0].vRanges[0].nFirst2, 2u);
    EXPECT_TRUE(block[1].vPoints.empty());
    ASSERT_EQ(block[1].vRanges.size(), 1u);
    EXPECT_EQ(block[1].vRanges[0].nFirst1, 7u);
    // without an output the block is skipped to its end; byte-coded cursors read none
    TLinkCursor skip(span, uint64(out.links[1].m_uiOffset) * 8 + out.links[1].m_uiAddressPos,
                     reader->GetLinksDecoder());
    EXPECT_TRUE(reader->ReadAddressBlock(skip, kTile, first[0], nullptr, custom));
    TLinkCursor plainBytes(span, 0, nullptr);
    EXPECT_FALSE(reader->ReadAddressBlock(plainBytes, kTile, first[0], &block[0], custom));
    // a count larger than the bits left is refused before anything is read
    RecordWriter huge(true);
    huge.Varint(1000000);
    TLinkCursor past(TBitSpan(huge.w.b.data(), huge.w.b.size()), 0, reader->GetLinksDecoder());
    EXPECT_FALSE(reader->ReadAddressBlock(past, kTile, first[0], &block[0], custom));
}

class LinkValues : public zptest::PlatformTest
{
};

TEST_F(LinkValues, AddressRangesSidesParitiesAndDirections)
{
    struct Case
    {
        uint32 f1, l1, f2, l2, f0, l0, number;
        bool match;
        int32 side;
        bool mismatch;
        double ratio;
    } cases[] = {
        {1, 19, 2, 20, 0, 0, 5, true, 1, false, 4.0 / 18},
        {1, 19, 2, 20, 0, 0, 6, true, 2, false, 4.0 / 18},
        {19, 1, 2, 20, 0, 0, 5, true, 1, false, 1 - 14.0 / 18}, // side 1 runs downwards
        {1, 19, 2, 20, 0, 0, 21, false, -1, false, 0},
        // all first numbers odd, the number even: every side is tried
        {1, 19, 3, 21, 1, 1, 20, true, 2, true, 17.0 / 18},
        {1, 19, 2, 20, 100, 120, 110, true, 0, false, 0.5}, // the third pair
        {5, 5, 2, 2, 0, 0, 5, true, 1, false, 0},
    };
    for (const Case& c : cases) {
        TAddressRange r;
        r.nFirst1 = c.f1;
        r.nLast1 = c.l1;
        r.nFirst2 = c.f2;
        r.nLast2 = c.l2;
        r.nFirst0 = c.f0;
        r.nLast0 = c.l0;
        int32 side = 99;
        bool mismatch = true;
        double ratio = -1;
        EXPECT_EQ(MatchAddressRange(r, c.number, side, mismatch, ratio), c.match) << c.number;
        EXPECT_EQ(side, c.side) << c.number;
        EXPECT_EQ(mismatch, c.mismatch) << c.number;
        EXPECT_NEAR(ratio, c.ratio, 1e-9) << c.number;
    }
    TAddressPoint p;
    p.strLabel = zp::StringW("12a");
    EXPECT_EQ(GetAddressNumber(p), 12u);
    p.strLabel = zp::StringW("Hof");
    EXPECT_EQ(GetAddressNumber(p), 0u);
    p.nNumber = 7;
    EXPECT_EQ(GetAddressNumber(p), 7u);
}

TEST_F(LinkValues, DrawTypeRanksAndPackedWords)
{
    const uint8 ranks[][2] = {{0, 0},  {8, 1}, {1, 2},  {9, 3},   {2, 4},   {10, 5},   {3, 6},
                              {11, 7}, {4, 8}, {12, 9}, {5, 255}, {7, 255}, {13, 255}, {25, 255}};
    for (const auto& r : ranks)
        EXPECT_EQ(CLinkRouteParser::GetDrawTypeRank(r[0]), r[1]) << int(r[0]);
    struct Case
    {
        uint16 w, w2, r;
        uint32 draw, route;
    } cases[] = {
        {0x0001, 0, 0x0001, kLDF_ONEWAY_FROM_TO | kLDF_ROUNDABOUT, kLRF_DIRECTION_FROM_TO},
        {0x3002, 0, 0, kLDF_ONEWAY_TO_FROM | kLDF_TOLLWAY | kLDF_TUNNEL,
         kLRF_DIRECTION_TO_FROM | kLRF_TOLLWAY},
        {0, 0x0003, 0xC000,
         kLDF_SERVICE_ROAD | kLDF_IN_CONSTRUCTION | kLDF_BRIDGE | kLDF_NO_INTERMEDIATE_COUNT,
         kLRF_SERVICE_ROAD | kLRF_IN_CONSTRUCTION},
        // R bits 7-11 become bits 6-10; R bit 6 is not a draw flag
        {0, 0, 0x0FC0,
         kLDF_SIDEWALK_LEFT | kLDF_SIDEWALK_RIGHT | kLDF_CYCLEWAY_LEFT | kLDF_CYCLEWAY_RIGHT |
             kLDF_CYCLEWAY_OPPOSITE,
         0},
    };
    for (const Case& c : cases) {
        uint32 draw = 0, route = 0;
        CLinkRouteParser::PackLinkFlags(c.w, c.w2, c.r, draw, route);
        EXPECT_EQ(draw, c.draw) << c.w << " " << c.w2 << " " << c.r;
        EXPECT_EQ(route, c.route) << c.w << " " << c.w2 << " " << c.r;
    }
}

} // namespace
