// Replays the struct decoder's fuzz corpus through the fuzz target's own entry function, so the
// seeds (and any crash input added to the corpus) run under the sanitizers of every test build.

#include "IOTestSupport.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class StructDecoderCorpus : public zptest::PlatformTest
{
};

TEST_F(StructDecoderCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_STRUCT_DECODER_CORPUS);
    ASSERT_FALSE(files.empty());
    // Every prefix too: each is a truncated input the decoder must stop on cleanly.
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput);
}

} // namespace
