#pragma once

// The records of the renderer interface: colour formats, texture parameters, framebuffer
// attachments, vertex streams and draw calls, and the five groups of pipeline state. GPU objects
// are known by their GL name as a 32-bit value; -1 (KNone) means none.

#include "Platform/Types.h"

namespace renderer {

using zp::int32;
using zp::int64;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::uint8;

// The "no object" GL name.
constexpr uint32 KNone = 0xFFFFFFFFu;

// Colour formats: bits 12-15 the channel class, bits 4-11 the bits per pixel.
enum EColorFormat : uint32 {
    EClr_A8 = 0x1080,
    EClr_R16F = 0x1100,
    EClr_R32F = 0x1200,
    EClr_RG16_8_8 = 0x2100,
    EClr_RG32_16F_16F = 0x2200,
    EClr_RG64_32F_32F = 0x2400,
    EClr_L8 = 0x3080,
    EClr_RGB16_5_6_5 = 0x3100,
    EClr_RGB24_8_8_8 = 0x3180,
    EClr_RGBA16_4_4_4_4 = 0x4100,
    EClr_RGBA16_5_5_5_1 = 0x4101,
    EClr_LA16_8_8 = 0x4102,
    EClr_RGBA32_8_8_8_8 = 0x4200,
};

inline uint32 GetColorFormatChannels(uint32 format)
{
    return (format >> 12) & 0xF;
}
inline uint32 GetColorFormatBits(uint32 format)
{
    return (format >> 4) & 0xFF;
}

// Texture kinds.
enum : int32 { KTex2D = 0, KTexCube = 1, KTex2DArray = 2, KTex3D = 3, KTexKinds = 4 };

struct TTextureParams
{
    int32 kind = KTex2D;
    int32 width = 0;
    int32 height = 0;
    int32 depth = 1; // layer count
    uint32 colorFormat = EClr_RGBA32_8_8_8_8;
    int32 noMipmaps = 1;
    int32 linearMin = 1;
    int32 linearMag = 1;
    int32 linearMip = 0;
    int32 wrapS = 3; // 1 mirrored repeat, 2-4 clamp to edge, other repeat
    int32 wrapT = 3;
    int32 rowAlignment = 4; // bytes
    uint8 padToPowerOfTwo = 0;
};

struct TFramebufferAttachments
{
    uint32 colorTexture = KNone;
    uint32 depthRenderbuffer = KNone;
    uint32 stencilRenderbuffer = KNone;
};

// Semantic bits of a vertex stream.
enum : uint32 {
    KSemPosition = 1,
    KSemTexCoord = 2,
    KSemColor = 4,
    KSemNormal = 8,
    KSemOther = 16,
};

// Primitive modes.
enum : uint32 {
    KPrimPoints = 0,
    KPrimLines = 1,
    KPrimLineStrip = 2,
    KPrimTriangles = 3,
    KPrimTriangleStrip = 4,
    KPrimTriangleFan = 5,
};

struct TVertexStream
{
    uint32 semantic = 0;
    uint32 components = 0;
    uint8 type = 0; // 0 byte, 1 unsigned byte, 2 short, 3 unsigned short, other float
    uint8 normalized = 0;
    uint32 stride = 0;  // bytes
    uint64 pointer = 0; // client address, or byte offset into the buffer
    uint32 buffer = KNone;
};

struct TDrawCall
{
    uint32 primitive = KPrimTriangles;
    uint32 vertexCount = 0;
    uint32 indexCount = 0;
    uint32 indexBuffer = KNone;
    const void* indices = nullptr; // 16-bit client indices, or byte offset into indexBuffer
    uint8 streamCount = 0;         // one more than the highest stream in use
    TVertexStream streams[8];

    void SetStream(uint32 index, const TVertexStream& stream);
    void ClearStream(uint32 index);
    bool UsesBuffers() const;
    uint32 GetAttributeMask() const;
    bool HasCustomLayout() const;
};

struct TRect
{
    int32 left = 0, top = 0, right = 0, bottom = 0;
};

// --- Pipeline state groups: requested by callers, applied copies as last sent to GL ---

struct TRasterState
{
    uint8 cullEnabled = 1;
    uint32 cullMode = 1; // 0 front, 1 back, 2 both
    uint8 frontFace = 1; // 1 counter-clockwise, 0 clockwise
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    uint8 scissorEnabled = 0;
    TRect scissor;
    uint8 dither = 0;
};

struct TDepthStencilState
{
    uint8 depthTest = 0;
    uint8 depthWrite = 1;
    uint32 depthFunc = 1; // less
    uint8 stencilTest = 0;
    uint8 stencilRef = 0;
    uint8 stencilReadMask = 255;
    uint8 stencilWriteMask = 255;
    uint32 stencilFail = 0;
    uint32 depthFail = 0;
    uint32 stencilPass = 0;
    uint32 stencilFunc = 7; // always
};

struct TBlendState
{
    uint8 enabled = 0;
    uint8 colorMask = 15;
    uint32 srcColor = 6;
    uint32 dstColor = 7;
    uint32 colorEquation = 0;
    uint32 srcAlpha = 0;
    uint32 dstAlpha = 1;
    uint32 alphaEquation = 0;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct TShadingState
{
    uint32 colorMode = 0; // 0 vertex/environment colour, 1 texture, 2 alpha texture
    uint32 envColor = 0;
    uint8 arrayColor = 0;
    uint8 alphaDiscard = 0;
};

struct TClearState
{
    uint32 color = 0;
    float depth = 1.0f;
    int32 stencil = 0;
};

// Field-wise comparisons (the structures have padding, so no memcmp).
bool operator==(const TRasterState& a, const TRasterState& b);
bool operator==(const TDepthStencilState& a, const TDepthStencilState& b);
bool operator==(const TBlendState& a, const TBlendState& b);
bool operator==(const TShadingState& a, const TShadingState& b);
bool operator==(const TClearState& a, const TClearState& b);

} // namespace renderer
