#pragma once

// Geographic areas (shareable kind): regions of the globe for searches, map views, downloads and
// overlays. Four kinds answer containment, a bounding rectangle, a centre, equality, emptiness
// and conversion into another kind (the target's type selects it; -4 for a pair that has no
// conversion). Positions are tev::ICoordinates; containment is inclusive on edges and never
// wraps across the 180th meridian.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/ICoordinates.h"
#include "tev/IList.h"
#include "tev/List.h"

#include <cstdint>

namespace tev {

enum EGeographicAreaType : int32_t {
    Undefined = 0,
    Circle = 1,
    Rectangle = 2,
    Polygon = 3,
    TileCollection = 4,
};

class IRectangleGeographicArea;
class ICircleGeographicArea;
class IPolygonGeographicArea;
class CircleGeographicArea;
class RectangleGeographicArea;
class PolygonGeographicArea;

template <> struct ListElement<ICircleGeographicArea>
{
    using Stored = CircleGeographicArea;
};
template <> struct ListElement<IRectangleGeographicArea>
{
    using Stored = RectangleGeographicArea;
};
template <> struct ListElement<IPolygonGeographicArea>
{
    using Stored = PolygonGeographicArea;
};

class IGeographicArea : public IShared
{
public:
    virtual int32_t GetType() const = 0;
    virtual bool Contains(const ICoordinates& position) const = 0;
    virtual void GetBoundingBox(IRectangleGeographicArea& out) const = 0;
    virtual void GetCenterPoint(ICoordinates& out) const = 0;
    virtual bool IsEqual(const IGeographicArea& other) const = 0;
    virtual bool IsEmpty() const = 0;
    // 0, or -4 (target unchanged) when this kind cannot become the target's kind.
    virtual int32_t ConvertTo(IGeographicArea& target) const = 0;
};

// A circle: a centre and a radius in metres.
class ICircleGeographicArea : public IGeographicArea
{
public:
    virtual void Assign(const ICircleGeographicArea& other) = 0;
    virtual void SetCenter(const ICoordinates& center) = 0;
    virtual uint32_t GetRadius() const = 0;
    virtual void SetRadius(uint32_t metres) = 0;
};

// A rectangle between two corners; normalised, the top-left corner carries the greatest
// latitude and the smallest longitude (setters do not enforce it).
class IRectangleGeographicArea : public IGeographicArea
{
public:
    virtual void Assign(const IRectangleGeographicArea& other) = 0;
    virtual void GetTopLeft(ICoordinates& out) const = 0;
    virtual void SetTopLeft(const ICoordinates& corner) = 0;
    virtual void GetBottomRight(ICoordinates& out) const = 0;
    virtual void SetBottomRight(const ICoordinates& corner) = 0;
    // halfWidth and halfHeight in metres about center.
    virtual void SetAround(const ICoordinates& center, double halfWidth, double halfHeight) = 0;
    virtual void SetBounds(double minLatitude, double maxLatitude, double minLongitude,
                           double maxLongitude) = 0;
    virtual bool Intersects(const IRectangleGeographicArea& other) const = 0;
    virtual bool ContainsRectangle(const IRectangleGeographicArea& other) const = 0;
    // The common part, or both corners invalid when the two do not meet.
    virtual void IntersectWith(const IRectangleGeographicArea& other) = 0;
    virtual void UniteWith(const IRectangleGeographicArea& other) = 0;
};

// A closed ring of vertices (longitude, latitude); the constructor from a list closes it.
class IPolygonGeographicArea : public IGeographicArea
{
public:
    virtual void Assign(const IPolygonGeographicArea& other) = 0;
    // Appends one element per vertex (the list is not cleared first).
    virtual void GetCoordinates(IList<ICoordinates>& out) const = 0;
    virtual void SetCoordinates(const IList<ICoordinates>& coordinates) = 0;
};

// Map tiles of the deepest level, by identifier, in ascending order.
class ITilesCollectionGeographicArea : public IGeographicArea
{
public:
    virtual void Assign(const ITilesCollectionGeographicArea& other) = 0;
};

template <> struct ApiTraits<ICircleGeographicArea> : ApiTraitsBase<ICircleGeographicArea>
{
    static int32_t Create(ISdk& sdk, ICircleGeographicArea*& out)
    {
        return sdk.CreateCircleArea(out);
    }
    static void Assign(ICircleGeographicArea& target, const ICircleGeographicArea& source)
    {
        target.Assign(source);
    }
};

template <> struct ApiTraits<IRectangleGeographicArea> : ApiTraitsBase<IRectangleGeographicArea>
{
    static int32_t Create(ISdk& sdk, IRectangleGeographicArea*& out)
    {
        return sdk.CreateRectangleArea(out);
    }
    static void Assign(IRectangleGeographicArea& target, const IRectangleGeographicArea& source)
    {
        target.Assign(source);
    }
};

template <> struct ApiTraits<IPolygonGeographicArea> : ApiTraitsBase<IPolygonGeographicArea>
{
    static int32_t Create(ISdk& sdk, IPolygonGeographicArea*& out)
    {
        return sdk.CreatePolygonArea(out);
    }
    static void Assign(IPolygonGeographicArea& target, const IPolygonGeographicArea& source)
    {
        target.Assign(source);
    }
};

template <>
struct ApiTraits<ITilesCollectionGeographicArea> : ApiTraitsBase<ITilesCollectionGeographicArea>
{
    static int32_t Create(ISdk& sdk, ITilesCollectionGeographicArea*& out)
    {
        return sdk.CreateTilesCollectionArea(out);
    }
    static void Assign(ITilesCollectionGeographicArea& target,
                       const ITilesCollectionGeographicArea& source)
    {
        target.Assign(source);
    }
};

template <> struct ListFactory<ICircleGeographicArea>
{
    static int32_t Create(ISdk& sdk, IList<ICircleGeographicArea>*& out)
    {
        return sdk.CreateCircleAreaList(out);
    }
};
template <> struct ListFactory<IRectangleGeographicArea>
{
    static int32_t Create(ISdk& sdk, IList<IRectangleGeographicArea>*& out)
    {
        return sdk.CreateRectangleAreaList(out);
    }
};
template <> struct ListFactory<IPolygonGeographicArea>
{
    static int32_t Create(ISdk& sdk, IList<IPolygonGeographicArea>*& out)
    {
        return sdk.CreatePolygonAreaList(out);
    }
};

#define TEV_AREA_WRAPPER(Wrapper, Interface)                                                       \
    class Wrapper : public ApiObject<Interface, true>                                              \
    {                                                                                              \
    public:                                                                                        \
        Wrapper() = default;                                                                       \
        Interface* operator->() const { return m_impl; }                                           \
                                                                                                   \
        using ApiObject::ApiObject;                                                                \
        friend class ApiRef<Wrapper>;                                                              \
    };

TEV_AREA_WRAPPER(CircleGeographicArea, ICircleGeographicArea)
TEV_AREA_WRAPPER(RectangleGeographicArea, IRectangleGeographicArea)
TEV_AREA_WRAPPER(PolygonGeographicArea, IPolygonGeographicArea)
TEV_AREA_WRAPPER(TilesCollectionGeographicArea, ITilesCollectionGeographicArea)

#undef TEV_AREA_WRAPPER

} // namespace tev
