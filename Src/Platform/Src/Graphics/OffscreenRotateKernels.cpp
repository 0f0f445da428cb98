// Rotation kernels and point samplers.
//
// A kernel visits the destination box of GetRotatedBounds and maps each destination pixel to
// the source by turning it by the negative angle about the centre: the 8- and 16-bit nearest
// kernels and the two 16-bit special kernels in 1/1024 integer arithmetic, the others in float
// (filtered) or double (24/32-bit nearest). Pixels whose source position falls outside the
// source are left unchanged.
//
// Bilinear samplers weigh in units of 1024 (a shift of 20 at the end). Positions a rounded
// inside test admits can lie up to half a pixel before the first column or row; their fraction
// is taken as 0 there (the pixel itself), so that no weight exceeds the unit and no value wraps.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zp {

using namespace offscreen;

namespace {

// v / 1024 rounded half away from zero: the 10-bit rotation primitive's rounding.
inline int64 Unscale1024(int64 v)
{
    return v >= 0 ? (v + 512) >> 10 : -((512 - v) >> 10);
}

// The 10-bit integer rotation of (px, py) about (qx, qy) with C = trunc(cos x 1024) and
// S = trunc(sin x 1024) (the kernels pass the negative sine).
struct Rot10
{
    int64 C, S;
    Rot10(double sine, double cosine)
        : C(DoubleToInt<int32>(cosine * 1024)), S(DoubleToInt<int32>(sine * 1024))
    {
    }
    void Apply(int64 px, int64 py, int64 qx, int64 qy, int64& x, int64& y) const
    {
        const int64 dx = px - qx, dy = py - qy;
        x = qx + Unscale1024(dx * C - dy * S);
        y = qy + Unscale1024(dy * C + dx * S);
    }
};

inline int32 Frac1024(float f)
{
    const int32 u = DoubleToInt<int32>(static_cast<double>(f * 1024.0f));
    return u < 0 ? 0 : (u > 1023 ? 1023 : u);
}

inline int32 Blend1024(int32 c00, int32 c10, int32 c01, int32 c11, int32 u, int32 v)
{
    return ((c00 * (1024 - v) + c01 * v) * (1024 - u) + (c10 * (1024 - v) + c11 * v) * u) >> 20;
}

// The same for 4-byte pixels, two channels per multiplication (lanes stay below 2^28).
inline uint32 Bilinear32Lanes(const uint8* base, uint32 stride, int32 W, int32 H, int32 x0,
                              int32 y0, int32 u, int32 v, bool alpha)
{
    const int32 x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
    const uint8* r0 = base + static_cast<uint64>(y0) * stride;
    const uint8* r1 = base + static_cast<uint64>(y1) * stride;
    const uint32 p00 = Read32(r0 + 4 * x0), p10 = Read32(r0 + 4 * x1);
    const uint32 p01 = Read32(r1 + 4 * x0), p11 = Read32(r1 + 4 * x1);
    const uint64 iv = static_cast<uint64>(1024 - v), fv = static_cast<uint64>(v);
    const uint64 iu = static_cast<uint64>(1024 - u), fu = static_cast<uint64>(u);
    const uint64 e =
        ((Even(p00) * iv + Even(p01) * fv) * iu + (Even(p10) * iv + Even(p11) * fv) * fu) >> 20;
    const uint64 o =
        ((Odd(p00) * iv + Odd(p01) * fv) * iu + (Odd(p10) * iv + Odd(p11) * fv) * fu) >> 20;
    const uint32 out = Join(e & KLaneBytes, o & KLaneBytes);
    return alpha ? out : (out | 0xFF000000u);
}

// Bilinear over bytes 0-2 (and 3 with alpha) of a true-colour image; (x0, y0) inside.
inline uint32 Bilinear24(const uint8* base, uint32 stride, int32 bpp, int32 W, int32 H, int32 x0,
                         int32 y0, int32 u, int32 v, bool alpha)
{
    const int32 x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
    const uint8* r0 = base + static_cast<uint64>(y0) * stride;
    const uint8* r1 = base + static_cast<uint64>(y1) * stride;
    const uint8 *p00 = r0 + x0 * bpp, *p10 = r0 + x1 * bpp, *p01 = r1 + x0 * bpp,
                *p11 = r1 + x1 * bpp;
    uint32 out = 0;
    for (int32 k = 0; k < 3; ++k)
        out |= static_cast<uint32>(Blend1024(p00[k], p10[k], p01[k], p11[k], u, v) & 0xFF)
               << (8 * k);
    int32 a = 255;
    if (alpha) {
        a = Blend1024(p00[3], p10[3], p01[3], p11[3], u, v);
        a = a <= 0 ? 0 : (a > 255 ? 255 : a);
    }
    return out | (static_cast<uint32>(a) << 24);
}

inline uint32 Bilinear16(const uint8* base, uint32 stridePixels, int32 W, int32 H, int32 x0,
                         int32 y0, int32 u, int32 v)
{
    const int32 x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
    const uint8* r0 = base + static_cast<uint64>(y0) * stridePixels * 2;
    const uint8* r1 = base + static_cast<uint64>(y1) * stridePixels * 2;
    int32 c00[3], c10[3], c01[3], c11[3], out[3];
    Unpack565(Get16(r0 + 2 * x0), c00);
    Unpack565(Get16(r0 + 2 * x1), c10);
    Unpack565(Get16(r1 + 2 * x0), c01);
    Unpack565(Get16(r1 + 2 * x1), c11);
    for (int32 k = 0; k < 3; ++k)
        out[k] = Blend1024(c00[k], c10[k], c01[k], c11[k], u, v);
    return Pack565(out[0], out[1], out[2]);
}

// Cubic B-spline sums of the clamped 4 x 4 neighbourhood; channel(p, k) reads a value.
template <typename Read>
void Cubic(float x, float y, int32 W, int32 H, int32 channels, const Read& read, float* sum)
{
    const int32 x0 = DoubleToInt<int32>(x), y0 = DoubleToInt<int32>(y);
    float wx[4], wy[4];
    BSplineWeights(x - static_cast<float>(x0), wx);
    BSplineWeights(y - static_cast<float>(y0), wy);
    for (int32 k = 0; k < channels; ++k)
        sum[k] = 0.0f;
    for (int32 r = 0; r < 4; ++r) {
        const int32 row = ClampIndex(y0 - 1 + r, H);
        for (int32 c = 0; c < 4; ++c) {
            const int32 col = ClampIndex(x0 - 1 + c, W);
            const float w = wy[r] * wx[c];
            for (int32 k = 0; k < channels; ++k)
                sum[k] += w * static_cast<float>(read(col, row, k));
        }
    }
}

inline int32 RoundByte(float v)
{
    const int32 r = DoubleToIntRound<int32>(v);
    return r < 0 ? 0 : (r > 255 ? 255 : r);
}

// The box of a rotation kernel; false when it is empty.
struct Box
{
    int32 left = 0, top = 0, width = 0, height = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Point samplers

uint32 Offscreen::Sample_Bilinear8(float x, float y, uint32 stride, bool bgr) const
{
    (void)bgr; // the entries are read and written in the image's own order
    LockGuard lock(*this);
    const int32 W = GetWidth(), H = GetHeight();
    const int32 x0 = DoubleToInt<int32>(x), y0 = DoubleToInt<int32>(y);
    const int32 u = Frac1024(x - static_cast<float>(x0)), v = Frac1024(y - static_cast<float>(y0));
    const int32 x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
    const uint8* r0 = GetImage() + static_cast<uint64>(y0) * stride;
    const uint8* r1 = GetImage() + static_cast<uint64>(y1) * stride;
    const uint32 e00 = TableEntry(m_Info, r0[x0]), e10 = TableEntry(m_Info, r0[x1]);
    const uint32 e01 = TableEntry(m_Info, r1[x0]), e11 = TableEntry(m_Info, r1[x1]);
    uint32 c[3];
    for (int32 k = 0; k < 3; ++k)
        c[k] = static_cast<uint32>(Blend1024(static_cast<int32>((e00 >> (8 * k)) & 0xFF),
                                             static_cast<int32>((e10 >> (8 * k)) & 0xFF),
                                             static_cast<int32>((e01 >> (8 * k)) & 0xFF),
                                             static_cast<int32>((e11 >> (8 * k)) & 0xFF), u, v));
    // The nearest-index search table is built on first use: a cache, not a change of the image.
    return IndexOf(const_cast<Offscreen&>(*this), c[0], c[1], c[2]);
}

uint32 Offscreen::Sample_Bicubic8(float x, float y, uint32 stride, bool bgr) const
{
    (void)bgr;
    LockGuard lock(*this);
    const uint8* base = GetImage();
    float sum[3];
    Cubic(
        x, y, GetWidth(), GetHeight(), 3,
        [&](int32 c, int32 r, int32 k) {
            return (TableEntry(m_Info, base[static_cast<uint64>(r) * stride + c]) >> (8 * k)) &
                   0xFF;
        },
        sum);
    return IndexOf(const_cast<Offscreen&>(*this), static_cast<uint32>(DoubleToInt<int32>(sum[0])),
                   static_cast<uint32>(DoubleToInt<int32>(sum[1])),
                   static_cast<uint32>(DoubleToInt<int32>(sum[2])));
}

uint32 Offscreen::Sample_Bilinear16(float x, float y, uint32 stridePixels) const
{
    LockGuard lock(*this);
    const int32 x0 = DoubleToInt<int32>(x), y0 = DoubleToInt<int32>(y);
    return Bilinear16(GetImage(), stridePixels, GetWidth(), GetHeight(), x0, y0,
                      Frac1024(x - static_cast<float>(x0)), Frac1024(y - static_cast<float>(y0)));
}

uint32 Offscreen::Sample_Bicubic16(float x, float y, uint32 stridePixels) const
{
    LockGuard lock(*this);
    const uint8* base = GetImage();
    float sum[3];
    Cubic(
        x, y, GetWidth(), GetHeight(), 3,
        [&](int32 c, int32 r, int32 k) {
            int32 ch[3];
            Unpack565(Get16(base + (static_cast<uint64>(r) * stridePixels + c) * 2), ch);
            return ch[k];
        },
        sum);
    return Pack565(DoubleToInt<int32>(sum[0]), DoubleToInt<int32>(sum[1]),
                   DoubleToInt<int32>(sum[2]));
}

uint32 Offscreen::Sample_BilinearFx16(int32 x, int32 y, uint32 stridePixels) const
{
    LockGuard lock(*this);
    return Bilinear16(GetImage(), stridePixels, GetWidth(), GetHeight(), x >> 10, y >> 10, x & 1023,
                      y & 1023);
}

uint32 Offscreen::Sample_Bilinear24(float x, float y, uint32 stride, int32 bytesPerPixel,
                                    bool alpha) const
{
    LockGuard lock(*this);
    const int32 x0 = DoubleToInt<int32>(x), y0 = DoubleToInt<int32>(y);
    return Bilinear24(GetImage(), stride, bytesPerPixel, GetWidth(), GetHeight(), x0, y0,
                      Frac1024(x - static_cast<float>(x0)), Frac1024(y - static_cast<float>(y0)),
                      alpha);
}

uint32 Offscreen::Sample_Bicubic24(float x, float y, uint32 stride, int32 bytesPerPixel) const
{
    LockGuard lock(*this);
    const uint8* base = GetImage();
    float sum[3];
    Cubic(
        x, y, GetWidth(), GetHeight(), 3,
        [&](int32 c, int32 r, int32 k) {
            return base[static_cast<uint64>(r) * stride + static_cast<uint64>(c) * bytesPerPixel +
                        k];
        },
        sum);
    return static_cast<uint32>(RoundByte(sum[0])) | (static_cast<uint32>(RoundByte(sum[1])) << 8) |
           (static_cast<uint32>(RoundByte(sum[2])) << 16) | 0xFF000000u;
}

uint32 Offscreen::Sample_BilinearFx24(int32 x, int32 y, uint32 stride, int32 bytesPerPixel,
                                      bool alpha) const
{
    LockGuard lock(*this);
    return Bilinear24(GetImage(), stride, bytesPerPixel, GetWidth(), GetHeight(), x >> 10, y >> 10,
                      x & 1023, y & 1023, alpha);
}

// ---------------------------------------------------------------------------------------------
// RotateBlt kernels

namespace {

template <typename Body>
void VisitNearestInt(const Offscreen& dst, double cx, double cy, double angle, const Offscreen& src,
                     const Body& body)
{
    const double sine = std::sin(angle), cosine = std::cos(angle);
    Box b;
    dst.GetRotatedBounds(cx, cy, sine, cosine, src, b.left, b.top, b.width, b.height);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int64 icx = DoubleToInt<int32>(cx), icy = DoubleToInt<int32>(cy);
    const int64 ox = DoubleToInt<int32>(cx - (W >> 1)), oy = DoubleToInt<int32>(cy - (H >> 1));
    const Rot10 rot(-sine, cosine);
    for (int32 Y = b.top; Y < b.top + b.height; ++Y)
        for (int32 X = b.left; X < b.left + b.width; ++X) {
            int64 x, y;
            rot.Apply(X, Y, icx, icy, x, y);
            x -= ox;
            y -= oy;
            if (x >= 0 && x < W && y >= 0 && y < H)
                body(X, Y, static_cast<int32>(x), static_cast<int32>(y));
        }
}

// The filtered kernels' walk: the float primitive about (cx, cy); the inside test on the
// rounded position less the integer offset, the sample at the unrounded one.
// The per-row constants of the filtered walk, for handlers that take a whole run at once.
struct TurnRow
{
    float c, s, qx, qy, dy;
    int32 ox, oy, W, H;
};

struct NoRunHandler
{
    bool operator()(uint8*, int32, int32, const TurnRow&) const { return false; }
};

template <typename Body, typename Run = NoRunHandler>
void VisitFiltered(const Offscreen& dst, double cx, double cy, double angle, const Offscreen& src,
                   const Body& body, const Run& run = Run())
{
    const double sine = std::sin(angle), cosine = std::cos(angle);
    Box b;
    dst.GetRotatedBounds(cx, cy, sine, cosine, src, b.left, b.top, b.width, b.height);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int32 ox = DoubleToInt<int32>(cx - (W >> 1)), oy = DoubleToInt<int32>(cy - (H >> 1));
    const float s = static_cast<float>(-sine), c = static_cast<float>(cosine);
    const float qx = static_cast<float>(cx), qy = static_cast<float>(cy);
    const int32 end = b.left + b.width;
    for (int32 Y = b.top; Y < b.top + b.height; ++Y) {
        const float dy = static_cast<float>(Y) - qy;
        auto at = [&](int32 X, float& x, float& y) {
            const float dx = static_cast<float>(X) - qx;
            x = dx * c + qx - dy * s;
            y = dx * s + qy + dy * c;
            const int32 rx = DoubleToIntRound<int32>(x) - ox;
            const int32 ry = DoubleToIntRound<int32>(y) - oy;
            return rx >= 0 && rx < W && ry >= 0 && ry < H;
        };
        // The source position moves linearly along the row, so the pixels inside form one run:
        // its ends are estimated in double precision, then found exactly by stepping from a
        // little outside them with the per-pixel test itself.
        double lo = b.left, hi = end;
        const double base[2] = {-static_cast<double>(dy) * s + qx - ox,
                                static_cast<double>(dy) * c + qy - oy};
        const double step[2] = {c, s}, size[2] = {static_cast<double>(W), static_cast<double>(H)};
        for (int32 k = 0; k < 2; ++k) {
            // position(X) = (X - qx) x step + base; inside [-0.5, size - 0.5)
            if (step[k] > 1e-9 || step[k] < -1e-9) {
                double a = (-0.5 - base[k]) / step[k] + qx,
                       z = (size[k] - 0.5 - base[k]) / step[k] + qx;
                if (a > z)
                    std::swap(a, z);
                // Float positions err by far less than 0.01 pixel: that much in X, and more.
                const double margin = 2.0 + 0.01 / std::fabs(step[k]);
                lo = std::max(lo, a - margin);
                hi = std::min(hi, z + margin + 1.0);
            } else if (base[k] < -1.0 || base[k] > size[k] + 1.0) {
                hi = lo; // this row never enters the source
            }
        }
        if (!(lo < hi))
            continue;
        int32 X = DoubleToInt<int32>(std::floor(lo));
        const int32 last = std::min(end, DoubleToInt<int32>(std::ceil(hi)));
        X = std::max(X, b.left);
        float x, y;
        uint8* row = PixelAddress(dst, 0, Y);
        if (X < last && run(row, X, last, TurnRow{c, s, qx, qy, dy, ox, oy, W, H}))
            continue;
        for (; X < last; ++X)
            if (at(X, x, y))
                body(row, X, x - static_cast<float>(ox), y - static_cast<float>(oy));
    }
}

} // namespace

void Offscreen::RotateBlt_Nearest8(double cx, double cy, double angle, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    VisitNearestInt(*this, cx, cy, angle, src, [&](int32 X, int32 Y, int32 x, int32 y) {
        *PixelAddress(*this, X, Y) = *PixelAddress(src, x, y);
    });
}

void Offscreen::RotateBlt_Nearest16(double cx, double cy, double angle, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    VisitNearestInt(*this, cx, cy, angle, src, [&](int32 X, int32 Y, int32 x, int32 y) {
        Put16(PixelAddress(*this, X, Y), Get16(PixelAddress(src, x, y)));
    });
}

void Offscreen::RotateBlt_Nearest24(double cx, double cy, double angle, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const double sine = std::sin(angle), cosine = std::cos(angle);
    Box b;
    GetRotatedBounds(cx, cy, sine, cosine, src, b.left, b.top, b.width, b.height);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const double ox = cx - W * 0.5, oy = cy - H * 0.5;
    const double s = -sine;
    for (int32 Y = b.top; Y < b.top + b.height; ++Y)
        for (int32 X = b.left; X < b.left + b.width; ++X) {
            const double dx = X - cx, dy = Y - cy;
            const int32 x = DoubleToIntRound<int32>(dx * cosine + cx - dy * s - ox);
            const int32 y = DoubleToIntRound<int32>(dx * s + cy + dy * cosine - oy);
            if (x < 0 || x >= W || y < 0 || y >= H)
                continue;
            const uint8* p = PixelAddress(src, x, y);
            uint8* q = PixelAddress(*this, X, Y);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
}

void Offscreen::RotateBlt_Filtered8(double cx, double cy, double angle, const Offscreen& src,
                                    int32 type)
{
    LockGuard ls(src), ld(*this);
    const uint32 stride = src.GetRowBytes();
    const bool bgr = src.GetColorType() == clrTypeBGR;
    VisitFiltered(*this, cx, cy, angle, src, [&](uint8* row, int32 X, float x, float y) {
        row[X] = static_cast<uint8>(type == 1 ? src.Sample_Bilinear8(x, y, stride, bgr)
                                              : src.Sample_Bicubic8(x, y, stride, bgr));
    });
}

void Offscreen::RotateBlt_Filtered16(double cx, double cy, double angle, const Offscreen& src,
                                     int32 type)
{
    LockGuard ls(src), ld(*this);
    const uint32 stride = src.GetRowBytes() / 2;
    VisitFiltered(*this, cx, cy, angle, src, [&](uint8* row, int32 X, float x, float y) {
        Put16(row + 2 * X,
              type == 1 ? src.Sample_Bilinear16(x, y, stride) : src.Sample_Bicubic16(x, y, stride));
    });
}

#ifdef __SSE2__
namespace {

// Bilinear32Lanes in SSE2, the same value: the vertical sums T = c0 x (1024 - v) + c1 x v of
// both columns come from one multiply-add each; the horizontal T0 x (1024 - u) + T1 x u is
// formed from T's high part (T >> 8) and low byte separately, so every factor fits 16 bits.
inline uint32 Bilinear32Sse(const uint8* base, uint32 stride, int32 W, int32 H, int32 x0, int32 y0,
                            int32 u, int32 v)
{
    const int32 x1 = x0 < W - 1 ? x0 + 1 : x0, y1 = y0 < H - 1 ? y0 + 1 : y0;
    const uint8* r0 = base + static_cast<uint64>(y0) * stride;
    const uint8* r1 = base + static_cast<uint64>(y1) * stride;
    const __m128i zero = _mm_setzero_si128();
    auto pair = [](const uint8* p, const uint8* q) {
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32>(Read32(p))),
                                  _mm_cvtsi32_si128(static_cast<int32>(Read32(q))));
    };
    // Both columns in one load where the right neighbour is the next pixel (all but the last).
    const __m128i top =
        _mm_unpacklo_epi8(x1 != x0 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + 4 * x0))
                                   : pair(r0 + 4 * x0, r0 + 4 * x1),
                          zero);
    const __m128i bot =
        _mm_unpacklo_epi8(x1 != x0 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + 4 * x0))
                                   : pair(r1 + 4 * x0, r1 + 4 * x1),
                          zero);
    const __m128i wv = _mm_set1_epi32((1024 - v) | (v << 16));
    const __m128i wu = _mm_set1_epi32((1024 - u) | (u << 16));
    const __m128i t0 = _mm_madd_epi16(_mm_unpacklo_epi16(top, bot), wv);
    const __m128i t1 = _mm_madd_epi16(_mm_unpackhi_epi16(top, bot), wv);
    auto across = [&](__m128i a, __m128i b) { // (a0, b0, a1, b1, ...) x (1024 - u, u)
        const __m128i h = _mm_packs_epi32(a, b);
        return _mm_madd_epi16(_mm_unpacklo_epi16(h, _mm_unpackhi_epi64(h, h)), wu);
    };
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i high = across(_mm_srli_epi32(t0, 8), _mm_srli_epi32(t1, 8));
    const __m128i low = across(_mm_and_si128(t0, byte), _mm_and_si128(t1, byte));
    const __m128i r = _mm_srli_epi32(_mm_add_epi32(_mm_slli_epi32(high, 8), low), 20);
    const __m128i p = _mm_packs_epi32(r, r);
    return static_cast<uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
}

// The 32-bit bilinear run, four pixels per step: the float rotation, the rounded inside test
// and the sample position are the per-pixel ones (same operations in the same order; rounding
// half away from zero is trunc(v) plus or minus one where |v - trunc(v)| >= 0.5, which is what
// rounding the float in double gives). Positions must stay far below 2^31 (checked by the
// caller).
void BilinearRun32(uint8* row, int32 X, int32 last, const TurnRow& t, const uint8* base,
                   uint32 stride, bool alpha)
{
    const __m128 c4 = _mm_set1_ps(t.c), s4 = _mm_set1_ps(t.s);
    const __m128 qx4 = _mm_set1_ps(t.qx), qy4 = _mm_set1_ps(t.qy);
    const __m128 dys = _mm_set1_ps(t.dy * t.s), dyc = _mm_set1_ps(t.dy * t.c);
    const __m128 oxf = _mm_set1_ps(static_cast<float>(t.ox));
    const __m128 oyf = _mm_set1_ps(static_cast<float>(t.oy));
    const __m128 half = _mm_set1_ps(0.5f), mhalf = _mm_set1_ps(-0.5f);
    const __m128 unit = _mm_set1_ps(1024.0f);
    const __m128i ox4 = _mm_set1_epi32(t.ox), oy4 = _mm_set1_epi32(t.oy);
    const __m128i w4 = _mm_set1_epi32(t.W), h4 = _mm_set1_epi32(t.H);
    const __m128i minus1 = _mm_set1_epi32(-1);
    const __m128i top = _mm_set1_epi32(1023);
    auto rounded = [&](__m128 v) {
        const __m128i tr = _mm_cvttps_epi32(v);
        const __m128 fr = _mm_sub_ps(v, _mm_cvtepi32_ps(tr));
        return _mm_add_epi32(_mm_sub_epi32(tr, _mm_castps_si128(_mm_cmpge_ps(fr, half))),
                             _mm_castps_si128(_mm_cmple_ps(fr, mhalf)));
    };
    auto frac = [&](__m128 v, __m128i i) {
        __m128i u = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(i)), unit));
        u = _mm_and_si128(u, _mm_cmpgt_epi32(u, minus1)); // below 0: 0
        const __m128i over = _mm_cmpgt_epi32(u, top);
        return _mm_or_si128(_mm_andnot_si128(over, u), _mm_and_si128(over, top));
    };
    alignas(16) int32 in[4], x0[4], y0[4], u[4], v[4];
    for (; X < last; X += 4) {
        const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(X, X + 1, X + 2, X + 3)), qx4);
        const __m128 x = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dx, c4), qx4), dys);
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, s4), qy4), dyc);
        const __m128i rx = _mm_sub_epi32(rounded(x), ox4), ry = _mm_sub_epi32(rounded(y), oy4);
        const __m128i inside =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(rx, minus1), _mm_cmplt_epi32(rx, w4)),
                          _mm_and_si128(_mm_cmpgt_epi32(ry, minus1), _mm_cmplt_epi32(ry, h4)));
        const __m128 sx = _mm_sub_ps(x, oxf), sy = _mm_sub_ps(y, oyf);
        const __m128i ix = _mm_cvttps_epi32(sx), iy = _mm_cvttps_epi32(sy);
        _mm_store_si128(reinterpret_cast<__m128i*>(in), inside);
        _mm_store_si128(reinterpret_cast<__m128i*>(x0), ix);
        _mm_store_si128(reinterpret_cast<__m128i*>(y0), iy);
        _mm_store_si128(reinterpret_cast<__m128i*>(u), frac(sx, ix));
        _mm_store_si128(reinterpret_cast<__m128i*>(v), frac(sy, iy));
        const int32 n = last - X < 4 ? last - X : 4;
        for (int32 k = 0; k < n; ++k) {
            if (!in[k])
                continue;
            const uint32 p =
                alpha ? Bilinear32Sse(base, stride, t.W, t.H, x0[k], y0[k], u[k], v[k])
                      : Bilinear32Lanes(base, stride, t.W, t.H, x0[k], y0[k], u[k], v[k], false);
            uint8* q = row + 4 * (X + k);
            q[0] = static_cast<uint8>(p);
            q[1] = static_cast<uint8>(p >> 8);
            q[2] = static_cast<uint8>(p >> 16);
            if (alpha)
                q[3] = static_cast<uint8>(p >> 24);
        }
    }
}

} // namespace
#endif

void Offscreen::RotateBlt_Filtered24(double cx, double cy, double angle, const Offscreen& src,
                                     int32 type)
{
    LockGuard ls(src), ld(*this);
    const uint32 stride = src.GetRowBytes();
    const int32 sb = src.GetColorDepth() / 8, db = GetColorDepth() / 8;
    const bool both32 = sb == 4 && db == 4;
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const uint8* base = src.GetImage();
    // The run handler needs every position far inside the 32-bit range.
    constexpr double KSafe = 1 << 22;
    const bool fast = type == 1 && both32 && std::fabs(cx) < KSafe && std::fabs(cy) < KSafe &&
                      W < KSafe && H < KSafe && GetWidth() < KSafe && GetHeight() < KSafe;
    auto run = [&](uint8* row, int32 X, int32 last, const TurnRow& t) {
#ifdef __SSE2__
        if (fast) {
            BilinearRun32(row, X, last, t, base, stride, true);
            return true;
        }
#else
        (void)row, (void)X, (void)last, (void)t;
#endif
        return false;
    };
    VisitFiltered(
        *this, cx, cy, angle, src,
        [&](uint8* row, int32 X, float x, float y) {
            uint32 v;
            if (type == 1) {
                // The bilinear sampler inlined: the kernel's hot path.
                const int32 x0 = DoubleToInt<int32>(x), y0 = DoubleToInt<int32>(y);
                const int32 u = Frac1024(x - static_cast<float>(x0));
                const int32 w = Frac1024(y - static_cast<float>(y0));
                v = sb == 4 ? Bilinear32Lanes(base, stride, W, H, x0, y0, u, w, both32)
                            : Bilinear24(base, stride, sb, W, H, x0, y0, u, w, both32);
            } else {
                v = src.Sample_Bicubic24(x, y, stride, sb);
            }
            uint8* q = row + db * X;
            q[0] = static_cast<uint8>(v);
            q[1] = static_cast<uint8>(v >> 8);
            q[2] = static_cast<uint8>(v >> 16);
            if (both32)
                q[3] = static_cast<uint8>(v >> 24);
        },
        run);
}

void Offscreen::AlphaRotateBlt_Bilinear16(int32 cx, int32 cy, double angle, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const double sine = std::sin(angle), cosine = std::cos(angle);
    Box b;
    GetRotatedBounds(cx, cy, sine, cosine, src, b.left, b.top, b.width, b.height);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int64 fcx =
        (W & 1) ? static_cast<int64>(cx) << 10 : DoubleToInt<int32>((cx - 0.5) * 1024);
    const int64 fcy =
        (H & 1) ? static_cast<int64>(cy) << 10 : DoubleToInt<int32>((cy - 0.5) * 1024);
    const int64 offX = (static_cast<int64>(cx) - (W >> 1)) * 1024;
    const int64 offY = (static_cast<int64>(cy) - (H >> 1)) * 1024;
    const Rot10 rot(-sine, cosine);
    const uint32 stride = src.GetRowBytes();
    for (int32 Y = b.top; Y < b.top + b.height; ++Y)
        for (int32 X = b.left; X < b.left + b.width; ++X) {
            int64 x, y;
            rot.Apply(static_cast<int64>(X) << 10, static_cast<int64>(Y) << 10, fcx, fcy, x, y);
            const int64 bx = x - offX, by = y - offY;
            if (bx < 0 || bx >= (static_cast<int64>(W) << 10) || by < 0 ||
                by >= (static_cast<int64>(H) << 10))
                continue;
            const uint32 s =
                Bilinear24(src.GetImage(), stride, 4, W, H, static_cast<int32>(bx >> 10),
                           static_cast<int32>(by >> 10), static_cast<int32>(bx & 1023),
                           static_cast<int32>(by & 1023), true);
            const uint32 E = s >> 24;
            if (E == 0)
                continue;
            uint8* q = PixelAddress(*this, X, Y);
            int32 d[3];
            Unpack565(Get16(q), d);
            const uint32 n = 256 - E;
            const int32 low = static_cast<int32>((d[0] * n + (s & 0xFF) * E) >> 8);
            const int32 green = static_cast<int32>((d[1] * n + ((s >> 8) & 0xFF) * E) >> 8);
            const int32 high = static_cast<int32>((d[2] * n + ((s >> 16) & 0xFF) * E) >> 8);
            Put16(q, Pack565(low, green, high));
        }
}

void Offscreen::RotateScaleBlt_Bilinear16(float hScale, float vScale, int32 cx, int32 cy,
                                          double angle, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const double sine = std::sin(angle), cosine = std::cos(angle);
    const int64 sh = DoubleToInt<int32>(static_cast<double>(hScale) * 1024.0);
    const int64 sv = DoubleToInt<int32>(static_cast<double>(vScale) * 1024.0);
    const int64 ih = 1048576 / sh, iv = 1048576 / sv;
    const int64 fcx = static_cast<int64>(cx) << 10, fcy = static_cast<int64>(cy) << 10;
    int32 rect[4];
    GetRotatedScaledBounds(static_cast<int32>(fcx), static_cast<int32>(fcy), sine, cosine,
                           static_cast<int32>(sh), static_cast<int32>(sv), rect);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const Rot10 rot(-sine, cosine);
    const uint32 stride = src.GetRowBytes() / 2;
    for (int32 Y = rect[1]; Y < rect[3]; ++Y)
        for (int32 X = rect[0]; X < rect[2]; ++X) {
            int64 x, y;
            rot.Apply(static_cast<int64>(X) << 10, static_cast<int64>(Y) << 10, fcx, fcy, x, y);
            const int64 fx = ((ih * (x - fcx)) >> 10) + fcx;
            const int64 fy = ((iv * (y - fcy)) >> 10) + fcy;
            if (fx < 0 || fx >= (static_cast<int64>(W) << 10) || fy < 0 ||
                fy >= (static_cast<int64>(H) << 10))
                continue;
            Put16(PixelAddress(*this, X, Y),
                  Bilinear16(src.GetImage(), stride, W, H, static_cast<int32>(fx >> 10),
                             static_cast<int32>(fy >> 10), static_cast<int32>(fx & 1023),
                             static_cast<int32>(fy & 1023)));
        }
}

} // namespace zp
