#pragma once

// Helpers shared by the offscreen sources: error records, the lock guard of the kernels and the
// 5-6-5 and colour-order conversions.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Utils/System.h"

namespace zp {
namespace offscreen {

// Error codes of the graphics layer.
constexpr int32 KErrPlatform = 1;    // a platform bitmap cannot be created
constexpr int32 KErrUnsupported = 9; // depth, format or argument
constexpr int32 KErrNoPixels = 11;

inline void SetError(int32 code, int32 line)
{
    System::SetLastError(code, 0, line, __FILE__, "");
}

// Locks an offscreen for the scope (a counter on system images; nothing on memory ones).
class LockGuard
{
public:
    explicit LockGuard(const Offscreen& image) : m_image(image) { m_image.Lock(); }
    ~LockGuard() { m_image.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    const Offscreen& m_image;
};

// Colour value (red low) to the byte order of an image: bytes 0 and 2 exchanged for BGR.
inline uint32 ToPixelOrder(uint32 colour, uint16 colorType)
{
    if (colorType != clrTypeBGR)
        return colour;
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

inline uint32 SwapBytes02(uint32 v)
{
    return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

// Exchanges the two 5-bit fields of a 5-6-5 pixel.
inline uint16 SwapFields565(uint32 v)
{
    return static_cast<uint16>(((v >> 11) & 0x1F) | (v & 0x07E0) | (v << 11));
}

// Colour value to a 16-bit pixel of the given type (top byte dropped): for RGB red goes to the
// low field, for BGR to the high field.
inline uint16 ToPixel16(uint32 colour, uint16 colorType)
{
    const uint32 p = ToPixelOrder(colour, colorType);
    return static_cast<uint16>((((p >> 16) & 0xF8) << 8) | (((p >> 8) & 0xFC) << 3) |
                               ((p & 0xFF) >> 3));
}

inline uint32 Read24(const uint8* p)
{
    return p[0] | (uint32(p[1]) << 8) | (uint32(p[2]) << 16);
}
inline uint32 Read32(const uint8* p)
{
    return p[0] | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}
inline void Write32(uint8* p, uint32 v)
{
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
    p[2] = static_cast<uint8>(v >> 16);
    p[3] = static_cast<uint8>(v >> 24);
}

// The integer weight of an opacity: truncation of opacity x 256.
int32 Weight(float opacity);
// The same kept to 0..256, for kernels whose arithmetic has no room above 256.
uint32 ClampedWeight(float opacity);

// Destination clipping of the public operations; also keeps the source area inside the source
// (a null source skips that). False when nothing is left.
bool ClipRect(const Offscreen& dst, int32& x, int32& y, int32& w, int32& h, const Offscreen* src,
              int32& sx, int32& sy);

} // namespace offscreen
} // namespace zp
