// libFuzzer target for the Qt decode path with its size check: the input is decoded without a
// hint (the format from its contents), as PNG and as JPEG, and asked for its PNG size. An image
// declaring a size beyond the bounds must fail before it is decoded. The input's last byte
// chooses depth and colour order. The corpus is also replayed by a normal test through this
// same function.

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const uint8 sel = size ? data[size - 1] : 0;
    static const int32 depths[] = {0, 1, 8, 16, 24, 32};
    const int32 depth = depths[sel % 6];
    const uint16 order = (sel >> 3) & 1;
    const uint32 n = static_cast<uint32>(size);
    Offscreen image;
    if (ImageCodec::LoadData(data, n, nullptr, image, (sel & 0x80) == 0, depth, order, 4) &&
        !ImageSizeAllowed(image.GetWidth(), image.GetHeight())) {
        std::fprintf(stderr, "image decode fuzz: an image beyond the bounds was decoded\n");
        std::abort();
    }
    image.LoadPNG(data, n, true, depth, order, 1);
    image.LoadJPEG(data, n, true, depth, order, 2);
    ImageInfo info;
    Offscreen::GetPNGInfo(data, n, info);
    return 0;
}
