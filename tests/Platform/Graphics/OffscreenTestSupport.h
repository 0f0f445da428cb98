#pragma once

// Shared helpers of the offscreen tests: the platform fixture with the last error reset, pixel
// access by the documented layout, and seeded random fills.

#include "PlatformFixture.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Utils/Platform.h"

#include <cstring>
#include <random>

namespace zptest {

class OffscreenTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ClearError();
    }
    static void ClearError() { zp::Platform::GetThreadErrorInfo()->m_category = 0; }
    static zp::int32 LastError() { return zp::Platform::GetThreadErrorInfo()->m_category; }
    static size_t Asserts(const char* function) { return LinesWith(function).size(); }
};

// Byte k of pixel (x, y) of an image of 8 bits and more (the image is locked around the read).
inline zp::uint8* At(const zp::Offscreen& image, zp::int32 x, zp::int32 y)
{
    image.Lock();
    zp::uint8* p = image.GetImage() + static_cast<size_t>(y) * image.GetRowBytes() +
                   static_cast<size_t>(x) * (image.GetColorDepth() / 8);
    image.Unlock();
    return p;
}

inline zp::uint16 Get16(const zp::Offscreen& image, zp::int32 x, zp::int32 y)
{
    const zp::uint8* p = At(image, x, y);
    return static_cast<zp::uint16>(p[0] | (p[1] << 8));
}

inline void Set16(zp::Offscreen& image, zp::int32 x, zp::int32 y, zp::uint16 v)
{
    zp::uint8* p = At(image, x, y);
    p[0] = static_cast<zp::uint8>(v);
    p[1] = static_cast<zp::uint8>(v >> 8);
}

inline void SetBytes(zp::Offscreen& image, zp::int32 x, zp::int32 y, std::initializer_list<int> b)
{
    zp::uint8* p = At(image, x, y);
    for (int v : b)
        *p++ = static_cast<zp::uint8>(v);
}

// Every byte of the image (padding included) from a seeded generator.
inline void FillRandom(zp::Offscreen& image, std::mt19937& rng)
{
    image.Lock();
    zp::uint8* p = image.GetImage();
    for (zp::uint32 i = 0; i < image.GetImageSize(); ++i)
        p[i] = static_cast<zp::uint8>(rng());
    image.Unlock();
}

inline void FillBytes(zp::Offscreen& image, int value)
{
    image.Lock();
    std::memset(image.GetImage(), value, image.GetImageSize());
    image.Unlock();
}

} // namespace zptest
