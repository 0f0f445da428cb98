// Stretch kernels, one per depth and filter: nearest, bilinear (float for 8 bits, 16.16 fixed
// point for 16 and 24/32 bits), cubic B-spline, the resampler route, the tiled, masked and
// alpha-blended variants.
//
// Destination pixel (dx + i, dy + j) takes source position (sx + i x fx, sy + j x fy), with no
// half-pixel shift; the caller has cut i and j to positions inside the source (StretchArgs).
// Neighbours of the filters are clamped into the source. Both images have one colour type.
// 24/32 bits: bytes 0 to 2 always; byte 3 of a 32-bit destination from a 32-bit source, left
// as it was under a 24-bit source (which has no byte 3).

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"
#include "Resampler.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zp {

using namespace offscreen;

namespace {

// Source column (or row) and 16-bit fraction of the fixed-point kernels.
struct FixedPos
{
    int32 index;
    uint32 frac;
};

int64 Step16(float f)
{
    return DoubleToInt<int32>(static_cast<double>(f) * 65536.0);
}

FixedPos FixedAt(int32 start, int64 step, int32 i)
{
    const int64 p = (static_cast<int64>(start) << 16) + i * step;
    return FixedPos{static_cast<int32>(p >> 16), static_cast<uint32>(p & 0xFFFF)};
}

// (a x (65536 - f) + b x f) >> 16, written as a + floor((b - a) x f / 65536).
inline int32 Lerp16(int32 a, int32 b, uint32 f)
{
    return a + static_cast<int32>((static_cast<int64>(b - a) * f) >> 16);
}

float FloatPos(int32 start, float step, int32 i)
{
    return static_cast<float>(i) * step + static_cast<float>(start);
}

// The clamped 4-tap neighbourhood and weights of a cubic position.
struct CubicTaps
{
    int32 index[4];
    float weight[4];
};

CubicTaps CubicAt(float p, int32 size)
{
    CubicTaps t;
    const int32 i0 = DoubleToInt<int32>(p);
    BSplineWeights(p - static_cast<float>(i0), t.weight);
    for (int32 k = 0; k < 4; ++k)
        t.index[k] = ClampIndex(i0 - 1 + k, size);
    return t;
}

// The cubic B-spline pass over the destination rectangle. For each destination pixel, N
// channel sums are taken over the 4 x 4 source neighbourhood: fetch(row, column, channels)
// reads one source pixel's N channels, put(destination row, i, sums) stores the result.
template <int32 N, class Fetch, class Put>
void BicubicRows(const Offscreen::StretchArgs& a, const Offscreen& src, Offscreen& dst,
                 Fetch fetch, Put put)
{
    const int32 W = src.GetWidth(), H = src.GetHeight();
    for (int32 j = a.j0; j < a.j1; ++j) {
        const CubicTaps ty = CubicAt(FloatPos(a.sy, a.fy, j), H);
        const uint8* rows[4];
        for (int32 k = 0; k < 4; ++k)
            rows[k] = PixelAddress(src, 0, ty.index[k]);
        uint8* d = PixelAddress(dst, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            const CubicTaps tx = CubicAt(FloatPos(a.sx, a.fx, i), W);
            float sum[N] = {};
            for (int32 r = 0; r < 4; ++r)
                for (int32 c = 0; c < 4; ++c) {
                    int32 ch[N];
                    fetch(rows[r], tx.index[c], ch);
                    const float wgt = ty.weight[r] * tx.weight[c];
                    for (int32 k = 0; k < N; ++k)
                        sum[k] += wgt * static_cast<float>(ch[k]);
                }
            put(d, i, sum);
        }
    }
}

// The 16.16 bilinear blend of four 5-6-5 pixels: x0/x1 columns of rows r0 (upper) and r1.
inline uint32 Bilinear565(const uint8* r0, const uint8* r1, int32 x0, int32 x1, uint32 u, uint32 v)
{
    int32 c00[3], c10[3], c01[3], c11[3], out[3];
    Unpack565(Get16(r0 + 2 * x0), c00);
    Unpack565(Get16(r0 + 2 * x1), c10);
    Unpack565(Get16(r1 + 2 * x0), c01);
    Unpack565(Get16(r1 + 2 * x1), c11);
    for (int32 k = 0; k < 3; ++k)
        out[k] = Lerp16(Lerp16(c00[k], c01[k], v), Lerp16(c10[k], c11[k], v), u);
    return Pack565(out[0], out[1], out[2]);
}

#ifdef __SSE2__
// The 16.16 interpolation (a x (65536 - f) + b x f) >> 16 of byte values, exactly, in 16-bit
// lanes: it is a + floor((b - a) x f / 65536), and (b - a) x f comes from one multiply-add of
// the pair (d, -d) with the pair (f >> 1, -(f - (f >> 1))), both halves fitting int16.
inline int32 WeightPair(uint32 f)
{
    const int32 w1 = static_cast<int32>(f >> 1), w2 = w1 - static_cast<int32>(f);
    return static_cast<int32>((static_cast<uint32>(w1) & 0xFFFF) | (static_cast<uint32>(w2) << 16));
}
inline __m128i Weights(uint32 f)
{
    return _mm_set1_epi32(WeightPair(f));
}

// Eight 16-bit lanes a and b (two pixels); wLo for the first four lanes, wHi for the rest.
inline __m128i Lerp8(__m128i a, __m128i b, __m128i wLo, __m128i wHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_sub_epi16(b, a), nd = _mm_sub_epi16(zero, d);
    const __m128i lo =
        _mm_add_epi32(_mm_unpacklo_epi16(a, zero),
                      _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, nd), wLo), 16));
    const __m128i hi =
        _mm_add_epi32(_mm_unpackhi_epi16(a, zero),
                      _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, nd), wHi), 16));
    return _mm_packs_epi32(lo, hi);
}
#endif

// The 32-bit to 32-bit bilinear rows: the arithmetic of StretchBlit_Bilinear24 with two
// pixels (SSE2) or two channels (64-bit lanes) per operation. colX holds the two source columns
// of each destination column relative to lo, colU its fraction.
void Bilinear32Rows(const Offscreen::StretchArgs& a, const Offscreen& src, Offscreen& dst,
                    const int32* colX, const uint32* colU, int32 lo, int32 hi)
{
    const int32 H = src.GetHeight();
    const int64 sy16 = Step16(a.fy);
    const int32 cols = a.i1 - a.i0, span = hi - lo + 1;
#ifdef __SSE2__
    // Vertically interpolated source columns as four 16-bit channels each (one padding column).
    // A column's right neighbour is the next column (a copy of the last one pads the row), so
    // one 16-byte load fetches both.
    auto* vert = static_cast<int16*>(CoreAlloc(sizeof(int16) * 4u * uint64(span + 1)));
    auto* colW = static_cast<int32*>(CoreAlloc(sizeof(int32) * uint64(cols)));
    if (!vert || !colW) {
        CoreFree(vert);
        CoreFree(colW);
        SetError(KErrPlatform, __LINE__);
        return;
    }
    for (int32 c = 0; c < cols; ++c)
        colW[c] = WeightPair(colU[c]);
    const __m128i zero = _mm_setzero_si128();
    int32 lastY = -1;
    uint32 lastV = 0;
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        if (Y.index != lastY || Y.frac != lastV) {
            const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
            const uint8* r0 = PixelAddress(src, lo, Y.index);
            const uint8* r1 = PixelAddress(src, lo, y1);
            const __m128i w = Weights(Y.frac);
            int32 c = 0;
            for (; c + 2 <= span; c += 2) {
                const __m128i p0 = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + 4 * c)), zero);
                const __m128i p1 = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + 4 * c)), zero);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(vert + 4 * c), Lerp8(p0, p1, w, w));
            }
            if (c < span) {
                const __m128i p0 = _mm_unpacklo_epi8(
                    _mm_cvtsi32_si128(static_cast<int32>(Read32(r0 + 4 * c))), zero);
                const __m128i p1 = _mm_unpacklo_epi8(
                    _mm_cvtsi32_si128(static_cast<int32>(Read32(r1 + 4 * c))), zero);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(vert + 4 * c), Lerp8(p0, p1, w, w));
            }
            std::memcpy(vert + 4 * span, vert + 4 * (span - 1), 4 * sizeof(int16));
            lastY = Y.index;
            lastV = Y.frac;
        }
        uint8* d = PixelAddress(dst, a.dx + a.i0, a.dy + j);
        int32 c = 0;
        auto two = [&](int32 k) { // destination columns k and k + 1, as eight 16-bit lanes
            const __m128i p =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * k]));
            const __m128i q =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * k + 2]));
            return Lerp8(_mm_unpacklo_epi64(p, q), _mm_unpackhi_epi64(p, q),
                         _mm_set1_epi32(colW[k]), _mm_set1_epi32(colW[k + 1]));
        };
        for (; c + 4 <= cols; c += 4, d += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(two(c), two(c + 2)));
        for (; c + 2 <= cols; c += 2, d += 8) {
            const __m128i p =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * c]));
            const __m128i q =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * c + 2]));
            const __m128i v = Lerp8(_mm_unpacklo_epi64(p, q), _mm_unpackhi_epi64(p, q),
                                    _mm_set1_epi32(colW[c]), _mm_set1_epi32(colW[c + 1]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
        }
        if (c < cols) {
            const __m128i l =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * c]));
            const __m128i r =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vert + 4 * colX[2 * c + 1]));
            const __m128i w = Weights(colU[c]);
            const __m128i v = Lerp8(l, r, w, w);
            Write32(d, static_cast<uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))));
        }
    }
    CoreFree(vert);
    CoreFree(colW);
#else
    auto* vert = static_cast<uint64*>(CoreAlloc(sizeof(uint64) * 2u * uint64(span)));
    if (!vert) {
        SetError(KErrPlatform, __LINE__);
        return;
    }
    int32 lastY = -1;
    uint32 lastV = 0;
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        if (Y.index != lastY || Y.frac != lastV) {
            const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
            const uint8* r0 = PixelAddress(src, lo, Y.index);
            const uint8* r1 = PixelAddress(src, lo, y1);
            const uint64 fv = Y.frac, iv = 65536 - fv;
            uint64* v = vert;
            for (int32 c = 0; c < span; ++c, r0 += 4, r1 += 4, v += 2) {
                const uint32 p0 = Read32(r0), p1 = Read32(r1);
                v[0] = ((Even(p0) * iv + Even(p1) * fv) >> 16) & KLaneBytes;
                v[1] = ((Odd(p0) * iv + Odd(p1) * fv) >> 16) & KLaneBytes;
            }
            lastY = Y.index;
            lastV = Y.frac;
        }
        uint8* d = PixelAddress(dst, a.dx + a.i0, a.dy + j);
        for (int32 c = 0; c < cols; ++c, d += 4) {
            const uint64* l = vert + 2 * colX[2 * c];
            const uint64* r = vert + 2 * colX[2 * c + 1];
            const uint64 fu = colU[c], iu = 65536 - fu;
            const uint64 e = ((l[0] * iu + r[0] * fu) >> 16) & KLaneBytes;
            const uint64 o = ((l[1] * iu + r[1] * fu) >> 16) & KLaneBytes;
            Write32(d, Join(e, o));
        }
    }
    CoreFree(vert);
#endif
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Nearest

void Offscreen::StretchBlit_Nearest8(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    for (int32 j = a.j0; j < a.j1; ++j) {
        const int32 row = DoubleToInt<int32>(FloatPos(a.sy, a.fy, j));
        const uint8* s = PixelAddress(src, 0, row);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i)
            d[i] = s[DoubleToInt<int32>(FloatPos(a.sx, a.fx, i))];
    }
}

void Offscreen::StretchBlit_Nearest16(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    for (int32 j = a.j0; j < a.j1; ++j) {
        const int32 row = DoubleToInt<int32>(FloatPos(a.sy, a.fy, j));
        const uint8* s = PixelAddress(src, 0, row);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            const uint8* p = s + 2 * DoubleToInt<int32>(FloatPos(a.sx, a.fx, i));
            d[2 * i] = p[0];
            d[2 * i + 1] = p[1];
        }
    }
}

void Offscreen::StretchBlit_Nearest24(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const int32 db = GetColorDepth() / 8, sb = src.GetColorDepth() / 8;
    const int32 n = (db == 4 && sb == 4) ? 4 : 3;
    const uint8* lastRow = nullptr;
    int32 lastIndex = -1;
    for (int32 j = a.j0; j < a.j1; ++j) {
        const int32 row = DoubleToInt<int32>(FloatPos(a.sy, a.fy, j));
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        if (row != lastIndex) {
            lastRow = PixelAddress(src, 0, row);
            lastIndex = row;
        }
        for (int32 i = a.i0; i < a.i1; ++i)
            std::memcpy(d + db * i, lastRow + sb * DoubleToInt<int32>(FloatPos(a.sx, a.fx, i)),
                        static_cast<size_t>(n));
    }
}

// ---------------------------------------------------------------------------------------------
// Bilinear

void Offscreen::StretchBlit_Bilinear8(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    for (int32 j = a.j0; j < a.j1; ++j) {
        const float Y = FloatPos(a.sy, a.fy, j);
        const int32 y0 = DoubleToInt<int32>(Y);
        const float v = Y - static_cast<float>(y0);
        const int32 y1 = y0 < H - 1 ? y0 + 1 : y0;
        const uint8* r0 = PixelAddress(src, 0, y0);
        const uint8* r1 = PixelAddress(src, 0, y1);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            const float X = FloatPos(a.sx, a.fx, i);
            const int32 x0 = DoubleToInt<int32>(X);
            const float u = X - static_cast<float>(x0);
            const int32 x1 = x0 < W - 1 ? x0 + 1 : x0;
            const uint32 c00 = TableEntry(src.m_Info, r0[x0]), c10 = TableEntry(src.m_Info, r0[x1]);
            const uint32 c01 = TableEntry(src.m_Info, r1[x0]), c11 = TableEntry(src.m_Info, r1[x1]);
            uint32 out[3];
            for (int32 k = 0; k < 3; ++k) {
                const float f00 = static_cast<float>((c00 >> (8 * k)) & 0xFF);
                const float f10 = static_cast<float>((c10 >> (8 * k)) & 0xFF);
                const float f01 = static_cast<float>((c01 >> (8 * k)) & 0xFF);
                const float f11 = static_cast<float>((c11 >> (8 * k)) & 0xFF);
                const float r = (f00 * (1 - v) + f01 * v) * (1 - u) + (f10 * (1 - v) + f11 * v) * u;
                out[k] = static_cast<uint32>(DoubleToInt<int32>(r));
            }
            d[i] = static_cast<uint8>(IndexOf(*this, out[0], out[1], out[2]));
        }
    }
}

void Offscreen::StretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int64 sx16 = Step16(a.fx), sy16 = Step16(a.fy);
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
        const uint8* r0 = PixelAddress(src, 0, Y.index);
        const uint8* r1 = PixelAddress(src, 0, y1);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            const FixedPos X = FixedAt(a.sx, sx16, i);
            const int32 x1 = X.index < W - 1 ? X.index + 1 : X.index;
            Put16(d + 2 * i, Bilinear565(r0, r1, X.index, x1, X.frac, Y.frac));
        }
    }
}

void Offscreen::StretchBlit_Bilinear24(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int32 db = GetColorDepth() / 8, sb = src.GetColorDepth() / 8;
    const int32 n = (db == 4 && sb == 4) ? 4 : 3;
    const int64 sx16 = Step16(a.fx), sy16 = Step16(a.fy);
    // Per destination column: the two source columns and the fraction. Per destination row the
    // vertical interpolation is done once for each source column the row reads (the 16.16
    // formula is separable, so this gives the same bytes as interpolating per pixel).
    const int32 cols = a.i1 - a.i0;
    auto* colX = static_cast<int32*>(CoreAlloc(sizeof(int32) * 2u * uint64(cols)));
    auto* colU = static_cast<uint32*>(CoreAlloc(sizeof(uint32) * uint64(cols)));
    const int32 first = FixedAt(a.sx, sx16, a.i0).index;
    const FixedPos lastPos = FixedAt(a.sx, sx16, a.i1 - 1);
    int32 lo = first < lastPos.index ? first : lastPos.index;
    int32 hi = first < lastPos.index ? lastPos.index : first;
    hi = hi < W - 1 ? hi + 1 : hi;
    auto* vert =
        n == 4 ? nullptr : static_cast<int32*>(CoreAlloc(sizeof(int32) * 4u * uint64(hi - lo + 1)));
    if (!colX || !colU || (n != 4 && !vert)) {
        CoreFree(colX);
        CoreFree(colU);
        CoreFree(vert);
        SetError(KErrPlatform, __LINE__);
        return;
    }
    for (int32 i = a.i0; i < a.i1; ++i) {
        const FixedPos X = FixedAt(a.sx, sx16, i);
        colX[2 * (i - a.i0)] = X.index - lo;
        colX[2 * (i - a.i0) + 1] = (X.index < W - 1 ? X.index + 1 : X.index) - lo;
        colU[i - a.i0] = X.frac;
    }
    if (n == 4) {
        Bilinear32Rows(a, src, *this, colX, colU, lo, hi);
        CoreFree(colX);
        CoreFree(colU);
        CoreFree(vert);
        return;
    }
    int32 lastY = -1;
    uint32 lastV = 0;
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        if (Y.index != lastY || Y.frac != lastV) {
            const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
            const uint8* r0 = PixelAddress(src, lo, Y.index);
            const uint8* r1 = PixelAddress(src, lo, y1);
            int32* v = vert;
            if (Y.frac == 0) {
                for (int32 c = lo; c <= hi; ++c, r0 += sb, v += 4)
                    for (int32 k = 0; k < n; ++k)
                        v[k] = r0[k];
            } else {
                for (int32 c = lo; c <= hi; ++c, r0 += sb, r1 += sb, v += 4)
                    for (int32 k = 0; k < n; ++k)
                        v[k] = Lerp16(r0[k], r1[k], Y.frac);
            }
            lastY = Y.index;
            lastV = Y.frac;
        }
        uint8* d = PixelAddress(*this, a.dx + a.i0, a.dy + j);
        for (int32 c = 0; c < cols; ++c, d += db) {
            const int32* l = vert + 4 * colX[2 * c];
            const int32* r = vert + 4 * colX[2 * c + 1];
            const uint32 u = colU[c];
            d[0] = static_cast<uint8>(Lerp16(l[0], r[0], u));
            d[1] = static_cast<uint8>(Lerp16(l[1], r[1], u));
            d[2] = static_cast<uint8>(Lerp16(l[2], r[2], u));
            if (n == 4)
                d[3] = static_cast<uint8>(Lerp16(l[3], r[3], u));
        }
    }
    CoreFree(colX);
    CoreFree(colU);
    CoreFree(vert);
}

// ---------------------------------------------------------------------------------------------
// Cubic B-spline

void Offscreen::StretchBlit_Bicubic8(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    BicubicRows<3>(
        a, src, *this,
        [&src](const uint8* row, int32 x, int32* ch) {
            const uint32 e = TableEntry(src.m_Info, row[x]);
            for (int32 k = 0; k < 3; ++k)
                ch[k] = static_cast<int32>((e >> (8 * k)) & 0xFF);
        },
        [this](uint8* d, int32 i, const float* sum) {
            d[i] = static_cast<uint8>(IndexOf(*this, static_cast<uint32>(DoubleToInt<int32>(sum[0])),
                                              static_cast<uint32>(DoubleToInt<int32>(sum[1])),
                                              static_cast<uint32>(DoubleToInt<int32>(sum[2]))));
        });
}

void Offscreen::StretchBlit_Bicubic16(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    BicubicRows<3>(
        a, src, *this, [](const uint8* row, int32 x, int32* ch) { Unpack565(Get16(row + 2 * x), ch); },
        [](uint8* d, int32 i, const float* sum) {
            Put16(d + 2 * i, Pack565(DoubleToInt<int32>(sum[0]), DoubleToInt<int32>(sum[1]),
                                     DoubleToInt<int32>(sum[2])));
        });
}

void Offscreen::StretchBlit_Bicubic24(const StretchArgs& a, const Offscreen& src)
{
    LockGuard ls(src), ld(*this);
    const int32 db = GetColorDepth() / 8, sb = src.GetColorDepth() / 8;
    auto run = [&](auto channels) {
        constexpr int32 n = decltype(channels)::value;
        BicubicRows<n>(
            a, src, *this,
            [sb](const uint8* row, int32 x, int32* ch) {
                for (int32 k = 0; k < n; ++k)
                    ch[k] = row[sb * x + k];
            },
            [db](uint8* d, int32 i, const float* sum) {
                for (int32 k = 0; k < n; ++k)
                    d[db * i + k] = static_cast<uint8>(DoubleToInt<int32>(sum[k]));
            });
    };
    if (db == 4 && sb == 4)
        run(std::integral_constant<int32, 4>());
    else
        run(std::integral_constant<int32, 3>());
}

// ---------------------------------------------------------------------------------------------
// Resampler route (24/32 bits, types 3 to 18)

bool Offscreen::StretchBlit_Resample24(const StretchArgs& a, const Offscreen& src, int32 type)
{
    if (type < 3 || type > 18 || GetColorDepth() != src.GetColorDepth())
        return false;
    int32 sw = DoubleToInt<int32>(static_cast<double>(static_cast<float>(a.w) * a.fx));
    int32 sh = DoubleToInt<int32>(static_cast<double>(static_cast<float>(a.h) * a.fy));
    int32 dx = a.dx, dy = a.dy, w = a.w, h = a.h, sx = a.sx, sy = a.sy;
    // The source rectangle is cut to the source; the destination shrinks in proportion.
    if (sw > 0 && sh > 0) {
        const double fx = double(sw) / w, fy = double(sh) / h;
        if (sx < 0) {
            const int32 skip = DoubleToInt<int32>(std::ceil(-sx / fx));
            dx += skip;
            w -= skip;
            sw += sx;
            sx = 0;
        }
        if (sy < 0) {
            const int32 skip = DoubleToInt<int32>(std::ceil(-sy / fy));
            dy += skip;
            h -= skip;
            sh += sy;
            sy = 0;
        }
        if (static_cast<int64>(sx) + sw > src.GetWidth()) {
            const int32 keep = src.GetWidth() - sx;
            w = keep <= 0 ? 0 : DoubleToInt<int32>(keep / fx);
            sw = keep;
        }
        if (static_cast<int64>(sy) + sh > src.GetHeight()) {
            const int32 keep = src.GetHeight() - sy;
            h = keep <= 0 ? 0 : DoubleToInt<int32>(keep / fy);
            sh = keep;
        }
    }
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0 || w > Resampler::KMaxDimension ||
        h > Resampler::KMaxDimension || sw > Resampler::KMaxDimension ||
        sh > Resampler::KMaxDimension)
        return false;

    LockGuard ls(src), ld(*this);
    const int32 channels = GetColorDepth() / 8;
    Resampler* resamplers[4] = {nullptr, nullptr, nullptr, nullptr};
    float* rows[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = true;
    for (int32 c = 0; c < channels && ok; ++c) {
        const Resampler* first = resamplers[0];
        resamplers[c] = new Resampler(sw, sh, w, h, Resampler::KBoundaryClamp, 0.0f, 1.0f, type - 3,
                                      first ? first->GetClistX() : nullptr,
                                      first ? first->GetClistY() : nullptr, 1.0f, 1.0f, 0.0f, 0.0f);
        rows[c] = static_cast<float*>(CoreAlloc(sizeof(float) * uint64(sw)));
        ok = resamplers[c] && rows[c] && resamplers[c]->GetStatus() == Resampler::KStatusOkay;
    }
    int32 outRow = 0;
    for (int32 r = 0; r < sh && ok; ++r) {
        const uint8* s = PixelAddress(src, sx, sy + r);
        for (int32 i = 0; i < sw; ++i, s += channels)
            for (int32 c = 0; c < channels; ++c)
                rows[c][i] = static_cast<float>(s[c]) / 255.0f;
        for (int32 c = 0; c < channels && ok; ++c)
            ok = resamplers[c]->put_line(rows[c]);
        while (ok && outRow < h) {
            const float* first = resamplers[0]->NextOutputRow();
            if (!first)
                break;
            uint8* d = PixelAddress(*this, dx, dy + outRow);
            for (int32 c = 0; c < channels; ++c) {
                const float* out = c == 0 ? first : resamplers[c]->NextOutputRow();
                if (!out) {
                    ok = false;
                    break;
                }
                for (int32 i = 0; i < w; ++i) {
                    const int32 v = DoubleToInt<int32>(static_cast<double>(out[i] * 255.0f + 0.5f));
                    d[channels * i + c] = static_cast<uint8>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
            ++outRow;
        }
    }
    // Borrowers first: the first resampler owns the contributor lists.
    for (int32 c = channels - 1; c >= 0; --c) {
        delete resamplers[c];
        CoreFree(rows[c]);
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Tiled, masked and alpha-blended variants

void Offscreen::TileStretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src, float hPhase,
                                           float vPhase)
{
    LockGuard ls(src), ld(*this);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int64 PW = static_cast<int64>(W) << 16, PH = static_cast<int64>(H) << 16;
    const int64 sx16 = Step16(a.fx), sy16 = Step16(a.fy);
    const int64 ox = DoubleToInt<int64>(static_cast<double>(static_cast<float>(PW) * hPhase));
    const int64 oy = DoubleToInt<int64>(static_cast<double>(static_cast<float>(PH) * vPhase));
    for (int32 j = a.j0; j < a.j1; ++j) {
        // A floored remainder keeps negative phases and origins inside the source.
        const int64 Y = FloorMod(oy + j * sy16 + static_cast<int64>(a.sy) * 65536, PH);
        const int32 y0 = static_cast<int32>(Y >> 16);
        const uint32 v = static_cast<uint32>(Y & 0xFFFF);
        const int32 y1 = y0 < H - 1 ? y0 + 1 : y0;
        const uint8* r0 = PixelAddress(src, 0, y0);
        const uint8* r1 = PixelAddress(src, 0, y1);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            const int64 X = FloorMod(ox + i * sx16 + static_cast<int64>(a.sx) * 65536, PW);
            const int32 x0 = static_cast<int32>(X >> 16);
            const uint32 u = static_cast<uint32>(X & 0xFFFF);
            const int32 x1 = x0 < W - 1 ? x0 + 1 : x0;
            Put16(d + 2 * i, Bilinear565(r0, r1, x0, x1, u, v));
        }
    }
}

namespace {

// The mask byte at a destination pixel; pixels beyond the mask count as 0 (not written).
inline bool MaskSet(const Offscreen& mask, int32 x, int32 y)
{
    return x < mask.GetWidth() && y < mask.GetHeight() && *PixelAddress(mask, x, y) != 0;
}

} // namespace

void Offscreen::MaskStretchBlit_Bilinear16(const StretchArgs& a, const Offscreen& src,
                                           const Offscreen& mask)
{
    LockGuard ls(src), ld(*this), lm(mask);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int64 sx16 = Step16(a.fx), sy16 = Step16(a.fy);
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
        const uint8* r0 = PixelAddress(src, 0, Y.index);
        const uint8* r1 = PixelAddress(src, 0, y1);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            if (!MaskSet(mask, a.dx + i, a.dy + j))
                continue;
            const FixedPos X = FixedAt(a.sx, sx16, i);
            const int32 x1 = X.index < W - 1 ? X.index + 1 : X.index;
            Put16(d + 2 * i, Bilinear565(r0, r1, X.index, x1, X.frac, Y.frac));
        }
    }
}

void Offscreen::MaskStretchBlit_Bilinear24(const StretchArgs& a, const Offscreen& src,
                                           const Offscreen& mask)
{
    LockGuard ls(src), ld(*this), lm(mask);
    const int32 W = src.GetWidth(), H = src.GetHeight();
    const int32 db = GetColorDepth() / 8, sb = src.GetColorDepth() / 8;
    const int32 n = (db == 4 && sb == 4) ? 4 : 3;
    const int64 sx16 = Step16(a.fx), sy16 = Step16(a.fy);
    for (int32 j = a.j0; j < a.j1; ++j) {
        const FixedPos Y = FixedAt(a.sy, sy16, j);
        const int32 y1 = Y.index < H - 1 ? Y.index + 1 : Y.index;
        const uint8* r0 = PixelAddress(src, 0, Y.index);
        const uint8* r1 = PixelAddress(src, 0, y1);
        uint8* d = PixelAddress(*this, a.dx, a.dy + j);
        for (int32 i = a.i0; i < a.i1; ++i) {
            if (!MaskSet(mask, a.dx + i, a.dy + j))
                continue;
            const FixedPos X = FixedAt(a.sx, sx16, i);
            const int32 x1 = X.index < W - 1 ? X.index + 1 : X.index;
            const uint8 *p00 = r0 + sb * X.index, *p10 = r0 + sb * x1;
            const uint8 *p01 = r1 + sb * X.index, *p11 = r1 + sb * x1;
            for (int32 k = 0; k < n; ++k)
                d[db * i + k] = static_cast<uint8>(
                    Lerp16(Lerp16(p00[k], p01[k], Y.frac), Lerp16(p10[k], p11[k], Y.frac), X.frac));
        }
    }
}

bool Offscreen::AlphaStretchBlt_Bicubic24(const StretchArgs& a, const Offscreen& src, float opacity)
{
    // A 24-bit image has no alpha to blend by: reported, nothing drawn.
    const Offscreen& Screen = src; // the name the report carries
    const bool both32 = GetColorDepth() == clrDepthRGBA && Screen.GetColorDepth() == clrDepthRGBA;
    ZP_ASSERT(GetColorDepth() == clrDepthRGBA && Screen.GetColorDepth() == clrDepthRGBA,
              "zp::Offscreen::AlphaStretchBlt_Bicubic24");
    if (!both32)
        return false;
    LockGuard ls(src), ld(*this);
    const int32 D = static_cast<int32>(ClampedWeight(opacity));
    BicubicRows<4>(
        a, src, *this,
        [](const uint8* row, int32 x, int32* ch) {
            for (int32 k = 0; k < 4; ++k)
                ch[k] = row[4 * x + k];
        },
        [D](uint8* d, int32 i, const float* sum) {
            int32 s[4];
            for (int32 k = 0; k < 4; ++k)
                s[k] = DoubleToInt<int32>(sum[k]) & 0xFF;
            const int32 c = (s[3] * D) >> 8;
            uint8* q = d + 4 * i;
            for (int32 k = 0; k < 3; ++k)
                q[k] = static_cast<uint8>((s[k] * c + q[k] * (256 - c)) >> 8);
            q[3] = static_cast<uint8>(q[3] == 0 ? c : (q[3] * (256 - c) + s[3] * c) >> 8);
        });
    return true;
}

} // namespace zp
