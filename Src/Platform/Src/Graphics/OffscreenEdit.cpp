// In-place edits: alpha scaling, scrolling, colour-precision reduction and colourising.
// (Colour replacement, gradients and patterns are in OffscreenOpsFill.cpp; contour marking in
// OffscreenContour.cpp.)

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

// Bytes per pixel of the depths the scrolls take (8, 16, 24, 32), 0 for the others.
int32 ScrollBytes(int32 depth)
{
    return (depth == 8 || depth == 16 || depth == 24 || depth == 32) ? depth / 8 : 0;
}

} // namespace

bool Offscreen::ScaleAlpha(int32 x, int32 y, int32 w, int32 h, float factor)
{
    if (GetColorDepth() != clrDepthRGBA || !(factor >= 0.0f)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (!ClipBlitRect(GetWidth(), GetHeight(), x, y, w, h))
        return false;
    LockGuard lock(*this);
    const int64 k = DoubleToInt<int32>(static_cast<double>(factor) * 256.0);
    for (int32 j = 0; j < h; ++j) {
        uint8* p = PixelAddress(*this, x, y + j) + 3;
        for (int32 i = 0; i < w; ++i, p += 4) {
            const int64 v = k * *p;
            *p = static_cast<uint8>(v < 65536 ? v >> 8 : 255);
        }
    }
    return true;
}

bool Offscreen::ScrollLeft(int32 n)
{
    const int32 b = ScrollBytes(GetColorDepth());
    // A negative count would move more than a row: refused like an unsupported argument.
    if (b == 0 || n < 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (n >= GetWidth() || !m_pData)
        return true;
    LockGuard lock(*this);
    for (int32 r = 0; r < GetHeight(); ++r) {
        uint8* row = PixelAddress(*this, 0, r);
        std::memmove(row, row + n * b, static_cast<size_t>(GetWidth() - n) * b);
    }
    return true;
}

bool Offscreen::ScrollRight(int32 n)
{
    const int32 b = ScrollBytes(GetColorDepth());
    if (b == 0 || n < 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (n >= GetWidth() || !m_pData)
        return true;
    LockGuard lock(*this);
    for (int32 r = 0; r < GetHeight(); ++r) {
        uint8* row = PixelAddress(*this, 0, r);
        std::memmove(row + n * b, row, static_cast<size_t>(GetWidth() - n) * b);
    }
    return true;
}

bool Offscreen::ScrollUp(int32 n)
{
    if (ScrollBytes(GetColorDepth()) == 0 || n < 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (n >= GetHeight() || !m_pData)
        return true;
    LockGuard lock(*this);
    const uint64 stride = GetRowBytes();
    std::memmove(GetImage(), GetImage() + n * stride, (GetHeight() - n) * stride);
    return true;
}

bool Offscreen::ScrollDown(int32 n)
{
    if (ScrollBytes(GetColorDepth()) == 0 || n < 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (n >= GetHeight() || !m_pData)
        return true;
    LockGuard lock(*this);
    const uint64 stride = GetRowBytes();
    std::memmove(GetImage() + n * stride, GetImage(), (GetHeight() - n) * stride);
    return true;
}

bool Offscreen::Scroll(int32 dx, int32 dy)
{
    const int32 b = ScrollBytes(GetColorDepth());
    if (b == 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const int64 adx = dx < 0 ? -static_cast<int64>(dx) : dx;
    const int64 ady = dy < 0 ? -static_cast<int64>(dy) : dy;
    if ((dx == 0 && dy == 0) || adx >= GetWidth() || ady >= GetHeight() || !m_pData)
        return true;
    LockGuard lock(*this);
    const size_t bytes = static_cast<size_t>(GetWidth() - adx) * b;
    const int32 from = dx < 0 ? -dx : 0, to = dx > 0 ? dx : 0;
    const int32 rows = GetHeight() - static_cast<int32>(ady);
    // Rows move dy further down; walking against the direction of the move, no row is
    // overwritten before it has moved.
    for (int32 k = 0; k < rows; ++k) {
        const int32 r = dy < 0 ? static_cast<int32>(ady) + k : rows - 1 - k;
        std::memmove(PixelAddress(*this, to, r + dy), PixelAddress(*this, from, r), bytes);
    }
    return true;
}

bool Offscreen::ReduceColorBits(int32 shift)
{
    if ((GetColorDepth() != clrDepthRGB && GetColorDepth() != clrDepthRGBA) || shift < 0) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    const uint8 mask = shift >= 8 ? 0 : static_cast<uint8>(0xFFu << shift);
    const int32 b = GetColorDepth() / 8;
    LockGuard lock(*this);
    for (int32 r = 0; r < GetHeight(); ++r) {
        uint8* p = PixelAddress(*this, 0, r);
        for (int32 i = 0; i < GetWidth(); ++i, p += b) {
            p[0] &= mask;
            p[1] &= mask;
            p[2] &= mask;
        }
    }
    return true;
}

bool Offscreen::Colorize(uint32 colour)
{
    const int32 depth = GetColorDepth();
    if ((depth != clrDepth64k && depth != clrDepthRGB && depth != clrDepthRGBA) || !m_pData)
        return false;
    LockGuard lock(*this);
    const int32 W = GetWidth(), H = GetHeight();
    const bool wide = depth != clrDepth64k;
    const int32 b = depth / 8;
    const int32 full = wide ? 255 : 252;
    auto channels = [&](const uint8* p, int32* c) {
        if (wide) {
            c[0] = p[0];
            c[1] = p[1];
            c[2] = p[2];
        } else {
            Unpack565(Get16(p), c);
        }
    };
    // First pass: the brightest channel value M and the channel k that last raised it.
    int32 M = 0, k = 0;
    for (int32 r = 0; r < H && M < full; ++r) {
        const uint8* p = PixelAddress(*this, 0, r);
        for (int32 i = 0; i < W; ++i, p += b) {
            int32 c[3];
            channels(p, c);
            for (int32 n = 0; n < 3; ++n)
                if (c[n] > M) {
                    M = c[n];
                    k = n;
                }
        }
    }
    if (M == 0)
        return true;
    const uint32 red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const bool bgr = GetColorType() == clrTypeBGR;
    for (int32 r = 0; r < H; ++r) {
        uint8* p = PixelAddress(*this, 0, r);
        for (int32 i = 0; i < W; ++i, p += b) {
            int32 c[3];
            channels(p, c);
            const uint32 m = static_cast<uint32>(c[k] * 1024 / M);
            if (wide) {
                const uint32 c0 = bgr ? blue : red, c2 = bgr ? red : blue;
                p[0] = static_cast<uint8>((c0 * m) >> 10);
                p[1] = static_cast<uint8>((green * m) >> 10);
                p[2] = static_cast<uint8>((c2 * m) >> 10);
            } else {
                const uint32 ch = bgr ? red : blue, cl = bgr ? blue : red;
                Put16(p, (((green * m) >> 7) & 0x07E0) | (((ch * m) >> 2) & 0xF800) |
                             ((cl * m) >> 13));
            }
        }
    }
    return true;
}

} // namespace zp
