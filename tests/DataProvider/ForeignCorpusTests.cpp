// Replays the foreign tile and value expression fuzz corpus (fuzz/corpus/foreign_tile) through
// the fuzz target's own entry function under the test build's sanitizers; every prefix of every
// input runs too.

#include "../Platform/Utils/PlatformFixture.h"
#include "../support/CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class ForeignCorpus : public zptest::PlatformTest
{
};

TEST_F(ForeignCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
