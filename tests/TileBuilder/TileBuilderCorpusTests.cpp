// Replays the tile builder's fuzz corpora through the targets' own entry functions, so the seeds
// (and any crash input added later) run under the sanitizers of every test build, each also cut
// at a spread of prefix lengths.

#include "CorpusReplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" int TbJsonReaderFuzzOne(const uint8_t* data, size_t size);

namespace {

using zptest::CorpusTarget;

class TileBuilderCorpus : public ::testing::TestWithParam<CorpusTarget>
{
};

TEST_P(TileBuilderCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(std::string(TARVUNE_TB_CORPUS) + "/" + GetParam().folder);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, GetParam().entry, GetParam().prefixes);
}

INSTANTIATE_TEST_SUITE_P(Targets, TileBuilderCorpus,
                         ::testing::Values(CorpusTarget{"tb_json_reader", TbJsonReaderFuzzOne,
                                                        zptest::kSpreadPrefixes}),
                         zptest::CorpusTargetName);

} // namespace
