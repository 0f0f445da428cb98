#pragma once

// tev::ICoordinates: a WGS 84 position (shareable kind): latitude and longitude in degrees,
// altitude in metres, all doubles. Setters store what they are given; validity is a separate
// question (IsValid) that every area and caller asks. The invalid position is latitude and
// longitude 2147483647.0 with altitude 0 (what Clear leaves).
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/IList.h"
#include "tev/List.h"

namespace tev {

class ICoordinates;
class Coordinates;
template <> struct ListElement<ICoordinates>
{
    using Stored = Coordinates;
};

class ICoordinates : public IShared
{
public:
    virtual void Set(double latitude, double longitude, double altitude) = 0;
    virtual void Assign(const ICoordinates& other) = 0;
    // Both valid and every field within 0.000001 of the other's (a NaN is never equal).
    virtual bool IsEqual(const ICoordinates& other) const = 0;
    virtual double GetLatitude() const = 0;
    virtual void SetLatitude(double latitude) = 0;
    virtual double GetLongitude() const = 0;
    virtual void SetLongitude(double longitude) = 0;
    virtual double GetAltitude() const = 0;
    virtual void SetAltitude(double altitude) = 0;
    // -90.000001 < latitude < 90.000001 and -180.000001 < longitude < 180.000001.
    virtual bool IsValid() const = 0;
    // Metres on the ellipsoid; altitudes ignored.
    virtual double GetDistance(const ICoordinates& other) const = 0;
    // Degrees from this position towards other (0 north, clockwise); a point due west reads
    // near -90.
    virtual double GetAzimuth(const ICoordinates& other) const = 0;
    virtual int64_t GetReserved() const = 0;
    virtual void SetReserved(int64_t value) = 0;
    // This position at fraction (0..1) of the path's length: 0, or -15 for a fraction outside
    // [0, 1] or an empty path (nothing changes then).
    virtual int32_t SetOnPath(const IList<ICoordinates>& path, double fraction) = 0;
    // Makes the position invalid.
    virtual void Clear() = 0;
};

template <> struct ApiTraits<ICoordinates> : ApiTraitsBase<ICoordinates>
{
    static int32_t Create(ISdk& sdk, ICoordinates*& out) { return sdk.CreateCoordinates(out); }
    static void Assign(ICoordinates& target, const ICoordinates& source) { target.Assign(source); }
};

template <> struct ListFactory<ICoordinates>
{
    static int32_t Create(ISdk& sdk, IList<ICoordinates>*& out)
    {
        return sdk.CreateCoordinatesList(out);
    }
};

class Coordinates : public ApiObject<ICoordinates, true>
{
public:
    Coordinates() = default;
    ICoordinates* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Coordinates>;
};

} // namespace tev
