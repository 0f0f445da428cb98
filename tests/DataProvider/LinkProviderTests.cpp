// The link provider: the reader's interface as the tile implements it (reservation, groups,
// class index, lookups), the drawn shape of draw runs, names split from the map's strings, the
// hit test's radius, and Process against the map tile cache (missing headers, the choice
// between upper and detailed links, failures part-way).

#include "MapProviderTestSupport.h"

#include "DataProvider/AreaDataProvider.h"
#include "DataProvider/BuildingDataProvider.h"
#include "DataProvider/LinkDataProvider.h"
#include "DataProvider/NodeDataProvider.h"

using namespace mptest;
using dp::CLinkDataProvider;
using Link = dp::CLinkDataProvider::CLinkData;
using LinkTile = dp::CLinkDataProvider::CLinkTile;

namespace {

class LinkProviderTest : public MapProviderTest
{
protected:
    void SetUp() override
    {
        MapProviderTest::SetUp();
        m_Tile = zp::make_shared<LinkTile>(0x1234, Strings());
        m_Tile->SetStringTile(77);
    }
    // A link of class cls at record offset with the points given.
    DBReader::TDrawLink* Add(uint8 cls, uint32 offset, const std::vector<std::pair<int, int>>& xy)
    {
        DBReader::TDrawLink* r = m_Tile->NewLink();
        if (!r)
            return nullptr;
        r->m_nbDrawType = cls;
        r->m_uiOffset = offset;
        r->m_pPoints = Points(*m_Tile, xy);
        r->m_uiNumPoints = uint16(xy.size());
        m_Tile->LinkDone(r);
        return r;
    }
    zp::shared_ptr<LinkTile> m_Tile;
};

TEST_F(LinkProviderTest, ReservedRoomBoundsNewLinksAndReserveZeroChangesNothing)
{
    EXPECT_TRUE(m_Tile->Reserve(0));
    EXPECT_EQ(m_Tile->GetObjectCount(), 0u);
    EXPECT_EQ(m_Tile->GetLinks().capacity(), 0u);
    EXPECT_EQ(m_Tile->NewLink(), nullptr);
    ASSERT_TRUE(m_Tile->Reserve(2));
    DBReader::TDrawLink* a = m_Tile->NewLink();
    ASSERT_NE(a, nullptr);
    // A fresh record: no name, no points.
    EXPECT_EQ(a->m_uiFlags, 0u);
    EXPECT_EQ(a->m_uiNameOffset, 0xFFFFFFFFu);
    ASSERT_NE(m_Tile->NewLink(), nullptr);
    EXPECT_EQ(m_Tile->NewLink(), nullptr);
    EXPECT_EQ(m_Tile->GetObjectCount(), 2u);
    EXPECT_EQ(&m_Tile->GetObject(0, 99)->GetRecord(), a);
}

TEST_F(LinkProviderTest, GroupWordsAndTheirReset)
{
    m_Tile->AddLinkGroup(0, 3);
    m_Tile->AddLinkGroup(17, 0x0FFFFFFF);
    ASSERT_EQ(m_Tile->GetLinkGroups().size(), 2u);
    EXPECT_EQ(m_Tile->GetLinkGroups()[0], 3u << 4);
    EXPECT_EQ(m_Tile->GetLinkGroups()[1], 1u | 0xFFFFFFF0u);
    DBReader::TTileHeader h;
    m_Tile->BeginTile(h, nullptr, DBReader::TReaderCustomization());
    EXPECT_TRUE(m_Tile->GetLinkGroups().empty());
}

TEST_F(LinkProviderTest, ClassIndexAndOffsetLookups)
{
    ASSERT_TRUE(m_Tile->Reserve(4));
    Add(3, 10, {{0, 0}, {1, 1}});
    Add(5, 20, {{0, 0}, {1, 1}});
    Add(3, 35, {{0, 0}, {1, 1}});
    Add(0, 41, {{0, 0}, {1, 1}});
    const LinkTile::TIndexes* three = m_Tile->FindClass(3);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->size(), 2u);
    EXPECT_EQ((*three)[0], 0u);
    EXPECT_EQ((*three)[1], 2u);
    EXPECT_EQ(m_Tile->FindClass(4), nullptr);
    for (uint32 offset : {10u, 20u, 35u, 41u}) {
        DBReader::TDrawLink* r = m_Tile->FindLink(offset);
        ASSERT_NE(r, nullptr) << offset;
        EXPECT_EQ(r->m_uiOffset, offset);
    }
    for (uint32 offset : {0u, 11u, 36u, 42u, 0xFFFFFFFFu})
        EXPECT_EQ(m_Tile->FindLink(offset), nullptr) << offset;
}

TEST_F(LinkProviderTest, ReaderLookupsAreNotPartOfTheTile)
{
    EXPECT_EQ(m_Tile->GetLink(0), nullptr);
    EXPECT_EQ(m_Tile->GetStartLink(0), nullptr);
    EXPECT_EQ(zptest::LinesWith("false").size(), 2u);
}

TEST_F(LinkProviderTest, DrawRunsChooseTheDrawnPoints)
{
    struct Case
    {
        uint32 flags;
        uint16 count;
        int32 first; // index of the first drawn point
    } cases[] = {
        {0x80 | 0x20, 4, 6}, // the tail of the shape: 4 points from the 7th
        {0x80, 4, 0},        // the head
        {0x20, 10, 0},       // without a draw run: every point
        {0, 10, 0},
    };
    ASSERT_TRUE(m_Tile->Reserve(4));
    for (const Case& c : cases) {
        DBReader::TDrawLink* r = Add(1, 0, {});
        ASSERT_NE(r, nullptr);
        r->m_pPoints = Points(*m_Tile, 10, 100, 0, 1, 0);
        r->m_uiNumPoints = 10;
        r->m_uiChainPoints = 4;
        r->m_uiFlags = c.flags;
        const Link& link = m_Tile->GetLinks().back();
        EXPECT_EQ(link.GetPointCount(), c.count) << c.flags;
        EXPECT_EQ(link.GetPoints(), r->m_pPoints + c.first) << c.flags;
        EXPECT_EQ(link.HasDrawRun(), (c.flags & 0x80) != 0);
    }
}

TEST_F(LinkProviderTest, AReaderChainLongerThanTheLinkIsDrawnWhole)
{
    // The reader's inverted master: its own 3 points are the last of a 7-point chain.
    ASSERT_TRUE(m_Tile->Reserve(1));
    DBReader::TDrawLink* r = Add(1, 0, {});
    zp::WgsPoint* chain = Points(*m_Tile, 7, 0, 0, 1, 1);
    r->m_pPoints = chain + 4;
    r->m_uiNumPoints = 3;
    r->m_uiChainPoints = 7;
    r->m_uiFlags = DBReader::TDrawLink::KMaster | DBReader::TDrawLink::KInverted;
    EXPECT_EQ(m_Tile->GetLinks()[0].GetPoints(), chain);
    EXPECT_EQ(m_Tile->GetLinks()[0].GetPointCount(), 7);
}

TEST_F(LinkProviderTest, NamePiecesSplitIntoKindAndText)
{
    struct Case
    {
        std::string text;
        std::vector<std::pair<int, std::string>> names;
    } cases[] = {
        {",,2A1,Main Street", {{2, "A1"}, {0, "Main Street"}}},
        {"7", {{7, ""}}},
        {"Ring,,9,", {{0, "Ring"}, {9, ""}}},
        {",,,", {}},
        {"", {}},
    };
    dp::CTileArena arena;
    for (const Case& c : cases) {
        Link::TNames names;
        std::u16string text = U16(c.text);
        ASSERT_TRUE(Link::SplitNames(text.c_str(), arena, names));
        ASSERT_EQ(names.size(), c.names.size()) << c.text;
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(names[i].m_kind, c.names[i].first) << c.text;
            EXPECT_EQ(Narrow(names[i].m_text), c.names[i].second) << c.text;
        }
    }
}

TEST_F(LinkProviderTest, NamesAreReadOnceAndAMissingTextIsAskedAgain)
{
    m_Strings->Put(77, 5, "1E45,Hauptstrasse");
    ASSERT_TRUE(m_Tile->Reserve(3));
    Add(1, 0, {})->m_uiNameOffset = 5;
    Add(1, 1, {})->m_uiNameOffset = 6; // not in the table
    Add(1, 2, {});                     // no name
    Link& named = m_Tile->GetLinks()[0];
    ASSERT_EQ(named.GetNames().size(), 2u);
    EXPECT_EQ(named.GetNames()[0].m_kind, 1);
    EXPECT_EQ(Narrow(named.GetNames()[1].m_text), "Hauptstrasse");
    EXPECT_EQ(m_Strings->m_reads, 1);
    EXPECT_EQ(m_Strings->m_selectors[0], 0);
    Link& missing = m_Tile->GetLinks()[1];
    EXPECT_TRUE(missing.GetNames().empty());
    EXPECT_TRUE(missing.GetNames().empty());
    EXPECT_EQ(m_Strings->m_reads, 3);
    EXPECT_TRUE(m_Tile->GetLinks()[2].GetNames().empty());
    EXPECT_FALSE(m_Tile->GetLinks()[2].HasName());
    EXPECT_EQ(m_Strings->m_reads, 3);
}

TEST_F(LinkProviderTest, HitRadiusIsTheAreasFullWidth)
{
    ASSERT_TRUE(m_Tile->Reserve(2));
    Add(3, 0, {{0, 0}, {100, 0}, {100, 30}});
    Add(4, 1, {{50, 9}}); // a single point is its own nearest point
    struct Case
    {
        dp::TRect area;
        uint32 cls;
        bool hit;
    } cases[] = {
        {Rect(45, 4, 55, 14), 3, true},    // centre (50, 9): 9 from the line
        {Rect(45, 5, 55, 15), 3, false},   // centre (50, 10): 10 is not less than 10
        {Rect(45, 4, 55, 14), 5, false},   // no link of the class
        {Rect(200, 0, 210, 10), 3, false}, // boxes apart
        {Rect(-10, -10, 0, 0), 3, true},   // touching corners overlap; centre (-5, -5)
        {Rect(45, 4, 55, 14), 4, true},    // on the point
        {Rect(-9, -9, 1, 1), 4, false},    // boxes apart
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Tile->HitTest(c.area, c.cls), c.hit)
            << c.area.x0 << "," << c.area.y0 << " class " << c.cls;
}

// --- Process against the map tile cache ---

TEST_F(LinkProviderTest, MissingHeaderLeavesTheTileEmpty)
{
    MakeCache();
    zp::shared_ptr<CLinkDataProvider> provider = dp::MakeProvider<CLinkDataProvider>();
    provider->SetMapCache(m_Cache);
    provider->SetMapStrings(Strings());
    // A level-12 id far outside the grid's coverage.
    const uint64 id = qttools::MakeTileId(0, 0, 12);
    CLinkDataProvider::TTilePtr tile = provider->CreateTile(id);
    zp::BinMem none;
    zptest::ClearCapture();
    provider->Process(tile, none);
    auto* t = static_cast<LinkTile*>(tile.get());
    EXPECT_EQ(t->GetObjectCount(), 0u);
    EXPECT_TRUE(t->GetLinkGroups().empty());
    EXPECT_EQ(t->FindClass(0), nullptr);
    EXPECT_FALSE(t->HitTest(Rect(-1000000000, -1000000000, 1000000000, 1000000000), 0));
    EXPECT_FALSE(t->IsPartial());
    EXPECT_TRUE(Logged("tileData != nullptr"));
}

TEST_F(LinkProviderTest, LevelTwelveWithFlagBitTwoReadsUpperLinks)
{
    MakeCache();
    struct Case
    {
        uint32 flags;
        const char* logged;
        const char* notLogged;
    } cases[] = {
        {1u << 2 | 1u << 6, "Error parsing upper links", "Error parsing detailed links"},
        {1u << 6, "Error parsing detailed links", "Error parsing upper links"},
    };
    for (const Case& c : cases) {
        DBReader::TTileHeader h;
        h.m_uiID = qttools::MakeTileId(0, 0, 12);
        h.m_Level = 12;
        h.m_Flags = c.flags;
        h.m_Sizes[2] = h.m_Sizes[6] = 4;
        h.m_Extra = 9; // the records would start after the section: a failure
        zp::BinMem bytes;
        const uint8 garbage[4] = {0x01, 0xFF, 0xFF, 0xFF}; // one record (one group) that fails
        bytes.Write(garbage, 4);
        LinkTile tile(h.m_uiID, Strings());
        zptest::ClearCapture();
        CLinkDataProvider::LoadLinks(tile, h, bytes);
        EXPECT_TRUE(Logged(c.logged)) << c.flags;
        EXPECT_FALSE(Logged(c.notLogged)) << c.flags;
        EXPECT_TRUE(tile.IsPartial());
    }
}

TEST_F(LinkProviderTest, ShortSectionBytesAreNotRead)
{
    MakeCache();
    DBReader::TTileHeader h;
    h.m_uiID = qttools::MakeTileId(0, 0, 12);
    h.m_Level = 12;
    h.m_Flags = 1u << 6;
    h.m_Sizes[6] = 64;
    zp::BinMem bytes;
    bytes.Write("\x05", 1);
    LinkTile tile(h.m_uiID, Strings());
    zptest::ClearCapture();
    CLinkDataProvider::LoadLinks(tile, h, bytes);
    EXPECT_TRUE(tile.IsPartial());
    EXPECT_EQ(tile.GetObjectCount(), 0u);
    EXPECT_FALSE(Logged("Error parsing"));
}

TEST_F(LinkProviderTest, MapDataTypesChooseTheirProvider)
{
    struct Case
    {
        uint32 param;
        int kind; // 0 none, 1 links, 2 areas, 3 nodes, 4 buildings
    } cases[] = {{1, 1}, {5, 1}, {6, 1}, {9, 1}, {2, 2}, {7, 2},
                 {3, 3}, {4, 4}, {0, 0}, {8, 0}, {10, 0}};
    for (const Case& c : cases) {
        zp::shared_ptr<dp::CDataProvider> p = dp::CreateMapDataProvider(c.param);
        EXPECT_EQ(bool(p), c.kind != 0) << c.param;
        if (!p)
            continue;
        EXPECT_EQ(p->GetShared().get(), p.get()) << c.param; // made with its weak self
        dp::CDataProvider* raw = p.get();
        const int kind = dynamic_cast<dp::CLinkDataProvider*>(raw)       ? 1
                         : dynamic_cast<dp::CAreaDataProvider*>(raw)     ? 2
                         : dynamic_cast<dp::CNodeDataProvider*>(raw)     ? 3
                         : dynamic_cast<dp::CBuildingDataProvider*>(raw) ? 4
                                                                         : 0;
        EXPECT_EQ(kind, c.kind) << c.param;
    }
}

} // namespace
