// Replays the tile builder's fuzz corpora through the targets' own entry functions, so the seeds
// (and any crash input added later) run under the sanitizers of every test build, each also cut
// at a spread of prefix lengths.

#include "CorpusReplay.h"

#include "Tile/TileDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" int TbJsonReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int OverlayInfoFuzzOne(const uint8_t* data, size_t size);
extern "C" int TileToGeojsonFuzzOne(const uint8_t* data, size_t size);

namespace {

using zptest::CorpusTarget;

class TileBuilderCorpus : public ::testing::TestWithParam<CorpusTarget>
{
};

TEST_P(TileBuilderCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(std::string(TARVUNE_TB_CORPUS) + "/" + GetParam().folder);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, GetParam().entry, GetParam().prefixes);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TileBuilderCorpus,
    ::testing::Values(CorpusTarget{"tb_json_reader", TbJsonReaderFuzzOne, zptest::kSpreadPrefixes},
                      CorpusTarget{"overlay_info", OverlayInfoFuzzOne, zptest::kSpreadPrefixes},
                      CorpusTarget{"tile_to_geojson", TileToGeojsonFuzzOne,
                                   zptest::kSpreadPrefixes}),
    zptest::CorpusTargetName);

// The main seed is a convertible tile: the replay reaches the whole conversion, not only its
// early failures.
TEST(TileBuilderCorpusSeeds, FullSeedConverts)
{
    const auto files = zptest::ReadCorpus(std::string(TARVUNE_TB_CORPUS) + "/tile_to_geojson");
    for (const auto& f : files) {
        if (f.path.find("/full") == std::string::npos)
            continue;
        ASSERT_TRUE(zp::Platform::Init(false));
        const size_t split = size_t(f.bytes[0]) | size_t(f.bytes[1]) << 8;
        zp::BinMem info, tile, out;
        info.Write(f.bytes.data() + 2, split);
        tile.Write(f.bytes.data() + 2 + split, f.bytes.size() - 2 - split);
        EXPECT_TRUE(tb::DecodeTileToGeojson(out, info, 1, tile));
        EXPECT_GT(out.GetSize(), 100);
        zp::Platform::Shutdown(false);
        return;
    }
    FAIL() << "no full seed";
}

} // namespace
