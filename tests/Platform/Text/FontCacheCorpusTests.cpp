// Replays the corpus of the cached font file fuzz target (TARVUNE_CORPUS) through the target's
// own entry function, every prefix of every input included (each is a truncated file), so the
// seeds and any crash input added later run under the test build's sanitizers.

#include "TextTestSupport.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using FontCacheCorpus = zptest::TextTest;

TEST_F(FontCacheCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput);
}

} // namespace
