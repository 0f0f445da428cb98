#include "Engine/ApiImpl/CoordinatesImpl.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Math/LocalScale.h"

#include <cmath>
#include <vector>

namespace tevImpl {

using zp::int32;
using zp::uint32;
using Point = zp::Vec2<int32>;

namespace {

constexpr double KEqualTolerance = 0.000001;
constexpr double KValidLatitude = 90.000001;
constexpr double KValidLongitude = 180.000001;
// Stored-form scales: 1e-7 degree, and millimetres for the altitude.
constexpr double KStoredDegreeScale = 10000000.0;
constexpr double KStoredAltitudeScale = 1000.0;
// The azimuth judges equal positions to 1/360,000 degree.
constexpr double KAzimuthQuantum = 360000.0;
constexpr double KRadiansPerDegree = 0.017453292519943295;
constexpr double KDegreesPerRadian = 57.29577951308232;

bool Near(double a, double b)
{
    return a >= b - KEqualTolerance && a - KEqualTolerance <= b;
}

int64_t Quantise(double degrees)
{
    return zp::DoubleToInt<int64_t>(degrees * KAzimuthQuantum + 0.5);
}

double ClampUnit(double value)
{
    return value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
}

} // namespace

int32 RoundToInt32OrMin(double value)
{
    if (std::isnan(value))
        return INT32_MIN;
    const double rounded = value < 0.0 ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return INT32_MIN;
    return zp::DoubleToInt<int32>(rounded);
}

CCoordinates::CCoordinates(const Point& point, double altitude)
    : m_latitude(point.y / KWgsUnitsPerDegree), m_longitude(point.x / KWgsUnitsPerDegree),
      m_altitude(altitude)
{
}

void CCoordinates::Set(double latitude, double longitude, double altitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_altitude = altitude;
}

void CCoordinates::Assign(const tev::ICoordinates& other)
{
    if (&other == this)
        return;
    Set(other.GetLatitude(), other.GetLongitude(), other.GetAltitude());
}

bool CCoordinates::IsEqual(const tev::ICoordinates& other) const
{
    return IsValid() && other.IsValid() && Near(m_latitude, other.GetLatitude()) &&
           Near(m_longitude, other.GetLongitude()) && Near(m_altitude, other.GetAltitude());
}

bool CCoordinates::IsValid() const
{
    return -KValidLatitude < m_latitude && m_latitude < KValidLatitude &&
           -KValidLongitude < m_longitude && m_longitude < KValidLongitude;
}

double CCoordinates::GetDistance(const tev::ICoordinates& other) const
{
    double distance = 0.0;
    zp::GeoMath::Distance(m_latitude, m_longitude, other.GetLatitude(), other.GetLongitude(),
                          distance);
    return distance;
}

double CCoordinates::GetAzimuth(const tev::ICoordinates& other) const
{
    const double lat1 = m_latitude;
    const double lon1 = m_longitude;
    const double lat2 = other.GetLatitude();
    const double lon2 = other.GetLongitude();
    const int64_t qLat1 = Quantise(lat1);
    const int64_t qLat2 = Quantise(lat2);
    const int64_t qLon1 = Quantise(lon1);
    const int64_t qLon2 = Quantise(lon2);
    if (qLon1 == qLon2)
        return qLat1 > qLat2 ? 180.0 : 0.0;

    const double phi1 = lat1 * KRadiansPerDegree;
    const double phi2 = lat2 * KRadiansPerDegree;
    const double dLon = (lon2 - lon1) * KRadiansPerDegree;
    // Both arguments are clamped into [-1, 1]: rounding pushes them just past it for points on
    // one parallel (due east or west), where the unclamped formula gives a NaN.
    const double c = std::acos(ClampUnit(std::cos(phi1) * std::cos(phi2) * std::cos(dLon) +
                                         std::sin(phi1) * std::sin(phi2)));
    const double a =
        std::asin(ClampUnit(std::sin(dLon) * std::cos(phi2) / std::sin(c))) * KDegreesPerRadian;
    // Quadrants from the quantised values: north-east as computed, north-west lifted into
    // (270, 360), anything south mirrored about 90; on one latitude the value stays as it is.
    if (qLat2 > qLat1)
        return qLon2 > qLon1 ? a : a + 360.0;
    if (qLat2 < qLat1)
        return 180.0 - a;
    return a;
}

int32_t CCoordinates::SetOnPath(const tev::IList<tev::ICoordinates>& path, double fraction)
{
    // Written so that a NaN fraction is refused too.
    if (!(fraction >= 0.0 && fraction <= 1.0) || path.Size() <= 0)
        return tev::KInvalidInput;
    const int32 count = path.Size();
    const tev::ICoordinates* first = path.At(0);
    if (!first)
        return tev::KInvalidInput;
    if (count == 1) {
        Assign(*first);
        return tev::KNoError;
    }

    std::vector<Point> points(static_cast<size_t>(count));
    std::vector<double> altitudes(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        const tev::ICoordinates* item = path.At(i);
        if (!item)
            return tev::KInvalidInput;
        points[size_t(i)] = CoordinatesToWgsPoint(*item);
        altitudes[size_t(i)] = item->GetAltitude();
    }
    // Cumulative metres; unsigned 32-bit, adding with wrap-around.
    std::vector<uint32> lengths(size_t(count), 0);
    for (size_t i = 1; i < size_t(count); ++i)
        lengths[i] = lengths[i - 1] + uint32(zp::ApproxDistance(points[i - 1], points[i]));
    const uint32 total = lengths.back();
    if (total == 0) {
        // Every point coincides: the first one.
        Assign(*first);
        return tev::KNoError;
    }

    const uint32 target = zp::DoubleToIntRound<uint32>(double(total) * fraction);
    // The segment i, i + 1 with lengths[i] < target <= lengths[i + 1]; segment 0 for target 0.
    size_t i = 0;
    while (i + 2 < size_t(count) && lengths[i + 1] < target)
        ++i;
    const uint32 span = lengths[i + 1] - lengths[i];
    const double t =
        span == 0 || target <= lengths[i] ? 0.0 : double(target - lengths[i]) / double(span);
    const Point at = zp::Vec2Int::Interpolate(points[i], points[i + 1], float(t));
    m_latitude = at.y / KWgsUnitsPerDegree;
    m_longitude = at.x / KWgsUnitsPerDegree;
    m_altitude = altitudes[i] * (1.0 - t) + altitudes[i + 1] * t;
    return tev::KNoError;
}

void CCoordinates::MakeInvalid()
{
    Set(KInvalidDegrees, KInvalidDegrees, 0.0);
}

bool CCoordinates::Deserialize(zp::Stream& stream)
{
    int32 value = 0;
    if (!stream.Read(value))
        return false;
    m_latitude = value / KStoredDegreeScale;
    if (!stream.Read(value))
        return false;
    m_longitude = value / KStoredDegreeScale;
    if (!stream.Read(value))
        return false;
    m_altitude = value / KStoredAltitudeScale;
    return true;
}

bool CCoordinates::Serialize(zp::Stream& stream)
{
    return stream.Write(RoundToInt32OrMin(m_latitude * KStoredDegreeScale)) &&
           stream.Write(RoundToInt32OrMin(m_longitude * KStoredDegreeScale)) &&
           stream.Write(RoundToInt32OrMin(m_altitude * KStoredAltitudeScale));
}

Point CCoordinates::ToWgsPoint() const
{
    return Point(RoundToInt32OrMin(m_longitude * KWgsUnitsPerDegree),
                 RoundToInt32OrMin(m_latitude * KWgsUnitsPerDegree));
}

Point CoordinatesToWgsPoint(const tev::ICoordinates& coordinates)
{
    return Point(RoundToInt32OrMin(coordinates.GetLongitude() * KWgsUnitsPerDegree),
                 RoundToInt32OrMin(coordinates.GetLatitude() * KWgsUnitsPerDegree));
}

} // namespace tevImpl
