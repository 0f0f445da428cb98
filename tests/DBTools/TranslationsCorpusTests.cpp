// Replays the translated strings resource's fuzz corpus through the fuzz target's own entry
// function, so the seeds (and any crash input added to the corpus) run under the sanitizers of
// every test build; every prefix of a seed is a truncated resource read as well.

#include "../Platform/Utils/PlatformFixture.h"

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    const std::string dir = TARVUNE_TRANSLATIONS_CORPUS;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

using TranslationsCorpus = zptest::PlatformTest;

TEST_F(TranslationsCorpus, Replays)
{
    std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 5u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> data;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                data.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        for (size_t n = 0; n < data.size(); ++n)
            LLVMFuzzerTestOneInput(data.data(), n);
    }
}

} // namespace
