// The online services controller's network side: the connection permission, the provider's
// connection reports and failures, the proxies, the listeners, and the request-monitor hooks the
// connection pool calls for every request.

#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <cmath>
#include <cstdlib>

namespace tevImpl {

namespace {

// Longest busy period a server's Retry-After may set: one hour.
constexpr double KMaxRetryAfterMs = 3600000.0;

#define NET_LOG(level, function, format, ...)                                                      \
    ZP_LOG(level, format, "SDK", "COnlineServicesController::" function, ##__VA_ARGS__)

const char* ProxyTypeName(int32_t type)
{
    switch (type) {
    case 1:
        return "HTTP";
    case 2:
        return "SOCKS";
    case 3:
        return "HTTPS";
    default:
        return "UNKNOWN";
    }
}

void LogProxy(const char* kind, const tev::TProxySettings& proxy)
{
    if (proxy.m_Type == 0) {
        ZP_LOG(zp::Log::Info, "<%s><%s> %s PROXY settings : none", "SDK",
               "COnlineServicesController::onConnectFinished", kind);
        return;
    }
    const zp::StringA host(proxy.m_Host.c_str());
    ZP_LOG(zp::Log::Info, "<%s><%s> %s PROXY settings : %s:%d type: %s", "SDK",
           "COnlineServicesController::onConnectFinished", kind, host.GetPtr(), proxy.m_Port,
           ProxyTypeName(proxy.m_Type));
}

// Seconds as a decimal number (fraction allowed) to milliseconds, rounded half away from zero;
// 0 for anything else. Capped.
uint32_t RetryAfterMs(const zp::StringA& text)
{
    const char* p = text.GetPtr();
    double seconds = 0.0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        seconds = seconds * 10.0 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true, scale /= 10.0)
            seconds += (*p - '0') * scale;
    }
    if (!digits || *p != '\0')
        return 0;
    const double ms = std::floor(seconds * 1000.0 + 0.5);
    return static_cast<uint32_t>(ms > KMaxRetryAfterMs ? KMaxRetryAfterMs : ms);
}

} // namespace

void COnlineServicesController::SetAllowConnection(bool allowed)
{
    NET_LOG(zp::Log::Info, "SetAllowConnection", "<%s><%s> Connection allowed: %u",
            allowed ? 1u : 0u);
    if (m_ConnectionAllowed.exchange(allowed) == allowed)
        return;
    if (!allowed) {
        onNetworkFailed(-3);
        return;
    }
    tev::Listener<tev::INetworkProvider> provider = GetNetworkProvider();
    auto p = provider.Resolve();
    if (!p) {
        onConnectFinished(0, 0, tev::TProxySettings(), tev::TProxySettings());
        return;
    }
    if (const int32_t code = p->Connect()) {
        NET_LOG(zp::Log::Error, "SetAllowConnection",
                "<%s><%s> Network provider connection fail: %d", code);
        ReportConnectionState(false);
    }
}

void COnlineServicesController::onConnectFinished(int32_t result, int32_t networkType,
                                                  const tev::TProxySettings& httpsProxy,
                                                  const tev::TProxySettings& httpProxy)
{
    if (!m_ConnectionAllowed.load())
        return;
    NET_LOG(zp::Log::Info, "onConnectFinished", "<%s><%s> Result %d, network type %s", result,
            networkType == 0 ? "WI-FI" : "Mobile");
    if (result != 0) {
        if (GetState() != Disconnected)
            onNetworkFailed(-23);
        return;
    }
    const int32_t previousType = GetNetworkType();
    bool proxiesChanged;
    {
        zp::ScopedLock lock(m_MiscLock);
        proxiesChanged = m_HttpsProxy != httpsProxy || m_HttpProxy != httpProxy;
        m_HttpsProxy = httpsProxy;
        m_HttpProxy = httpProxy;
    }
    LogProxy("HTTPS", httpsProxy);
    LogProxy("HTTP", httpProxy);
    if (GetState() != Disconnected && (previousType != networkType || proxiesChanged))
        DisconnectSilently(-23);
    if (m_Pool)
        m_Pool->ResetSessions();
    m_Registry.SetNetworkType(networkType);
    m_AttemptState.store(0);
    m_Registry.SetState(Idle);
    PublishHostState();
    if (ReleaseChannel() == 0xFF)
        Post(500, &COnlineServicesController::PostedRequest);
    else
        RequestServicesList();
}

void COnlineServicesController::DisconnectSilently(int32_t reason)
{
    const bool reported = m_ConnectionReported.exchange(false);
    onNetworkFailed(reason);
    m_ConnectionReported.store(reported);
}

void COnlineServicesController::onNetworkFailed(int32_t reason)
{
    const bool reported = m_ConnectionReported.load();
    if (reported)
        NET_LOG(zp::Log::Info, "onNetworkFailed", "<%s><%s> Reason %d", reason);
    m_Registry.SetState(Disconnected);
    NET_LOG(zp::Log::Info, "onNetworkFailed", "<%s><%s> status = disconnected");
    for (int32_t s = 0; s < CServiceRegistry::KServiceCount; ++s)
        m_Registry.SetServiceRestriction(s, KRestrictNotConnected, true);
    m_Registry.SetMapDataExpired(true);
    ReportConnectionState(false);
    if (m_Pool)
        m_Pool->CancelRequests(0, true, nullptr, true, false);
    if (reported)
        if (auto p = GetNetworkProvider().Resolve())
            p->OnNetworkFailed();
    if (m_Pool)
        m_Pool->ResetSessions();
    PublishHostState();
}

void COnlineServicesController::ReportConnectionState(bool connected)
{
    if (m_ConnectionReported.exchange(connected) == connected)
        return;
    if (auto listener = GetOffboardListener().Resolve())
        listener->NotifyConnectionStatus(connected);
}

void COnlineServicesController::SetNetworkProvider(
    const tev::Listener<tev::INetworkProvider>& provider)
{
    tev::Listener<tev::INetworkProvider> old;
    {
        zp::ScopedLock lock(m_MiscLock);
        old = m_NetworkProvider;
        m_NetworkProvider = provider;
    }
    if (auto p = old.Resolve())
        p->SetListener(nullptr);
    if (auto p = provider.Resolve())
        p->SetListener(this);
}

tev::Listener<tev::INetworkProvider> COnlineServicesController::GetNetworkProvider()
{
    zp::ScopedLock lock(m_MiscLock);
    return m_NetworkProvider;
}

zp::StringA COnlineServicesController::GetNetworkProviderInfo()
{
    if (auto p = GetNetworkProvider().Resolve())
        return zp::StringA(p->GetInfo().c_str());
    return zp::StringA();
}

void COnlineServicesController::SetOffboardListener(
    const tev::Listener<tev::IOffboardListener>& listener)
{
    zp::ScopedLock lock(m_MiscLock);
    m_OffboardListener = listener;
}

tev::Listener<tev::IOffboardListener> COnlineServicesController::GetOffboardListener()
{
    zp::ScopedLock lock(m_MiscLock);
    return m_OffboardListener;
}

bool COnlineServicesController::IsUsingHttpProxyAttempt() const
{
    const int32_t attempt = m_AttemptState.load();
    return attempt == 5 || attempt == 6;
}

int32_t COnlineServicesController::GetProxy(zp::StringA& host, int32_t& port)
{
    zp::ScopedLock lock(m_MiscLock);
    const tev::TProxySettings& proxy = IsUsingHttpProxyAttempt() ? m_HttpProxy : m_HttpsProxy;
    static const int32_t KKinds[] = {0, 2, 1, 3}; // record type -> transfer proxy kind
    if (proxy.m_Type < 1 || proxy.m_Type > 3) {
        host = "";
        port = 0;
        return 0;
    }
    host = zp::StringA(proxy.m_Host.c_str());
    port = proxy.m_Port;
    return KKinds[proxy.m_Type];
}

void COnlineServicesController::PublishHostState()
{
    auto* host = dynamic_cast<CExternalFunctions*>(zp::Platform::GetExternalFunctions());
    if (!host)
        return;
    // One publisher at a time: the snapshot is read, changed and written back whole.
    zp::ScopedLock lock(m_HostLock);
    THostState state = host->GetHostState();
    state.m_hasOnlineServices = GetState() != Disconnected || m_ConnectionAllowed.load();
    // Never plain HTTP: the proxy attempts tunnel TLS through the HTTP proxy record.
    state.m_usePlainHttp = false;
    state.m_connectionType = GetNetworkType() == 0 ? 0 : 1;
    state.m_proxyKind = GetProxy(state.m_proxyHost, state.m_proxyPort);
    host->SetHostState(state);
}

void COnlineServicesController::OnlineServiceStateChanged(int32_t service, bool usable)
{
    if (m_Owner)
        m_Owner->OnlineServiceStateChanged(service, usable);
}

zp::StringA COnlineServicesController::RequestComplete(zp::StringA& newServerKey,
                                                       const char* serverKey, zp::int32* code,
                                                       zp::uint32 group, zp::int32 status,
                                                       bool noTimingHeader)
{
    newServerKey = "";
    const int32_t service = static_cast<int32_t>(group >> 24);
    if (service != 0 && (service < 34 || service > 38)) {
        if (*code == 0) {
            if (status == 403)
                *code = noTimingHeader ? -7 : -15;
            else if (status == 429)
                *code = -38;
            else if (status == 503)
                *code = -24;
        }
        if (zp::IsNetworkError(*code) && serverKey) {
            m_Registry.InvalidateServiceURL(serverKey, service);
            const TUrlPtr next = m_Registry.GetServiceURL(service, false);
            if (next && next->GetLength() != 0)
                newServerKey = *next;
        }
    }
    if (zp::IsConnectivityError(*code) && serverKey) {
        if (auto p = GetNetworkProvider().Resolve()) {
            const zp::StringW prefix(zp::GetUrlPrefix(serverKey, false, 0).GetPtr());
            p->ReportFailedURL(std::u16string(prefix.GetPtr(), prefix.GetLength()));
        }
    }
    return newServerKey;
}

void COnlineServicesController::OnResponseHeaders(const char*, zp::uint32 group,
                                                  zp::HttpEngineHeader* header)
{
    if (!header || header->GetStatusCode() != 429)
        return;
    const uint32_t delayMs = RetryAfterMs(header->GetValue("RETRY-AFTER"));
    if (delayMs == 0)
        return;
    const int32_t service = static_cast<int32_t>(group >> 24);
    zp::weak_ptr<COnlineServicesController> weak = m_Self;
    auto busy = [weak, service](bool set) {
        if (zp::shared_ptr<COnlineServicesController> self = weak.Lock())
            self->m_Registry.SetServiceRestriction(service, KRestrictBusy, set);
    };
    m_Poster->Post(0, zp::procedure<void>([busy]() { busy(true); }), this);
    m_Poster->Post(static_cast<int32_t>(delayMs), zp::procedure<void>([busy]() { busy(false); }),
                   this);
}

zp::StringA COnlineServicesController::GetServerKey(zp::StringA& out, const char* url)
{
    out = m_Registry.GetServerKey(url ? url : "");
    return out;
}

} // namespace tevImpl
