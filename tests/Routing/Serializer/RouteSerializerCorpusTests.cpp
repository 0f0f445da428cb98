// Replays the serialised route's fuzz corpus through the fuzz target's own entry function, so
// the seeds (and any crash input added to the corpus) run under the sanitizers of every test
// build, prefixes included.

#include "CorpusReplay.h"
#include "PlatformFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class RouteSerializerCorpus : public zptest::PlatformTest
{
};

TEST_F(RouteSerializerCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_ROUTE_SERIALIZER_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
