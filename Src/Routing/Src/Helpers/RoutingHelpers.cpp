#include "Routing/Helpers/RoutingHelpers.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

namespace zp {

int32 CCoordinate::ToWgsUnits(double degrees)
{
    return DoubleToIntRound<int32>(degrees * KWgsUnitsPerDegree);
}

void CCoordinate::SetLatitude(double latitude)
{
    ZP_ASSERT(latitude >= -90 && latitude <= 90, "CCoordinate::SetLatitude");
    m_dLatitude = latitude;
    m_ucFlags |= KLatitudeSet;
}

void CCoordinate::SetLongitude(double longitude)
{
    ZP_ASSERT(longitude >= -180 && longitude <= 180, "CCoordinate::SetLongitude");
    m_dLongitude = longitude;
    m_ucFlags |= KLongitudeSet;
}

void CCoordinate::SetAltitude(double altitude)
{
    m_dAltitude = altitude;
    m_ucFlags |= KAltitudeSet;
}

void CCoordinate::GetIntPosition(Vec2<int32>& out) const
{
    out.x = ToWgsUnits(m_dLongitude);
    out.y = ToWgsUnits(m_dLatitude);
}

void CCoordinate::GetIntPosition3D(int32 out[3]) const
{
    out[0] = ToWgsUnits(m_dLongitude);
    out[1] = ToWgsUnits(m_dLatitude);
    out[2] = DoubleToInt<int32>(m_dAltitude);
}

void CCoordinate::GetScaledPosition(Vec2<double>& out) const
{
    out.x = m_dLongitude * KWgsUnitsPerDegree;
    out.y = m_dLatitude * KWgsUnitsPerDegree;
}

void CCoordinate::GetDegrees(Vec2<double>& out) const
{
    out.x = m_dLongitude;
    out.y = m_dLatitude;
}

bool CCoordinate::IsValid() const
{
    const uint8 both = KLatitudeSet | KLongitudeSet;
    return (m_ucFlags & both) == both;
}

void CCoordinate::SetDegrees(const Vec2<double>& degrees)
{
    m_dLongitude = degrees.x;
    m_dLatitude = degrees.y;
    m_ucFlags |= KLatitudeSet | KLongitudeSet;
}

void CCoordinate::Assign(const ICoordinate& source)
{
    m_dLatitude = source.GetLatitude();
    m_dLongitude = source.GetLongitude();
    m_dAltitude = source.GetAltitude();
    if (source.IsValid())
        m_ucFlags |= KLatitudeSet | KLongitudeSet;
    if (source.HasAltitude())
        m_ucFlags |= KAltitudeSet;
}

void CCoordinate::AssignKeepAltitude(const ICoordinate& source)
{
    const bool hadAltitude = HasAltitude();
    const double altitude = m_dAltitude;
    Assign(source);
    if (hadAltitude)
        SetAltitude(altitude);
}

void CCoordinate::SetFromScaledPosition(const Vec2<double>& scaled)
{
    m_dLongitude = scaled.x / KWgsUnitsPerDegree;
    m_dLatitude = scaled.y / KWgsUnitsPerDegree;
    m_ucFlags |= KLatitudeSet | KLongitudeSet;
}

void CCoordinate::SetFromIntPosition(const Vec2<int32>& position)
{
    SetFromScaledPosition(Vec2<double>(position.x, position.y));
}

bool CCoordinate::IsEqual(const ICoordinate& other) const
{
    return m_dLatitude == other.GetLatitude() && m_dLongitude == other.GetLongitude() &&
           m_dAltitude == other.GetAltitude();
}

} // namespace zp
