#pragma once

// Plain kernels over 8-bit image planes and float arrays, and the process-wide table of
// function pointers that platform start-up fills once.
//
// Planes are row-major; 8-bit strides are in bytes, int16 strides in elements. A 3x3 kernel
// writes rows and columns 1 to size-2 of the destination, a 5x5 kernel 2 to size-3; the border
// is left untouched and nothing outside the neighbourhood of an interior pixel is read. Weights
// are signed 16-bit, row by row from the top-left neighbour. A divisor of 0 is treated as 1.
//
// No allocation, no lock; any thread.

#include "Platform/Types.h"

namespace zp {

void MaxFilter3x3(const uint8* src, uint8* dst, int32 width, int32 height, int32 srcStride,
                  int32 dstStride, int32 shape);
void MinFilter3x3(const uint8* src, uint8* dst, int32 width, int32 height, int32 srcStride,
                  int32 dstStride, int32 shape);
void SobelGradients16(const uint8* src, int16* dx, int16* dy, int32 width, int32 height,
                      int32 srcStride, int32 dstStride);
void SobelGradients8(const uint8* src, uint8* dx, uint8* dy, int32 width, int32 height,
                     int32 srcStride, int32 dstStride, int16 divisor, int16 offset);
void Correlate3x3To16(const uint8* src, int16* dst, const int16* weights, int32 width, int32 height,
                      int32 srcStride, int32 dstStride);
void Correlate3x3To8(const uint8* src, uint8* dst, const int16* weights, int32 width, int32 height,
                     int32 srcStride, int32 dstStride, int16 divisor, int16 offset);
void Correlate5x5To16(const uint8* src, int16* dst, const int16* weights, int32 width, int32 height,
                      int32 srcStride, int32 dstStride);
// params: offset, scale.
void FloatsToInt16(const float* src, int16* dst, uint32 count, const float* params);
// dst is (width + 1) x (height + 1) with a zero first row and column; sums wrap at 2^32.
void IntegralImage(const uint8* src, uint32* dst, int32 width, int32 height, int32 srcStride,
                   int32 dstStride);
void SinOfArray(const float* src, float* dst, uint32 count);
void CosOfArray(const float* src, float* dst, uint32 count);
void SinCosOfArray(const float* src, float* sinOut, float* cosOut, uint32 count);
void PowOfArrays(const float* base, const float* exponent, float* dst, uint32 count);
void LogOfArray(const float* src, float* dst, uint32 count);
void Atan2OfArrays(const float* x, const float* y, float* dst, uint32 count);

// The same arithmetic with the destination first and 64-bit counts.
void ArraySin(float* dst, const float* src, uint64 count);
void ArrayCos(float* dst, const float* src, uint64 count);
void ArrayLog(float* dst, const float* src, uint64 count);
void ArraySinCos(float* sinOut, float* cosOut, const float* src, uint64 count);
void ArrayPow(float* dst, const float* base, const float* exponent, uint64 count);
void ArrayAtan2(float* dst, const float* y, const float* x, uint64 count);

// Rounded half away from zero and saturated to -32768..32767 (NaN gives 0).
int16 RoundToInt16(float v);
uint8 ClampToByte(int32 v);

struct ImageKernelTable
{
    decltype(&MaxFilter3x3) m_maxFilter3x3 = nullptr;
    decltype(&MinFilter3x3) m_minFilter3x3 = nullptr;
    decltype(&SobelGradients16) m_sobelGradients16 = nullptr;
    decltype(&SobelGradients8) m_sobelGradients8 = nullptr;
    decltype(&Correlate3x3To16) m_correlate3x3To16 = nullptr;
    decltype(&Correlate3x3To8) m_correlate3x3To8 = nullptr;
    decltype(&Correlate5x5To16) m_correlate5x5To16 = nullptr;
    decltype(&FloatsToInt16) m_floatsToInt16 = nullptr;
    decltype(&IntegralImage) m_integralImage = nullptr;
    decltype(&SinOfArray) m_sinOfArray = nullptr;
    decltype(&CosOfArray) m_cosOfArray = nullptr;
    decltype(&SinCosOfArray) m_sinCosOfArray = nullptr;
    decltype(&PowOfArrays) m_powOfArrays = nullptr;
    decltype(&LogOfArray) m_logOfArray = nullptr;
    decltype(&Atan2OfArrays) m_atan2OfArrays = nullptr;
};

// Fills the process-wide table (Platform::Init, main thread, after the SQL library set-up).
// Installing again writes the same pointers.
void InstallImageKernels();
// The process-wide table; all null until InstallImageKernels ran.
const ImageKernelTable& GetImageKernelTable();

} // namespace zp
