// Replays the services list fuzz corpus through the fuzz target's own entry function, so the
// seeds (and any crash input added to the corpus) run under the sanitizers of every test build;
// every prefix of a seed is a truncated reply or blob as well.

#include "../../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using ServicesListCorpus = zptest::PlatformTest;

TEST_F(ServicesListCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_SERVICES_LIST_CORPUS);
    ASSERT_GE(files.size(), 7u);
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput);
}

} // namespace
