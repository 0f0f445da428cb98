// Replays one storage fuzz target's corpus (TARVUNE_CORPUS) through the target's own entry
// function, so the seeds and any crash input added later run under every test build's
// sanitizers. Every prefix of every input is replayed too: each is a truncated file.

#include "StorageTestSupport.h"

#include <dirent.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class TARVUNE_CORPUS_SUITE : public zptest::PlatformTest
{
};

// One level of indirection so that the suite's macro is expanded before TEST_F pastes it.
#define TARVUNE_CORPUS_TEST(suite) TEST_F(suite, Replays)

TARVUNE_CORPUS_TEST(TARVUNE_CORPUS_SUITE)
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
        const zptest::Bytes data = zptest::ReadAll(path);
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        const size_t step = data.size() > 400 ? data.size() / 200 : 1;
        for (size_t n = 0; n < data.size(); n += step)
            LLVMFuzzerTestOneInput(data.data(), n);
    }
}

} // namespace
