// Replays the corpus of the cached font file fuzz target (TARVUNE_CORPUS) through the target's
// own entry function, every prefix of every input included (each is a truncated file), so the
// seeds and any crash input added later run under the test build's sanitizers.

#include "TextTestSupport.h"

#include <dirent.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using FontCacheCorpus = zptest::TextTest;

TEST_F(FontCacheCorpus, Replays)
{
    std::vector<std::string> files;
    if (DIR* d = opendir(TARVUNE_CORPUS)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(std::string(TARVUNE_CORPUS) + "/" + e->d_name);
        closedir(d);
    }
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::vector<zp::uint8> data = zptest::ReadFileBytes(path);
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        for (size_t n = 0; n < data.size(); ++n)
            LLVMFuzzerTestOneInput(data.data(), n);
    }
}

} // namespace
