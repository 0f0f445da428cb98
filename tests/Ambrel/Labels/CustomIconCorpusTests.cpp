// Replays the custom icon fuzz target over the image decoders' seeds (fuzz/corpus/image_decode),
// each under the icon types 1, 2 and 5 and an unknown one, every prefix included.

#include "../../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using CustomIconCorpus = zptest::PlatformTest;

TEST_F(CustomIconCorpus, Replays)
{
    const auto images = zptest::ReadCorpus(TARVUNE_IMAGE_CORPUS);
    ASSERT_GE(images.size(), 4u);
    std::vector<zptest::CorpusFile> inputs;
    for (const uint8_t type : {1, 2, 5, 3})
        for (const auto& image : images) {
            zptest::CorpusFile input;
            input.path = image.path + " as type " + std::to_string(type);
            input.bytes.push_back(type);
            input.bytes.insert(input.bytes.end(), image.bytes.begin(), image.bytes.end());
            inputs.push_back(std::move(input));
        }
    zptest::ReplayCorpus(inputs, LLVMFuzzerTestOneInput, zptest::kEveryPrefix);
}

} // namespace
