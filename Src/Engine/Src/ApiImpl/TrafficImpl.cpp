#include "Engine/ApiImpl/TrafficImpl.h"

#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/SdkFactories.h"

namespace tevImpl {

void CTrafficEvent::Reset()
{
    m_image.SetId(KDefaultIcon);
    m_position.MakeInvalid();
    m_from.MakeInvalid();
    m_to.MakeInvalid();
    const CRectangleGeographicArea empty;
    m_area.Assign(empty);
    m_description.Set(u"", 0);
    m_previewUrl.Set(u"", 0);
    m_delay = 0;
    m_length = 0;
    m_routeDistance = 0;
    m_class = 0;
    m_code = 0;
    m_level = KDefaultLevel;
    m_eventId = -1;
    m_routeA = 0;
    m_routeB = -1;
    m_routeC = 0;
    m_fromRef[0] = m_fromRef[1] = 0;
    m_toRef[0] = m_toRef[1] = 0;
    // A holder shared with another event stays with it: this event gets one of its own.
    if (!m_updates || m_updates.use_count() >= 2)
        m_updates = zp::make_shared<UpdateHolder>();
}

void CTrafficEvent::Assign(const tev::ITrafficEvent& other)
{
    if (&other == this)
        return;
    // The event code and id are no interface values: other is an engine event (the only kind).
    const auto& source = static_cast<const CTrafficEvent&>(other);
    m_image.Assign(other.GetImage());
    m_position.Assign(other.GetCoordinates());
    m_area.Assign(other.GetArea());
    m_description.Set(other.GetDescription());
    m_length = other.GetLength();
    m_delay = other.GetDelay();
    m_class = other.GetEventClass();
    m_code = source.m_code;
    m_level = other.GetLevel();
    m_eventId = source.m_eventId;
    m_previewUrl.Set(other.GetPreviewUrl());
}

void CTrafficEvent::AssignRouteEvent(const tev::IRouteTrafficEvent& other)
{
    if (&other == this)
        return;
    const auto& source = static_cast<const CTrafficEvent&>(other);
    Assign(other);
    m_routeDistance = other.GetRouteDistance();
    m_from.Assign(other.GetFrom());
    m_to.Assign(other.GetTo());
    m_routeA = source.m_routeA;
    m_routeB = source.m_routeB;
    m_routeC = source.m_routeC;
    m_fromRef[0] = source.m_fromRef[0];
    m_fromRef[1] = source.m_fromRef[1];
    m_toRef[0] = source.m_toRef[0];
    m_toRef[1] = source.m_toRef[1];
    // Both events complete asynchronous updates through the same holder from now on.
    m_updates = source.m_updates;
}

using CTrafficEventList = CObjListImpl<tev::ITrafficEvent, CTrafficEvent, tev::TrafficEvent>;
using CRouteTrafficEventList =
    CObjListImpl<tev::IRouteTrafficEvent, CTrafficEvent, tev::RouteTrafficEvent>;

int32_t CSdkFactories::CreateTrafficEvent(tev::ITrafficEvent*& out)
{
    tev::IRouteTrafficEvent* event = nullptr;
    const int32_t code = MakeObject<CTrafficEvent>(event);
    out = event;
    return code;
}

int32_t CSdkFactories::CreateRouteTrafficEvent(tev::IRouteTrafficEvent*& out)
{
    return MakeObject<CTrafficEvent>(out);
}

int32_t CSdkFactories::CreateTrafficEventList(tev::IList<tev::ITrafficEvent>*& out)
{
    return MakeObject<CTrafficEventList>(out);
}

int32_t CSdkFactories::CreateRouteTrafficEventList(tev::IList<tev::IRouteTrafficEvent>*& out)
{
    return MakeObject<CRouteTrafficEventList>(out);
}

} // namespace tevImpl
