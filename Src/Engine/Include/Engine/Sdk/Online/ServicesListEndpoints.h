#pragma once

// Where the services list is fetched from: the endpoints of the release channels, the fallback
// endpoint and the fixed URL of the route-optimisation service (21). They are keys of section
// "[ONLINE]" of the settings store "default.ini" under the data root, read once when the
// controller is made; empty by default, and an empty endpoint sends no request.
//
//   SERVICESLISTPRODUCTION   release channel 0x10            "https://host" (no trailing '/')
//   SERVICESLISTALTERNATE    no channel given (0xFF)         "https://host"
//   SERVICESLISTEVALUATION   every other channel             "https://host"
//   SERVICESLISTFALLBACK     relay of the two fallback tries "https://host/" (trailing '/')
//   SERVICE21OVERRIDE        base URL of service 21          "https://host"
//
// Threads: main thread (the settings store is a main-thread object).

#include "Platform/Strings/StringA.h"

namespace tevImpl {

struct TServicesListEndpoints
{
    zp::StringA m_Production;
    zp::StringA m_Alternate;
    zp::StringA m_Evaluation;
    zp::StringA m_Fallback;
    zp::StringA m_RouteOptimisation;
};

// The keys of the settings store; a value that is not an "https://" URL of a host (or a
// fallback without its trailing '/') is dropped with a warning.
TServicesListEndpoints ReadServicesListEndpoints();

// Keeps value only when it is an acceptable endpoint: "https://" with a host, and ending in '/'
// exactly when trailingSlash.
bool IsAcceptableEndpoint(const char* value, bool trailingSlash);

} // namespace tevImpl
