#pragma once

// The request model of a route calculation in one include: coordinates, waypoints and match
// information, route preferences, route-calculation links, charging data, the route state
// vector and calculated routes.

#include "Routing/Helpers/RoutingHelpers.h"
#include "Routing/Module/EVChargingData.h"
#include "Routing/Module/RCLink.h"
#include "Routing/Module/RoutePreferences.h"
#include "Routing/Module/RouteStateVector.h"
#include "Routing/Module/RouteWaypoint.h"
