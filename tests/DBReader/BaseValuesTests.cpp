// Map base values: the feature table, the MBV section field by field, level maps, pairs and
// sign colour patterns.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

using namespace dbtest;

namespace {

using BaseValues = zptest::PlatformTest;

// An MBV section of the given version with one type record per (type, mask), then type lists.
struct Mbv
{
    uint16_t version = 7, revision = 271, format = 2;
    uint8_t maxLevel = 6;
    std::vector<std::pair<uint8_t, uint16_t>> types = {{0, 0b1000101}};
    uint8_t presence = 0;
    std::vector<uint32_t> values;
    std::vector<std::vector<uint32_t>> lists = {{}, {}, {}}; // links, areas, POIs
    uint16_t searchA = 0;

    Bytes Build() const
    {
        auto has = [&](uint32 f) {
            return IsFeatureSupported(f, uint32(revision) << 16 | version, format);
        };
        Writer w;
        for (int block = 0; block < (has(10) ? 2 : 1); ++block)
            w.U16(version).U16(revision).U16(format).U16(0).U8(0);
        w.U8(static_cast<uint32_t>(types.size()));
        for (const auto& t : types) {
            w.U8(t.first).U32(1).U32(0).U32(2).U32(0).U16(t.second).U8(presence);
            for (uint32_t v : values)
                w.U32(v);
        }
        w.U8(0).U8(0);
        for (int i = 0; i < 27; ++i)
            w.U16(i);
        w.U32(0);
        for (int i = 0; i < 8; ++i)
            w.U32(i);
        w.U16(24).U16(0).U32(100).U16(12).U32(500).U32(0);
        w.U32(static_cast<uint32_t>(-576000000)).U32(static_cast<uint32_t>(-288000000));
        w.U32(576122880).U32(288061440).U16(0);
        w.U8(maxLevel).U16(6).U16(0).U16(0).U8(0);
        for (int l = 0; l <= maxLevel; ++l)
            w.U32(l);
        if (has(10))
            w.U32(searchA).U32(0);
        else
            w.U16(searchA).U16(0);
        if (has(3))
            w.U8(2).U16(30).U16(0);
        for (const auto& list : lists) {
            Writer body;
            for (uint32_t v : list)
                body.Var(v);
            w.U8(0).Var(body.b.size());
            w.b.insert(w.b.end(), body.b.begin(), body.b.end());
        }
        if (has(4))
            w.U32(1).U32(2).U32(3).U32(0);
        return w.b;
    }
};

bool Read(CMapBaseValues& mbv, const Bytes& data)
{
    zp::BinMem s(data.data(), data.size(), false);
    return mbv.Read(s);
}

TEST_F(BaseValues, FeatureTable)
{
    struct Case
    {
        uint32 feature, version, revision, format;
        bool expected;
    } cases[] = {
        {9, 7, 385, 12, true},   {10, 7, 385, 12, false}, {10, 7, 386, 12, true},
        {1, 8, 186, 2, false},   {1, 7, 187, 2, true},    {2, 7, 187, 12, false},
        {3, 7, 999, 3, false},   {1, 99, 999, 15, false}, {0, 7, 999, 12, false},
        {13, 7, 999, 12, false}, {12, 7, 409, 12, true},  {12, 6, 409, 12, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFeatureSupported(c.feature, c.revision << 16 | c.version, c.format), c.expected)
            << c.feature << " " << c.revision << " " << c.format;
}

TEST_F(BaseValues, ResetValues)
{
    CMapBaseValues mbv;
    EXPECT_EQ(mbv.m_MapVersion, 0x0000FFFFu);
    EXPECT_EQ(mbv.m_MaxLevel, 255);
    EXPECT_EQ(mbv.m_BuildingScale, 32);
    EXPECT_EQ(mbv.m_MetresPerUnit, 0.5);
    EXPECT_EQ(mbv.m_LevelTileSizes[12], 46880u);
    EXPECT_STREQ(mbv.m_NameFormatA, ":a%03d");
    EXPECT_EQ(mbv.m_Stored.m_Type3Byte, 15);
    EXPECT_TRUE(zptest::LinesWith("RUNTIME ASSERTION").empty());
}

TEST_F(BaseValues, VersionBlocksAndSteps)
{
    // Revision 385 of format 12: feature 9 but not 10, one version block, 16-bit step 16.
    Mbv m;
    m.format = 12;
    m.revision = 385;
    m.searchA = 0;
    CMapBaseValues mbv;
    ASSERT_TRUE(Read(mbv, m.Build()));
    EXPECT_EQ(mbv.m_MapVersion, 385u << 16 | 7);
    EXPECT_EQ(mbv.m_DataVersion.m_Version, mbv.m_MapVersion);
    EXPECT_EQ(mbv.m_Stored.m_SearchTableA, 65535u);
    EXPECT_EQ(mbv.m_ElevationScale, 2); // feature 3
    EXPECT_EQ(mbv.m_LinkRouteRecordSize, 24);
    EXPECT_EQ(mbv.m_FinestTileWidth, static_cast<uint16>((576122880 + 576000000) / 6 >> 6));
    // Revision 409: a second block, 32-bit step 16, feature 4 values.
    m.revision = 409;
    m.searchA = 7;
    CMapBaseValues full;
    ASSERT_TRUE(Read(full, m.Build()));
    EXPECT_EQ(full.m_Stored.m_SearchTableA, 7u);
    EXPECT_EQ(full.m_Feature4Size, 3u);
    // Every short read fails.
    Bytes bytes = m.Build();
    for (size_t n = 0; n < bytes.size(); ++n) {
        CMapBaseValues cut;
        EXPECT_FALSE(Read(cut, Bytes(bytes.begin(), bytes.begin() + long(n)))) << n;
    }
}

TEST_F(BaseValues, TypeRecordsAndLists)
{
    Mbv m;
    m.types = {{20, 0}, {0, 0}};
    m.presence = 0xE2; // bit 1 only carries a value
    m.values = {0x0A0B};
    m.lists = {{}, {}, {4, 3, 10}};
    CMapBaseValues mbv;
    ASSERT_TRUE(Read(mbv, m.Build()));
    // Type 20 consumed its bytes; type 0, value 1: the link type count (low byte).
    EXPECT_EQ(mbv.m_LinkTypeCount, 0x0B);
    EXPECT_EQ(mbv.GetLinkTypeCount(), 0u); // a list of length 0 keeps the count
    ASSERT_EQ(mbv.GetPoiCategoryCount(), 2u);
    EXPECT_EQ(mbv.GetPoiCategoryId(0), 2);
    EXPECT_EQ(mbv.GetPoiCategoryId(1), 5);
    EXPECT_EQ(mbv.m_PoiCategoryCount, 6);
    zptest::ClearCapture();
    EXPECT_EQ(mbv.GetAreaTypeId(3), 0);
    EXPECT_EQ(zptest::LinesWith("areaTypeIndex < m_AreasInMap.size()").size(), 1u);

    m.types = {{5, 0}};
    m.lists = {{1, 300}, {2}, {}};
    CMapBaseValues lists;
    ASSERT_TRUE(Read(lists, m.Build()));
    ASSERT_EQ(lists.GetLinkTypeCount(), 2u);
    EXPECT_EQ(lists.GetLinkTypeId(1), 300);
    EXPECT_EQ(lists.m_LinkTypeCount, 300 % 256 + 1);
    EXPECT_EQ(lists.m_AreaTypeCount, 3);
}

TEST_F(BaseValues, LevelMaps)
{
    // Mask 0b1000101 at max level 6: 1 -> 0, 3, 4, 5 -> 2; the top level 6.
    Mbv m;
    CMapBaseValues mbv;
    ASSERT_TRUE(Read(mbv, m.Build()));
    const int32 expected[] = {-1, 0, -1, 2, 2, 2, -1};
    for (uint32 l = 0; l <= 6; ++l)
        EXPECT_EQ(mbv.GetLevelMapEntry(0, l), expected[l]) << l;
    EXPECT_EQ(mbv.m_DataTypes[0].TopLevel, 6);
    EXPECT_EQ(mbv.GetLevelMapEntry(-1, 4), 2); // type 0 is in the combined map
    EXPECT_EQ(mbv.GetLevelMapEntry(5, 4), -1);
    uint32 id = qttools::MakeTileId(5, 3, 4);
    EXPECT_EQ(mbv.GetDataTileId(id, 0), qttools::MakeTileId(1, 0, 2));
    EXPECT_EQ(mbv.GetDataTileId(id, -1), qttools::MakeTileId(1, 0, 2));
    EXPECT_EQ(mbv.GetDataTileId(qttools::MakeTileId(5, 3, 6), 0), qttools::MakeTileId(5, 3, 6));

    // 20 type records: level maps for record indexes 0 to 14 only, each from the mask of the
    // data type with that index.
    m.types.assign(20, {1, 0b1000101});
    CMapBaseValues many;
    ASSERT_TRUE(Read(many, m.Build()));
    EXPECT_EQ(many.GetLevelMapEntry(1, 3), 2);
    EXPECT_EQ(many.GetLevelMapEntry(0, 3), -1);
    EXPECT_EQ(many.GetLevelMapEntry(14, 3), -1);
    // A deeper map than the tables hold is refused.
    m.maxLevel = 13;
    CMapBaseValues deep;
    EXPECT_FALSE(Read(deep, m.Build()));
}

TEST_F(BaseValues, PairsAndSignPatterns)
{
    CMapBaseValues mbv;
    Bytes pairs =
        Writer().Var(4).Var(0).Var(5).Var(11).Var(0x1FF).Var(12).Var(1ull << 40).Var(7).Var(9).b;
    zp::BinMem p(pairs.data(), pairs.size(), false);
    ASSERT_TRUE(mbv.ReadPairs(p));
    EXPECT_EQ(mbv.m_Pairs[0], 5u);
    EXPECT_EQ(mbv.m_BuildingScale, 0xFF);
    EXPECT_EQ(mbv.m_Pairs[5], 1ull << 40);
    zp::BinMem cut(pairs.data(), pairs.size() - 1, false);
    EXPECT_FALSE(mbv.ReadPairs(cut));

    Bytes signs = Writer().U16(1).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U8(9).b;
    zp::BinMem s(signs.data(), signs.size(), false);
    ASSERT_TRUE(mbv.ReadSignPatterns(s));
    ASSERT_EQ(mbv.m_SignPatterns.size(), 1u);
    EXPECT_EQ(mbv.m_SignPatterns[0].GetColor(2), 0xFF070809u);
    signs.push_back(0);
    zp::BinMem extra(signs.data(), signs.size(), false);
    zptest::ClearCapture();
    EXPECT_FALSE(mbv.ReadSignPatterns(extra));
    EXPECT_EQ(zptest::LinesWith("Loading sign color patterns: Inconsistent data recognized").size(),
              1u);
}

} // namespace
