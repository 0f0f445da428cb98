// Replays one map reader fuzz corpus through the fuzz target's own entry function, so the seeds
// (and any crash input added to the corpus) run under the sanitizers of every test build; every
// prefix of each seed too, as a truncated input.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class MapFuzzCorpus : public zptest::PlatformTest
{
};

TEST_F(MapFuzzCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_FUZZ_CORPUS);
    ASSERT_FALSE(files.empty());
    // Prefixes: every one for small seeds, about 256 spread over seeds beyond 512 bytes.
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::PrefixPlan{1, 512, 256});
}

} // namespace
