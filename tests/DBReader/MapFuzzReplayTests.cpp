// Replays one map reader fuzz corpus through the fuzz target's own entry function, so the seeds
// (and any crash input added to the corpus) run under the sanitizers of every test build; every
// prefix of each seed too, as a truncated input.

#include "../Platform/Utils/PlatformFixture.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class MapFuzzCorpus : public zptest::PlatformTest
{
};

TEST_F(MapFuzzCorpus, Replays)
{
    std::vector<std::string> files;
    const std::string dir = TARVUNE_FUZZ_CORPUS;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> data;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                data.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        // Prefixes: every one for small seeds, a spread of them for large ones.
        size_t step = data.size() > 512 ? data.size() / 256 : 1;
        for (size_t n = 0; n < data.size(); n += step)
            LLVMFuzzerTestOneInput(data.data(), n);
    }
}

} // namespace
