// Copies and blends: the public operations' clipping and depth dispatch, and their kernels, one
// per depth (8-bit palette, 16-bit 5-6-5, one shared kernel for 24 and 32 bits).
//
// Kernel conventions: the destination is this image, the clipped rectangle has w, h >= 1 and
// lies inside both images; every image is locked for the kernel's duration. 16-bit pixels are
// unpacked without bit replication (high field h = (v >> 8) & 0xF8, green (v >> 3) & 0xFC, low
// field (v << 3) & 0xFF) and packed back by truncation. Blend weights are a = trunc(opacity x
// 256) and a channel becomes (destination x (256 - a) + source x a) >> 8.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/Math/DoubleToInt.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zp {

using namespace offscreen;

namespace offscreen {

int32 Weight(float opacity)
{
    return DoubleToInt<int32>(static_cast<double>(opacity) * 256.0);
}

uint32 ClampedWeight(float opacity)
{
    const int32 a = Weight(opacity);
    return static_cast<uint32>(a < 0 ? 0 : (a > 256 ? 256 : a));
}

bool ClipRect(const Offscreen& dst, int32& x, int32& y, int32& w, int32& h, const Offscreen* src,
              int32& sx, int32& sy)
{
    if (!Offscreen::ClipBlitRect(dst.GetWidth(), dst.GetHeight(), x, y, w, h, sx, sy))
        return false;
    if (!src)
        return true;
    // The source area is kept inside the source as well, so that nothing is read outside it.
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    if (static_cast<int64>(sx) + w > src->GetWidth())
        w = src->GetWidth() - sx;
    if (static_cast<int64>(sy) + h > src->GetHeight())
        h = src->GetHeight() - sy;
    return w > 0 && h > 0;
}

} // namespace offscreen

namespace {

bool TrueColour(int32 depth)
{
    return depth == clrDepthRGB || depth == clrDepthRGBA;
}

// Depth pairs the kernels serve: 8/8, 16/16 and 24-32/24-32.
bool MatchingPair(int32 a, int32 b)
{
    return (a == b && (a == clrDepth256 || a == clrDepth64k)) || (TrueColour(a) && TrueColour(b));
}

// The colour-table entry of an index, 0 when the table does not hold it.
inline uint32 Entry(const ImageInfo& info, uint32 index)
{
    return info.pColorTable && index < static_cast<uint32>(info.nColorTableSize)
               ? info.pColorTable[index]
               : 0;
}

inline uint32 Mix(uint32 d, uint32 s, int32 a)
{
    return (d * static_cast<uint32>(256 - a) + s * static_cast<uint32>(a)) >> 8;
}

// Blends the three bytes of two table entries (same order) with weight a.
inline uint32 MixEntry(uint32 d, uint32 s, int32 a)
{
    return Mix(d & 0xFF, s & 0xFF, a) | (Mix((d >> 8) & 0xFF, (s >> 8) & 0xFF, a) << 8) |
           (Mix((d >> 16) & 0xFF, (s >> 16) & 0xFF, a) << 16);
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

inline uint32 Pack565(uint32 h, uint32 g, uint32 l)
{
    return ((h & 0xF8) << 8) | ((g & 0xFC) << 3) | ((l & 0xFF) >> 3);
}

struct Rows
{
    uint8* d;
    const uint8* s;
    uint32 dStride, sStride;
};

Rows Address(Offscreen& dst, int32 dx, int32 dy, const Offscreen& src, int32 sx, int32 sy)
{
    const uint32 db = static_cast<uint32>(dst.GetColorDepth() / 8);
    const uint32 sb = static_cast<uint32>(src.GetColorDepth() / 8);
    return Rows{dst.GetImage() + static_cast<uint64>(dy) * dst.GetRowBytes() + dx * db,
                src.GetImage() + static_cast<uint64>(sy) * src.GetRowBytes() + sx * sb,
                dst.GetRowBytes(), src.GetRowBytes()};
}

// Blends the leading pixels of a 32-bit row of the same colour type four at a time, exactly as
// the scalar loop of AlphaBlt24 does; answers how many pixels it did (the rest is left to the
// scalar loop). In 16-bit lanes: c = (e x A) >> 8 (e x A <= 65280), a colour byte becomes
// (s x c + d x (256 - c)) >> 8, summed from the two products' high and low bytes so that no
// lane overflows, and alpha becomes c + ((D x (256 - c)) >> 8).
int32 AlphaRow32(uint8* d, const uint8* s, int32 w, uint32 e)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<int16>(e));
    const __m128i full = _mm_set1_epi16(256);
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto two = [&](__m128i sp, __m128i dp) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, 0xFF), 0xFF);
        const __m128i c = _mm_srli_epi16(_mm_mullo_epi16(a, weight), 8);
        const __m128i nc = _mm_sub_epi16(full, c);
        const __m128i sc = _mm_mullo_epi16(sp, c);
        const __m128i dn = _mm_mullo_epi16(dp, nc);
        const __m128i carry =
            _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(sc, low), _mm_and_si128(dn, low)), 8);
        const __m128i colour =
            _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(sc, 8), _mm_srli_epi16(dn, 8)), carry);
        const __m128i alpha = _mm_add_epi16(c, _mm_srli_epi16(dn, 8));
        return _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, colour));
    };
    int32 i = 0;
    for (; i + 4 <= w; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i lo = two(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = two(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    return i;
#else
    (void)d;
    (void)s;
    (void)w;
    (void)e;
    return 0;
#endif
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

bool Offscreen::Blit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                     int32 sy, int32 mode)
{
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (!ClipRect(*this, x, y, w, h, &source, sx, sy))
        return false;
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    if (d == clrDepth256 && s == clrDepth256)
        Blit8(x, y, w, h, source, sx, sy, mode);
    else if (d == clrDepth64k && s == clrDepth64k)
        Blit16(x, y, w, h, source, sx, sy, mode);
    else if (TrueColour(d) && TrueColour(s))
        Blit24(x, y, w, h, source, sx, sy, mode);
    else {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    return true;
}

bool Offscreen::BlendBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, float Alpha, int32 mode)
{
    ZP_ASSERT(Alpha >= 0 && Alpha <= 1, "zp::Offscreen::BlendBlt");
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
    if (!MatchingPair(d, s)) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (d == clrDepth256)
        BlendBlt8(x, y, w, h, source, sx, sy, Alpha, mode);
    else if (d == clrDepth64k)
        BlendBlt16(x, y, w, h, source, sx, sy, Alpha, mode);
    else
        BlendBlt24(x, y, w, h, source, sx, sy, Alpha, mode);
    return true;
}

bool Offscreen::MaskBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                        int32 sy, const Offscreen& mask, bool refuse, bool sense)
{
    if (!m_pData || !source.m_pData || !mask.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (!ClipRect(*this, x, y, w, h, &source, sx, sy))
        return false;
    if (refuse)
        return false;
    const int32 d = GetColorDepth();
    if (d == clrDepth256 || TrueColour(d)) {
        ZP_ASSERT(false, "zp::Offscreen::MaskBlt");
        return false;
    }
    if (d != clrDepth64k || source.GetColorDepth() != clrDepth64k ||
        mask.GetColorDepth() != clrDepth64k || mask.GetWidth() < source.GetWidth() ||
        mask.GetHeight() < source.GetHeight()) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    MaskBlt16(x, y, w, h, source, sx, sy, mask, refuse, sense);
    return true;
}

bool Offscreen::AlphaBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                         int32 sy, float opacity)
{
    if (source.GetColorDepth() != clrDepthRGBA) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (!ClipRect(*this, x, y, w, h, &source, sx, sy))
        return false;
    if (GetColorDepth() == clrDepth64k)
        AlphaBlt16(x, y, w, h, source, sx, sy, opacity);
    else if (TrueColour(GetColorDepth()))
        AlphaBlt24(x, y, w, h, source, sx, sy, opacity);
    else {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    return true;
}

bool Offscreen::ProgressiveBlend(int32 x, int32 y, int32 w, int32 h, float startAlpha,
                                 float endAlpha, uint32 colour)
{
    ZP_ASSERT(startAlpha >= 0 && startAlpha <= 1.1 && endAlpha >= 0 && endAlpha <= 1.1,
              "zp::Offscreen::ProgressiveBlend");
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    int32 sx = 0, sy = 0;
    if (!ClipRect(*this, x, y, w, h, nullptr, sx, sy))
        return false;
    switch (GetColorDepth()) {
    case clrDepth256:
        ProgressiveBlend8(x, y, w, h, startAlpha, endAlpha, colour);
        return true;
    case clrDepth64k:
        ProgressiveBlend16(x, y, w, h, startAlpha, endAlpha, colour);
        return true;
    case clrDepthRGB:
    case clrDepthRGBA:
        ProgressiveBlend24(x, y, w, h, startAlpha, endAlpha, colour);
        return true;
    default:
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Blit kernels

void Offscreen::Blit8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                      int32 sy, int32 mode)
{
    if (mode != 0 && mode != 1)
        return;
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const uint8 key = static_cast<uint8>(src.m_TransparentColor);
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        if (mode == 0) {
            std::memmove(r.d, r.s, static_cast<size_t>(w));
            continue;
        }
        for (int32 i = 0; i < w; ++i)
            if (r.s[i] != key)
                r.d[i] = r.s[i];
    }
}

void Offscreen::Blit16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                       int32 sy, int32 mode)
{
    if (mode != 0 && mode != 1)
        return;
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const bool exchange = GetColorType() != src.GetColorType();
    const uint16 key = static_cast<uint16>(src.m_TransparentColor);
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        if (mode == 0 && !exchange) {
            std::memmove(r.d, r.s, static_cast<size_t>(w) * 2);
            continue;
        }
        for (int32 i = 0; i < w; ++i) {
            const uint16 v = Load16(r.s + 2 * i);
            if (mode == 1 && v == key)
                continue;
            Store16(r.d + 2 * i, exchange ? SwapFields565(v) : v);
        }
    }
}

void Offscreen::Blit24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                       int32 sy, int32 mode)
{
    if (mode != 0 && mode != 1 && mode != 4)
        return;
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const int32 sb = src.GetColorDepth() / 8, db = GetColorDepth() / 8;
    const bool whole = sb == db && db == 4;
    const bool exchange = GetColorType() != src.GetColorType();
    const uint32 key = src.m_TransparentColor;
    if (mode == 4 && (whole || exchange))
        mode = 1;
    const uint8 k0 = static_cast<uint8>(key), k1 = static_cast<uint8>(key >> 8),
                k2 = static_cast<uint8>(key >> 16);
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        const uint8* s = r.s;
        uint8* d = r.d;
        if (mode == 0 && whole && !exchange) {
            std::memmove(d, s, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int32 i = 0; i < w; ++i, s += sb, d += db) {
            if (mode == 1 && (whole ? Read32(s) == key : Read24(s) == key))
                continue;
            if (mode == 4) {
                // threshold key: the decision rests on the key's byte 0
                const bool copy = k0 < 128 ? (s[0] > k0 || s[1] > k1 || s[2] > k2)
                                           : (s[0] < k0 || s[1] < k1 || s[2] < k2);
                if (!copy)
                    continue;
            }
            const uint8 b0 = s[0], b1 = s[1], b2 = s[2];
            d[0] = exchange ? b2 : b0;
            d[1] = b1;
            d[2] = exchange ? b0 : b2;
            if (whole)
                d[3] = s[3];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// BlendBlt kernels

void Offscreen::BlendBlt8(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                          int32 sy, float opacity, int32 mode)
{
    if (mode != 0 && mode != 1)
        return;
    const int32 a = Weight(opacity);
    if (a <= 0)
        return; // nothing of the source: the pixels stay (a nearest-index round trip would not)
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const bool bgr = GetColorType() == clrTypeBGR;
    const uint8 key = static_cast<uint8>(src.m_TransparentColor);
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride)
        for (int32 i = 0; i < w; ++i) {
            if (mode == 1 && r.s[i] == key)
                continue;
            const uint32 m = MixEntry(Entry(m_Info, r.d[i]), Entry(src.m_Info, r.s[i]), a);
            const uint8 c0 = static_cast<uint8>(m), c1 = static_cast<uint8>(m >> 8),
                        c2 = static_cast<uint8>(m >> 16);
            r.d[i] = static_cast<uint8>(bgr ? GetColorIdx(c2, c1, c0) : GetColorIdx(c0, c1, c2));
        }
}

void Offscreen::BlendBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, float opacity, int32 mode)
{
    if (mode != 0 && mode != 1)
        return;
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const uint32 a = static_cast<uint32>(Weight(opacity));
    const uint32 na = 256 - a;
    const uint16 key = static_cast<uint16>(src.m_TransparentColor);
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride)
        for (int32 i = 0; i < w; ++i) {
            const uint32 s = Load16(r.s + 2 * i);
            if (mode == 1 && s == key)
                continue;
            const uint32 d = Load16(r.d + 2 * i);
            const uint32 hi = ((((d >> 8) & 0xF8) * na + ((s >> 8) & 0xF8) * a) >> 8) & 0xF8;
            const uint32 g = ((((d >> 3) & 0xFC) * na + ((s >> 3) & 0xFC) * a) >> 10) & 0x3F;
            const uint32 lo = ((((d << 3) & 0xFF) * na + ((s << 3) & 0xFF) * a) >> 11) & 0x1F;
            Store16(r.d + 2 * i, (hi << 8) | (g << 5) | lo);
        }
}

void Offscreen::BlendBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, float opacity, int32 mode)
{
    if (mode != 0 && mode != 1)
        return;
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const int32 sb = src.GetColorDepth() / 8, db = GetColorDepth() / 8;
    const uint32 a = static_cast<uint32>(Weight(opacity));
    const uint32 na = 256 - a;
    const uint32 key = src.m_TransparentColor;
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        const uint8* s = r.s;
        uint8* d = r.d;
        for (int32 i = 0; i < w; ++i, s += sb, d += db) {
            if (mode == 1 && Read24(s) == key)
                continue;
            d[0] = static_cast<uint8>((d[0] * na + s[0] * a) >> 8);
            d[1] = static_cast<uint8>((d[1] * na + s[1] * a) >> 8);
            d[2] = static_cast<uint8>((d[2] * na + s[2] * a) >> 8);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// MaskBlt, AlphaBlt

void Offscreen::MaskBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                          int32 sy, const Offscreen& mask, bool refuse, bool sense)
{
    if (refuse) {
        ZP_ASSERT(false, "zp::Offscreen::MaskBlt16");
        return;
    }
    LockGuard ls(src), lm(mask), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const uint8* m = mask.GetImage() + static_cast<uint64>(sy) * mask.GetRowBytes() + 2 * sx;
    const bool exchange = GetColorType() != src.GetColorType();
    const uint16 hidden = sense ? 0 : 1; // a mask value of 1 - sense hides the pixel
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride, m += mask.GetRowBytes())
        for (int32 i = 0; i < w; ++i) {
            if (Load16(m + 2 * i) == hidden)
                continue;
            const uint16 v = Load16(r.s + 2 * i);
            Store16(r.d + 2 * i, exchange ? SwapFields565(v) : v);
        }
}

void Offscreen::AlphaBlt16(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, float opacity)
{
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const uint32 e = ClampedWeight(opacity); // above 256 channels would wrap
    // Source byte 0 feeds the low field when both images keep the same channel there; the
    // bytes trade places when the colour types differ, so colours keep their channels.
    const bool exchange = GetColorType() != src.GetColorType();
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        const uint8* s = r.s;
        for (int32 i = 0; i < w; ++i, s += 4) {
            const uint32 c = (e * s[3]) >> 8;
            const uint32 nc = 256 - c;
            const uint32 d = Load16(r.d + 2 * i);
            const uint32 sl = exchange ? s[2] : s[0], sh = exchange ? s[0] : s[2];
            const uint32 hi = (((d >> 8) & 0xF8) * nc + (sh & 0xF8) * c) >> 8;
            const uint32 g = (((d >> 3) & 0xFC) * nc + (s[1] & 0xFC) * c) >> 8;
            const uint32 lo = (((d << 3) & 0xFF) * nc + (sl & 0xF8) * c) >> 8;
            Store16(r.d + 2 * i, Pack565(hi, g, lo));
        }
    }
}

// The destination's alpha D becomes c + D x (256 - c) / 256: c on a transparent destination,
// 255 on an opaque one (the covered part of what was there stays covered). Blending the two
// alphas like colours instead would make opaque targets translucent wherever a translucent
// source pixel lands.
void Offscreen::AlphaBlt24(int32 dx, int32 dy, int32 w, int32 h, const Offscreen& src, int32 sx,
                           int32 sy, float opacity)
{
    LockGuard ls(src), ld(*this);
    Rows r = Address(*this, dx, dy, src, sx, sy);
    const int32 db = GetColorDepth() / 8;
    const uint32 e = ClampedWeight(opacity); // above 256 channels would wrap
    const bool exchange = GetColorType() != src.GetColorType();
    const int32 i0 = exchange ? 2 : 0, i2 = exchange ? 0 : 2;
    for (int32 j = 0; j < h; ++j, r.d += r.dStride, r.s += r.sStride) {
        const uint8* s = r.s;
        uint8* d = r.d;
        if (db == 4 && !exchange) {
            // The common 32-bit case without branches: c = 0 reproduces the destination, which
            // is what skipping a pixel with e x A <= 255 does.
            for (int32 i = AlphaRow32(d, s, w, e); i < w; ++i) {
                const uint32 c = (e * s[4 * i + 3]) >> 8;
                const uint32 nc = 256 - c;
                uint8* p = d + 4 * i;
                p[0] = static_cast<uint8>((s[4 * i] * c + p[0] * nc) >> 8);
                p[1] = static_cast<uint8>((s[4 * i + 1] * c + p[1] * nc) >> 8);
                p[2] = static_cast<uint8>((s[4 * i + 2] * c + p[2] * nc) >> 8);
                p[3] = static_cast<uint8>(c + ((p[3] * nc) >> 8));
            }
            continue;
        }
        for (int32 i = 0; i < w; ++i, s += 4, d += db) {
            const uint32 A = s[3];
            if (e * A <= 255)
                continue;
            const uint32 c = (e * A) >> 8;
            const uint32 nc = 256 - c;
            d[0] = static_cast<uint8>((s[i0] * c + d[0] * nc) >> 8);
            d[1] = static_cast<uint8>((s[1] * c + d[1] * nc) >> 8);
            d[2] = static_cast<uint8>((s[i2] * c + d[2] * nc) >> 8);
            if (db == 4)
                d[3] = static_cast<uint8>(c + ((d[3] * nc) >> 8));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ProgressiveBlend kernels: the opacity starts at start on the first row and grows by
// (end - start) / h after every row; weights are clamped to 0..256 (opacities up to 1.1 are
// accepted and must not wrap channels).

namespace {

struct Ramp
{
    float opacity, step;
    Ramp(float start, float end, int32 h) : opacity(start), step((end - start) / h) {}
    uint32 Next()
    {
        int32 t = Weight(opacity);
        opacity += step;
        return static_cast<uint32>(t < 0 ? 0 : (t > 256 ? 256 : t));
    }
};

} // namespace

void Offscreen::ProgressiveBlend8(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                                  uint32 colour)
{
    LockGuard ld(*this);
    const uint32 ce = Entry(m_Info, FindColor(colour, true));
    const bool bgr = GetColorType() == clrTypeBGR;
    uint8* row = GetImage() + static_cast<uint64>(dy) * GetRowBytes() + dx;
    Ramp ramp(start, end, h);
    for (int32 j = 0; j < h; ++j, row += GetRowBytes()) {
        const int32 t = static_cast<int32>(ramp.Next());
        for (int32 i = 0; i < w; ++i) {
            const uint32 m = MixEntry(Entry(m_Info, row[i]), ce, t);
            const uint8 c0 = static_cast<uint8>(m), c1 = static_cast<uint8>(m >> 8),
                        c2 = static_cast<uint8>(m >> 16);
            row[i] = static_cast<uint8>(bgr ? GetColorIdx(c2, c1, c0) : GetColorIdx(c0, c1, c2));
        }
    }
}

void Offscreen::ProgressiveBlend16(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                                   uint32 colour)
{
    LockGuard ld(*this);
    const uint32 p = ToPixelOrder(colour, GetColorType());
    const uint32 ch = (p >> 16) & 0xFF, cg = (p >> 8) & 0xFF, cl = p & 0xFF;
    uint8* row = GetImage() + static_cast<uint64>(dy) * GetRowBytes() + 2 * dx;
    Ramp ramp(start, end, h);
    for (int32 j = 0; j < h; ++j, row += GetRowBytes()) {
        const uint32 t = ramp.Next(), nt = 256 - t;
        for (int32 i = 0; i < w; ++i) {
            const uint32 d = Load16(row + 2 * i);
            const uint32 hi = (ch * t + ((d >> 8) & 0xF8) * nt) >> 8;
            const uint32 g = (cg * t + ((d >> 3) & 0xFC) * nt) >> 8;
            const uint32 lo = (cl * t + ((d << 3) & 0xFF) * nt) >> 8;
            Store16(row + 2 * i, Pack565(hi, g, lo));
        }
    }
}

void Offscreen::ProgressiveBlend24(int32 dx, int32 dy, int32 w, int32 h, float start, float end,
                                   uint32 colour)
{
    LockGuard ld(*this);
    const int32 db = GetColorDepth() / 8;
    const uint32 p = ToPixelOrder(colour, GetColorType());
    const uint32 c[3] = {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF};
    uint8* row = GetImage() + static_cast<uint64>(dy) * GetRowBytes() + db * dx;
    Ramp ramp(start, end, h);
    for (int32 j = 0; j < h; ++j, row += GetRowBytes()) {
        const uint32 t = ramp.Next(), nt = 256 - t;
        uint8* d = row;
        for (int32 i = 0; i < w; ++i, d += db)
            for (int32 k = 0; k < 3; ++k)
                d[k] = static_cast<uint8>((c[k] * t + d[k] * nt) >> 8);
    }
}

} // namespace zp
