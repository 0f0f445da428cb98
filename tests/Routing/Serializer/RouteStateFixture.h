#pragma once

// A route state built by hand for the serializer's round trips: preferences, three waypoints, a
// route collection of two routes, the first with two segments (a road leg and a public-transport
// leg) whose elements carry guidance (manoeuvre point, road after it with names, signposts with
// two signs, public-transport base record with a time before 1970), links of every kind (names,
// text codes, a speed-limit interval list, altitudes, a link repeated by id, a kind-1 link with
// its two values, points west and south of 0/0) and a terrain profile; tickets on the route.
// Positions are built from integer map units, as the compact encoding sends them.
//
// ExpectSameState compares two states field by field, as far as the format carries them.

#include "Routing/Module/RouteStateVector.h"
#include "Routing/Serializer/RouteSerializer.h"

namespace rstest {

using namespace zp;

// An empty state with its preferences, waypoint data and route collection (no map tools).
shared_ptr<TRouteStateVector> MakeEmptyState();
// The full hand-made state; terrain profiles are made with sample step profileStep.
shared_ptr<TRouteStateVector> MakeRichState(uint16 profileStep);
// A point from integer map units (1/3,200,000 degree), with an altitude when it is not the
// "none" value.
CCoordinate Point(int32 lon, int32 lat, double altitude = CCoordinate::KNoAltitude);

void ExpectSameState(TRouteStateVector& expected, TRouteStateVector& actual);
void ExpectSameDescription(CRouteDescription& expected, CRouteDescription& actual,
                           const IRouteWaypointData::TWaypoints& expectedWaypoints,
                           const IRouteWaypointData::TWaypoints& actualWaypoints);

} // namespace rstest
