// Format conversion: the row converter and ConvertFrom, flips and mirrors, the raw copy, alpha
// from a mask and the split of a 32-bit image into colour and alpha planes.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

// Colour-table entries of a palette source: the given table cut to its size, else (no table)
// the depth's grey default, so that every index reads a defined entry.
struct Palette
{
    uint32 entries[256];

    Palette(const uint32* table, int32 size, uint32 depth)
    {
        const int32 full = 1 << depth;
        const int32 n = size > 0 && size < full ? size : full;
        for (int32 i = 0; i < full; ++i) {
            if (table) {
                entries[i] = table[i < n ? i : 0];
            } else {
                const uint32 g = static_cast<uint32>(i * 255 / (full - 1));
                entries[i] = g | (g << 8) | (g << 16);
            }
        }
    }
};

// One source pixel: its three colour bytes (in the source's order) and alpha.
struct Px
{
    uint32 c0, c1, c2, a;
};

// Walks every source pixel of every row for source depth SD and hands it to emit(dst, px);
// moves both pointers as the converter's fields say.
template <uint32 SD, typename Emit> void RunRows(PixelConverter& c, const Palette* pal, Emit emit)
{
    for (int32 row = 0; row < c.nRows; ++row) {
        const uint8* s = c.pSrc;
        uint8* d = c.pDst;
        if (SD == 1 || SD == 4) {
            const uint32 perByte = 8 / SD;
            uint32 bit = static_cast<uint32>(c.nSrcFirstPixel);
            for (int32 x = 0; x < c.nColumns; ++x) {
                const uint32 i = SD == 1 ? (*s >> (7 - bit)) & 1 : (*s >> (bit ? 0 : 4)) & 0xF;
                const uint32 e = pal->entries[i];
                emit(d, Px{e & 0xFF, (e >> 8) & 0xFF, (e >> 16) & 0xFF, 255});
                d += c.nDstStep;
                if (++bit == perByte) {
                    bit = 0;
                    ++s;
                }
            }
            if (bit != 0)
                ++s; // a row that ended inside a byte
        } else {
            for (int32 x = 0; x < c.nColumns; ++x, s += SD / 8, d += c.nDstStep) {
                if (SD == 8) {
                    const uint32 e = pal->entries[*s];
                    emit(d, Px{e & 0xFF, (e >> 8) & 0xFF, (e >> 16) & 0xFF, 255});
                } else if (SD == 16) {
                    const uint32 v = s[0] | (uint32(s[1]) << 8);
                    emit(d, Px{(v & 0x1F) << 3, (v >> 3) & 0xFC, (v >> 8) & 0xF8, 255});
                } else if (SD == 24) {
                    emit(d, Px{s[0], s[1], s[2], 255});
                } else {
                    emit(d, Px{s[0], s[1], s[2], s[3]});
                }
            }
        }
        c.pSrc = s + c.nSrcRowSkip;
        c.pDst = d + c.nDstRowSkip - c.nFlipStep;
    }
}

template <typename Emit> bool RunBySource(PixelConverter& c, Emit emit)
{
    switch (c.nSrcDepth) {
    case 1: {
        const Palette pal(c.pSrcColorTable, c.nSrcColorTableSize, 1);
        RunRows<1>(c, &pal, emit);
        return true;
    }
    case 4: {
        const Palette pal(c.pSrcColorTable, c.nSrcColorTableSize, 4);
        RunRows<4>(c, &pal, emit);
        return true;
    }
    case 8: {
        const Palette pal(c.pSrcColorTable, c.nSrcColorTableSize, 8);
        RunRows<8>(c, &pal, emit);
        return true;
    }
    case 16:
        RunRows<16>(c, nullptr, emit);
        return true;
    case 24:
        RunRows<24>(c, nullptr, emit);
        return true;
    case 32:
        RunRows<32>(c, nullptr, emit);
        return true;
    default:
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
}

bool To8(PixelConverter& c)
{
    if (c.nSrcDepth != 8 && c.nSrcDepth != 16 && c.nSrcDepth != 32) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const int32 step = static_cast<int32>(c.nSrcDepth / 8);
    for (int32 row = 0; row < c.nRows; ++row) {
        const uint8* s = c.pSrc;
        uint8* d = c.pDst;
        if (c.nSrcDepth == 16) {
            // a coverage mask: 255 wherever the pixel is not 0
            for (int32 x = 0; x < c.nColumns; ++x, s += 2, d += c.nDstStep)
                *d = (s[0] | s[1]) ? 255 : 0;
        } else {
            // the index of an 8-bit source, the alpha of a 32-bit one
            for (int32 x = 0; x < c.nColumns; ++x, s += step, d += c.nDstStep)
                *d = s[step - 1];
        }
        c.pSrc = s + c.nSrcRowSkip;
        c.pDst = d + c.nDstRowSkip - c.nFlipStep;
    }
    return true;
}

template <bool X> bool To16(PixelConverter& c)
{
    if (c.nSrcDepth == 16) {
        for (int32 row = 0; row < c.nRows; ++row) {
            const uint8* s = c.pSrc;
            uint8* d = c.pDst;
            if (!X && c.nDstStep == 2) {
                std::memcpy(d, s, static_cast<size_t>(c.nColumns) * 2);
                s += 2 * c.nColumns;
                d += 2 * c.nColumns;
            } else {
                for (int32 x = 0; x < c.nColumns; ++x, s += 2, d += c.nDstStep) {
                    uint32 v = s[0] | (uint32(s[1]) << 8);
                    if (X)
                        v = SwapFields565(v);
                    d[0] = static_cast<uint8>(v);
                    d[1] = static_cast<uint8>(v >> 8);
                }
            }
            c.pSrc = s + c.nSrcRowSkip;
            c.pDst = d + c.nDstRowSkip - c.nFlipStep;
        }
        return true;
    }
    return RunBySource(c, [](uint8* d, const Px& p) {
        const uint32 lo = X ? p.c2 : p.c0;
        const uint32 hi = X ? p.c0 : p.c2;
        const uint32 v = ((hi >> 3) << 11) | ((p.c1 >> 2) << 5) | (lo >> 3);
        d[0] = static_cast<uint8>(v);
        d[1] = static_cast<uint8>(v >> 8);
    });
}

template <bool X> bool To24(PixelConverter& c)
{
    return RunBySource(c, [](uint8* d, const Px& p) {
        d[0] = static_cast<uint8>(X ? p.c2 : p.c0);
        d[1] = static_cast<uint8>(p.c1);
        d[2] = static_cast<uint8>(X ? p.c0 : p.c2);
    });
}

template <bool X> bool To32(PixelConverter& c)
{
    return RunBySource(c, [](uint8* d, const Px& p) {
        d[0] = static_cast<uint8>(X ? p.c2 : p.c0);
        d[1] = static_cast<uint8>(p.c1);
        d[2] = static_cast<uint8>(X ? p.c0 : p.c2);
        d[3] = static_cast<uint8>(p.a);
    });
}

} // namespace

bool PixelConverter::Run()
{
    switch (nDstDepth) {
    case 8:
        return To8(*this);
    case 16:
        return bExchange ? To16<true>(*this) : To16<false>(*this);
    case 24:
        return bExchange ? To24<true>(*this) : To24<false>(*this);
    case 32:
        return bExchange ? To32<true>(*this) : To32<false>(*this);
    default:
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

bool Offscreen::ConvertFrom(const Offscreen& source, bool memory, int32 depth, bool flip,
                            const int32* rect, uint16 colorType, uint16 align)
{
    if (&source == this) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    // Pairs the converter cannot serve are refused before the destination changes.
    const int32 sd = source.GetColorDepth();
    const bool toPalette = depth == clrDepth256 && (sd == 8 || sd == 16 || sd == 32);
    const bool toColour = (depth == clrDepth64k || depth == clrDepthRGB || depth == clrDepthRGBA) &&
                          (sd == 1 || sd == 4 || sd == 8 || sd == 16 || sd == 24 || sd == 32);
    if (!toPalette && !toColour) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    int32 left = 0, top = 0, width = source.GetWidth(), height = source.GetHeight();
    if (rect) {
        // An inverted rectangle is normalised: its size is the absolute difference either way.
        left = rect[0] < rect[2] ? rect[0] : rect[2];
        top = rect[1] < rect[3] ? rect[1] : rect[3];
        const int32 right = rect[0] < rect[2] ? rect[2] : rect[0];
        const int32 bottom = rect[1] < rect[3] ? rect[3] : rect[1];
        if (left < 0 || top < 0 || right > source.GetWidth() || bottom > source.GetHeight())
            return false;
        width = right - left;
        height = bottom - top;
    }
    if (m_Info.nWidth != width || m_Info.nHeight != height || m_Info.ColorDepth != depth ||
        IsSysOffscreen() == memory || !m_pData) {
        Free();
        const bool ok = memory ? AllocImage(width, height, depth, colorType, align)
                               : AllocSysImage(width, height, depth);
        if (!ok)
            return false;
    } else if (GetColorType() != colorType) {
        // A reused destination takes the requested order, which the exchange below produces.
        m_Info.nData = (static_cast<uint32>(colorType) << 16) | m_Info.GetAlign();
        CoreFree(m_Info.pSearchTable);
        m_Info.pSearchTable = nullptr;
    }
    LockGuard lockSource(source);
    LockGuard lockThis(*this);

    const uint32 sdepth = static_cast<uint32>(source.GetColorDepth());
    const uint32 sstride = source.GetRowBytes();
    PixelConverter c;
    c.nSrcDepth = sdepth;
    c.nSrcStep = static_cast<int32>(sdepth / 8);
    const uint64 leftBits = static_cast<uint64>(left) * sdepth;
    c.pSrc = source.GetImage() + static_cast<uint64>(top) * sstride + leftBits / 8;
    if (sdepth < 8) {
        c.nSrcFirstPixel = static_cast<int32>((leftBits % 8) / sdepth);
        const uint64 used = (leftBits % 8 + static_cast<uint64>(width) * sdepth + 7) / 8;
        c.nSrcRowSkip = static_cast<int32>(sstride - used);
    } else {
        c.nSrcRowSkip = static_cast<int32>(sstride) - width * c.nSrcStep;
    }
    c.pSrcColorTable = source.m_Info.pColorTable;
    c.nSrcColorTableSize = source.m_Info.nColorTableSize;
    const uint32 dstride = GetRowBytes();
    c.pDst = GetImage();
    if (flip && height > 0)
        c.pDst += static_cast<uint64>(height - 1) * dstride;
    c.nDstDepth = depth;
    c.nDstStep = depth / 8;
    c.nDstRowSkip = static_cast<int32>(m_Info.GetRowPadding());
    c.nRows = height;
    c.nColumns = width;
    c.nFlipStep = flip ? static_cast<int32>(2 * dstride) : 0;
    c.bExchange = colorType != source.GetColorType() ? 1 : 0;
    const bool ok = c.Run();
    if (ok && depth == source.GetColorDepth())
        CopyColorTable(source);
    return ok;
}

bool Offscreen::FlipVertical(uint8* rowBuffer)
{
    if (!m_pData) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const uint32 stride = GetRowBytes();
    uint8* buffer = rowBuffer;
    if (!buffer && !(buffer = static_cast<uint8*>(CoreAlloc(stride ? stride : 1))))
        return false;
    {
        LockGuard lock(*this);
        uint8* image = GetImage();
        for (int32 i = 0, j = m_Info.nHeight - 1; i < j; ++i, --j) {
            uint8* a = image + static_cast<uint64>(i) * stride;
            uint8* b = image + static_cast<uint64>(j) * stride;
            std::memcpy(buffer, a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, buffer, stride);
        }
    }
    if (buffer != rowBuffer)
        CoreFree(buffer);
    return true;
}

bool Offscreen::MirrorHorizontal()
{
    const int32 bpp = m_Info.ColorDepth / 8;
    if (m_Info.ColorDepth < 8 || !m_pData) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    LockGuard lock(*this);
    uint8* row = GetImage();
    for (int32 y = 0; y < m_Info.nHeight; ++y, row += GetRowBytes())
        for (int32 j = 0, k = m_Info.nWidth - 1; j < k; ++j, --k)
            for (int32 b = 0; b < bpp; ++b)
                std::swap(row[j * bpp + b], row[k * bpp + b]);
    return true;
}

bool Offscreen::QuickCopyData(const Offscreen& Screen)
{
    if (!m_pData || !Screen.m_pData) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    ZP_ASSERT(m_Info.nWidth == Screen.m_Info.nWidth && m_Info.nHeight == Screen.m_Info.nHeight &&
                  m_Info.ColorDepth == Screen.m_Info.ColorDepth &&
                  m_Info.nColorTableSize == Screen.m_Info.nColorTableSize &&
                  m_Info.nData == Screen.m_Info.nData,
              "zp::Offscreen::QuickCopyData");
    LockGuard lockSource(Screen);
    LockGuard lockThis(*this);
    const uint32 a = GetRowBytes(), b = Screen.GetRowBytes();
    if (a == b && m_Info.nHeight == Screen.m_Info.nHeight) {
        std::memcpy(GetImage(), Screen.GetImage(), GetImageSize());
        return true;
    }
    // Differing descriptions: at most the smaller row and the smaller height.
    const uint32 bytes = a < b ? a : b;
    const int32 rows =
        m_Info.nHeight < Screen.m_Info.nHeight ? m_Info.nHeight : Screen.m_Info.nHeight;
    for (int32 y = 0; y < rows; ++y)
        std::memcpy(GetImage() + static_cast<uint64>(y) * a,
                    Screen.GetImage() + static_cast<uint64>(y) * b, bytes);
    return true;
}

bool Offscreen::SetAlphaFromMask(const Offscreen& source, const Offscreen& mask, bool memory,
                                 bool smooth)
{
    // The mask must cover the source, or its reads would leave it.
    if (mask.GetColorDepth() != clrDepth256 || !mask.m_pData ||
        mask.GetWidth() < source.GetWidth() || mask.GetHeight() < source.GetHeight()) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!ConvertFrom(source, memory, clrDepthRGBA, false, nullptr, source.GetColorType(),
                     source.GetAlign()))
        return false;
    uint32 blank = 0;
    if (const uint32* t = mask.m_Info.pColorTable)
        for (int32 i = 0; i < mask.m_Info.nColorTableSize; ++i)
            if ((t[i] & 0x00FFFFFFu) == 0) {
                blank = static_cast<uint32>(i);
                break;
            }
    auto opacity = [blank](uint32 v) -> uint32 { return v == 0 ? 255 : (v == blank ? 0 : v); };
    LockGuard lockMask(mask);
    LockGuard lockThis(*this);
    const uint8* m = mask.GetImage();
    const uint32 ms = mask.GetRowBytes();
    uint8* row = GetImage();
    const int32 w = m_Info.nWidth, h = m_Info.nHeight;
    for (int32 y = 0; y < h; ++y, row += GetRowBytes())
        for (int32 x = 0; x < w; ++x) {
            uint32 a;
            if (!smooth) {
                a = opacity(m[static_cast<uint64>(y) * ms + x]);
            } else {
                uint32 sum = 0, n = 0;
                for (int32 j = y - 1; j <= y + 1; ++j)
                    for (int32 i = x - 1; i <= x + 1; ++i)
                        if (i >= 0 && j >= 0 && i < mask.GetWidth() && j < mask.GetHeight()) {
                            sum += opacity(m[static_cast<uint64>(j) * ms + i]);
                            ++n;
                        }
                a = sum / n;
            }
            row[4 * x + 3] = static_cast<uint8>(a);
        }
    return true;
}

bool Offscreen::SplitAlpha(Offscreen& colourOut, Offscreen& alphaOut, bool system,
                           bool invert) const
{
    if (m_Info.ColorDepth != clrDepthRGBA || !m_pData)
        return false;
    const int32 w = m_Info.nWidth, h = m_Info.nHeight;
    auto prepare = [&](Offscreen& out, int32 depth) {
        if (out.GetImage() && out.GetWidth() == w && out.GetHeight() == h &&
            out.GetColorDepth() == depth)
            return true;
        return system ? out.AllocSysImage(w, h, depth) : out.AllocImage(w, h, depth, clrTypeBGR, 4);
    };
    if (&colourOut == this || &alphaOut == this || !prepare(colourOut, clrDepth64k) ||
        !prepare(alphaOut, clrDepth256))
        return false;
    LockGuard lockThis(*this);
    LockGuard lockColour(colourOut);
    LockGuard lockAlpha(alphaOut);
    for (int32 y = 0; y < h; ++y) {
        // rows at the source's own stride (padded rows included)
        const uint8* s = GetImage() + static_cast<uint64>(y) * GetRowBytes();
        uint8* c = colourOut.GetImage() + static_cast<uint64>(y) * colourOut.GetRowBytes();
        uint8* a = alphaOut.GetImage() + static_cast<uint64>(y) * alphaOut.GetRowBytes();
        for (int32 x = 0; x < w; ++x, s += 4) {
            const uint32 v = ((uint32(s[2]) >> 3) << 11) | ((uint32(s[1]) >> 2) << 5) | (s[0] >> 3);
            c[2 * x] = static_cast<uint8>(v);
            c[2 * x + 1] = static_cast<uint8>(v >> 8);
            a[x] = invert ? static_cast<uint8>(255 - s[3]) : s[3];
        }
    }
    return true;
}

} // namespace zp
