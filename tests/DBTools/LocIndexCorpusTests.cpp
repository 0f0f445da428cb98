// Replays the location index fuzz corpus (written at build time by fuzz/make_locindex_corpus.py)
// through the fuzz target's own entry function, with a spread of truncated inputs per seed.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class LocIndexCorpus : public zptest::PlatformTest
{
};

TEST_F(LocIndexCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_LOCINDEX_CORPUS);
    ASSERT_GE(files.size(), 17u);
    // each input opens a reader over its files: 24 prefixes per seed
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::PrefixPlan{1, 0, 24});
}

} // namespace
