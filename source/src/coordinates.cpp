#include "coordinates.h"

#include <QQmlEngine>

#include <cmath>
#include <limits>

namespace Tarvune {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEarthRadius = 6371007.2;          // metres, the mean radius
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
} // namespace

Coordinates::Coordinates(QObject *parent)
    : QObject(parent), m_latitude(kNaN), m_longitude(kNaN), m_altitude(kNaN),
      m_horizontalAccuracy(kNaN), m_verticalAccuracy(kNaN)
{
}

Coordinates::Coordinates(const Coordinates &other)
    : QObject(other.parent()), m_latitude(other.m_latitude), m_longitude(other.m_longitude),
      m_altitude(other.m_altitude), m_horizontalAccuracy(other.m_horizontalAccuracy),
      m_verticalAccuracy(other.m_verticalAccuracy)
{
}

Coordinates::Coordinates(const tev::Coordinates &coordinates, QObject *parent)
    : Coordinates(parent)
{
    assign(coordinates);
}

tev::Coordinates Coordinates::toSdkCoordinates() const
{
    tev::Coordinates result;
    if (!std::isnan(m_latitude))
        if (tev::ICoordinates *c = result.Detach())
            c->SetLatitude(m_latitude);
    if (!std::isnan(m_longitude))
        if (tev::ICoordinates *c = result.Detach())
            c->SetLongitude(m_longitude);
    if (!std::isnan(m_altitude))
        if (tev::ICoordinates *c = result.Detach())
            c->SetAltitude(m_altitude);
    return result;
}

void Coordinates::assign(const tev::Coordinates &coordinates)
{
    if (const tev::ICoordinates *c = coordinates.GetImpl()) {
        m_latitude = c->GetLatitude();
        m_longitude = c->GetLongitude();
        m_altitude = c->GetAltitude();
    }
    m_horizontalAccuracy = 0;
    m_verticalAccuracy = 0;
}

bool Coordinates::operator==(const Coordinates &other) const
{
    return m_horizontalAccuracy == other.m_horizontalAccuracy
           && m_verticalAccuracy == other.m_verticalAccuracy && m_latitude == other.m_latitude
           && m_longitude == other.m_longitude && m_altitude == other.m_altitude;
}

QDataStream &operator<<(QDataStream &stream, const Coordinates &c)
{
    return stream << c.m_latitude << c.m_longitude << c.m_altitude << c.m_horizontalAccuracy
                  << c.m_verticalAccuracy;
}

QDataStream &operator>>(QDataStream &stream, Coordinates &c)
{
    return stream >> c.m_latitude >> c.m_longitude >> c.m_altitude >> c.m_horizontalAccuracy
           >> c.m_verticalAccuracy;
}

Coordinates *Coordinates::atDistanceAndAzimuth(double distance, double azimuth, double distanceUp)
{
    auto *result = new Coordinates;
    if (!isValid())
        return result;
    const double phi1 = m_latitude * kDegToRad;
    const double lambda1 = m_longitude * kDegToRad;
    const double theta = azimuth * kDegToRad;
    const double delta = distance / kEarthRadius;
    const double phi2 =
        std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 =
        lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                             std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    double longitude = lambda2 * kRadToDeg;
    if (longitude > 180)
        longitude -= 360;
    else if (longitude < -180)
        longitude += 360;
    result->m_latitude = phi2 * kRadToDeg;
    result->m_longitude = longitude;
    result->m_altitude = m_altitude + distanceUp;
    return result;
}

bool Coordinates::isValid() const
{
    return !std::isnan(m_latitude) && !std::isnan(m_longitude);
}

double Coordinates::distance(Coordinates *point) const
{
    if (!point)
        return kNaN;
    const tev::Coordinates from = toSdkCoordinates();
    const tev::Coordinates to = point->toSdkCoordinates();
    if (!from.GetImpl() || !to.GetImpl())
        return kNaN;
    return from->GetDistance(*to.GetImpl());
}

double Coordinates::azimuth(Coordinates *point) const
{
    if (!point)
        return kNaN;
    const tev::Coordinates from = toSdkCoordinates();
    const tev::Coordinates to = point->toSdkCoordinates();
    if (!from.GetImpl() || !to.GetImpl())
        return kNaN;
    return from->GetAzimuth(*to.GetImpl());
}

void Coordinates::clear()
{
    m_latitude = m_longitude = m_altitude = kNaN;
    m_horizontalAccuracy = m_verticalAccuracy = kNaN;
    emit validChanged();
}

void Coordinates::setField(double &field, double value, void (Coordinates::*changed)(double))
{
    if (qFuzzyCompare(field, value))
        return;
    field = value;
    emit(this->*changed)(field);
    emit validChanged();
}

void Coordinates::setLatitude(double v) { setField(m_latitude, v, &Coordinates::latitudeChanged); }
void Coordinates::setLongitude(double v) { setField(m_longitude, v, &Coordinates::longitudeChanged); }
void Coordinates::setAltitude(double v) { setField(m_altitude, v, &Coordinates::altitudeChanged); }
void Coordinates::setHorizontalAccuracy(double v)
{
    setField(m_horizontalAccuracy, v, &Coordinates::horizontalAccuracyChanged);
}
void Coordinates::setVerticalAccuracy(double v)
{
    setField(m_verticalAccuracy, v, &Coordinates::verticalAccuracyChanged);
}

Coordinates *Coordinates::clone() const
{
    auto *copy = new Coordinates(*this);
    QQmlEngine::setObjectOwnership(copy, QQmlEngine::JavaScriptOwnership);
    return copy;
}

Coordinates *makeQmlCoordinates(const tev::Coordinates &coordinates)
{
    auto *result = new Coordinates(coordinates);
    QQmlEngine::setObjectOwnership(result, QQmlEngine::JavaScriptOwnership);
    return result;
}

} // namespace Tarvune
