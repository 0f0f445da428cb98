// The request part of a serialised route and its route collection: preferences, waypoint data
// and waypoints, coordinates, the collection and its routes with their public-transport part and
// tickets.

#include "Serializer/RouteSerializerImpl.h"

namespace zp {

namespace {

using CB = TRouteSerializerCallbacks;

} // namespace

void TRouteSerializerCallbacks::BindRequest()
{
    m_beginPreferences = Begin<CRoutePreferencesData>(this, &CB::BeginPreferences);
    m_setupPreferences = Setup<CRoutePreferencesData>(this, &CB::SetupPreferences);
    m_endPreferences = End<CRoutePreferencesData>(this, &CB::EndPreferences);
    m_beginWaypointData = Begin<CRouteWaypointData>(this, &CB::BeginWaypointData);
    m_setupWaypointData = Setup<CRouteWaypointData>(this, &CB::SetupWaypointData);
    m_endWaypointData = End<CRouteWaypointData>(this, &CB::EndWaypointData);
    m_beginWaypoint = Begin<WaypointPtr>(this, &CB::BeginWaypoint);
    m_setupWaypoint = Setup<WaypointPtr>(this, &CB::SetupWaypoint);
    m_endWaypoint = End<WaypointPtr>(this, &CB::EndWaypoint);
    m_beginCoordinate = Begin<CCoordinate>(this, &CB::BeginCoordinate);
    m_setupCoordinate = Setup<CCoordinate>(this, &CB::SetupCoordinate);
    m_endCoordinate = End<CCoordinate>(this, &CB::EndCoordinate);
    m_beginCollection = Begin<CRouteCollectionData>(this, &CB::BeginCollection);
    m_setupCollection = Setup<CRouteCollectionData>(this, &CB::SetupCollection);
    m_endCollection = End<CRouteCollectionData>(this, &CB::EndCollection);
    m_beginRoute = Begin<RoutePtr>(this, &CB::BeginRoute);
    m_setupRoute = Setup<RoutePtr>(this, &CB::SetupRoute);
    m_endRoute = End<RoutePtr>(this, &CB::EndRoute);
    m_beginTicket = Begin<PartPtr>(this, &CB::BeginTicket);
    m_setupTicket = Setup<PartPtr>(this, &CB::SetupTicket);
    m_endTicket = End<PartPtr>(this, &CB::EndTicket);
}

// --- Preferences: fields 2 to 16 in the order of the engine's members ---

bool TRouteSerializerCallbacks::BeginPreferences(CRoutePreferencesData& p, bool&)
{
    // Fields the record lacks keep the values the preferences hold.
    TPreferences& s = m_preferences;
    s.ucCalculationType = static_cast<uint8>(p.GetCalculationType());
    s.uiAuxiliaryIndex = static_cast<uint32>(p.GetAuxiliaryIndex());
    s.ucTransportMode = static_cast<uint8>(p.GetTransportMode());
    s.ucRouteType = static_cast<uint8>(p.GetRouteType());
    s.bAvoid[0] = p.GetAvoidMotorways();
    s.bAvoid[1] = p.GetAvoidFerries();
    s.bAvoid[2] = p.GetAvoidTollRoads();
    s.bTrackSearch = p.GetTrackSearchFlag();
    s.ucTrafficMode = static_cast<uint8>(p.GetTrafficMode());
    s.ucAvoidUnpaved = p.GetAvoidUnpavedRoads() ? 1 : 0;
    s.ucAvoidCarpool = p.GetAvoidCarpoolLanes() ? 1 : 0;
    s.ucAvoidTurnAround = p.GetAvoidTurnAround() ? 1 : 0;
    s.ullContextValue = static_cast<uint64>(p.GetContextValue());
    s.ucContextFlag = p.GetContextFlag();
    s.uiContextNumber = p.GetContextNumber();
    return true;
}

bool TRouteSerializerCallbacks::SetupPreferences(StructDecoder& d, CRoutePreferencesData&)
{
    TPreferences& s = m_preferences;
    return d.AddField(2, &s.ucCalculationType) && d.AddField(5, &s.uiAuxiliaryIndex) &&
           d.AddField(4, &s.ucTransportMode) && d.AddField(3, &s.ucRouteType) &&
           d.AddField(6, &s.bAvoid[0]) && d.AddField(7, &s.bAvoid[1]) &&
           d.AddField(8, &s.bAvoid[2]) && d.AddField(9, &s.bTrackSearch) &&
           d.AddField(10, &s.ucTrafficMode) && d.AddField(11, &s.ucAvoidUnpaved) &&
           d.AddField(12, &s.ucAvoidCarpool) && d.AddField(13, &s.ucAvoidTurnAround) &&
           d.AddField(14, &s.ullContextValue) && d.AddField(15, &s.ucContextFlag) &&
           d.AddField(16, &s.uiContextNumber);
}

bool TRouteSerializerCallbacks::EndPreferences(CRoutePreferencesData& p)
{
    const TPreferences& s = m_preferences;
    CRoutePreferencesModule module(p);
    module.SetCalculationType(static_cast<ERouteCalculationType>(s.ucCalculationType));
    module.SetAuxiliaryIndex(static_cast<int32>(s.uiAuxiliaryIndex));
    module.SetTransportMode(s.ucTransportMode);
    module.SetRouteType(s.ucRouteType);
    module.SetAvoidMotorways(s.bAvoid[0]);
    module.SetAvoidFerries(s.bAvoid[1]);
    module.SetAvoidTollRoads(s.bAvoid[2]);
    // A route read from a service always searches along its track.
    module.SetTrackSearchFlag(true);
    module.SetTrafficMode(s.ucTrafficMode);
    module.SetAvoidUnpavedRoads(s.ucAvoidUnpaved != 0);
    module.SetAvoidCarpoolLanes(s.ucAvoidCarpool != 0);
    module.SetAvoidTurnAround(s.ucAvoidTurnAround != 0);
    module.SetContext(static_cast<int64>(s.ullContextValue), s.ucContextFlag, s.uiContextNumber);
    p = module.GetData();
    return true;
}

// --- Waypoint data and waypoints ---

bool TRouteSerializerCallbacks::BeginWaypointData(CRouteWaypointData&, bool&)
{
    m_nWaypointTime = 0;
    return true;
}

bool TRouteSerializerCallbacks::SetupWaypointData(StructDecoder& d, CRouteWaypointData& w)
{
    w.GetWaypoints().clear();
    return d.AddField(1, &m_nWaypointTime) &&
           d.AddStructArray(2, &w.GetWaypoints(), m_setupWaypoint, m_endWaypoint,
                            m_beginWaypoint);
}

bool TRouteSerializerCallbacks::EndWaypointData(CRouteWaypointData& w)
{
    w.GetMatchTime() = m_nWaypointTime;
    return true;
}

bool TRouteSerializerCallbacks::BeginWaypoint(WaypointPtr& w, bool&)
{
    shared_ptr<CRouteWaypoint> waypoint = make_shared<CRouteWaypoint>(0);
    if (!waypoint)
        return false;
    // The scratch starts from a new waypoint's values.
    TWaypoint& s = m_waypoint;
    s.position = CCoordinate();
    s.matched = CCoordinate();
    s.sName.Set(u"");
    s.ullPresetLink = static_cast<uint64>(waypoint->GetPresetLinkId());
    s.uiCustomFlags = waypoint->GetCustomFlags();
    s.ucKind = static_cast<uint8>(waypoint->GetKind());
    s.ullLink = static_cast<uint64>(waypoint->GetLinkId());
    s.dLinkPosition = waypoint->GetLinkPosition();
    s.dHeading = waypoint->GetHeading();
    s.ucMatchValue = static_cast<uint8>(waypoint->m_nMatchValue);
    s.uiListIndex = static_cast<uint32>(waypoint->m_nListIndex);
    s.bFlagA = waypoint->GetFlagA();
    s.bFlagB = waypoint->GetFlagB();
    w = waypoint;
    return true;
}

bool TRouteSerializerCallbacks::SetupWaypoint(StructDecoder& d, WaypointPtr&)
{
    TWaypoint& s = m_waypoint;
    return d.AddStruct(1, &s.position, m_setupCoordinate, m_endCoordinate, m_beginCoordinate) &&
           d.AddStruct(5, &s.matched, m_setupCoordinate, m_endCoordinate, m_beginCoordinate) &&
           d.AddField(9, static_cast<StringWBase*>(&s.sName)) &&
           d.AddField(10, &s.ullPresetLink) && d.AddField(11, &s.uiCustomFlags) &&
           d.AddField(12, &s.ucKind) && d.AddField(13, &s.ullLink) &&
           d.AddField(14, &s.dLinkPosition) && d.AddField(15, &s.dHeading) &&
           d.AddField(16, &s.ucMatchValue) && d.AddField(17, &s.uiListIndex) &&
           d.AddField(18, &s.bFlagA) && d.AddField(19, &s.bFlagB);
}

bool TRouteSerializerCallbacks::EndWaypoint(WaypointPtr& w)
{
    CRouteWaypoint& waypoint = static_cast<CRouteWaypoint&>(*w);
    const TWaypoint& s = m_waypoint;
    waypoint.SetPosition(s.position);
    waypoint.SetMatchedPosition(s.matched);
    waypoint.SetName(s.sName);
    waypoint.SetPresetLinkId(static_cast<int64>(s.ullPresetLink));
    waypoint.ClearCustomFlags(0xFFFFFFFFu);
    waypoint.SetCustomFlags(s.uiCustomFlags);
    waypoint.SetKind(s.ucKind);
    waypoint.SetLinkId(static_cast<int64>(s.ullLink));
    waypoint.SetLinkPosition(s.dLinkPosition);
    waypoint.SetHeading(s.dHeading);
    waypoint.m_nMatchValue = s.ucMatchValue;
    waypoint.m_nListIndex = static_cast<int32>(s.uiListIndex);
    waypoint.SetFlagA(s.bFlagA);
    waypoint.SetFlagB(s.bFlagB);
    return true;
}

// --- Coordinate: latitude, longitude, altitude, flags ---

bool TRouteSerializerCallbacks::BeginCoordinate(CCoordinate& c, bool&)
{
    c = CCoordinate();
    m_coordinate = TCoordinate();
    return true;
}

bool TRouteSerializerCallbacks::SetupCoordinate(StructDecoder& d, CCoordinate&)
{
    TCoordinate& s = m_coordinate;
    return d.AddField(1, &s.dLatitude) && d.AddField(2, &s.dLongitude) &&
           d.AddField(3, &s.dAltitude) && d.AddField(4, &s.ucFlags);
}

bool TRouteSerializerCallbacks::EndCoordinate(CCoordinate& c)
{
    // The flags say which values are set; a value without its flag stays at its default.
    const TCoordinate& s = m_coordinate;
    c = CCoordinate();
    if (s.ucFlags & CCoordinate::KLatitudeSet)
        c.SetLatitude(s.dLatitude);
    if (s.ucFlags & CCoordinate::KLongitudeSet)
        c.SetLongitude(s.dLongitude);
    if (s.ucFlags & CCoordinate::KAltitudeSet)
        c.SetAltitude(s.dAltitude);
    return true;
}

// --- Route collection and routes ---

bool TRouteSerializerCallbacks::BeginCollection(CRouteCollectionData& c, bool&)
{
    m_nCollectionTime = 0;
    m_ucCollectionStatus = static_cast<uint8>(kRouteResultFailed);
    c.GetCompletionTime() = 0;
    c.SetResultCode(kRouteResultFailed);
    return true;
}

bool TRouteSerializerCallbacks::SetupCollection(StructDecoder& d, CRouteCollectionData& c)
{
    c.GetRoutes().clear();
    return d.AddField(1, &m_nCollectionTime) && d.AddField(2, &m_ucCollectionStatus) &&
           d.AddStructArray(3, &c.GetRoutes(), m_setupRoute, m_endRoute, m_beginRoute);
}

bool TRouteSerializerCallbacks::EndCollection(CRouteCollectionData& c)
{
    c.GetCompletionTime() = m_nCollectionTime;
    c.SetResultCode(m_ucCollectionStatus);
    return true;
}

bool TRouteSerializerCallbacks::BeginRoute(RoutePtr& r, bool&)
{
    shared_ptr<CBaseRoute> route = make_shared<CBaseRoute>(0, 0);
    if (!route)
        return false;
    m_ucRouteByte = 0;
    m_uiRouteValue = 0;
    m_uiRouteCostDifference = 0;
    r = route;
    return true;
}

bool TRouteSerializerCallbacks::SetupRoute(StructDecoder& d, RoutePtr& r)
{
    CBaseRoute& route = static_cast<CBaseRoute&>(*r);
    CPTRoute& pt = static_cast<CPTRoute&>(route.GetPTRoute());
    return d.AddField(1, &pt.m_bPresent) && d.AddField(2, &pt.m_usValue) &&
           d.AddField(3, static_cast<StringWBase*>(&pt.m_sText)) &&
           d.AddField(4, &pt.m_ucByte) &&
           d.AddFieldCast<uint64>(5, &route.m_nUniqueLinkId) &&
           d.AddField(6, &route.m_ucUniqueLinkDirection) &&
           d.AddField(11, &m_uiRouteCostDifference) && d.AddField(8, &m_ucRouteByte) &&
           d.AddField(7, &m_uiRouteValue) &&
           d.AddStruct(9, &route.GetDescription(), m_setupDescription, m_endDescription) &&
           d.AddStructArray(10, &pt.m_arrParts, m_setupTicket, m_endTicket, m_beginTicket);
}

bool TRouteSerializerCallbacks::EndRoute(RoutePtr& r)
{
    CBaseRoute& route = static_cast<CBaseRoute&>(*r);
    route.SetAllowedCostDifference(m_uiRouteCostDifference);
    route.SetCreationValues(m_ucRouteByte, m_uiRouteValue);
    return true;
}

// --- Tickets: text and opaque data ---

bool TRouteSerializerCallbacks::BeginTicket(PartPtr& t, bool&)
{
    shared_ptr<CPTBuyTicketData> ticket = make_shared<CPTBuyTicketData>();
    if (!ticket)
        return false;
    m_ticketBytes.SetSize(0);
    t = ticket;
    return true;
}

bool TRouteSerializerCallbacks::SetupTicket(StructDecoder& d, PartPtr& t)
{
    CPTBuyTicketData& ticket = static_cast<CPTBuyTicketData&>(*t);
    return d.AddField(1, static_cast<StringABase*>(&ticket.m_sText)) &&
           d.AddField(2, &m_ticketBytes);
}

bool TRouteSerializerCallbacks::EndTicket(PartPtr& t)
{
    CPTBuyTicketData& ticket = static_cast<CPTBuyTicketData&>(*t);
    const uint64 n = static_cast<uint64>(m_ticketBytes.GetSize());
    ticket.m_data.clear();
    if (n == 0)
        return true;
    if (!ticket.m_data.resize(n)) {
        ticket.m_data.clear_alloc_failed();
        return false;
    }
    std::memcpy(ticket.m_data.data(), m_ticketBytes.GetData(), n);
    return true;
}

} // namespace zp
