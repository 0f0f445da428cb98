#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"

#include "../SdkPrivateData.h"

#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/SdkHttpFrame.h"
#include "Engine/Sdk/Sdk.h"

#include "Platform/Utils/Platform.h"

#include "tev/Result.h"

namespace tevImpl {

namespace {

bool WriteVarint(zp::Stream& stream, uint64_t value)
{
    do {
        const uint8_t low = uint8_t(value & 0x7F);
        value >>= 7;
        if (!stream.Write(zp::uint8(value != 0 ? low | 0x80 : low)))
            return false;
    } while (value != 0);
    return true;
}

} // namespace

bool RegisterSdkHttpRequestKinds()
{
    return http::RegisterRequestGroups(zp::Platform::GetHttpPool());
}

void CancelRoutingRequests(const zp::shared_ptr<http::IOnlineRouteTarget>& route)
{
    http::RoutingRequest::Cancel(route.get());
}

void CancelSearchRequests(const void* key)
{
    http::SearchRequest::Cancel(key);
}

COnlineServicesController* GetSdkOnlineServicesController()
{
    SDK* sdk = SDK::GetInstance();
    TSdkPrivateData* data = sdk ? sdk->GetPrivateData() : nullptr;
    return data && data->m_sdkSettings ? data->m_sdkSettings->GetOnlineServicesController() : nullptr;
}

http::TSendContext GetSdkSendContext()
{
    http::TSendContext context;
    context.m_Pool = zp::Platform::GetHttpPool();
    COnlineServicesController* controller = GetSdkOnlineServicesController();
    if (!controller)
        return context;
    context.m_Registry = &controller->GetRegistry();
    context.m_Transfer = SDK::GetInstance()->GetDataTransferStatistics(0);
    return context;
}

int32_t CalculateRouteOnline(const zp::shared_ptr<http::IOnlineRouteTarget>& route,
                             const zp::shared_ptr<zp::BinMem>& body)
{
    const http::TSendContext context = GetSdkSendContext();
    if (!context.m_Registry)
        return tev::KNoConnection;
    return http::RoutingRequest::CalculateRoute(context, route, body);
}

int32_t SearchOnline(const TSearchInput& input, uint32_t mapVersion)
{
    const http::TSendContext context = GetSdkSendContext();
    if (!context.m_Registry)
        return tev::KNoConnection;
    return http::SearchRequest::Search(context, input, mapVersion);
}

bool RequestContour(int32_t mapVersion, const zp::vector<uint32_t>& low,
                    const zp::vector<uint32_t>& high, const zp::vector<uint8_t>& flags,
                    zp::vector<uint32_t>* ringEnds, zp::vector<TWgsIntPoint>* points,
                    const void* owner, const http::TRequestCallbacks& callbacks)
{
    const http::TSendContext context = GetSdkSendContext();
    return context.m_Registry && http::ContourRequest::GetContours(context, mapVersion, low, high,
                                                                   flags, ringEnds, points, owner,
                                                                   callbacks);
}

bool RequestNodeDetails(int32_t mapVersion, const char16_t* text, int32_t longitude,
                        int32_t latitude, bool detail, const zp::TLanguageCode& first,
                        const zp::TLanguageCode& second,
                        const zp::shared_ptr<IPoiDetailsTarget>& target, const void* owner,
                        const http::TRequestCallbacks& callbacks)
{
    const http::TSendContext context = GetSdkSendContext();
    return context.m_Registry &&
           http::NodeDetailsRequest::GetNodeDetails(context, mapVersion, text, longitude, latitude,
                                                    detail, first, second, target, owner, callbacks);
}

bool RequestPoiDetails(int32_t mapVersion, int32_t longitude, int32_t latitude,
                       const http::TPoiKeys& keys, const zp::TLanguageCode& first,
                       const zp::TLanguageCode& second,
                       const zp::shared_ptr<IPoiDetailsTarget>& target, const void* owner,
                       const http::TRequestCallbacks& callbacks)
{
    const http::TSendContext context = GetSdkSendContext();
    return context.m_Registry &&
           http::NodeDetailsRequest::GetPoiDetails(context, mapVersion, longitude, latitude, keys,
                                                   first, second, target, owner, callbacks);
}

bool WriteIntegerWindow(zp::Stream& stream, const int32_t* values, int64_t first, int64_t end,
                        uint64_t extra)
{
    const uint64_t count = end > first ? uint64_t(end - first) : 0;
    if (!WriteVarint(stream, uint64_t(first)) || !WriteVarint(stream, count) ||
        !WriteVarint(stream, extra))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!WriteVarint(stream, uint32_t(values[first + int64_t(i)])))
            return false;
    return true;
}

} // namespace tevImpl
