#pragma once

// tevImpl::CCoordinates, the engine's ICoordinates, and the conversions between public
// coordinates (double degrees) and the core's integer WGS points (Vec2<int>: x = longitude,
// y = latitude, in 1/3,200,000 degree).
//
// Stored form: three little-endian signed 32-bit values, latitude and longitude in units of
// 1e-7 degree and the altitude in millimetres (so every altitude within +-2147 km fits), each
// rounded half away from zero; a value outside the 32-bit range (or a NaN) is written as
// -2147483648.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/StreamSerializable.h"

#include "tev/ICoordinates.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Vectors/Vector2.h"

namespace tevImpl {

// Integer WGS units per degree.
constexpr double KWgsUnitsPerDegree = 3200000.0;
// The latitude and longitude of the invalid position.
constexpr double KInvalidDegrees = 2147483647.0;

// value rounded half away from zero; -2147483648 when the result does not fit 32 bits or value
// is a NaN.
zp::int32 RoundToInt32OrMin(double value);

class CCoordinates : public tev::ICoordinates, public zp::IStreamSerializable, public zp::zpAlloc
{
public:
    CCoordinates() = default;
    CCoordinates(double latitude, double longitude, double altitude)
        : m_latitude(latitude), m_longitude(longitude), m_altitude(altitude)
    {
    }
    CCoordinates(const zp::Vec2<zp::int32>& point, double altitude);
    explicit CCoordinates(const tev::ICoordinates& other) { Assign(other); }
    CCoordinates(const CCoordinates& other)
        : CCoordinates(other.m_latitude, other.m_longitude, other.m_altitude)
    {
    }
    CCoordinates& operator=(const CCoordinates&) = delete;

    void Set(double latitude, double longitude, double altitude) override;
    void Assign(const tev::ICoordinates& other) override;
    bool IsEqual(const tev::ICoordinates& other) const override;
    double GetLatitude() const override { return m_latitude; }
    void SetLatitude(double latitude) override { m_latitude = latitude; }
    double GetLongitude() const override { return m_longitude; }
    void SetLongitude(double longitude) override { m_longitude = longitude; }
    double GetAltitude() const override { return m_altitude; }
    void SetAltitude(double altitude) override { m_altitude = altitude; }
    bool IsValid() const override;
    double GetDistance(const tev::ICoordinates& other) const override;
    double GetAzimuth(const tev::ICoordinates& other) const override;
    int64_t GetReserved() const override { return 0; }
    void SetReserved(int64_t) override {}
    int32_t SetOnPath(const tev::IList<tev::ICoordinates>& path, double fraction) override;
    void Clear() override { MakeInvalid(); }
    virtual void MakeInvalid();

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

    // The integer point of this position.
    zp::Vec2<zp::int32> ToWgsPoint() const;

private:
    double m_latitude = KInvalidDegrees;
    double m_longitude = KInvalidDegrees;
    double m_altitude = 0.0;
};

// x = round(longitude x 3,200,000), y = round(latitude x 3,200,000), through the getters.
zp::Vec2<zp::int32> CoordinatesToWgsPoint(const tev::ICoordinates& coordinates);

} // namespace tevImpl
