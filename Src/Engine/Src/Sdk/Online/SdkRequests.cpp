#include "Engine/Sdk/Online/SdkRequests.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

namespace http {

namespace {

zp::HTTPConnectionPool* PoolOf(zp::HTTPConnectionPool* pool)
{
    return pool ? pool : zp::Platform::GetHttpPool();
}

// A route item against the one sent before it (null for the first).
bool WriteRouteItem(zp::StructEncoder& root, const tevImpl::TSearchRouteItem& item,
                    const tevImpl::TSearchRouteItem* previous)
{
    zp::StructEncoder nested;
    nested.SetParent(&root, 8);
    CBodyWriter w(nested);
    bool ok = w.U32(1, item.m_Key1);
    if (ok && (!previous || previous->m_Key2 != item.m_Key2))
        ok = w.U32(2, item.m_Key2);
    if (ok && (!previous || previous->m_Byte != item.m_Byte))
        ok = w.U8(3, item.m_Byte);
    ok = ok && w.U16(4, item.m_Flags);
    // Fields 5 to 8 carry the rectangle's values in the order 2nd, 1st, 4th, 3rd.
    static const int KOrder[4] = {1, 0, 3, 2};
    for (uint32_t f = 0; ok && f < 4; ++f) {
        const int32_t v = item.m_Rect[KOrder[f]];
        const int32_t base = previous ? previous->m_Rect[KOrder[f]] : 0;
        ok = w.Z32(5 + f,
                   static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(base)));
    }
    return ok && nested.Finish();
}

bool WriteIdList(zp::StructEncoder& root, const tevImpl::TSearchIdRange& ids)
{
    zp::BinMem scratch;
    zp::StructEncoder raw(&scratch);
    const uint64_t size = ids.m_Ids.size();
    const uint64_t first = ids.m_First;
    const uint64_t end = ids.m_End < size ? ids.m_End : size;
    // The count names what follows: only ids the list holds are sent, whatever the range claims.
    const uint64_t count = end > first ? end - first : 0;
    bool ok =
        raw.WriteVarint64(first) && raw.WriteVarint64(count) && raw.WriteVarint64(ids.m_Value);
    for (uint64_t i = first; ok && i < end; ++i)
        ok = raw.WriteVarint32(ids.m_Ids[i]);
    if (!ok)
        return false;
    scratch.SeekStart();
    return root.WriteBlobField(25, scratch);
}

} // namespace

int32_t SendRequest(const TSendContext& context, const zp::StringA& url,
                    const zp::shared_ptr<zp::BinMem>& body, zp::HttpEngineObserver* listener,
                    uint32_t group, const void* owner, zp::int32 timeoutSeconds)
{
    zp::HTTPConnectionPool* pool = PoolOf(context.m_Pool);
    zp::shared_ptr<zp::Stream> stream(body);
    if (body)
        body->SeekStart();
    if (!pool || !pool->DoRequest(url, stream, zp::HttpObserverRef(listener), group, owner, true,
                                  context.m_Transfer, timeoutSeconds, 0, false)) {
        delete listener;
        return -26;
    }
    return 0;
}

bool BuildSearchBody(const tevImpl::TSearchInput& in, uint32_t mapVersion, zp::BinMem& body)
{
    using tevImpl::TSearchInput;
    zp::StructEncoder root(&body);
    CBodyWriter w(root);
    bool ok = root.Begin() && w.U32(2, mapVersion) && w.U8(3, in.m_KindByte) &&
              w.U32(4, in.m_Longitude) && w.U32(5, in.m_Latitude);
    const uint8_t kind = in.m_KindByte & 0x0F;
    const char16_t* text = in.m_Text.GetPtr();
    switch (kind) {
    case TSearchInput::KArea:
        if (!in.m_Area)
            return false; // an area search without its area sends nothing
        ok = ok && w.U8(27, in.m_Area->GetKind());
        if (ok) {
            zp::StructEncoder area;
            area.SetParent(&root, 28);
            ok = in.m_Area->Encode(area) && area.Finish();
        }
        // Then as the text and around searches.
        [[fallthrough]];
    case TSearchInput::KText:
    case TSearchInput::KAround:
        ok = ok && w.Text(6, text) && w.U8(7, in.m_Options) && w.U8(29, in.m_KindPreference);
        break;
    case TSearchInput::KAlongRoute:
        ok = ok && w.Text(6, text) && w.U8(7, in.m_Options);
        for (uint64_t i = 0; ok && i < in.m_RouteItems.size(); ++i)
            ok = WriteRouteItem(root, in.m_RouteItems[i], i ? &in.m_RouteItems[i - 1] : nullptr);
        break;
    case TSearchInput::KAddressParent:
    case TSearchInput::KAddress:
        ok = ok && w.Text(6, text) && w.U8(7, in.m_Options) && w.U16(11, in.m_SubKind) &&
             w.U32(12, in.m_Values[0]) && w.U32(13, in.m_Values[1]) && w.U32(15, in.m_Values[2]) &&
             w.U32(16, in.m_Values[3]);
        break;
    default:
        return false;
    }
    return ok && w.U32(17, in.m_ThresholdDistance) && WriteIdList(root, in.m_Ids) &&
           w.U8(19, in.m_Flags) && w.Lang(20, in.m_FirstLanguage) &&
           w.Lang(21, in.m_SecondLanguage) && w.U16(22, in.m_MaxMatches) &&
           w.U8(26, in.m_PreferenceA) && w.U8(30, in.m_PreferenceB) && root.Finish();
}

zp::int32 SearchListener::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_Target && !m_Target->OnOnlineData(data, length) ? -6 : 0;
}

void SearchListener::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (!m_Target || code == -3)
        return;
    if (code == 0)
        m_Target->OnOnlineData(nullptr, 0);
    else
        m_Target->OnOnlineError(code);
}

int32_t SearchRequest::Search(const TSendContext& context, const tevImpl::TSearchInput& input,
                              uint32_t mapVersion)
{
    zp::StringA url;
    if (!context.m_Registry ||
        MakeRequestUrl(*context.m_Registry, tevImpl::KServiceSearch, KSearchPath, url) != 0)
        return -24;
    auto* listener = new SearchListener(input.m_Target);
    auto body = zp::make_shared<zp::BinMem>();
    if (!listener || !body) {
        delete listener;
        return -14;
    }
    if (!BuildSearchBody(input, mapVersion, *body)) {
        delete listener;
        return -26;
    }
    return SendRequest(context, url, body, listener, KSearchRequestGroup, input.m_Target, 0);
}

void SearchRequest::Cancel(const void* owner, zp::HTTPConnectionPool* pool)
{
    if (zp::HTTPConnectionPool* p = PoolOf(pool))
        p->CancelRequests(KSearchRequestGroup, false, owner, false, true);
}

zp::int32 RoutingListener::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_Route && m_Route->OnlineRouteResponseUpdated(data, length) ? 0 : -6;
}

void RoutingListener::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (m_Route)
        m_Route->OnlineRequestFinished(RouteStatusFromCode(code));
}

int32_t RoutingRequest::CalculateRoute(const TSendContext& context,
                                       const zp::shared_ptr<IOnlineRouteTarget>& route,
                                       const zp::shared_ptr<zp::BinMem>& body)
{
    zp::StringA url;
    if (!context.m_Registry ||
        MakeRequestUrl(*context.m_Registry, tevImpl::KServiceRouting, KRoutePath, url) != 0) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Routing service unavailable", "SDK",
               "http::RoutingRequest::CalculateRoute");
        return -24;
    }
    auto* listener = new RoutingListener(route);
    if (!listener)
        return -14;
    return SendRequest(context, url, body, listener, KRoutingRequestGroup, route.get(),
                       KRouteTimeoutSeconds);
}

void RoutingRequest::Cancel(const IOnlineRouteTarget* route, zp::HTTPConnectionPool* pool)
{
    if (zp::HTTPConnectionPool* p = PoolOf(pool))
        p->CancelRequests(KRoutingRequestGroup, false, route, false, true);
}

} // namespace http
