// Replays the camera record's fuzz corpus (fuzz/corpus/camera_record) through the fuzz target's
// own entry function, every prefix of each seed included.

#include "../Platform/Utils/PlatformFixture.h"

#include "CorpusReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using CameraRecordCorpus = zptest::PlatformTest;

TEST_F(CameraRecordCorpus, Replays)
{
    const auto files = zptest::ReadCorpus(TARVUNE_CAMERA_CORPUS);
    ASSERT_GE(files.size(), 8u);
    zptest::ReplayCorpus(files, LLVMFuzzerTestOneInput, zptest::kEveryPrefix);
}

} // namespace
