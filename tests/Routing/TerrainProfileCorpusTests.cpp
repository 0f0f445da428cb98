// Replays the stored terrain profile's fuzz corpus through the fuzz target's own entry function,
// so the seeds (and any crash input added to the corpus) run under the sanitizers of every test
// build, every prefix included.

#include "CorpusReplay.h"
#include "PlatformFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class TerrainProfileCorpus : public zptest::PlatformTest
{
};

TEST_F(TerrainProfileCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_TERRAIN_PROFILE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput);
}

} // namespace
