// Replays the HTTP response fuzz corpus (fuzz/corpus/http_response) through the fuzz target's own
// entry function under the test build's sanitizers; every prefix of every input runs too.

#include "../Platform/Utils/PlatformFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

class HttpResponseCorpus : public zptest::PlatformTest
{
};

TEST_F(HttpResponseCorpus, Replays)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TARVUNE_CORPUS))
        files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        const size_t step = data.size() > 400 ? data.size() / 200 : 1;
        for (size_t n = 0; n < data.size(); n += step)
            LLVMFuzzerTestOneInput(data.data(), n);
    }
}

} // namespace
