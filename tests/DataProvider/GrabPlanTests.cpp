// The offline grab's level choice and collection over a synthetic grid: level L holds 2^L x 2^L
// tiles, numbered L << 24 | index in enumeration order.

#include "ProviderTestSupport.h"

#include "../../Src/DataProvider/Src/GrabPlan.h"

namespace dptest {
namespace {

struct Grid
{
    // Tiles of status 1: every one, or those of even index.
    bool evenOnly = false;
    int32 visited = 0;

    dp::TTileEnum Enumerate()
    {
        return dp::TTileEnum([this](const dp::TRect&,
                                    const zp::function<bool, uint32, uint32>& callback,
                                    uint32 level) {
            const uint32 total = (1u << level) * (1u << level);
            for (uint32 i = 0; i < total; ++i) {
                ++visited;
                if (!callback(level << 24 | i, total))
                    return false;
            }
            return true;
        });
    }
    dp::TTileStatus Status()
    {
        return dp::TTileStatus([this](uint32 id) { return !evenOnly || (id & 1) == 0 ? 1 : 3; });
    }
};

TEST_F(ProviderTest, TheGrabLevelStepsDownUntilTheAreaFits)
{
    struct Case
    {
        bool evenOnly;
        uint32 maxTiles;
        uint32 start;
        bool ok;
        uint32 level;
        uint32 count;
    };
    const Case cases[] = {
        {false, 20, 4, true, 2, 16}, // 256 and 64 are too many; 16 fit
        {false, 16, 2, true, 2, 16}, // exactly the limit
        {true, 8, 3, true, 2, 8},    // only status-1 tiles count
        {false, 0, 2, false, 0, 0},  // never fits: down to level 0, which never grabs
        {false, 1, 3, false, 0, 1},  // fits only at level 0: still no grab
    };
    for (const Case& c : cases) {
        Grid grid;
        grid.evenOnly = c.evenOnly;
        uint32 level = c.start;
        uint32 count = 99;
        EXPECT_EQ(c.ok, dp::ChooseGrabLevel(grid.Enumerate(), grid.Status(), dp::TRect{},
                                            c.maxTiles, level, count))
            << c.maxTiles << " from " << c.start;
        EXPECT_EQ(c.level, level) << c.maxTiles << " from " << c.start;
        if (c.ok) {
            EXPECT_EQ(c.count, count);
        }
    }
    // An enumeration stops at the first tile beyond the limit.
    Grid grid;
    uint32 level = 4;
    uint32 count = 0;
    EXPECT_TRUE(
        dp::ChooseGrabLevel(grid.Enumerate(), grid.Status(), dp::TRect{}, 20, level, count));
    EXPECT_EQ(21 + 21 + 16, grid.visited);
}

TEST_F(ProviderTest, TheGrabCollectsStatus1TilesInEnumerationOrder)
{
    Grid grid;
    grid.evenOnly = true;
    zp::vector<uint64> limited;
    dp::CollectGrabTiles(grid.Enumerate(), grid.Status(), dp::TRect{}, 2, true, 8, limited);
    std::vector<uint64> expected;
    for (uint32 i = 0; i < 16; i += 2)
        expected.push_back(2u << 24 | i);
    EXPECT_EQ(expected, std::vector<uint64>(limited.begin(), limited.end()));
    EXPECT_GE(limited.capacity(), 8u);
    zp::vector<uint64> all;
    dp::CollectGrabTiles(grid.Enumerate(), grid.Status(), dp::TRect{}, 3, false, 0, all);
    EXPECT_EQ(32u, all.size());
    EXPECT_GE(all.capacity(), 64u); // reserved for every covering tile
}

} // namespace
} // namespace dptest
