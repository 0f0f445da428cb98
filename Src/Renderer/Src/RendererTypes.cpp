#include "Renderer/RendererTypes.h"

namespace renderer {

void TDrawCall::SetStream(uint32 index, const TVertexStream& stream)
{
    if (index >= 8)
        return;
    streams[index] = stream;
    if (streamCount < index + 1)
        streamCount = static_cast<uint8>(index + 1);
}

void TDrawCall::ClearStream(uint32 index)
{
    if (index >= 8)
        return;
    streams[index] = TVertexStream();
    uint8 count = 0;
    for (uint32 i = 0; i < 8; ++i)
        if (streams[i].semantic != 0)
            count = static_cast<uint8>(i + 1);
    streamCount = count;
}

bool TDrawCall::UsesBuffers() const
{
    if (indexBuffer != KNone)
        return true;
    for (uint32 i = 0; i < streamCount && i < 8; ++i)
        if (streams[i].buffer != KNone)
            return true;
    return false;
}

uint32 TDrawCall::GetAttributeMask() const
{
    uint32 mask = 0;
    for (uint32 i = 0; i < streamCount && i < 8; ++i)
        mask |= streams[i].semantic;
    return mask;
}

bool TDrawCall::HasCustomLayout() const
{
    if (streamCount > 4)
        return true;
    uint32 seen = 0;
    for (uint32 i = 0; i < streamCount; ++i) {
        if (streams[i].semantic == KSemOther || (seen & streams[i].semantic) != 0)
            return true;
        seen |= streams[i].semantic;
    }
    return false;
}

bool operator==(const TRasterState& a, const TRasterState& b)
{
    return a.cullEnabled == b.cullEnabled && a.cullMode == b.cullMode &&
           a.frontFace == b.frontFace && a.offsetFactor == b.offsetFactor &&
           a.offsetUnits == b.offsetUnits && a.scissorEnabled == b.scissorEnabled &&
           a.scissor.left == b.scissor.left && a.scissor.top == b.scissor.top &&
           a.scissor.right == b.scissor.right && a.scissor.bottom == b.scissor.bottom &&
           a.dither == b.dither;
}

bool operator==(const TDepthStencilState& a, const TDepthStencilState& b)
{
    return a.depthTest == b.depthTest && a.depthWrite == b.depthWrite &&
           a.depthFunc == b.depthFunc && a.stencilTest == b.stencilTest &&
           a.stencilRef == b.stencilRef && a.stencilReadMask == b.stencilReadMask &&
           a.stencilWriteMask == b.stencilWriteMask && a.stencilFail == b.stencilFail &&
           a.depthFail == b.depthFail && a.stencilPass == b.stencilPass &&
           a.stencilFunc == b.stencilFunc;
}

bool operator==(const TBlendState& a, const TBlendState& b)
{
    return a.enabled == b.enabled && a.colorMask == b.colorMask && a.srcColor == b.srcColor &&
           a.dstColor == b.dstColor && a.colorEquation == b.colorEquation &&
           a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha &&
           a.alphaEquation == b.alphaEquation && a.color[0] == b.color[0] &&
           a.color[1] == b.color[1] && a.color[2] == b.color[2] && a.color[3] == b.color[3];
}

bool operator==(const TShadingState& a, const TShadingState& b)
{
    return a.colorMode == b.colorMode && a.envColor == b.envColor && a.arrayColor == b.arrayColor &&
           a.alphaDiscard == b.alphaDiscard;
}

bool operator==(const TClearState& a, const TClearState& b)
{
    return a.color == b.color && a.depth == b.depth && a.stencil == b.stencil;
}

} // namespace renderer
