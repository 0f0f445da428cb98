// Replays the fuzz corpora of the JSON and XML readers through the fuzz targets' own entry
// functions, so the seeds (and any crash input added to the corpora) run under the sanitizers
// of every test build.

#include "ParsersTestSupport.h"

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" int JsonReaderFuzzOne(const uint8_t* data, size_t size);
extern "C" int XmlReaderFuzzOne(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Corpus(const std::string& dir)
{
    std::vector<std::vector<uint8_t>> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::vector<uint8_t> data;
            if (FILE* f = std::fopen((dir + "/" + e->d_name).c_str(), "rb")) {
                int c;
                while ((c = std::fgetc(f)) != EOF)
                    data.push_back(static_cast<uint8_t>(c));
                std::fclose(f);
            }
            files.push_back(data);
        }
        closedir(d);
    }
    return files;
}

class ParsersCorpus : public zptest::ParsersTest
{
};

TEST_F(ParsersCorpus, JsonReaderCorpusReplays)
{
    auto files = Corpus(TARVUNE_JSON_CORPUS);
    ASSERT_FALSE(files.empty());
    for (auto& data : files) {
        EXPECT_EQ(JsonReaderFuzzOne(data.data(), data.size()), 0);
        // Every prefix too: each is a truncated document the readers must stop on cleanly.
        for (size_t n = 0; n < data.size(); ++n)
            JsonReaderFuzzOne(data.data(), n);
    }
}

TEST_F(ParsersCorpus, XmlReaderCorpusReplays)
{
    auto files = Corpus(TARVUNE_XML_CORPUS);
    ASSERT_FALSE(files.empty());
    for (auto& data : files) {
        EXPECT_EQ(XmlReaderFuzzOne(data.data(), data.size()), 0);
        for (size_t n = 0; n < data.size(); n += 3)
            XmlReaderFuzzOne(data.data(), n);
    }
}

} // namespace
