// Replays one image fuzz target's corpus (TARVUNE_CORPUS) through the target's own entry
// function, so the seeds and any crash input added later run under every test build's
// sanitizers. Prefixes of every input are replayed too: each is a truncated file.

#include "PlatformFixture.h"

#include "CorpusReplay.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class TARVUNE_CORPUS_SUITE : public zptest::PlatformTest
{
};

// One level of indirection so that the suite's macro is expanded before TEST_F pastes it.
#define TARVUNE_CORPUS_TEST(suite) TEST_F(suite, Replays)

TARVUNE_CORPUS_TEST(TARVUNE_CORPUS_SUITE)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
