// How links relate to the composed (UF) links that contain them, on the writer's road grid: its
// one composed link stands for the primary column (four links running south to north, end to
// end). The OSM sample maps have no class 0-1 roads and so no composed links.

#include "MapQueriesSupport.h"

#include "DBTools/UFUtils.h"

#include "../Platform/Utils/LogCapture.h"

using namespace mqtest;
using DBTools::CUFUtils;

namespace {

uint64 Key(uint32 tile, uint32 offset)
{
    return static_cast<uint64>(tile) << 32 | offset;
}

class UFUtils : public MapQueriesTest
{
protected:
    // The UF tile above a finest-level tile.
    uint32 UpperTile(uint32 tile) const
    {
        qttools::TTileXY xy;
        EXPECT_TRUE(qttools::DecodeTileId(tile, xy));
        const uint32 shift = reader->GetBaseValues()->m_UFLevelShift;
        return qttools::MakeTileId(xy.column >> shift, xy.row >> shift, xy.level - shift);
    }
};

TEST_F(UFUtils, TheGridsPrimaryColumn)
{
    for (const Fixture& f : RoadFixtures()) {
        if (f.own)
            continue;
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        // the writer's chain: the class 1 links, end to end from south to north
        TLinkRoutingDataEx r(reader);
        std::vector<const OracleLink*> column;
        for (const OracleLink& l : links) {
            ASSERT_TRUE(tools->ReadLinkRouteData(r, Key(l.tile, l.offset)));
            if (r.nbRouteClass == 1)
                column.push_back(&l);
        }
        ASSERT_EQ(column.size(), 4u);
        std::sort(column.begin(), column.end(), [](const OracleLink* a, const OracleLink* b) {
            return a->points[0].y < b->points[0].y;
        });
        const uint64 uf = Key(UpperTile(column[0]->tile), 0);

        CUFUtils utils;
        ASSERT_TRUE(utils.SetInfo(tools.get()));
        EXPECT_EQ(utils.GetCapacity(), reader->GetBaseValues()->m_UFDataLimit);
        const uint64* buffer = utils.GetComponents();
        ASSERT_TRUE(utils.SetInfo(tools.get())); // keeps the first buffer
        EXPECT_EQ(utils.GetComponents(), buffer);
        uint32 list = 0;
        ASSERT_TRUE(utils.FindMemberListOffset(uf, list));
        uint32 header[4];
        ASSERT_TRUE(reader->FindUFHeader(0, UpperTile(column[0]->tile), header));
        EXPECT_EQ(list, header[2]);

        struct Case
        {
            size_t component;
            bool secondEnd;
            bool found, isFirst, continues;
        };
        // travelling north the chain goes on at the south link's second end and comes in at the
        // north link's first end; the middle links are neither first nor last
        const Case cases[] = {
            {0, true, true, true, true},   {0, false, true, true, false},
            {3, false, true, false, true}, {3, true, true, false, false},
            {1, true, false, false, false}, {2, false, false, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.component << " " << c.secondEnd);
            const OracleLink& l = *column[c.component];
            ASSERT_TRUE(tools->ReadLinkRouteData(r, Key(l.tile, l.offset)));
            zptest::InstallCapture();
            bool isFirst = !c.isFirst, continues = true;
            EXPECT_EQ(utils.GetLinkUFRelationship(r, c.secondEnd, uf, isFirst, continues),
                      c.found);
            if (c.found) {
                EXPECT_EQ(isFirst, c.isFirst);
                EXPECT_EQ(continues, c.continues);
            } else {
                EXPECT_EQ(zptest::LinesWith("Can't Find Child component in UF Link").size(), 1u);
            }
            EXPECT_EQ(utils.GetComponents()[0], Key(column[0]->tile, column[0]->offset));
        }
        // no composed record at that offset, and no UF header for a tile
        bool isFirst = false, continues = false;
        ASSERT_TRUE(tools->ReadLinkRouteData(r, Key(column[0]->tile, column[0]->offset)));
        EXPECT_FALSE(utils.GetLinkUFRelationship(r, true, uf + (1 << 2), isFirst, continues));
        EXPECT_FALSE(utils.GetLinkUFRelationship(r, true, uf + (1ull << 32), isFirst, continues));
    }
}

// Nested composed links: the component's nibble alone decides.
class UFUtilsNested : public zptest::PlatformTest
{
};

TEST_F(UFUtilsNested, NibbleTable)
{
    struct Case
    {
        uint8 nibble;
        bool secondEnd;
        bool found, isFirst, continues;
    };
    const Case cases[] = {
        {0x5, false, true, false, true}, {0x5, true, true, true, true},
        {0x1, false, true, true, false}, {0x3, false, true, true, true},
        {0x1, true, true, true, true},   {0x3, true, true, true, false},
        {0x4, false, true, false, true}, {0xC, false, true, false, false},
        {0x4, true, true, false, false}, {0xC, true, true, false, true},
        {0x0, false, false, false, false}, {0xA, true, false, false, false},
    };
    CUFUtils utils;
    EXPECT_TRUE(utils.SetInfo(nullptr)); // no tools: one key of buffer
    EXPECT_EQ(utils.GetCapacity(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.nibble) << " " << c.secondEnd);
        DBReader::TLinkRoutingData r;
        r.nbRouteClass = 254;
        r.nbUnifiedNibble = c.nibble;
        bool isFirst = !c.isFirst, continues = !c.continues;
        EXPECT_EQ(utils.GetUfLinkUFRelationship(r, c.secondEnd, isFirst, continues), c.found);
        EXPECT_EQ(continues, c.continues);
        if (c.found) {
            EXPECT_EQ(isFirst, c.isFirst);
        }
    }
}

// The grid's links name no composed link (the writer marks none), so a path along the primary
// column converts to nothing; an unreadable link leaves the output as it was.
TEST_F(UFUtils, PathsToComposedLinksOnTheGrid)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    TLinkRoutingDataEx r(reader);
    zp::deque<uint64> path, out;
    for (const OracleLink& l : links) {
        ASSERT_TRUE(tools->ReadLinkRouteData(r, Key(l.tile, l.offset)));
        if (r.nbRouteClass <= 2)
            path.push_back(Key(l.tile, l.offset << 1));
    }
    ASSERT_FALSE(path.empty());
    out.push_back(42);
    tools->ConvertLinksToUFLinks(path, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 42u);
    zp::deque<uint64> unreadable;
    unreadable.push_back(Key(0xFFFFFFFFu, 2));
    unreadable.push_back(Key(links[0].tile, 0x7FFFFFF0u << 1));
    tools->ConvertLinksToUFLinks(unreadable, out);
    EXPECT_EQ(out.size(), 1u);
}

// The writer's region maps carry two-part tables 1 (10 and 20 bytes) and 2 (3 and 4 bytes) in
// the bit profile's header format; the byte profile's single-part format has neither.
TEST_F(UFUtils, MapHeaderValues)
{
    for (const Fixture& f : RoadFixtures()) {
        if (f.own)
            continue;
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        ASSERT_GT(reader->GetMapHeaderCount(), 0u);
        uint32 a = 1, b = 1, region = 1;
        bool checked = false;
        for (uint32 m = 0; m < reader->GetMapHeaderCount(); ++m) {
            if (reader->GetMapHeader(m).m_Parts != 2) {
                tools->GetMapHeaderValues(m, 121, a, b, region);
                EXPECT_EQ(a + b, 0u);
                EXPECT_EQ(region, reader->GetMapHeader(m).m_Region);
                continue;
            }
            struct Case
            {
                uint32 index, a, b;
            };
            for (const Case& c : {Case{0, 0, 0}, Case{1, 0 + 10, 3}, Case{2, 30, 7},
                                  Case{60, 10, 3}, Case{61, 20, 4}, Case{62, 0, 0},
                                  Case{121, 30, 7}}) {
                SCOPED_TRACE(c.index);
                tools->GetMapHeaderValues(m, c.index, a, b, region);
                EXPECT_EQ(a, c.a);
                EXPECT_EQ(b, c.b);
                EXPECT_EQ(region, reader->GetMapHeader(m).m_Region);
            }
            tools->GetMapHeaderValues(m, 120, a, b, region);
            EXPECT_EQ(b, a + 30); // table 2 starts where table 1 ends
            checked = true;
        }
        EXPECT_EQ(checked, std::string(f.dir) == "roadgrid-bit");
        tools->GetMapHeaderValues(0, 122, a, b, region);
        EXPECT_EQ(a + b + region, 0u);
        tools->GetMapHeaderValues(reader->GetMapHeaderCount(), 0, a, b, region);
        EXPECT_EQ(a + b + region, 0u);
    }
}

} // namespace
