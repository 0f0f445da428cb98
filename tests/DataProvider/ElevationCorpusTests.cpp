// Replays the elevation tile fuzz corpus (fuzz/corpus/elevation_tile) through the fuzz target's
// own entry function under the test build's sanitizers; every prefix of every input runs too.

#include "../Platform/Utils/PlatformFixture.h"
#include "../support/CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class ElevationCorpus : public zptest::PlatformTest
{
};

TEST_F(ElevationCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
