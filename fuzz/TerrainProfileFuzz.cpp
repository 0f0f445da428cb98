// libFuzzer target for the stored terrain profile (zigzag varints of centimetres, read from a
// stored route): whatever reads in must write back to the same bytes' samples, keep its
// statistics inside the samples, and answer climb, steep-section and cut queries without reading
// outside them. Memory errors are the sanitizers' to find. The corpus is also replayed by a
// normal test through this same function.

#include "Routing/Description/TerrainProfile.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zp;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "TerrainProfileFuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size == 0)
        return 0;
    // The first byte chooses the step (1..16 m); the rest is the stored block.
    const uint32 step = (data[0] & 0x0F) + 1;
    BinMem stored(data + 1, size - 1, false);
    CTerrainProfile profile(step, 1.0f);
    const uint32 total = static_cast<uint32>((size - 1) * step);
    if (!profile.Deserialize(stored, total))
        return 0;
    const ITerrainProfile::Samples& samples = profile.GetSamples();
    Check(samples.size() != 0, "a successful read gave no sample");
    Check(profile.GetMinIndex() < samples.size() && profile.GetMaxIndex() < samples.size(),
          "statistics outside the samples");
    Check(profile.GetMinElevation() <= profile.GetMaxElevation(), "minimum above maximum");

    BinMem written;
    Check(profile.Serialize(written), "writing failed");
    written.SeekStart();
    CTerrainProfile again(step, 1.0f);
    Check(again.Deserialize(written, total), "reading back failed");
    Check(again.GetSamples().size() == samples.size(), "sample count changed");
    for (uint64 i = 0; i < samples.size(); ++i)
        Check(again.GetSamples()[i] == samples[i], "sample changed");

    const uint32 span = static_cast<uint32>((samples.size() - 1) * step);
    profile.GetUpDownBetween(0, span);
    profile.GetUpDownBetween(span / 3, span + step);
    vector<float> bounds;
    bounds.push_back(-3.0f);
    bounds.push_back(4.0f);
    profile.GetSteepSections(bounds, 3 * step);
    profile.GetSteepSections(bounds, 0);
    const uint64 before = samples.size();
    profile.Cut(total, total / 2);
    Check(profile.GetSamples().size() <= before, "a cut added samples");
    Check(profile.GetSamples().size() == 0 || profile.GetSampleOffset() < step,
          "offset beyond a step while samples are left");
    return 0;
}
