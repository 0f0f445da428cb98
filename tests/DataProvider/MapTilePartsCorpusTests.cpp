// Replays the map tile parts fuzz corpus (fuzz/corpus/map_tile_parts) through the fuzz target's
// own entry function under the test build's sanitizers; every prefix of every input runs too.

#include "../Platform/Utils/PlatformFixture.h"
#include "../support/CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class MapTilePartsCorpus : public zptest::PlatformTest
{
};

TEST_F(MapTilePartsCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
