// 3x3 and 5x5 neighbourhood kernels, the integral image and float conversions over image
// planes. Sums that the kernels define as 16-bit wrap at 16 bits (computed in int32, then cut).

#include "Platform/Math/ImageKernels.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace zp {

namespace {

inline const uint8* Row(const uint8* plane, int32 y, int32 stride)
{
    return plane + static_cast<int64>(y) * stride;
}

template <typename T> inline T* Row(T* plane, int32 y, int32 stride)
{
    return plane + static_cast<int64>(y) * stride;
}

// Wraps to 16 bits: the kernels accumulate in 16 bits as specified.
inline int16 Wrap16(int32 v)
{
    return static_cast<int16>(static_cast<uint16>(v));
}

// (sum + offset) times the float 1 / divisor, truncated toward zero, saturated to a byte.
inline uint8 Scale8(int16 sum, int16 offset, float reciprocal)
{
    const float v = static_cast<float>(Wrap16(sum + offset)) * reciprocal;
    return ClampToByte(DoubleToInt<int32>(v));
}

inline float Reciprocal(int16 divisor)
{
    return 1.0f / (divisor == 0 ? 1 : divisor);
}

template <bool TakeMax>
void RankFilter3x3(const uint8* src, uint8* dst, int32 width, int32 height, int32 srcStride,
                   int32 dstStride, int32 shape)
{
    if (width < 3 || height < 3)
        return;
    for (int32 y = 1; y < height - 1; ++y) {
        const uint8* up = Row(src, y - 1, srcStride);
        const uint8* mid = Row(src, y, srcStride);
        const uint8* down = Row(src, y + 1, srcStride);
        uint8* out = Row(dst, y, dstStride);
        for (int32 x = 1; x < width - 1; ++x) {
            uint8 v = mid[x];
            auto take = [&v](uint8 p) { v = TakeMax ? (p > v ? p : v) : (p < v ? p : v); };
            take(mid[x - 1]);
            take(mid[x + 1]);
            take(up[x]);
            take(down[x]);
            if (shape != 1) {
                take(up[x - 1]);
                take(up[x + 1]);
                take(down[x - 1]);
                take(down[x + 1]);
            }
            out[x] = v;
        }
    }
}

// The two Sobel sums at (x, y) of the interior.
inline void Sobel(const uint8* up, const uint8* mid, const uint8* down, int32 x, int32& gx,
                  int32& gy)
{
    gx = 2 * (mid[x + 1] - mid[x - 1]) + up[x + 1] + down[x + 1] - up[x - 1] - down[x - 1];
    gy = 2 * (down[x] - up[x]) + down[x - 1] + down[x + 1] - up[x - 1] - up[x + 1];
}

template <int N> int32 Correlate(const uint8* src, int32 x, int32 y, int32 stride, const int16* w)
{
    constexpr int R = N / 2;
    int32 sum = 0;
    for (int dy = -R; dy <= R; ++dy) {
        const uint8* row = Row(src, y + dy, stride);
        for (int dx = -R; dx <= R; ++dx)
            sum += w[N * (dy + R) + (dx + R)] * row[x + dx];
    }
    return sum;
}

} // namespace

int16 RoundToInt16(float v)
{
    if (v != v)
        return 0;
    return DoubleToInt<int16>(static_cast<double>(std::round(v)));
}

uint8 ClampToByte(int32 v)
{
    return static_cast<uint8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void MaxFilter3x3(const uint8* src, uint8* dst, int32 width, int32 height, int32 srcStride,
                  int32 dstStride, int32 shape)
{
    RankFilter3x3<true>(src, dst, width, height, srcStride, dstStride, shape);
}

void MinFilter3x3(const uint8* src, uint8* dst, int32 width, int32 height, int32 srcStride,
                  int32 dstStride, int32 shape)
{
    RankFilter3x3<false>(src, dst, width, height, srcStride, dstStride, shape);
}

void SobelGradients16(const uint8* src, int16* dx, int16* dy, int32 width, int32 height,
                      int32 srcStride, int32 dstStride)
{
    if (width < 3 || height < 3)
        return;
    for (int32 y = 1; y < height - 1; ++y) {
        const uint8* up = Row(src, y - 1, srcStride);
        const uint8* mid = Row(src, y, srcStride);
        const uint8* down = Row(src, y + 1, srcStride);
        int16* outX = Row(dx, y, dstStride);
        int16* outY = Row(dy, y, dstStride);
        for (int32 x = 1; x < width - 1; ++x) {
            int32 gx, gy;
            Sobel(up, mid, down, x, gx, gy);
            outX[x] = static_cast<int16>(gx); // |gx|, |gy| <= 1020
            outY[x] = static_cast<int16>(gy);
        }
    }
}

void SobelGradients8(const uint8* src, uint8* dx, uint8* dy, int32 width, int32 height,
                     int32 srcStride, int32 dstStride, int16 divisor, int16 offset)
{
    if (width < 3 || height < 3)
        return;
    const float r = Reciprocal(divisor);
    for (int32 y = 1; y < height - 1; ++y) {
        const uint8* up = Row(src, y - 1, srcStride);
        const uint8* mid = Row(src, y, srcStride);
        const uint8* down = Row(src, y + 1, srcStride);
        uint8* outX = Row(dx, y, dstStride);
        uint8* outY = Row(dy, y, dstStride);
        for (int32 x = 1; x < width - 1; ++x) {
            int32 gx, gy;
            Sobel(up, mid, down, x, gx, gy);
            outX[x] = Scale8(static_cast<int16>(gx), offset, r);
            outY[x] = Scale8(static_cast<int16>(gy), offset, r);
        }
    }
}

void Correlate3x3To16(const uint8* src, int16* dst, const int16* weights, int32 width, int32 height,
                      int32 srcStride, int32 dstStride)
{
    if (width < 3 || height < 3)
        return;
    for (int32 y = 1; y < height - 1; ++y) {
        int16* out = Row(dst, y, dstStride);
        for (int32 x = 1; x < width - 1; ++x)
            out[x] = Wrap16(Correlate<3>(src, x, y, srcStride, weights));
    }
}

void Correlate3x3To8(const uint8* src, uint8* dst, const int16* weights, int32 width, int32 height,
                     int32 srcStride, int32 dstStride, int16 divisor, int16 offset)
{
    if (width < 3 || height < 3)
        return;
    const float r = Reciprocal(divisor);
    for (int32 y = 1; y < height - 1; ++y) {
        uint8* out = Row(dst, y, dstStride);
        for (int32 x = 1; x < width - 1; ++x)
            out[x] = Scale8(Wrap16(Correlate<3>(src, x, y, srcStride, weights)), offset, r);
    }
}

void Correlate5x5To16(const uint8* src, int16* dst, const int16* weights, int32 width, int32 height,
                      int32 srcStride, int32 dstStride)
{
    if (width < 5 || height < 5)
        return;
    for (int32 y = 2; y < height - 2; ++y) {
        int16* out = Row(dst, y, dstStride);
        for (int32 x = 2; x < width - 2; ++x)
            out[x] = Wrap16(Correlate<5>(src, x, y, srcStride, weights));
    }
}

void FloatsToInt16(const float* src, int16* dst, uint32 count, const float* params)
{
    const float offset = params[0];
    const float scale = params[1];
    for (uint32 i = 0; i < count; ++i)
        dst[i] = RoundToInt16(src[i] * scale + offset);
}

void IntegralImage(const uint8* src, uint32* dst, int32 width, int32 height, int32 srcStride,
                   int32 dstStride)
{
    if (width < 0 || height < 0)
        return;
    // dstStride is in bytes.
    auto outRow = [dst, dstStride](int32 y) {
        return reinterpret_cast<uint32*>(reinterpret_cast<uint8*>(dst) +
                                         static_cast<int64>(y) * dstStride);
    };
    uint32* first = outRow(0);
    for (int32 x = 0; x <= width; ++x)
        first[x] = 0;
    for (int32 y = 0; y < height; ++y) {
        const uint8* in = Row(src, y, srcStride);
        const uint32* above = outRow(y);
        uint32* out = outRow(y + 1);
        out[0] = 0;
        uint32 running = 0;
        // One running sum per row added to the row above; unsigned sums wrap at 2^32.
        for (int32 x = 0; x < width; ++x) {
            running += in[x];
            out[x + 1] = above[x + 1] + running;
        }
    }
}

void ArraySin(float* dst, const float* src, uint64 count)
{
    for (uint64 i = 0; i < count; ++i)
        dst[i] = std::sin(src[i]);
}

void ArrayCos(float* dst, const float* src, uint64 count)
{
    for (uint64 i = 0; i < count; ++i)
        dst[i] = std::cos(src[i]);
}

void ArrayLog(float* dst, const float* src, uint64 count)
{
    for (uint64 i = 0; i < count; ++i)
        dst[i] = std::log(src[i]);
}

void ArraySinCos(float* sinOut, float* cosOut, const float* src, uint64 count)
{
    for (uint64 i = 0; i < count; ++i) {
        const float v = src[i]; // src may alias an output
        sinOut[i] = std::sin(v);
        cosOut[i] = std::cos(v);
    }
}

void ArrayPow(float* dst, const float* base, const float* exponent, uint64 count)
{
    for (uint64 i = 0; i < count; ++i)
        dst[i] = std::pow(base[i], exponent[i]);
}

void ArrayAtan2(float* dst, const float* y, const float* x, uint64 count)
{
    for (uint64 i = 0; i < count; ++i)
        dst[i] = std::atan2(y[i], x[i]);
}

void SinOfArray(const float* src, float* dst, uint32 count)
{
    ArraySin(dst, src, count);
}
void CosOfArray(const float* src, float* dst, uint32 count)
{
    ArrayCos(dst, src, count);
}
void LogOfArray(const float* src, float* dst, uint32 count)
{
    ArrayLog(dst, src, count);
}
void SinCosOfArray(const float* src, float* sinOut, float* cosOut, uint32 count)
{
    ArraySinCos(sinOut, cosOut, src, count);
}
void PowOfArrays(const float* base, const float* exponent, float* dst, uint32 count)
{
    ArrayPow(dst, base, exponent, count);
}
void Atan2OfArrays(const float* x, const float* y, float* dst, uint32 count)
{
    ArrayAtan2(dst, y, x, count);
}

namespace {
ImageKernelTable g_kernels;
}

void InstallImageKernels()
{
    g_kernels.m_maxFilter3x3 = MaxFilter3x3;
    g_kernels.m_minFilter3x3 = MinFilter3x3;
    g_kernels.m_sobelGradients16 = SobelGradients16;
    g_kernels.m_sobelGradients8 = SobelGradients8;
    g_kernels.m_correlate3x3To16 = Correlate3x3To16;
    g_kernels.m_correlate3x3To8 = Correlate3x3To8;
    g_kernels.m_correlate5x5To16 = Correlate5x5To16;
    g_kernels.m_floatsToInt16 = FloatsToInt16;
    g_kernels.m_integralImage = IntegralImage;
    g_kernels.m_sinOfArray = SinOfArray;
    g_kernels.m_cosOfArray = CosOfArray;
    g_kernels.m_sinCosOfArray = SinCosOfArray;
    g_kernels.m_powOfArrays = PowOfArrays;
    g_kernels.m_logOfArray = LogOfArray;
    g_kernels.m_atan2OfArrays = Atan2OfArrays;
}

const ImageKernelTable& GetImageKernelTable()
{
    return g_kernels;
}

static_assert(sizeof(ImageKernelTable) == 15 * sizeof(void*), "fifteen slots");

} // namespace zp
