// The online services controller: construction, the services-list request and its reply, the
// attempt machine and the list processing. The network side (permission, connection reports,
// proxies) and the request-monitor hooks are in OnlineServicesNetwork.cpp.

#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Engine/ApiImpl/PostToMain.h"
#include "Engine/Sdk/Online/ServiceSpecificData.h"

#include "DBReader/MapDBReader.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/StructEncoder.h"
#include "Platform/Strings/DString.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace tevImpl {

namespace {

const char KFullListHeader[] = "If-None-Match: \"0\"";
const char KListPath[] = "/services_list";
constexpr int32_t KRetryDelayMs = 5000;

#define CTRL_LOG(level, function, format, ...)                                                     \
    ZP_LOG(level, format, "SDK", "COnlineServicesController::" function, ##__VA_ARGS__)

class CMainPoster : public IMainThreadPoster
{
public:
    bool Post(int32_t delayMs, const zp::procedure<void>& proc, const void* owner) override
    {
        return PostToMainThread(TEV_HERE, delayMs, proc, owner);
    }
    void Cancel(const void* owner) override { zp::CancelTimersOf(owner); }
};

// An ETag goes back inside a header line: one with control characters is not used.
bool IsUsableEtag(const zp::StringA& etag)
{
    if (etag.GetLength() == 0)
        return false;
    for (const char* p = etag.GetPtr(); *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return true;
}

} // namespace

IMainThreadPoster* IMainThreadPoster::Main()
{
    static CMainPoster poster;
    return &poster;
}

zp::shared_ptr<COnlineServicesController>
COnlineServicesController::Create(IOnlineServiceRestrictionStateListener* owner,
                                  const TServicesListEndpoints& endpoints,
                                  IMainThreadPoster* poster, zp::HTTPConnectionPool* pool)
{
    auto controller = zp::make_shared<COnlineServicesController>(owner, endpoints, poster, pool);
    if (controller)
        controller->m_Self = controller;
    return controller;
}

COnlineServicesController::COnlineServicesController(IOnlineServiceRestrictionStateListener* owner,
                                                     const TServicesListEndpoints& endpoints,
                                                     IMainThreadPoster* poster,
                                                     zp::HTTPConnectionPool* pool)
    : m_Registry(this), m_Owner(nullptr), m_Poster(poster ? poster : IMainThreadPoster::Main()),
      m_Pool(pool ? pool : zp::Platform::GetHttpPool()),
      m_Reply(zp::make_shared<CServicesListDecoder>()), m_Decoder(m_Reply)
{
    m_Endpoints = endpoints;
    m_Registry.SetNetworkType(1);
    m_Registry.SetRequestHeader(KFullListHeader);
    m_Registry.SetFallbackBase(endpoints.m_Fallback.GetPtr());
    if (m_Reply)
        m_Reply->m_FallbackBase = endpoints.m_Fallback;
    if (m_Pool) {
        m_Pool->RegisterGroup(KServicesListRequestGroup);
        m_Pool->RegisterGroup(KCredentialsRequestGroup);
    }
    if (endpoints.m_RouteOptimisation.GetLength() != 0)
        m_Registry.SetServiceURLOverride(KServiceRouteOptimisation,
                                         endpoints.m_RouteOptimisation.GetPtr());
    if (m_Pool)
        m_Pool->SetRequestMonitor(this);
    // The transfer statistics ask this controller for the network kind and its listener.
    SetTransferContext(this, m_Poster);
    // Every service starts not connected, the map-data services also expired; the owner is
    // attached afterwards, so these first flags tell nobody.
    for (int32_t s = 0; s < CServiceRegistry::KServiceCount; ++s)
        m_Registry.SetServiceRestriction(s, KRestrictNotConnected, true);
    m_Registry.SetMapDataExpired(true);
    m_Owner = owner;
}

COnlineServicesController::~COnlineServicesController()
{
    ClearTransferContext(this);
    if (m_Pool) {
        // The monitor of every request leaves only while none runs.
        m_Pool->CancelRequests(0, true, nullptr, true, true);
        if (m_Pool->GetRequestMonitor() == this)
            m_Pool->SetRequestMonitor(nullptr);
    }
    m_Poster->Cancel(this);
    tev::Listener<tev::INetworkProvider> provider;
    {
        zp::ScopedLock lock(m_MiscLock);
        provider = m_NetworkProvider;
    }
    if (auto p = provider.Resolve())
        p->SetListener(nullptr);
    m_Registry.SetState(Disconnected);
    PublishHostState();
}

tev::ITransferStatistics* COnlineServicesController::GetServiceGroupStatistics(int32_t group)
{
    if (group < 0 || group >= KServiceGroups)
        return nullptr;
    if (!m_GroupStatistics[group])
        m_GroupStatistics[group].reset(
            TOffboardServicesGroupDataTransferStatistics::CreateForGroup(group));
    return m_GroupStatistics[group].get();
}

void COnlineServicesController::Post(int32_t delayMs, void (COnlineServicesController::*member)())
{
    zp::weak_ptr<COnlineServicesController> weak = m_Self;
    m_Poster->Post(delayMs, zp::procedure<void>([weak, member]() {
                       if (zp::shared_ptr<COnlineServicesController> self = weak.Lock())
                           (self.get()->*member)();
                   }),
                   this);
}

void COnlineServicesController::PostedRequest()
{
    RequestServicesList();
}

uint32_t COnlineServicesController::ReleaseChannel() const
{
    return (zp::Platform::GetAppVariant() >> 16) & 0xFF;
}

zp::StringA COnlineServicesController::GetClientId() const
{
    const char* id = zp::System::GetUniqueId();
    return zp::StringA(id ? id : "");
}

zp::StringA COnlineServicesController::GetServicesListEndpoint()
{
    const uint32_t channel = ReleaseChannel();
    zp::ScopedLock lock(m_MiscLock);
    zp::StringA endpoint;
    endpoint = channel == 0x10   ? m_Endpoints.m_Production
               : channel == 0xFF ? m_Endpoints.m_Alternate
                                 : m_Endpoints.m_Evaluation;
    return endpoint;
}

zp::StringA COnlineServicesController::ChooseListUrl()
{
    const zp::StringA endpoint = GetServicesListEndpoint();
    const int32_t attempt = m_AttemptState.load();
    zp::StringA url;
    bool fallback = false;
    {
        zp::ScopedLock lock(m_MiscLock);
        if (m_ServicesListURL.GetLength() != 0) {
            url = m_ServicesListURL;
        } else if ((attempt == 3 || attempt == 4) && m_Endpoints.m_Fallback.GetLength() != 0 &&
                   endpoint.GetLength() != 0) {
            // The relay gets the endpoint's host as its first path segment.
            const char* host = std::strstr(endpoint.GetPtr(), "://") + 3;
            const char* end = std::strchr(host, '/');
            url = m_Endpoints.m_Fallback;
            url.Append(host, end ? static_cast<zp::int32>(end - host) : -1);
            fallback = true;
        } else {
            url = endpoint;
        }
    }
    if (m_Reply)
        m_Reply->m_bUseFallback = fallback;
    if (url.GetLength() != 0)
        url += KListPath;
    return url;
}

int32_t COnlineServicesController::RequestServicesList()
{
    if (!m_Pool || !m_Reply)
        return GetState();
    // Claims the send: callers on the main and the provider's thread never both send.
    int32_t idle = Idle;
    if (!m_Registry.CompareAndSetState(idle, Requesting))
        return GetState();
    CTRL_LOG(zp::Log::Info, "RequestServicesList", "<%s><%s> Request services list");
    auto body = zp::make_shared<zp::BinMem>();
    bool encoded = body != nullptr;
    if (encoded) {
        zp::StructEncoder root(body.get());
        encoded = root.Begin() && root.WriteUnsignedField(1, zp::Platform::GetAppVariantId()) &&
                  root.Finish();
    }
    if (!encoded) {
        m_Registry.SetState(Idle);
        return GetState();
    }
    body->SeekStart();
    // One list request at a time: the previous one has ended before the record is touched. A
    // failure of it that ended meanwhile set the state back to idle: requesting again.
    m_Pool->CancelRequests(KServicesListRequestGroup, false, nullptr, true, true);
    int32_t state = m_Registry.GetState();
    while (state != Disconnected && !m_Registry.CompareAndSetState(state, Requesting)) {
    }
    if (state == Disconnected)
        return state; // the network failed meanwhile
    const zp::StringA url = ChooseListUrl();
    if (url.GetLength() == 0) {
        // No endpoint configured: nothing is sent, ever.
        m_Registry.SetState(Idle);
        return GetState();
    }
    if (!m_Pool->DoRequest(url, zp::shared_ptr<zp::Stream>(body), zp::HttpObserverRef(this),
                           KServicesListRequestGroup, nullptr, false, nullptr, 0, 0, false))
        m_Registry.SetState(Idle);
    return GetState();
}

void COnlineServicesController::HttpHeaderReceived(zp::HttpEngineHeader* header)
{
    m_Decoder.Reset();
    const int32_t status = header->GetStatusCode();
    m_LastHttpStatus.store(status);
    if (status == 200 || status == 304) {
        const zp::StringA etag = header->GetValue("ETAG");
        if (IsUsableEtag(etag)) {
            zp::StringA line("If-None-Match: \"");
            line += etag.GetPtr();
            line += "\"";
            SetHeader(line.GetPtr());
        }
        return;
    }
    CTRL_LOG(zp::Log::Error, "HttpHeaderReceived", "<%s><%s> HTTP error: %u",
             static_cast<uint32_t>(status));
    // Names only: values may carry session data.
    for (uint32_t i = 0; i < header->GetCount(); ++i)
        CTRL_LOG(zp::Log::Error, "HttpHeaderReceived", "<%s><%s> Response header: %s",
                 header->GetName(i).GetPtr());
}

zp::int32 COnlineServicesController::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    if (m_LastHttpStatus.load() == 200) {
        zp::BinMem piece(data, length, false);
        if (zp::StructDecoder::DecodeAll(m_Decoder, piece) == 1) {
            CTRL_LOG(zp::Log::Error, "HttpDataReceived",
                     "<%s><%s> Error decoding services list response");
            return -15;
        }
        return 0;
    }
    // The body of an error reply is not logged: only its size.
    CTRL_LOG(zp::Log::Error, "HttpDataReceived", "<%s><%s> Services list dump: %u bytes", length);
    return 0;
}

int32_t COnlineServicesController::NextAttemptState(int32_t attempt, int32_t code,
                                                    bool canUseFallback, uint32_t channel,
                                                    bool haveHttpProxy, int32_t& delayMs)
{
    delayMs = KRetryDelayMs;
    if (code != -42 && code != -24 && code != -1)
        return 0;
    switch (attempt) {
    case 0:
        delayMs = 0;
        return 1;
    case 1:
        if ((code == -42 || code == -1) && canUseFallback) {
            delayMs = 0;
            return 3;
        }
        return 2;
    case 3:
        delayMs = 0;
        return 4;
    case 4:
        // The proxy attempts tunnel TLS through an HTTP proxy: without one they are skipped.
        if (channel == 0xFF || !haveHttpProxy)
            return 2;
        delayMs = 0;
        return 5;
    case 5:
        delayMs = 0;
        return 6;
    default:
        return 2;
    }
}

void COnlineServicesController::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (code == -3)
        return;
    if (code == 0) {
        CTRL_LOG(zp::Log::Info, "HttpRequestCompleted", "<%s><%s> Services list finished");
        // The record stays with the decoder (a 304 keeps it); processing gets a copy.
        auto snapshot = zp::make_shared<TServicesMap>();
        if (snapshot && m_Reply)
            *snapshot = m_Reply->m_Services;
        zp::weak_ptr<COnlineServicesController> weak = m_Self;
        m_Poster->Post(0, zp::procedure<void>([weak, snapshot]() {
                           zp::shared_ptr<COnlineServicesController> self = weak.Lock();
                           if (self && snapshot)
                               self->ProcessList(*snapshot);
                       }),
                       this);
        return;
    }
    bool canUseFallback;
    bool haveHttpProxy;
    {
        zp::ScopedLock lock(m_MiscLock);
        canUseFallback =
            m_ServicesListURL.GetLength() == 0 && m_Endpoints.m_Fallback.GetLength() != 0;
        haveHttpProxy = m_HttpProxy.m_Type == 1 && !m_HttpProxy.m_Host.empty();
    }
    int32_t delayMs = 0;
    m_AttemptState.store(NextAttemptState(m_AttemptState.load(), code, canUseFallback,
                                          ReleaseChannel(), haveHttpProxy, delayMs));
    PublishHostState();
    // A network failure meanwhile leaves the controller disconnected: no retry then.
    int32_t requesting = Requesting;
    if (!m_Registry.CompareAndSetState(requesting, Idle))
        return;
    SetHeader(KFullListHeader);
    Post(delayMs, &COnlineServicesController::PostedRequest);
}

zp::StringA COnlineServicesController::GetRequestHeader(zp::StringA& out, zp::uint32)
{
    out = m_Registry.GetRequestHeader();
    return out;
}

bool COnlineServicesController::WantsTransferTrace()
{
    const int32_t attempt = m_AttemptState.load();
    return attempt == 1 || attempt == 4 || attempt == 6;
}

void COnlineServicesController::ProcessList(const TServicesMap& services)
{
    // A disconnection or a newer request since the completion makes this list stale.
    if (GetState() != Requesting)
        return;
    m_Registry.SetServices(services);
    for (int32_t s = 0; s < CServiceRegistry::KServiceCount; ++s)
        m_Registry.SetServiceRestriction(s, KRestrictNotConnected, false);
    // Service-specific data in ascending service order: the map service (against the installed
    // road map version of the world map, 0 without one), the content store (waits for the
    // content store), the credentials service.
    const zp::shared_ptr<DBReader::CDBReader> worldMap = DBReader::CDBReader::GetInstance();
    if (!ProcessMapService(worldMap ? worldMap->GetMapVersion() : 0)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Fail to parse map service specific data !", "SDK",
               "COnlineServicesController::HttpRequestCompleted::<lambda>::operator ()");
        return;
    }
    ProcessCredentialsService();
    m_RequestedContentTypes.store(0);
    ZP_LOG(zp::Log::Info,
           "<Engine><COnlineServicesController::HttpRequestCompleted> status = connected");
    ReportConnectionState(true);
    int32_t requesting = Requesting;
    m_Registry.CompareAndSetState(requesting, Connected);
}

bool COnlineServicesController::RequestServicesUpdate(uint32_t contentType)
{
    if (GetState() == Disconnected)
        return false;
    if (contentType != 0 && contentType < 32)
        m_RequestedContentTypes.fetch_or(1u << contentType);
    int32_t connected = Connected;
    if (m_Registry.CompareAndSetState(connected, Idle))
        RequestServicesList();
    return true;
}

void COnlineServicesController::ScheduleServicesListRefresh(uint32_t delayMs)
{
    if (m_RefreshPending.exchange(true))
        return;
    zp::weak_ptr<COnlineServicesController> weak = m_Self;
    const bool queued =
        m_Poster->Post(static_cast<int32_t>(delayMs > 0x7FFFFFFF ? 0x7FFFFFFF : delayMs),
                       zp::procedure<void>([weak]() {
                           zp::shared_ptr<COnlineServicesController> self = weak.Lock();
                           if (!self)
                               return;
                           int32_t connected = Connected;
                           if (self->GetState() == Connected) {
                               self->SetHeader(KFullListHeader);
                               if (self->m_Registry.CompareAndSetState(connected, Idle))
                                   self->RequestServicesList();
                           }
                           self->m_RefreshPending.store(false);
                       }),
                       this);
    if (!queued)
        m_RefreshPending.store(false);
}

bool COnlineServicesController::SetServicesListURL(const char* url)
{
    if (url && *url && !IsAcceptableEndpoint(url, false)) {
        CTRL_LOG(zp::Log::Error, "SetServicesListURL", "<%s><%s> Refused services list URL");
        return false;
    }
    {
        zp::ScopedLock lock(m_MiscLock);
        m_ServicesListURL = url ? url : "";
    }
    RequestServicesUpdate(0);
    return true;
}

} // namespace tevImpl
