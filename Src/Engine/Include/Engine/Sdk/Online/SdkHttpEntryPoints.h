#pragma once

// The entry points through which the route object, the online search model, the map view's info
// tool and start-up reach the SDK's HTTP requests (SdkRequests.h): the registration of their two
// request kinds, cancellation by kind and key, the forwarding request entry points, and the
// writer of the integer window of the online search body.
//
// The requests go through the platform's pool, with the URL registry of the SDK's online services
// controller and the SDK's transfer statistics of type 1 as the hook. Without a started SDK the
// request entry points answer -24 (no service URL).
//
// Threads: main thread; the pool cancels under its own lock.

#include "Engine/Searching/SearchInput.h"
#include "Engine/Sdk/Online/PointQueryRequests.h"
#include "Engine/Sdk/Online/SdkRequests.h"

#include "Platform/IO/Stream.h"
#include "Platform/STL/stl_shared_ptr.h"

#include <cstdint>

namespace tevImpl {

// Registers kind 0x7000000 (routing) and then 0x6000000 (search) with the platform's pool: true
// only when both were new; the second is not tried when the first was not.
bool RegisterSdkHttpRequestKinds();

// Cancels every queued or running routing request of route (each completes with -3).
void CancelRoutingRequests(const zp::shared_ptr<http::IOnlineRouteTarget>& route);
// Cancels every search, contour and node-details request of key (the online search model's and
// the info tool's).
void CancelSearchRequests(const void* key);

class COnlineServicesController;

// The online services controller of the started SDK (null without one).
COnlineServicesController* GetSdkOnlineServicesController();

// The SDK's context of a request: the controller's registry, the platform's pool, the hook of
// type 1. m_Registry is null without a started SDK.
http::TSendContext GetSdkSendContext();

// http::RoutingRequest::CalculateRoute over the SDK's context; -24 without it.
int32_t CalculateRouteOnline(const zp::shared_ptr<http::IOnlineRouteTarget>& route,
                             const zp::shared_ptr<zp::BinMem>& body);
// http::SearchRequest::Search over the SDK's context; -24 without it.
int32_t SearchOnline(const TSearchInput& input, uint32_t mapVersion);

// The info tool's contour and node-details requests over the SDK's context: true when queued
// (false without a started SDK, or when the request could not be sent).
bool RequestContour(int32_t mapVersion, const zp::vector<uint32_t>& low,
                    const zp::vector<uint32_t>& high, const zp::vector<uint8_t>& flags,
                    zp::vector<uint32_t>* ringEnds, zp::vector<TWgsIntPoint>* points,
                    const void* owner, const http::TRequestCallbacks& callbacks);
bool RequestNodeDetails(int32_t mapVersion, const char16_t* text, int32_t longitude,
                        int32_t latitude, bool detail, const zp::TLanguageCode& first,
                        const zp::TLanguageCode& second,
                        const zp::shared_ptr<IPoiDetailsTarget>& target, const void* owner,
                        const http::TRequestCallbacks& callbacks);
bool RequestPoiDetails(int32_t mapVersion, int32_t longitude, int32_t latitude,
                       const http::TPoiKeys& keys, const zp::TLanguageCode& first,
                       const zp::TLanguageCode& second,
                       const zp::shared_ptr<IPoiDetailsTarget>& target, const void* owner,
                       const http::TRequestCallbacks& callbacks);

// The integer window of the search body: first, the count (end - first, 0 when end lies before
// first), extra, then values[first .. end) each as unsigned 32 bits; every number an unsigned
// LEB128 varint. False as soon as the stream refuses a byte. values holds at least end entries.
bool WriteIntegerWindow(zp::Stream& stream, const int32_t* values, int64_t first, int64_t end,
                        uint64_t extra);

} // namespace tevImpl
