#pragma once

#include "tev/ICoordinates.h"

#include <QDataStream>
#include <QObject>

namespace Tarvune {

// The QML point: latitude and longitude in degrees (WGS 84), altitude in metres and the two
// accuracies; a NaN field is not set. Valid when latitude and longitude are both set. It keeps
// its own numbers and builds an SDK value only when an SDK call needs one. GUI thread only.
class Coordinates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY longitudeChanged)
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude NOTIFY altitudeChanged)
    Q_PROPERTY(double horizontalAccuracy READ horizontalAccuracy WRITE setHorizontalAccuracy
                   NOTIFY horizontalAccuracyChanged)
    Q_PROPERTY(double verticalAccuracy READ verticalAccuracy WRITE setVerticalAccuracy
                   NOTIFY verticalAccuracyChanged)

public:
    explicit Coordinates(QObject *parent = nullptr);
    // Takes the other's parent and its five numbers.
    Coordinates(const Coordinates &other);
    // Latitude, longitude and altitude of the SDK value; both accuracies 0.
    explicit Coordinates(const tev::Coordinates &coordinates, QObject *parent = nullptr);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double altitude() const { return m_altitude; }
    double horizontalAccuracy() const { return m_horizontalAccuracy; }
    double verticalAccuracy() const { return m_verticalAccuracy; }

    // The SDK value: starts as the SDK's empty point; only set fields are carried (the
    // accuracies never are).
    tev::Coordinates toSdkCoordinates() const;
    // Takes latitude, longitude and altitude from the SDK value, accuracies 0; emits nothing.
    void assign(const tev::Coordinates &coordinates);

    // All five fields equal (so two unset points are never equal).
    bool operator==(const Coordinates &other) const;

    friend QDataStream &operator<<(QDataStream &stream, const Coordinates &coordinates);
    friend QDataStream &operator>>(QDataStream &stream, Coordinates &coordinates);

signals:
    void latitudeChanged(double latitude);
    void longitudeChanged(double longitude);
    void altitudeChanged(double altitude);
    void horizontalAccuracyChanged(double horizontalAccuracy);
    void verticalAccuracyChanged(double verticalAccuracy);
    void validChanged();

public slots:
    Tarvune::Coordinates *atDistanceAndAzimuth(double distance, double azimuth,
                                               double distanceUp = 0);
    bool isValid() const;
    double distance(Tarvune::Coordinates *point) const;
    double azimuth(Tarvune::Coordinates *point) const;
    virtual void clear();
    void setLatitude(double latitude);
    void setLongitude(double longitude);
    void setAltitude(double altitude);
    void setHorizontalAccuracy(double horizontalAccuracy);
    void setVerticalAccuracy(double verticalAccuracy);
    Tarvune::Coordinates *clone() const;

private:
    // The setter rule: nothing when fuzzy-equal; else store, the field's signal, validChanged.
    void setField(double &field, double value, void (Coordinates::*changed)(double));

    double m_latitude;
    double m_longitude;
    double m_altitude;
    double m_horizontalAccuracy;
    double m_verticalAccuracy;
};

// A new point from the SDK value, without parent, owned by JavaScript.
Coordinates *makeQmlCoordinates(const tev::Coordinates &coordinates);

} // namespace Tarvune
