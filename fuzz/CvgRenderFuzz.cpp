// libFuzzer target for the vector image loader and renderer. The first byte chooses the path:
// bit 0 clear: the rest is one CVG image (size query, fitted drawing, scaled drawing); bit 0 set:
// the rest is an MVG container and bits 1-3 choose the image index. Bits 4-7 choose the fitted
// size (1..16 pixels, and the scale of scaled drawings), so no input can ask for a large target.
// The corpus is also replayed by a normal test through this same function.

#include "Graphics/CVG/CVGMgr.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size < 1 || size > (1u << 20))
        return 0;
    const uint8 sel = data[0];
    BinMem input(data + 1, size - 1, false);
    const float side = static_cast<float>(1 + (sel >> 4));
    const float size2[2] = {side, side};
    Offscreen target;
    if (!target.AllocImage(1, 1, clrDepthRGBA, (sel & 2) ? clrTypeBGR : clrTypeRGB, 4))
        return 0;
    if (sel & 1) {
        const uint16 index = static_cast<uint16>((sel >> 1) & 7);
        Stream* holder = &input;
        CCVGMgr::RenderMVGImageToSize(&holder, target, index, size2, false);
        return 0;
    }
    VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
    float w = 0, h = 0;
    if (!renderer || !renderer->GetNaturalSize(input, w, h))
        return 0;
    input.SeekStart();
    renderer->DrawFitted(input, target, static_cast<int32>(side), static_cast<int32>(side), false);
    // A scaled drawing only when the result stays small.
    if (w > 0.5f && h > 0.5f && w < 4096.0f && h < 4096.0f) {
        const float scale = side / (w > h ? w : h);
        input.SeekStart();
        renderer->Draw(input, target, scale, scale, 0.0f, 0.0f, false);
    }
    return 0;
}
