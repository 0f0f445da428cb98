#pragma once

// tev::ITrafficEvent: one traffic incident or user roadblock (shareable kind): where it is, how
// long it is, the delay it causes (seconds; -1: the road is blocked), its texts and its icon.
// tev::IRouteTrafficEvent: the same incident as met along a route, with the route positions where
// it begins and ends. The traffic and navigation services fill them; the operations that talk to
// those services (previews, roadblock changes, landmarks of the ends) come with them.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/ICoordinates.h"
#include "tev/IGeographicArea.h"
#include "tev/IIcon.h"
#include "tev/IString.h"
#include "tev/List.h"

#include <cstdint>

namespace tev {

class ITrafficEvent;
class IRouteTrafficEvent;
class TrafficEvent;
class RouteTrafficEvent;

template <> struct ListElement<ITrafficEvent>
{
    using Stored = TrafficEvent;
};
template <> struct ListElement<IRouteTrafficEvent>
{
    using Stored = RouteTrafficEvent;
};

// The event class of a user roadblock.
constexpr int32_t KUserRoadblockClass = 100;

class ITrafficEvent : public IShared
{
public:
    // Copies the incident: image, position, area, description, length, delay, class, code, level,
    // event id and preview address. other must be an engine event.
    virtual void Assign(const ITrafficEvent& other) = 0;
    virtual bool IsRoadblock() const = 0;
    virtual int32_t GetDelay() const = 0;
    // Metres.
    virtual int32_t GetLength() const = 0;
    virtual const ICoordinates& GetCoordinates() const = 0;
    virtual const IRectangleGeographicArea& GetArea() const = 0;
    virtual const IString& GetDescription() const = 0;
    virtual int32_t GetEventClass() const = 0;
    virtual int32_t GetLevel() const = 0;
    virtual const IIcon& GetImage() const = 0;
    virtual const IString& GetPreviewUrl() const = 0;
    virtual bool IsUserRoadblock() const = 0;
};

class IRouteTrafficEvent : public ITrafficEvent
{
public:
    // Assign, then the route part: route distance, begin and end, their map references and the
    // asynchronous update holder (shared afterwards).
    virtual void AssignRouteEvent(const IRouteTrafficEvent& other) = 0;
    virtual int32_t GetRouteDistance() const = 0;
    virtual const ICoordinates& GetFrom() const = 0;
    virtual const ICoordinates& GetTo() const = 0;
};

template <> struct ApiTraits<ITrafficEvent> : ApiTraitsBase<ITrafficEvent>
{
    static int32_t Create(ISdk& sdk, ITrafficEvent*& out) { return sdk.CreateTrafficEvent(out); }
    static void Assign(ITrafficEvent& target, const ITrafficEvent& source)
    {
        target.Assign(source);
    }
};
template <> struct ApiTraits<IRouteTrafficEvent> : ApiTraitsBase<IRouteTrafficEvent>
{
    static int32_t Create(ISdk& sdk, IRouteTrafficEvent*& out)
    {
        return sdk.CreateRouteTrafficEvent(out);
    }
    static void Assign(IRouteTrafficEvent& target, const IRouteTrafficEvent& source)
    {
        target.AssignRouteEvent(source);
    }
};

template <> struct ListFactory<ITrafficEvent>
{
    static int32_t Create(ISdk& sdk, IList<ITrafficEvent>*& out)
    {
        return sdk.CreateTrafficEventList(out);
    }
};
template <> struct ListFactory<IRouteTrafficEvent>
{
    static int32_t Create(ISdk& sdk, IList<IRouteTrafficEvent>*& out)
    {
        return sdk.CreateRouteTrafficEventList(out);
    }
};

class TrafficEvent : public ApiObject<ITrafficEvent, true>
{
public:
    TrafficEvent() = default;
    ITrafficEvent* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<TrafficEvent>;
};

class RouteTrafficEvent : public ApiObject<IRouteTrafficEvent, true>
{
public:
    RouteTrafficEvent() = default;
    IRouteTrafficEvent* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<RouteTrafficEvent>;
};

} // namespace tev
