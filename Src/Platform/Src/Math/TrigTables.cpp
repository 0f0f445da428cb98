// Lookup tables of the trigonometric functions: n samples per table (2,000 for the arctangent),
// arrays of doubles from the memory manager.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/FastTrig.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KPi = 3.141592653589793;
constexpr double KHalfPi = KPi / 2;
constexpr double KRadToDeg = 57.29577951308232;

// Sample index of a non-negative position (saturating, so huge arguments stay defined).
uint64 Floor(double f)
{
    return DoubleToInt<uint64>(std::floor(f));
}

bool Fill(double*& table, uint32 count, double (*value)(uint32, uint32))
{
    void* p = CoreRealloc(table, static_cast<uint64>(count) * sizeof(double));
    if (!p)
        return false;
    table = static_cast<double*>(p);
    for (uint32 i = 0; i < count; ++i)
        table[i] = value(i, count);
    return true;
}

// Samples per degree of the sine and cosine tables (a full turn when n is a multiple of 360).
uint32 PerDegree(uint32 n)
{
    return n / 360 > 1 ? n / 360 : 1;
}

double SinSample(uint32 i, uint32 n)
{
    return std::sin(i * (KPi / 180.0) / PerDegree(n));
}
double CosSample(uint32 i, uint32 n)
{
    return std::cos(i * (KPi / 180.0) / PerDegree(n));
}
double AsinSample(uint32 i, uint32 n)
{
    return std::asin(-1.0 + 2.0 * i / n);
}
double AcosSample(uint32 i, uint32 n)
{
    return std::acos(-1.0 + 2.0 * i / n);
}
double TanSample(uint32 i, uint32 n)
{
    return std::tan(i * KHalfPi / n);
}
double AtanSample(uint32 i, uint32)
{
    return std::atan(-100.0 + 0.1 * i);
}

void FreeTable(double*& table)
{
    CoreFree(table);
    table = nullptr;
}

} // namespace

TrigTables::~TrigTables()
{
    Release();
}

void TrigTables::Release()
{
    FreeTable(m_sin);
    FreeTable(m_asin);
    FreeTable(m_cos);
    FreeTable(m_acos);
    FreeTable(m_tan);
    FreeTable(m_atan);
    m_flags = 0;
}

bool TrigTables::Build(uint32 count, uint32 flags)
{
    if (count == 0)
        return false;
    m_count = count;
    m_flags = flags;
    // The lookups use the same step as the samples (integer division by 360, at least 1).
    m_perRadian = PerDegree(count) * KRadToDeg;
    m_perRadianF = m_perRadian;
    m_tanPerRadian = count / KHalfPi;
    if ((flags & KSin) && !Fill(m_sin, count, SinSample))
        return false;
    if ((flags & KAsin) && !Fill(m_asin, count, AsinSample))
        return false;
    if ((flags & KCos) && !Fill(m_cos, count, CosSample))
        return false;
    if ((flags & KAcos) && !Fill(m_acos, count, AcosSample))
        return false;
    if ((flags & KTanMask) && !Fill(m_tan, count, TanSample))
        return false;
    if ((flags & KAtanMask) && !Fill(m_atan, KAtanSamples, AtanSample))
        return false;
    return true;
}

double TrigTables::SinCos(const double* table, double x, bool interpolate) const
{
    const double f = x * m_perRadian;
    const uint64 i = Floor(f);
    const uint64 n = m_count;
    if (!interpolate)
        return table[i % n];
    return (f - i) * table[(i + 1) % n] + (i + 1 - f) * table[i % n];
}

double TrigTables::Sin(double x, bool interpolate) const
{
    if (!m_sin)
        return std::sin(x);
    if (x < 0)
        return -SinCos(m_sin, -x, interpolate);
    return SinCos(m_sin, x, interpolate);
}

double TrigTables::Cos(double x, bool interpolate) const
{
    if (!m_cos)
        return std::cos(x);
    return SinCos(m_cos, std::fabs(x), interpolate);
}

double TrigTables::Tan(double x, bool interpolate) const
{
    if (!m_tan)
        return std::tan(x);
    // Period pi: the angle in (0, pi].
    double a = std::fmod(x, KPi);
    if (a <= 0)
        a += KPi;
    const double n = m_count;
    const double f = a * m_tanPerRadian;
    // Within 10 samples of pi/2 the table is too coarse for the steep curve.
    if (std::fabs(f - n) < 10.0)
        return std::tan(x);
    double g = f;
    double sign = 1.0;
    if (a > KHalfPi) {
        g = 2.0 * n - f; // tan(pi - a) = -tan(a)
        sign = -1.0;
    }
    uint64 i = a > KHalfPi ? Floor(2.0 * n) - Floor(f) : Floor(g);
    if (i >= m_count)
        i = m_count - 1;
    double v = m_tan[i];
    if (interpolate && i + 1 < m_count) {
        const uint64 j = Floor(g) < m_count - 1 ? Floor(g) : m_count - 2;
        v = m_tan[j] + (g - j) * (m_tan[j + 1] - m_tan[j]);
    }
    return sign * v;
}

double TrigTables::Cot(double x, bool interpolate) const
{
    const double t = Tan(x, interpolate);
    return t == 0.0 ? KOutOfDomain : 1.0 / t;
}

double TrigTables::InverseSinCos(const double* table, double (*exact)(double), double x,
                                 bool interpolate) const
{
    if (x > 1.0 || x < -1.0 || x != x)
        return KOutOfDomain;
    const double f = (x + 1.0) * m_count / 2.0;
    const uint64 i = Floor(f);
    // The samples cover [-1, 1): the last step (and 1 itself) has no right neighbour.
    if (i + 1 >= m_count)
        return exact(x);
    if (!interpolate)
        return table[i];
    return table[i] + (f - i) * (table[i + 1] - table[i]);
}

double TrigTables::Asin(double x, bool interpolate) const
{
    if (!m_asin)
        return std::fabs(x) > 1.0 ? KOutOfDomain : std::asin(x);
    return InverseSinCos(
        m_asin, [](double v) { return std::asin(v); }, x, interpolate);
}

double TrigTables::Acos(double x, bool interpolate) const
{
    if (!m_acos)
        return std::fabs(x) > 1.0 ? KOutOfDomain : std::acos(x);
    return InverseSinCos(
        m_acos, [](double v) { return std::acos(v); }, x, interpolate);
}

double TrigTables::Atan(double x, bool interpolate) const
{
    if (x > 2147483647.0)
        return KHalfPi;
    if (x < -2147483647.0)
        return -KHalfPi;
    if (!m_atan)
        return std::atan(x);
    const double g = 10.0 * x + 1000.0;
    // Outside [-100, 99.9] the curve runs toward +-pi/2 as pi/2 - 1/x.
    if (g < 0.0 || g >= KAtanSamples - 1)
        return (x > 0 ? KHalfPi : -KHalfPi) - 1.0 / x;
    const uint64 i = Floor(g);
    if (!interpolate)
        return m_atan[i];
    return m_atan[i] + (g - i) * (m_atan[i + 1] - m_atan[i]);
}

double TrigTables::Atan2(double y, double x, bool interpolate) const
{
    if (x == 0.0) {
        if (y == 0.0)
            return 0.0;
        return y > 0 ? KHalfPi : -KHalfPi;
    }
    const double a = Atan(y / x, interpolate);
    if (x < 0)
        return y > 0 ? a + KPi : a - KPi;
    return a;
}

// Float lookups: the same tables, float arguments and results; out-of-domain answers 2^31.
float TrigTables::Sin(float x, bool interpolate) const
{
    return static_cast<float>(Sin(static_cast<double>(x), interpolate));
}
float TrigTables::Cos(float x, bool interpolate) const
{
    return static_cast<float>(Cos(static_cast<double>(x), interpolate));
}
float TrigTables::Tan(float x, bool interpolate) const
{
    return static_cast<float>(Tan(static_cast<double>(x), interpolate));
}
float TrigTables::Cot(float x, bool interpolate) const
{
    const double t = Tan(static_cast<double>(x), interpolate);
    return t == 0.0 ? KOutOfDomainF : static_cast<float>(1.0 / t);
}
float TrigTables::Asin(float x, bool interpolate) const
{
    const double v = Asin(static_cast<double>(x), interpolate);
    return v == KOutOfDomain ? KOutOfDomainF : static_cast<float>(v);
}
float TrigTables::Acos(float x, bool interpolate) const
{
    const double v = Acos(static_cast<double>(x), interpolate);
    return v == KOutOfDomain ? KOutOfDomainF : static_cast<float>(v);
}
float TrigTables::Atan(float x, bool interpolate) const
{
    return static_cast<float>(Atan(static_cast<double>(x), interpolate));
}
float TrigTables::Atan2(float y, float x, bool interpolate) const
{
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x), interpolate));
}

} // namespace zp
