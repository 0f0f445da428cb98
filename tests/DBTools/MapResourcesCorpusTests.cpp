// Replays a map resource fuzz corpus (map scheme or countries; written by the build from the
// generated resources and hand-made seeds) through its fuzz target's own entry function.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using MapResourcesCorpus = zptest::PlatformTest;

// The test's name (MapScheme or Countries) comes from the build, so the two executables' tests
// have names of their own.
#define MAP_RESOURCES_CORPUS_TEST(name) TEST_F(MapResourcesCorpus, name)

MAP_RESOURCES_CORPUS_TEST(TARVUNE_MAP_RESOURCES_TEST)
{
    const auto files = zptest::ReadCorpus(TARVUNE_MAP_RESOURCES_CORPUS);
    ASSERT_GE(files.size(), 10u);
    // Small seeds replay every prefix; the generated files about 40 spread over them.
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::PrefixPlan{1, 400, 40});
}

} // namespace
