// Out-of-line numeric helpers.

#include "Platform/Math/NumUtils.h"

#include "Platform/Math/Detail/MathTraits.h"

#include <cstring>

namespace zp {

double NumUtils::FastInvSqrt(double x)
{
    const float fx = static_cast<float>(x);
    uint32 bits;
    std::memcpy(&bits, &fx, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float estimate;
    std::memcpy(&estimate, &bits, sizeof estimate);
    double y = estimate;
    const double half = 0.5 * x;
    y = y * (1.5 - half * y * y);
    y = y * (1.5 - half * y * y);
    return y;
}

int32 NumUtils::FastHypot(int32 x, int32 y)
{
    // Octagonal approximation: the longer side plus 3/8 (or 1/8) of the shorter.
    const int32 a = MathDetail::Traits<int32>::Abs(x);
    const int32 b = MathDetail::Traits<int32>::Abs(y);
    if (a < b)
        return 3 * a > b ? b + (a >> 1) - (b >> 3) : b + (a >> 3);
    return 3 * b > a ? a + (b >> 1) - (a >> 3) : a + (b >> 3);
}

uint32 NumUtils::NextPowerOfTwo(uint32 x)
{
    if (x == 0)
        return 0;
    if (x > 0x80000000u)
        return 0;
    uint32 p = 1;
    while (p < x)
        p <<= 1;
    return p;
}

int32 NumUtils::HighestBit(uint32 x)
{
    int32 bit = 0;
    while (x >>= 1)
        ++bit;
    return bit;
}

template <typename T> bool NumUtils::InvertMatrix(T* m, uint32 n)
{
    using Tr = MathDetail::Traits<T>;
    for (uint32 i = 0; i < n; ++i) {
        T* row = m + uint64(i) * n;
        const T p = row[i];
        row[i] = T(1);
        if (p == T(0))
            return false;
        for (uint32 c = 0; c < n; ++c)
            row[c] = Tr::Div(row[c], p);
        for (uint32 k = 0; k < n; ++k) {
            if (k == i)
                continue;
            T* other = m + uint64(k) * n;
            const T q = other[i];
            other[i] = T(0);
            for (uint32 c = 0; c < n; ++c)
                other[c] = T(other[c] - q * row[c]);
        }
    }
    return true;
}

template bool NumUtils::InvertMatrix<int32>(int32*, uint32);
template bool NumUtils::InvertMatrix<float>(float*, uint32);
template bool NumUtils::InvertMatrix<double>(double*, uint32);

} // namespace zp
