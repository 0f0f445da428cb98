// Replays the fuzz corpora of the JSON and XML readers through the fuzz targets' own entry
// functions, so the seeds (and any crash input added to the corpora) run under the sanitizers
// of every test build.

#include "ParsersTestSupport.h"

#include "CorpusReplay.h"

extern "C" int JsonReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int XmlReaderFuzzOne(const uint8_t* data, size_t size);

namespace {

class ParsersCorpus : public zptest::ParsersTest
{
};

TEST_F(ParsersCorpus, JsonReaderCorpusReplays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_JSON_CORPUS);
    ASSERT_FALSE(files.empty());
    // Every prefix too: each is a truncated document the readers must stop on cleanly.
    zptest::ReplayCorpus(files, JsonReaderFuzzOne);
}

TEST_F(ParsersCorpus, XmlReaderCorpusReplays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_XML_CORPUS);
    ASSERT_FALSE(files.empty());
    zptest::ReplayCorpus(files, XmlReaderFuzzOne, zptest::PrefixPlan{3});
}

} // namespace
