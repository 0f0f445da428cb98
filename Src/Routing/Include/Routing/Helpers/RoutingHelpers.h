#pragma once

// CCoordinate: a geographic position of a route request in degrees, with an optional altitude in
// metres and one validity bit per component. Integer positions are the map's WGS units of
// 1/3,200,000 degree as (x, y) = (longitude, latitude); conversions to them round half away from
// zero. Plain value: no lock; one thread at a time (the route calculation thread once a request
// is built).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Types.h"

namespace zp {

class ICoordinate : public zpAlloc
{
public:
    virtual ~ICoordinate() = default;

    virtual double GetLatitude() const = 0;
    // Asserts -90..90, then stores the value and sets the latitude bit even when it is out of
    // range: callers that must refuse such values check first.
    virtual void SetLatitude(double latitude) = 0;
    virtual double GetLongitude() const = 0;
    // Asserts -180..180, then stores and sets the longitude bit (see SetLatitude).
    virtual void SetLongitude(double longitude) = 0;
    virtual double GetAltitude() const = 0;
    virtual void SetAltitude(double altitude) = 0;
    // (lon, lat) x 3,200,000, each rounded half away from zero.
    virtual void GetIntPosition(Vec2<int32>& out) const = 0;
    // As GetIntPosition; out[2] is the altitude truncated toward zero.
    virtual void GetIntPosition3D(int32 out[3]) const = 0;
    // (lon, lat) x 3,200,000, unrounded.
    virtual void GetScaledPosition(Vec2<double>& out) const = 0;
    // (lon, lat) in degrees.
    virtual void GetDegrees(Vec2<double>& out) const = 0;
    virtual bool IsValid() const = 0;
    virtual bool HasAltitude() const = 0;
    // (lon, lat) in degrees; no range check.
    virtual void SetDegrees(const Vec2<double>& degrees) = 0;
    // Copies the three numbers; validity and altitude bits are only ever added, never cleared.
    virtual void Assign(const ICoordinate& source) = 0;
    // Assign, keeping this coordinate's altitude when it had one.
    virtual void AssignKeepAltitude(const ICoordinate& source) = 0;
    virtual void SetFromScaledPosition(const Vec2<double>& scaled) = 0;
    virtual void SetFromIntPosition(const Vec2<int32>& position) = 0;
    // Latitude, longitude and altitude compare equal (NaN never does).
    virtual bool IsEqual(const ICoordinate& other) const = 0;
    virtual bool IsNotEqual(const ICoordinate& other) const = 0;
};

class CCoordinate : public ICoordinate
{
public:
    static constexpr double KNoAltitude = -32640.0;
    static constexpr double KWgsUnitsPerDegree = 3200000.0;
    static constexpr uint8 KLatitudeSet = 1;
    static constexpr uint8 KLongitudeSet = 2;
    static constexpr uint8 KAltitudeSet = 4;

    CCoordinate() = default;
    CCoordinate(const CCoordinate&) = default;
    CCoordinate& operator=(const CCoordinate&) = default;

    // Degrees to integer WGS units, rounded half away from zero.
    static int32 ToWgsUnits(double degrees);

    double GetLatitude() const override { return m_dLatitude; }
    void SetLatitude(double latitude) override;
    double GetLongitude() const override { return m_dLongitude; }
    void SetLongitude(double longitude) override;
    double GetAltitude() const override { return m_dAltitude; }
    void SetAltitude(double altitude) override;
    void GetIntPosition(Vec2<int32>& out) const override;
    void GetIntPosition3D(int32 out[3]) const override;
    void GetScaledPosition(Vec2<double>& out) const override;
    void GetDegrees(Vec2<double>& out) const override;
    bool IsValid() const override;
    bool HasAltitude() const override { return (m_ucFlags & KAltitudeSet) != 0; }
    void SetDegrees(const Vec2<double>& degrees) override;
    void Assign(const ICoordinate& source) override;
    void AssignKeepAltitude(const ICoordinate& source) override;
    void SetFromScaledPosition(const Vec2<double>& scaled) override;
    void SetFromIntPosition(const Vec2<int32>& position) override;
    bool IsEqual(const ICoordinate& other) const override;
    bool IsNotEqual(const ICoordinate& other) const override { return !IsEqual(other); }

    uint8 GetFlags() const { return m_ucFlags; }

private:
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
    double m_dAltitude = KNoAltitude;
    uint8 m_ucFlags = 0;
};

} // namespace zp
