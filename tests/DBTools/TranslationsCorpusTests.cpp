// Replays the translated strings resource's fuzz corpus through the fuzz target's own entry
// function, so the seeds (and any crash input added to the corpus) run under the sanitizers of
// every test build; every prefix of a seed is a truncated resource read as well.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using TranslationsCorpus = zptest::PlatformTest;

TEST_F(TranslationsCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_TRANSLATIONS_CORPUS);
    ASSERT_GE(files.size(), 5u);
    for (const zptest::CorpusFile& file : files)
        ASSERT_FALSE(file.bytes.empty()) << file.path;
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput);
}

} // namespace
