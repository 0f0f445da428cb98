// libFuzzer target for custom icon data from a map style: the first byte is the icon type, the
// rest the image. Each input is wrapped as the label items do and its image rendered into a
// small RGBA offscreen as the symbol renderer's atlas does; undecodable images must fail cleanly.
// Memory errors are the sanitizers' to find. Replayed by LabelTests over the image decoders'
// seeds (fuzz/corpus/image_decode) under each icon type.

#include "Ambrel/Labels/LabelBase.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Icon.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size > (1u << 16))
        return 0;
    zp::shared_ptr<zp::BinMem> stream = zp::make_shared<zp::BinMem>();
    if (!stream || (size != 0 && stream->Write(data, size) != size))
        return 0;
    zp::shared_ptr<zp::IconBlobDataSource> source(
        zp::make_shared<zp::CustomIconData>(zp::shared_ptr<zp::Stream>(stream), 1));
    if (!source)
        return 0;
    zp::shared_ptr<zp::BlobData> blob = source->ProduceBlob();
    if (!blob || blob->GetSize() != (size == 0 ? 0 : size - 1))
        __builtin_trap();
    zp::Offscreen target;
    if (!target.AllocImage(16, 16, 32, zp::clrTypeRGB, 4))
        return 0;
    zp::Icon(source).Render(target, false);
    return 0;
}
