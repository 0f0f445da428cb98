// Replays the style decoder's fuzz corpus through the fuzz target's own entry function, so the
// seeds (the generated styles, gathered by the build) run under the sanitizers of every test
// build; prefixes of each seed are truncated styles as well.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using StyleCorpus = zptest::PlatformTest;

TEST_F(StyleCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_STYLE_CORPUS);
    ASSERT_EQ(files.size(), 3u);
    for (const zptest::CorpusFile& file : files)
        ASSERT_GT(file.bytes.size(), 64u) << file.path;
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kSpreadPrefixes);
}

} // namespace
