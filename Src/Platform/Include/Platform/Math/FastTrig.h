#pragma once

// Fast trigonometry for code that evaluates many angles per frame or per position.
//
// Four families:
//  - polynomial approximations (Abramowitz and Stegun 4.3.96-4.3.101, 4.4.45-4.4.49) with a
//    selectable precision: 1 the longer polynomial, 2 the shorter one, anything else the C
//    runtime's function. Instances for int32, float and double; angles in radians. Arguments
//    beyond +-2 pi go to the C runtime (the polynomials are only folded over one turn).
//  - a 16.16 fixed-point set (65536 is 1.0): no floating point except the square root of the
//    inverse functions.
//  - lookup tables (TrigTables), float and double lookups, optionally interpolated.
//  - angle helpers in degrees and a few identities over given sines and cosines.
//
// Pure functions; any thread. A TrigTables object is built by one thread and then only read.

#include "Platform/Types.h"

#include <cmath>

namespace zp {

// --- Polynomial family ---------------------------------------------------------------------

template <typename T> T FastSin(T x, int32 precision);
template <typename T> T FastCos(T x, int32 precision);
template <typename T> T FastTan(T x, int32 precision);
template <typename T> T FastAsin(T x, int32 precision);
template <typename T> T FastAcos(T x, int32 precision);
template <typename T> T FastAtan(T x, int32 precision);
// The angle of the vector (x, y): the same angle as the runtime's atan2(y, x). Note the order.
template <typename T> T FastAtan2(T x, T y, int32 precision);

// --- Fixed-point family (16.16 in and out) ---------------------------------------------------

namespace FixedAngle {
constexpr int32 KPi4 = 51472;
constexpr int32 KPi2 = 102944;
constexpr int32 K3Pi4 = 154416;
constexpr int32 KPi = 205887;
constexpr int32 K5Pi4 = 257359;
constexpr int32 K3Pi2 = 308831;
constexpr int32 K7Pi4 = 360303;
constexpr int32 K2Pi = 411775;
constexpr int32 KOne = 65536;
} // namespace FixedAngle

int32 FixedSin(int32 x);
int32 FixedCos(int32 x);
int32 FixedTan(int32 x);
int32 FixedAtan(int32 x);
// The argument is clamped to [-1.0, 1.0].
int32 FixedAsin(int32 x);
int32 FixedAcos(int32 x);
int32 FixedAtan2(int32 y, int32 x);

// --- Lookup tables ----------------------------------------------------------------------------

class TrigTables
{
public:
    // Flags of Build: which tables to make. Any of the four tangent (arctangent) bits selects
    // the one tangent (arctangent) table.
    enum : uint32 {
        KSin = 0x1,
        KAsin = 0x2,
        KCos = 0x4,
        KAcos = 0x8,
        KTanMask = 0x10 | 0x40 | 0x100 | 0x400,
        KAtanMask = 0x20 | 0x80 | 0x200 | 0x800,
    };
    static constexpr uint32 KAtanSamples = 2000; // over [-100, 100) at steps of 0.1
    // The answer of the arcsine, arccosine and cotangent lookups outside their domain.
    static constexpr double KOutOfDomain = 2147483647.0;
    static constexpr float KOutOfDomainF = 2147483648.0f;

    TrigTables() = default;
    ~TrigTables();
    TrigTables(const TrigTables&) = delete;
    TrigTables& operator=(const TrigTables&) = delete;

    // (Re)builds the tables of the flags with count samples each (the arctangent table always
    // has 2,000); false when an allocation failed (the tables built so far stay).
    bool Build(uint32 count, uint32 flags);
    void Release();

    double Sin(double x, bool interpolate) const;
    float Sin(float x, bool interpolate) const;
    double Cos(double x, bool interpolate) const;
    float Cos(float x, bool interpolate) const;
    double Tan(double x, bool interpolate) const;
    float Tan(float x, bool interpolate) const;
    double Cot(double x, bool interpolate) const;
    float Cot(float x, bool interpolate) const;
    double Asin(double x, bool interpolate) const;
    float Asin(float x, bool interpolate) const;
    double Acos(double x, bool interpolate) const;
    float Acos(float x, bool interpolate) const;
    double Atan(double x, bool interpolate) const;
    float Atan(float x, bool interpolate) const;
    double Atan2(double y, double x, bool interpolate) const;
    float Atan2(float y, float x, bool interpolate) const;

    uint32 GetCount() const { return m_count; }
    uint32 GetFlags() const { return m_flags; }

private:
    double SinCos(const double* table, double x, bool interpolate) const;
    double InverseSinCos(const double* table, double (*exact)(double), double x,
                         bool interpolate) const;

    // Field order as the engine's other readers expect it.
    double* m_sin = nullptr;
    double* m_asin = nullptr;
    double* m_cos = nullptr;
    double* m_acos = nullptr;
    double* m_tan = nullptr;
    double* m_atan = nullptr;
    uint32 m_count = 0;
    uint32 m_flags = 0;
    double m_perRadian = 0.0;  // sine and cosine samples per radian (double lookups)
    double m_perRadianF = 0.0; // the same for the float lookups
    double m_tanPerRadian = 0.0;
};

// --- Angle helpers (degrees) ------------------------------------------------------------------

// The smaller difference between two headings: 0 to 180.
template <typename T> T AngleDifference(T a, T b)
{
    T d = a - b;
    if (d < 0)
        d = -d;
    T e = d - T(180);
    if (e < 0)
        e = -e;
    return T(180) - e;
}

// Whole degrees, minutes and seconds of a value in degrees (each by floor).
template <typename T> void SplitDegrees(T value, T& degrees, T& minutes, T& seconds)
{
    const double v = static_cast<double>(value);
    const double whole = std::floor(v);
    const double fraction = v - whole;
    const double m = std::floor(fraction * 60.0);
    degrees = static_cast<T>(whole);
    minutes = static_cast<T>(m);
    seconds = static_cast<T>(std::floor((fraction - m / 60.0) * 3600.0));
}

// Identities over the sine or cosine x of an angle A (and B).
template <typename T> T CosFromSin(T x)
{
    return static_cast<T>(std::sqrt(1 - x * x));
}
template <typename T> T CosOfDouble(T cosA)
{
    return 2 * cosA * cosA - 1;
}
template <typename T> T SinOfDouble(T sinA, T cosA)
{
    return 2 * sinA * cosA;
}
template <typename T> T CosOfHalf(T cosA)
{
    return static_cast<T>(std::sqrt((1 + cosA) / 2));
}
template <typename T> T SinOfHalf(T cosA)
{
    return static_cast<T>(std::sqrt((1 - cosA) / 2));
}
template <typename T> T SinOfSum(T sinA, T cosA, T sinB, T cosB)
{
    return sinA * cosB + cosA * sinB;
}
template <typename T> T SinOfDiff(T sinA, T cosA, T sinB, T cosB)
{
    return sinA * cosB - cosA * sinB;
}
template <typename T> T CosOfSum(T sinA, T cosA, T sinB, T cosB)
{
    return cosA * cosB - sinA * sinB;
}
template <typename T> T CosOfDiff(T sinA, T cosA, T sinB, T cosB)
{
    return cosA * cosB + sinA * sinB;
}

} // namespace zp
