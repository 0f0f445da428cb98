// The node provider: type and point-of-interest indexes, the six name forms read once from the
// map's strings (tagged references of type 14, joined full names, two-language names), the
// place predicates, and Process without a header.

#include "MapProviderTestSupport.h"

#include "DataProvider/NodeDataProvider.h"

using namespace mptest;
using dp::CNodeDataProvider;
using Node = dp::CNodeDataProvider::CNodeData;
using NodeTile = dp::CNodeDataProvider::CNodeTile;

namespace {

class PlusThousand : public dp::IPoiCategoryMapping
{
public:
    zp::int64 MapCategory(zp::uint32 category) override { return category + 1000; }
};

class NodeProviderTest : public MapProviderTest
{
protected:
    void SetUp() override
    {
        MapProviderTest::SetUp();
        m_Tile = zp::make_shared<NodeTile>(0x1234, Strings());
        ASSERT_TRUE(m_Tile->Reserve(8));
    }
    void TearDown() override
    {
        dp::SetPoiCategoryMapping(zp::shared_ptr<dp::IPoiCategoryMapping>());
        m_Tile.reset();
        MapProviderTest::TearDown();
    }
    // A node as the reader makes it: string tile 77, names by reference.
    Node& Add(uint16 type, uint16 category, std::vector<int32> names = {})
    {
        DBReader::TDrawNode* r = m_Tile->NewNode();
        EXPECT_NE(r, nullptr);
        int32 refs[3] = {0, 0, 0};
        for (size_t i = 0; i < names.size(); ++i)
            refs[i] = names[i];
        DBReader::TReaderCustomization context;
        context.m_pAllocator = m_Tile.get();
        EXPECT_TRUE(r->Init(type, zp::WgsPoint{10, 20}, 3, category, uint32(names.size()), refs, -1,
                            4, 0, -1, -1, 0, 0, zp::WgsPoint(), context, 0, nullptr));
        r->stringTile = 77;
        m_Tile->AddNode(r);
        return m_Tile->GetNodes().back();
    }
    zp::shared_ptr<NodeTile> m_Tile;
};

TEST_F(NodeProviderTest, TypesAndPoiCategoriesAreIndexed)
{
    auto mapping = zp::make_shared<PlusThousand>();
    dp::SetPoiCategoryMapping(zp::shared_ptr<dp::IPoiCategoryMapping>(mapping));
    Add(11, 5);
    Add(3, 1);
    Add(11, 6);
    Add(12, 5);
    dp::SetPoiCategoryMapping(zp::shared_ptr<dp::IPoiCategoryMapping>());
    Add(12, 7); // without a mapping: its own category

    const NodeTile::TIndexes* eleven = m_Tile->FindType(11);
    ASSERT_NE(eleven, nullptr);
    ASSERT_EQ(eleven->size(), 2u);
    EXPECT_EQ((*eleven)[1], 2u);
    ASSERT_NE(m_Tile->FindPoiCategory(11, 1005), nullptr);
    EXPECT_EQ((*m_Tile->FindPoiCategory(11, 1005))[0], 0u);
    EXPECT_EQ(m_Tile->FindPoiCategory(11, 5), nullptr);
    ASSERT_NE(m_Tile->FindPoiCategory(12, 1005), nullptr);
    EXPECT_EQ((*m_Tile->FindPoiCategory(12, 1005))[0], 3u);
    ASSERT_NE(m_Tile->FindPoiCategory(12, 7), nullptr);
    EXPECT_EQ(m_Tile->FindPoiCategory(13, 1005), nullptr);
    EXPECT_EQ(m_Tile->FindPoiCategory(3, 1), nullptr); // places have no POI index
    EXPECT_EQ(m_Tile->FindType(4), nullptr);
    EXPECT_EQ(m_Tile->GetNodeAt(1).GetCategory(), 1);
    EXPECT_EQ(m_Tile->GetNodeAt(1).GetSubCategory(), 3);
    EXPECT_EQ(m_Tile->GetNodeAt(1).GetIconGroup(), 4);
    EXPECT_EQ(m_Tile->GetNodeAt(1).GetPosition().y, 20);
}

TEST_F(NodeProviderTest, ReservedRoomAndReaderLookups)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(m_Tile->NewNode(), nullptr);
    EXPECT_EQ(m_Tile->NewNode(), nullptr);
    EXPECT_EQ(m_Tile->GetNode(0), nullptr);
    EXPECT_EQ(m_Tile->GetStartNode(), nullptr);
    EXPECT_EQ(zptest::LinesWith("false").size(), 2u);
    // A fresh record: category 255, no names.
    EXPECT_EQ(m_Tile->GetNodeAt(7).GetCategory(), 255);
    EXPECT_STREQ(reinterpret_cast<const char*>(m_Tile->GetNodeAt(7).GetName(false, true)), "");
}

TEST_F(NodeProviderTest, FullNamesJoinTheirReferences)
{
    m_Strings->Put(77, 10, "Alt");
    m_Strings->Put(77, 20, "Neu");
    m_Strings->Put(77, 30, "Stadt");
    Node& node = Add(3, 0, {10, 20, 30});
    EXPECT_EQ(node.GetRecord().flags >> 12, 3);
    EXPECT_EQ(Narrow(node.GetName(false, true)), "Alt Neu\rStadt");
    EXPECT_EQ(Narrow(node.GetName(false, false)), "Alt");
    EXPECT_EQ(Narrow(node.GetName(true, false)), "Alt'"); // the alternative reading
    EXPECT_EQ(m_Strings->m_selectors.back(), 2);
    const int reads = m_Strings->m_reads;
    // Each slot is read once.
    EXPECT_EQ(Narrow(node.GetName(false, true)), "Alt Neu\rStadt");
    EXPECT_EQ(Narrow(node.GetName(false, false)), "Alt");
    EXPECT_EQ(m_Strings->m_reads, reads);
    EXPECT_EQ(Narrow(node.GetName(true, true)), "Alt' Neu'\rStadt'");
    EXPECT_EQ(m_Strings->m_reads, reads + 3);

    // A name word below 4,096 holds no references.
    Node& none = Add(3, 0, {10, 20, 30});
    none.GetRecord().flags = 0x0FFF;
    EXPECT_EQ(Narrow(none.GetName(false, true)), "");
    EXPECT_EQ(Narrow(none.GetTwoLanguageName(true)), "");
}

TEST_F(NodeProviderTest, TypeFourteenReferencesAreTagged)
{
    m_Strings->Put(77, 12, "Gate");
    Node& node = Add(14, 0, {25, 24});
    EXPECT_EQ(Narrow(node.GetName(false, false)), "Gate");
    EXPECT_EQ(Narrow(node.GetName(false, true)), "Gate 12");
    Node& number = Add(14, 0, {24});
    EXPECT_EQ(Narrow(number.GetName(false, false)), "12");
    // Other types read the reference as an offset.
    m_Strings->Put(77, 25, "Plain");
    EXPECT_EQ(Narrow(Add(11, 0, {25}).GetName(false, false)), "Plain");
}

TEST_F(NodeProviderTest, AReferenceOfOffsetZeroIsARealName)
{
    // Offset 0 is the string section's first text: a reference below the count is read.
    m_Strings->Put(77, 0, "Erste");
    EXPECT_EQ(Narrow(Add(3, 0, {0}).GetName(false, false)), "Erste");
    EXPECT_EQ(Narrow(Add(3, 0, {0, 0}).GetName(false, true)), "Erste Erste");
}

TEST_F(NodeProviderTest, MissingTextsAreAskedAgain)
{
    Node& node = Add(3, 0, {40});
    EXPECT_EQ(Narrow(node.GetName(false, false)), "");
    EXPECT_EQ(Narrow(node.GetName(false, false)), "");
    EXPECT_EQ(m_Strings->m_reads, 2);
    m_Strings->Put(77, 40, "Late");
    EXPECT_EQ(Narrow(node.GetName(false, false)), "Late");
}

TEST_F(NodeProviderTest, TwoLanguageNamesOrderTheLanguages)
{
    m_Strings->Put(77, 10, "Muenchen");
    Node& node = Add(3, 0, {10});
    // The fake joins (first language, second language, text, format).
    const std::string local = Narrow(node.GetTwoLanguageName(true));
    const std::string map = Narrow(node.GetTwoLanguageName(false));
    EXPECT_EQ(local.rfind("qaa|deu", 0), 0u) << local;
    EXPECT_EQ(map.rfind("deu", 0), 0u) << map;
    EXPECT_NE(map.find("|qaa|Muenchen%s\b%s"), std::string::npos) << map;
    EXPECT_NE(local.find("|Muenchen%s\b%s"), std::string::npos) << local;
    EXPECT_EQ(m_Strings->m_reads, 2);
    node.GetTwoLanguageName(true);
    EXPECT_EQ(m_Strings->m_reads, 2);
}

TEST_F(NodeProviderTest, PlacePredicates)
{
    struct Case
    {
        uint16 type, category;
        bool capital, federal, region, c5, c6, c8;
    } cases[] = {
        {0, 1, true, false, false, false, false, false},
        {7, 1, true, false, false, false, false, false},
        {8, 1, false, false, false, false, false, false},
        {7, 10, false, true, false, false, false, false},
        {11, 10, false, false, false, false, false, false},
        {3, 7, false, false, true, false, false, false},
        {12, 7, false, false, true, false, false, false},
        {11, 5, false, false, false, true, false, false},
        {2, 6, false, false, false, false, true, false},
        {14, 8, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Node& n = Add(c.type, c.category);
        EXPECT_EQ(n.IsCapital(), c.capital) << c.type << "/" << c.category;
        EXPECT_EQ(n.IsFederalState(), c.federal) << c.type << "/" << c.category;
        EXPECT_EQ(n.IsRegionCapital(), c.region) << c.type << "/" << c.category;
        EXPECT_EQ(n.HasCategory5(), c.c5);
        EXPECT_EQ(n.HasCategory6(), c.c6);
        EXPECT_EQ(n.HasCategory8(), c.c8);
        if (m_Tile->GetNodes().size() == 8) {
            m_Tile = zp::make_shared<NodeTile>(0x1234, Strings());
            ASSERT_TRUE(m_Tile->Reserve(8));
        }
    }
}

TEST_F(NodeProviderTest, MissingHeaderLeavesTheTileEmpty)
{
    MakeCache();
    zp::shared_ptr<CNodeDataProvider> provider = dp::MakeProvider<CNodeDataProvider>();
    provider->SetMapCache(m_Cache);
    CNodeDataProvider::TTilePtr tile = provider->CreateTile(qttools::MakeTileId(0, 0, 12));
    zp::BinMem none;
    zptest::ClearCapture();
    provider->Process(tile, none);
    auto* t = static_cast<NodeTile*>(tile.get());
    EXPECT_TRUE(t->GetNodes().empty());
    EXPECT_EQ(t->FindType(11), nullptr);
    EXPECT_FALSE(t->HitTest(Rect(-1000, -1000, 1000, 1000), 11));
    EXPECT_TRUE(Logged("tileData != nullptr"));
}

} // namespace
