#include "DBReader/OrthographicProjection.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/FastInvSqrt.h"
#include "Platform/Math/FastTrig.h"

#include <cmath>

namespace DBReader {

namespace {

constexpr int64 KDegToFixed = 1144;    // pi / 180 x 65536, rounded
constexpr int64 KFixedToDeg = 3754936; // 180 / pi x 65536, truncated
constexpr double KDegToRad = 0.017453292519943295;
constexpr double KRadToDeg = 57.29577951308232;

int32 Clamp(int32 v, int32 lo, int32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Shifts a pair right together until both fit in int32 (their ratio is what an arctangent
// reads). Only radii of 32768 pixels and up get here with values beyond 32 bits.
void FitPair(int64& a, int64& b)
{
    while (a > INT32_MAX || a < -INT32_MAX || b > INT32_MAX || b < -INT32_MAX) {
        a >>= 1;
        b >>= 1;
    }
}

} // namespace

int32 OrthographicProjection::UnitsToAngle(int32 v, int32 s)
{
    const int64 degrees16 = (static_cast<int64>(v) * 65536) / s; // truncating toward zero
    return static_cast<int32>((degrees16 * KDegToFixed) >> 16);
}

int32 OrthographicProjection::AngleToUnits(int32 a, int32 s)
{
    const int64 degrees16 = (static_cast<int64>(a) * KFixedToDeg) >> 16;
    return static_cast<int32>((static_cast<int64>(s) * degrees16) >> 16);
}

void OrthographicProjection::Init(bool flipX, bool flipY, int32 unitsPerDegree)
{
    m_fixed = OrthographicParams<int32>();
    m_fixed.m_flipX = flipX;
    m_fixed.m_flipY = flipY;
    m_fixed.m_unitsPerDegree = unitsPerDegree;
    m_float = OrthographicParams<float>();
    m_float.m_flipX = flipX;
    m_float.m_flipY = flipY;
    m_float.m_unitsPerDegree = static_cast<float>(unitsPerDegree);
    m_centreX = m_centreY = m_radius = 0;
    m_rowState = KModeFixed;
}

void OrthographicProjection::SetCenter(int32 centreX, int32 centreY, int32 radius, int32 lon,
                                       int32 lat)
{
    const int32 s = m_fixed.m_unitsPerDegree;
    lon = Clamp(lon, -180 * s, 180 * s);
    lat = Clamp(lat, -90 * s, 90 * s);

    OrthographicParams<int32>& f = m_fixed;
    f.m_centreX = centreX;
    f.m_centreY = centreY;
    f.m_radius = radius;
    f.m_radiusSq = radius * radius;
    f.m_lon0 = UnitsToAngle(lon, s);
    f.m_lat0 = UnitsToAngle(lat, s);
    f.m_sinLat0 = zp::FixedSin(f.m_lat0);
    f.m_cosLat0 = zp::FixedCos(f.m_lat0);
    f.m_northPole = lat == 90 * s;
    f.m_southPole = lat == -90 * s;
    m_centreX = centreX;
    m_centreY = centreY;
    m_radius = radius;

    m_minLat = 1 - 90 * s;
    m_maxLat = 90 * s - 1;

    OrthographicParams<float>& g = m_float;
    const float sf = g.m_unitsPerDegree;
    float lonF = static_cast<float>(lon), latF = static_cast<float>(lat);
    lonF = lonF < -180 * sf ? -180 * sf : (lonF > 180 * sf ? 180 * sf : lonF);
    latF = latF < -90 * sf ? -90 * sf : (latF > 90 * sf ? 90 * sf : latF);
    g.m_centreX = centreX;
    g.m_centreY = centreY;
    g.m_radius = radius;
    g.m_radiusSq = radius * radius;
    g.m_lon0 = static_cast<float>(static_cast<double>(lonF / sf) * KDegToRad);
    g.m_lat0 = static_cast<float>(static_cast<double>(latF / sf) * KDegToRad);
    g.m_sinLat0 = std::sin(g.m_lat0);
    g.m_cosLat0 = std::cos(g.m_lat0);
    g.m_northPole = latF == 90 * sf;
    g.m_southPole = latF == -90 * sf;
}

bool OrthographicProjection::GeoToScreen(int32 lon, int32 lat, int32& x, int32& y) const
{
    const OrthographicParams<int32>& f = m_fixed;
    const int32 s = f.m_unitsPerDegree;
    const int32 phi = UnitsToAngle(lat, s);
    const int32 dLon = UnitsToAngle(lon, s) - f.m_lon0;
    const int64 cosPhi = zp::FixedCos(phi), sinPhi = zp::FixedSin(phi);
    const int64 k = (zp::FixedCos(dLon) * cosPhi) >> 16;
    const int64 cosC = ((f.m_cosLat0 * k) >> 16) + ((f.m_sinLat0 * sinPhi) >> 16);
    if (cosC < 0)
        return false;
    const int64 R = f.m_radius;
    int32 px = static_cast<int32>((R * ((zp::FixedSin(dLon) * cosPhi) >> 16)) >> 16);
    int32 py = static_cast<int32>(
        (R * (((f.m_cosLat0 * sinPhi) >> 16) - ((f.m_sinLat0 * k) >> 16))) >> 16);
    x = f.m_flipX ? -px : px;
    y = f.m_flipY ? -py : py;
    return true;
}

bool OrthographicProjection::FloatInverse(int32 x, int32 y, int32& lon, int32& lat) const
{
    float lonF, latF;
    if (!m_float.ScreenToGeo(x, y, lonF, latF))
        return false;
    lon = zp::DoubleToInt32(lonF);
    lat = zp::DoubleToInt32(latF);
    return true;
}

bool OrthographicProjection::ScreenToGeo(int32 x, int32 y, int32& lon, int32& lat)
{
    if (m_rowState == KModeRowStart) {
        if (!FloatInverse(x, y, lon, lat))
            return false;
        m_prevLon = lon;
        m_rowState = KModeTracking;
        return true;
    }
    const OrthographicParams<int32>& f = m_fixed;
    const int32 s = f.m_unitsPerDegree;
    const int32 a = f.m_flipX ? -x : x;
    const int32 b = f.m_flipY ? -y : y;
    // In 64 bits: offsets beyond the callers' limit must not wrap onto the disc.
    const int64 rho2 = static_cast<int64>(a) * a + static_cast<int64>(b) * b;
    if (rho2 == 0) {
        lon = AngleToUnits(f.m_lon0, s);
        lat = AngleToUnits(f.m_lat0, s);
        return true;
    }
    if (rho2 > f.m_radiusSq)
        return false;

    const float rho2F = static_cast<float>(rho2);
    const float rootF = zp::FastInvSqrt(rho2F) * rho2F;
    const int64 rho = zp::DoubleToInt64(static_cast<double>(rootF) * 65536.0); // 16.16
    const int64 sinC = rho / f.m_radius;
    const float cc = static_cast<float>(4294967296.0 - static_cast<double>(sinC * sinC));
    const int64 cosC = zp::DoubleToInt64(static_cast<double>(zp::FastInvSqrt(cc) * cc));

    const int64 latArg64 =
        ((f.m_sinLat0 * cosC) >> 16) + (static_cast<int64>(b) * f.m_cosLat0 * sinC) / rho;
    const int32 phi = zp::FixedAsin(static_cast<int32>(latArg64));
    lat = AngleToUnits(phi, s);

    int64 num, den;
    if (f.m_northPole) {
        num = static_cast<int64>(a) * 65536;
        den = -static_cast<int64>(b) * 65536;
    } else if (f.m_southPole) {
        num = static_cast<int64>(a) * 65536;
        den = static_cast<int64>(b) * 65536;
    } else {
        num = a * sinC;
        // cos φ0 · cos c · ρ reaches 2^63 only for radii from 32768 up: the shift is split
        // there so that the product stays within 64 bits.
        const int64 cc0 = (static_cast<int64>(f.m_cosLat0) * cosC);
        const int64 first = rho < (int64(1) << 31) ? (cc0 * rho) >> 16 : (cc0 >> 8) * (rho >> 8);
        den = (first - (static_cast<int64>(b) * f.m_sinLat0) * sinC) >> 16;
    }
    FitPair(num, den);
    const int32 dLon = zp::FixedAtan2(static_cast<int32>(num), static_cast<int32>(den));
    lon = AngleToUnits(dLon + f.m_lon0, s);
    lat = Clamp(lat, m_minLat, m_maxLat);

    if (m_rowState == KModeTracking) {
        const int64 jump = static_cast<int64>(lon) - m_prevLon;
        if (jump > KLongitudeJump || jump < -KLongitudeJump) {
            int32 lonF, latF;
            if (FloatInverse(x, y, lonF, latF)) {
                lon = lonF;
                lat = latF;
            }
        }
        m_prevLon = lon;
    }
    return true;
}

template <>
bool OrthographicParams<float>::ScreenToGeo(int32 x, int32 y, float& lon, float& lat) const
{
    const float s = m_unitsPerDegree;
    const int32 a = m_flipX ? -x : x;
    const int32 b = m_flipY ? -y : y;
    const int64 rho2 = static_cast<int64>(a) * a + static_cast<int64>(b) * b;
    if (rho2 == 0) {
        lon = static_cast<float>(m_lon0 * KRadToDeg) * s;
        lat = static_cast<float>(m_lat0 * KRadToDeg) * s;
        return true;
    }
    if (rho2 > m_radiusSq)
        return false;
    const float rho2F = static_cast<float>(rho2);
    const float rho = zp::FastInvSqrt(rho2F) * rho2F;
    const double sinC = rho / static_cast<float>(m_radius);
    const float f = 1.0f - static_cast<float>(sinC * sinC);
    const float cosC = zp::FastInvSqrt(f) * f;

    float arg =
        static_cast<float>(b * sinC * m_cosLat0 / rho + static_cast<double>(m_sinLat0) * cosC);
    arg = arg < -1.0f ? -1.0f : (arg > 1.0f ? 1.0f : arg);
    lat = static_cast<float>(std::asin(static_cast<double>(arg)) * KRadToDeg * s);

    double dLon;
    if (m_northPole)
        dLon = std::atan2(static_cast<double>(a), -static_cast<double>(b));
    else if (m_southPole)
        dLon = std::atan2(static_cast<double>(a), static_cast<double>(b));
    else
        dLon = std::atan2(a * sinC, static_cast<double>((rho * m_cosLat0) * cosC) -
                                        static_cast<double>(b * m_sinLat0) * sinC);
    lon = static_cast<float>((static_cast<float>(dLon) + m_lon0) * KRadToDeg * s);
    return true;
}

} // namespace DBReader
