// Replays the HTTP response fuzz corpus (fuzz/corpus/http_response) through the fuzz target's own
// entry function under the test build's sanitizers; every prefix of every input runs too.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class HttpResponseCorpus : public zptest::PlatformTest
{
};

TEST_F(HttpResponseCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
