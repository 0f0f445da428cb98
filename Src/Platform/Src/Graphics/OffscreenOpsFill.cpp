// Recolouring and fills: colour-replacing copies and in-place replacement, vertical gradients,
// the grey-and-dots pattern and the light checkerboard, and the whole-image tint; public
// dispatch and one kernel per depth (conventions of OffscreenOps.cpp).

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

bool TrueColour(int32 depth)
{
    return depth == clrDepthRGB || depth == clrDepthRGBA;
}

inline uint16 Load16(const uint8* p)
{
    return static_cast<uint16>(p[0] | (p[1] << 8));
}
inline void Store16(uint8* p, uint32 v)
{
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
}

inline uint32 Entry(const ImageInfo& info, uint32 index)
{
    return info.pColorTable && index < static_cast<uint32>(info.nColorTableSize)
               ? info.pColorTable[index]
               : 0;
}

// Row i of h between the channel values top and bottom, truncated toward zero.
inline int32 Lerp(int32 top, int32 bottom, int32 i, int32 h)
{
    return (h * top + i * (bottom - top)) / h;
}

inline uint8* PixelAt(const Offscreen& image, int32 x, int32 y)
{
    return image.GetImage() + static_cast<uint64>(y) * image.GetRowBytes() +
           static_cast<uint64>(x) * static_cast<uint32>(image.GetColorDepth() / 8);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

bool Offscreen::ReplaceColorBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source,
                                int32 sx, int32 sy, uint32 colourA, uint32 colourB)
{
    if (GetColorType() != source.GetColorType()) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (!ClipRect(*this, x, y, w, h, &source, sx, sy))
        return false;
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    if (d == clrDepth256 && s == clrDepth256)
        ReplaceColorBlt8(x, y, w, h, source, sx, sy, colourA, colourB);
    else if (d == clrDepth64k && s == clrDepth64k)
        ReplaceColorBlt16(x, y, w, h, source, sx, sy, colourA, colourB);
    else if (TrueColour(d) && TrueColour(s))
        ReplaceColorBlt24(x, y, w, h, source, sx, sy, colourA, colourB);
    else {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    return true;
}

bool Offscreen::ReplaceColor(int32 x, int32 y, int32 w, int32 h, uint32 colourA, uint32 colourB,
                             bool colourOnly)
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    int32 sx = 0, sy = 0;
    if (!ClipRect(*this, x, y, w, h, nullptr, sx, sy))
        return false;
    const int32 d = GetColorDepth();
    if (d == clrDepth256)
        ReplaceColor8(x, y, w, h, colourA, colourB);
    else if (d == clrDepth64k)
        ReplaceColor16(x, y, w, h, colourA, colourB);
    else if (TrueColour(d))
        ReplaceColor24(x, y, w, h, colourA, colourB, colourOnly);
    else {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    return true;
}

bool Offscreen::GradientFill(int32 x, int32 y, int32 w, int32 h, uint32 top, uint32 bottom)
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    int32 sx = 0, sy = 0;
    if (!ClipRect(*this, x, y, w, h, nullptr, sx, sy))
        return false;
    const int32 d = GetColorDepth();
    if (d == clrDepth256)
        GradientFill8(x, y, w, h, top, bottom);
    else if (d == clrDepth64k)
        GradientFill16(x, y, w, h, top, bottom);
    else if (TrueColour(d))
        GradientFill24(x, y, w, h, top, bottom);
    else {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    return true;
}

bool Offscreen::FillPattern(int32 x, int32 y, int32 w, int32 h, uint32 colour, int32 phase,
                            int32 rowOffset, uint8* marks)
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    int32 sx = 0, sy = 0;
    if (!ClipRect(*this, x, y, w, h, nullptr, sx, sy))
        return false;
    const int32 d = GetColorDepth();
    if (d == clrDepth256)
        return false;
    if (d == clrDepth64k) {
        FillPattern16(x, y, w, h, phase, rowOffset, marks);
        return true;
    }
    if (TrueColour(d)) {
        FillPattern24(x, y, w, h, colour);
        return true;
    }
    SetError(KErrUnsupported, __LINE__);
    return false;
}

// 5 x 5 cells, grey where (u mod 10 < 5) differs from (v mod 10 < 5); marks keep pixels that an
// earlier call has done.
bool Offscreen::CustomPattern(int32 x, int32 y, int32 w, int32 h, bool lighten, int32 phase,
                              int32 rowOffset, uint8* marks)
{
    ZP_ASSERT(m_Info.ColorDepth == clrDepth64k, "zp::Offscreen::CustomPattern");
    if (m_Info.ColorDepth != clrDepth64k || !m_pData)
        return false; // the 16-bit writes below would leave another depth's rows
    const int32 x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    const int64 x1 =
        static_cast<int64>(x) + w < m_Info.nWidth ? static_cast<int64>(x) + w : m_Info.nWidth;
    const int64 y1 =
        static_cast<int64>(y) + h < m_Info.nHeight ? static_cast<int64>(y) + h : m_Info.nHeight;
    if (x0 >= m_Info.nWidth || y0 >= m_Info.nHeight)
        return true;
    auto mod10 = [](int64 v) { return v % 10 < 0 ? v % 10 + 10 : v % 10; };
    LockGuard lock(*this);
    for (int32 r = y0; r < y1; ++r) {
        uint8* p = PixelAt(*this, x0, r);
        for (int32 c = x0; c < x1; ++c, p += 2) {
            const uint64 index = static_cast<uint64>(r) * static_cast<uint64>(m_Info.nWidth) + c;
            if (marks && (marks[index / 8] >> (index % 8)) & 1)
                continue;
            const bool grey = (mod10(static_cast<int64>(c) + phase) < 5) !=
                              (mod10(static_cast<int64>(r) + rowOffset) < 5);
            if (grey) {
                if (!lighten) {
                    Store16(p, 0xDEDB);
                } else {
                    const uint32 v = Load16(p);
                    const uint32 hi = (((v >> 11) & 0x1F) * 1016 + 27648) >> 11;
                    const uint32 g = (((v >> 5) & 0x3F) * 508 + 27648) >> 10;
                    const uint32 lo = ((v & 0x1F) * 1016 + 27648) >> 11;
                    Store16(p, (hi << 11) | (g << 5) | lo);
                }
            } else if (!lighten) {
                Store16(p, 0xFFFF);
            }
            if (marks)
                marks[index / 8] = static_cast<uint8>(marks[index / 8] | (1u << (index % 8)));
        }
    }
    return true;
}

bool Offscreen::Tint(uint32 colour, float amount)
{
    if (!TrueColour(m_Info.ColorDepth)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    const double t = amount < 0.0f ? 0.0 : (amount > 1.0f ? 1.0 : static_cast<double>(amount));
    const uint32 p = ToPixelOrder(colour, GetColorType());
    const int64 e = DoubleToIntRound<int64>((1.0 - t) * 65536.0 / 3.0);
    int64 a[3];
    for (int32 k = 0; k < 3; ++k)
        a[k] = DoubleToIntRound<int64>(((p >> (8 * k)) & 0xFF) * t * 65536.0) + 32768;
    const int32 bpp = m_Info.ColorDepth / 8;
    LockGuard lock(*this);
    for (int32 y = 0; y < m_Info.nHeight; ++y) {
        uint8* d = PixelAt(*this, 0, y);
        for (int32 x = 0; x < m_Info.nWidth; ++x, d += bpp) {
            const int64 sum = d[0] + d[1] + d[2];
            for (int32 k = 0; k < 3; ++k)
                d[k] = static_cast<uint8>((e * sum + a[k]) >> 16);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ReplaceColorBlt kernels

void Offscreen::ReplaceColorBlt8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src,
                                 int32 sx, int32 sy, uint32 colourA, uint32 colourB)
{
    LockGuard ls(src), ld(*this);
    // The colour to replace is looked up in the source's own table (it is a source index that
    // must match), the replacement in ours; with equal tables this is one look-up. The source's
    // search table is a cache that the look-up may build.
    const uint32 a = const_cast<Offscreen&>(src).FindColor(colourA, true);
    const uint32 b = FindColor(colourB, true);
    for (int32 j = 0; j < h; ++j) {
        const uint8* s = PixelAt(src, sx, sy + j);
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i)
            d[i] = s[i] == a ? static_cast<uint8>(b) : s[i];
    }
}

void Offscreen::ReplaceColorBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src,
                                  int32 sx, int32 sy, uint32 colourA, uint32 colourB)
{
    LockGuard ls(src), ld(*this);
    const uint16 a = ToPixel16(colourA, src.GetColorType());
    const uint16 b = ToPixel16(colourB, GetColorType());
    for (int32 j = 0; j < h; ++j) {
        const uint8* s = PixelAt(src, sx, sy + j);
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i) {
            const uint16 v = Load16(s + 2 * i);
            Store16(d + 2 * i, v == a ? b : v);
        }
    }
}

void Offscreen::ReplaceColorBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src,
                                  int32 sx, int32 sy, uint32 colourA, uint32 colourB)
{
    LockGuard ls(src), ld(*this);
    const uint32 a = ToPixelOrder(colourA, src.GetColorType());
    const uint32 b = ToPixelOrder(colourB, GetColorType());
    const int32 sb = src.GetColorDepth() / 8, db = GetColorDepth() / 8;
    const bool whole = sb == 4 && db == 4;
    for (int32 j = 0; j < h; ++j) {
        const uint8* s = PixelAt(src, sx, sy + j);
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i, s += sb, d += db) {
            if (whole) {
                const uint32 v = Read32(s);
                Write32(d, v == a ? b : v);
                continue;
            }
            const uint32 v = Read24(s) == (a & 0x00FFFFFFu) ? b : Read24(s);
            d[0] = static_cast<uint8>(v);
            d[1] = static_cast<uint8>(v >> 8);
            d[2] = static_cast<uint8>(v >> 16);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ReplaceColor kernels

void Offscreen::ReplaceColor8(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB)
{
    LockGuard ld(*this);
    const uint32 a = FindColor(colourA, true), b = FindColor(colourB, true);
    for (int32 j = 0; j < h; ++j) {
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i)
            if (d[i] == a)
                d[i] = static_cast<uint8>(b);
    }
}

void Offscreen::ReplaceColor16(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB)
{
    LockGuard ld(*this);
    const uint16 a = ToPixel16(colourA & 0x00FFFFFFu, GetColorType());
    const uint16 b = ToPixel16(colourB & 0x00FFFFFFu, GetColorType());
    for (int32 j = 0; j < h; ++j) {
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i)
            if (Load16(d + 2 * i) == a)
                Store16(d + 2 * i, b);
    }
}

void Offscreen::ReplaceColor24(int32 dx, int32 dy, int32 w, int32 h, uint32 colourA, uint32 colourB,
                               bool colourOnly)
{
    LockGuard ld(*this);
    const uint32 a = ToPixelOrder(colourA, GetColorType());
    const uint32 b = ToPixelOrder(colourB, GetColorType());
    const int32 db = GetColorDepth() / 8;
    const bool bytes3 = colourOnly || db == 3;
    for (int32 j = 0; j < h; ++j) {
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i, d += db) {
            if (bytes3) {
                if (Read24(d) == (a & 0x00FFFFFFu)) {
                    d[0] = static_cast<uint8>(b);
                    d[1] = static_cast<uint8>(b >> 8);
                    d[2] = static_cast<uint8>(b >> 16);
                }
            } else if (Read32(d) == a) {
                Write32(d, b);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// GradientFill kernels

void Offscreen::GradientFill8(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom)
{
    LockGuard ld(*this);
    const uint32 t = Entry(m_Info, FindColor(top, true));
    const uint32 b = Entry(m_Info, FindColor(bottom, true));
    const bool bgr = GetColorType() == clrTypeBGR;
    for (int32 j = 0; j < h; ++j) {
        uint8 c[3];
        for (int32 k = 0; k < 3; ++k)
            c[k] = static_cast<uint8>(Lerp(static_cast<int32>((t >> (8 * k)) & 0xFF),
                                           static_cast<int32>((b >> (8 * k)) & 0xFF), j, h));
        const uint8 index =
            static_cast<uint8>(bgr ? GetColorIdx(c[2], c[1], c[0]) : GetColorIdx(c[0], c[1], c[2]));
        std::memset(PixelAt(*this, dx, dy + j), index, static_cast<size_t>(w));
    }
}

void Offscreen::GradientFill16(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom)
{
    LockGuard ld(*this);
    const uint32 t = ToPixelOrder(top & 0x00FFFFFFu, GetColorType());
    const uint32 b = ToPixelOrder(bottom & 0x00FFFFFFu, GetColorType());
    for (int32 j = 0; j < h; ++j) {
        uint32 c[3];
        for (int32 k = 0; k < 3; ++k)
            c[k] = static_cast<uint32>(Lerp(static_cast<int32>((t >> (8 * k)) & 0xFF),
                                            static_cast<int32>((b >> (8 * k)) & 0xFF), j, h));
        const uint32 v = ((c[2] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[0] >> 3);
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i)
            Store16(d + 2 * i, v);
    }
}

void Offscreen::GradientFill24(int32 dx, int32 dy, int32 w, int32 h, uint32 top, uint32 bottom)
{
    LockGuard ld(*this);
    const uint32 t = ToPixelOrder(top, GetColorType());
    const uint32 b = ToPixelOrder(bottom, GetColorType());
    const int32 db = GetColorDepth() / 8;
    for (int32 j = 0; j < h; ++j) {
        uint8 c[3];
        for (int32 k = 0; k < 3; ++k)
            c[k] = static_cast<uint8>(Lerp(static_cast<int32>((t >> (8 * k)) & 0xFF),
                                           static_cast<int32>((b >> (8 * k)) & 0xFF), j, h));
        uint8* d = PixelAt(*this, dx, dy + j);
        for (int32 i = 0; i < w; ++i, d += db) {
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FillPattern kernels

void Offscreen::FillPattern16(int32 dx, int32 dy, int32 w, int32 h, int32 phase, int32 rowOffset,
                              uint8* marks)
{
    CustomPattern(dx, dy, w, h, true, phase, rowOffset, marks);
}

void Offscreen::FillPattern24(int32 dx, int32 dy, int32 w, int32 h, uint32 colour)
{
    LockGuard ld(*this);
    const uint32 dot = ToPixelOrder(colour, GetColorType());
    const int32 db = GetColorDepth() / 8;
    const bool bgr = GetColorType() == clrTypeBGR;
    for (int32 j = 0; j < h; ++j) {
        const int32 y = dy + j;
        uint8* d = PixelAt(*this, dx, y);
        for (int32 i = 0; i < w; ++i, d += db) {
            const int32 x = dx + i;
            if ((x & 1) && (y & 1)) {
                d[0] = static_cast<uint8>(dot);
                d[1] = static_cast<uint8>(dot >> 8);
                d[2] = static_cast<uint8>(dot >> 16);
            } else {
                const uint32 red = bgr ? d[2] : d[0], blue = bgr ? d[0] : d[2];
                const uint8 g = static_cast<uint8>((30 * red + 59 * d[1] + 11 * blue) / 100);
                d[0] = d[1] = d[2] = g;
            }
            if (db == 4)
                d[3] = 255;
        }
    }
}

} // namespace zp
