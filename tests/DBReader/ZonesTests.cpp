// The zone table: bands, tile indexes inside zones and their inverse.

#include "DBReaderTestSupport.h"

#include "DBReader/Storage/Client/QTreeZones.h"

#include "QTreeTools/QTreeIdOps.h"

using namespace dbtest;

namespace {

using Zones = zptest::PlatformTest;

TEST_F(Zones, BandsByParameters)
{
    struct Case
    {
        uint32 maxLevel, lowLevel;
        bool ok;
        uint32 deep, middle, top, largest;
    } cases[] = {
        {5, 3, false, 0, 0, 0, 0},          {13, 3, false, 0, 0, 0, 0},
        {6, 3, true, 1, 21, 21, 21},        {12, 3, true, 5461, 21, 21, 5461},
        {12, 0, true, 5461, 341, 1, 5461},  {12, 1, true, 5461, 341, 1, 5461},
        {12, 6, true, 5461, 0, 1365, 5461}, {8, 2, true, 21, 85, 5, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxLevel << "/" << c.lowLevel);
        CQTreeZones z;
        ASSERT_EQ(z.Init(c.maxLevel, c.lowLevel), c.ok);
        if (!c.ok) {
            EXPECT_EQ(zptest::LinesWith("RUNTIME ASSERTION").size(), 1u);
            zptest::ClearCapture();
            continue;
        }
        EXPECT_EQ(z.GetBand(6).m_TilesPerZone, c.deep);
        EXPECT_EQ(z.GetBand(5).m_TilesPerZone, c.middle == 0 ? c.top : c.middle);
        EXPECT_EQ(z.GetBand(0).m_TilesPerZone, c.top);
        EXPECT_EQ(z.GetMaxTilesPerZone(), c.largest);
    }
}

TEST_F(Zones, LevelBasesInADeepZone)
{
    CQTreeZones z;
    ASSERT_TRUE(z.Init(12, 3));
    uint32 zone = qttools::MakeTileId(100, 40, 6);
    struct Case
    {
        uint32 level, first;
    } cases[] = {{12, 0}, {11, 4096}, {10, 5120}, {9, 5376}, {8, 5440}, {7, 5456}, {6, 5460}};
    for (const Case& c : cases) {
        uint32 s = c.level - 6;
        // the zone's top-left tile of the level, and the one right of and below it
        uint32 index = 0;
        EXPECT_EQ(z.GetZoneKey(qttools::MakeTileId(100u << s, 40u << s, c.level), &index), zone);
        EXPECT_EQ(index, c.first);
        if (s > 0) {
            EXPECT_EQ(
                z.GetZoneKey(qttools::MakeTileId((100u << s) + 1, (40u << s) + 1, c.level), &index),
                zone);
            EXPECT_EQ(index, c.first + (1u << s) + 1);
        }
    }
    EXPECT_EQ(z.GetTilesInZone(zone), 5461u);
    EXPECT_EQ(z.GetTileIdInZone(zone, 5461), 0xFFFFFFFFu);
    EXPECT_EQ(z.GetZoneKey(0, nullptr), 0xFFFFFFFFu); // no level marker
}

// Every tile of levels 0..10, and of levels 11 and 12 the tiles in the first, a middle and the
// last row of level-6 zones (the world's edges and interior), maps to a zone and an index from
// which it comes back; every index of a zone is taken once. (All of levels 11 and 12 would be
// 377 million tiles: a minute under the sanitizers.)
TEST_F(Zones, IndexRoundTripOverEveryTile)
{
    CQTreeZones z;
    ASSERT_TRUE(z.Init(12, 3));
    uint64 checked = 0;
    for (uint32 level = 0; level <= 12; ++level) {
        uint32 columns = 6u << level, rows = 3u << level;
        for (uint32 row = 0; row < rows; ++row) {
            uint32 zoneRow = level > 10 ? row >> (level - 6) : 0;
            if (zoneRow != 0 && zoneRow != 97 && zoneRow != 191)
                continue;
            for (uint32 column = 0; column < columns; ++column) {
                uint32 id = qttools::MakeTileId(column, row, level);
                uint32 index = 0;
                uint32 key = z.GetZoneKey(id, &index);
                if (z.GetTileIdInZone(key, index) != id) {
                    ADD_FAILURE() << "tile " << id << " zone " << key << " index " << index;
                    return;
                }
                ++checked;
            }
        }
    }
    // levels 0..10 whole, then 3 zone rows of 384 zones with 4096 + 1024 tiles each
    EXPECT_EQ(checked, 18ull * ((1ull << 22) - 1) / 3 + 3ull * 384 * 5120);
    // the indexes of one middle and one top zone are a permutation of 0..n-1
    for (uint32 key : {qttools::MakeTileId(5, 2, 3), qttools::MakeTileId(4, 1, 0)}) {
        std::vector<bool> seen(z.GetTilesInZone(key));
        for (uint32 i = 0; i < seen.size(); ++i) {
            uint32 index = 0;
            ASSERT_EQ(z.GetZoneKey(z.GetTileIdInZone(key, i), &index), key);
            EXPECT_FALSE(seen[index]);
            seen[index] = true;
        }
    }
}

} // namespace
