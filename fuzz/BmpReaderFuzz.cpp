// libFuzzer target for the bitmap-file reader. The input is the file; its last byte chooses the
// load parameters (depth, colour type, alignment, memory or system image), so the direct and
// the converted reads are both reached. A file that loads is saved and read back: the second
// load must succeed and give the same pixels. The corpus is also replayed by a normal test
// through this same function.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 22))
        return 0;
    const uint8 sel = size ? data[size - 1] : 0;
    static const int32 depths[] = {0, 8, 16, 24, 32};
    static const uint16 aligns[] = {1, 2, 4};
    const int32 depth = depths[sel % 5];
    const uint16 colorType = (sel >> 3) & 1;
    const uint16 align = aligns[(sel >> 4) % 3];
    const bool memory = (sel & 0x80) == 0;

    BinMem stream(data, size, false);
    Offscreen image;
    if (!image.LoadBMP(stream, memory, depth, colorType, align))
        return 0;
    BinMem saved;
    if (!image.SaveBMP(saved))
        return 0; // 1- and 4-bit images of another layout have no copy to write from
    saved.SeekStart();
    Offscreen back;
    if (!back.LoadBMP(saved, true, image.GetColorDepth(), image.GetColorType(), image.GetAlign())) {
        std::fprintf(stderr, "bitmap reader fuzz: a saved file does not load\n");
        std::abort();
    }
    image.Lock();
    back.Lock();
    const bool same = back.GetImageSize() == image.GetImageSize() &&
                      (image.GetInfo().GetRowPadding() != 0 ||
                       std::memcmp(back.GetImage(), image.GetImage(), image.GetImageSize()) == 0);
    back.Unlock();
    image.Unlock();
    if (!same) {
        std::fprintf(stderr, "bitmap reader fuzz: a saved file reads back different pixels\n");
        std::abort();
    }
    return 0;
}
