#pragma once

// COnlineServicesController: the engine's single source of online service addresses. It fetches
// the services list ("/services_list") from the endpoint of the release channel, keeps it in
// memory (its registry answers the clients), follows the connection permission and the network
// state that a network provider reports, and is the request monitor of the HTTP connection pool:
// it chooses the server key of every request, maps 403, 429 and 503, and offers another server of
// a service whose server failed.
//
// Endpoints come from the settings store (ServicesListEndpoints.h); an empty endpoint sends
// nothing. Only "https://" is ever used: the proxy attempts of the attempt machine tunnel TLS
// through the HTTP proxy record (CONNECT, certificates still verified) or are skipped when no
// such proxy is known; no transfer of the process switches to plain HTTP.
//
// Threads: construction, destruction, RequestServicesList, the list processing and every posted
// procedure on the main thread (through the poster); the observer and request-monitor operations
// on HTTP worker threads; onConnectFinished/onNetworkFailed on the provider's thread; the
// queries on any thread. State, attempt state, permission and reported state are atomics; the
// proxies, the endpoint texts and the listeners are under m_MiscLock; the URL maps are the
// registry's (exclusive lock for every change).
//
// Destruction cancels every request of the pool and waits for them (the controller is the
// monitor of all of them), leaves the pool, and drops its pending posted procedures.

#include "Engine/Sdk/Online/ServiceRegistry.h"
#include "Engine/Sdk/Online/ServicesListEndpoints.h"

#include "tev/INetworkProvider.h"
#include "tev/IOffboardListener.h"
#include "tev/ITransferStatistics.h"
#include "tev/Listener.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tevImpl {

class TOffboardServicesGroupDataTransferStatistics;

constexpr uint32_t KServicesListRequestGroup = 0x1F00BAAD;
constexpr uint32_t KCredentialsRequestGroup = 0x16000000;

// Runs procedures later on the main thread; tests substitute a fake clock.
class IMainThreadPoster
{
public:
    virtual ~IMainThreadPoster() = default;
    // False when nothing was queued.
    virtual bool Post(int32_t delayMs, const zp::procedure<void>& proc, const void* owner) = 0;
    // Drops the pending procedures of owner; main thread.
    virtual void Cancel(const void* owner) = 0;
    // The poster over the platform's main timer (PostToMainThread).
    static IMainThreadPoster* Main();
};

// Told when a service becomes usable or unusable on the current network type.
class IOnlineServiceRestrictionStateListener
{
public:
    virtual ~IOnlineServiceRestrictionStateListener() = default;
    virtual void OnlineServiceStateChanged(int32_t service, bool usable) = 0;
};

class COnlineServicesController : public zp::HttpEngineObserver,
                                  public tev::INetworkListener,
                                  public zp::HTTPConnectionPool::IRequestMonitor,
                                  public IServiceRegistryOwner
{
public:
    enum TState : int32_t { Disconnected = 0, Idle = 1, Requesting = 2, Connected = 3 };

    // poster null: the main timer; pool null: the platform's. Installs itself as the pool's
    // request monitor. Main thread.
    static zp::shared_ptr<COnlineServicesController>
    Create(IOnlineServiceRestrictionStateListener* owner, const TServicesListEndpoints& endpoints,
           IMainThreadPoster* poster = nullptr, zp::HTTPConnectionPool* pool = nullptr);

    COnlineServicesController(IOnlineServiceRestrictionStateListener* owner,
                              const TServicesListEndpoints& endpoints, IMainThreadPoster* poster,
                              zp::HTTPConnectionPool* pool);
    ~COnlineServicesController() override;

    CServiceRegistry& GetRegistry() { return m_Registry; }

    // Sends the list request when idle (main thread); answers the state.
    int32_t RequestServicesList();
    void SetAllowConnection(bool allowed);
    bool IsConnectionAllowed() const { return m_ConnectionAllowed.load(); }
    int32_t GetNetworkType() const { return m_Registry.GetNetworkType(); }
    bool IsOnline() const { return GetState() != Disconnected; }
    int32_t GetState() const { return m_Registry.GetState(); }
    int32_t GetAttemptState() const { return m_AttemptState.load(); }

    void SetNetworkProvider(const tev::Listener<tev::INetworkProvider>& provider);
    tev::Listener<tev::INetworkProvider> GetNetworkProvider();
    zp::StringA GetNetworkProviderInfo();
    void SetOffboardListener(const tev::Listener<tev::IOffboardListener>& listener);
    tev::Listener<tev::IOffboardListener> GetOffboardListener();
    // The transfer statistics of a service group (0: 1, 6, 7, 11; 1: 5; 2: 2, 38; 3: 8), made on
    // the first request and kept; null for another group. Main thread.
    static constexpr int32_t KServiceGroups = 4;
    tev::ITransferStatistics* GetServiceGroupStatistics(int32_t group);

    // Proxy of the transfers: 0 none, 1 SOCKS, 2 HTTP, 3 HTTPS (host and port filled).
    int32_t GetProxy(zp::StringA& host, int32_t& port);
    // While the attempt machine tunnels through the HTTP proxy record.
    bool IsUsingHttpProxyAttempt() const;

    // A custom list URL ("https://" only; null or empty clears it), then RequestServicesUpdate(0).
    // False when the URL was refused (nothing changes).
    bool SetServicesListURL(const char* url);
    // The endpoint of the release channel (empty when not configured).
    zp::StringA GetServicesListEndpoint();
    // The text that identifies this client to the online services: the installation identifier
    // (empty when none). Any thread.
    zp::StringA GetClientId() const;
    // False only while disconnected; content types below 32 are remembered for the next list.
    bool RequestServicesUpdate(uint32_t contentType);
    uint32_t GetRequestedContentTypes() const { return m_RequestedContentTypes.load(); }
    void ReportConnectionState(bool connected);

    // --- IServiceRegistryOwner ---
    void ScheduleServicesListRefresh(uint32_t delayMs) override;
    void OnlineServiceStateChanged(int32_t service, bool usable) override;

    // --- tev::INetworkListener (provider's thread) ---
    void onConnectFinished(int32_t result, int32_t networkType,
                           const tev::TProxySettings& httpsProxy,
                           const tev::TProxySettings& httpProxy) override;
    void onNetworkFailed(int32_t reason) override;

    // --- zp::HttpEngineObserver: the list request (HTTP worker thread) ---
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override;
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::uint32 GetRequestHeaderCount() override { return 1; }
    zp::StringA GetRequestHeader(zp::StringA& out, zp::uint32 index) override;
    bool WantsTransferTrace() override;
    // Statuses other than 200 and 304 that the request monitor does not map (403, 429, 503)
    // fail the request with -15: an error page is no services list.
    zp::int32 MapHttpStatus(zp::int32 status) override
    {
        const bool monitored = status == 403 || status == 429 || status == 503;
        return status == 200 || status == 304 || monitored ? 0 : -15;
    }

    // --- zp::HTTPConnectionPool::IRequestMonitor (HTTP worker threads, every request) ---
    zp::StringA RequestComplete(zp::StringA& newServerKey, const char* serverKey, zp::int32* code,
                                zp::uint32 group, zp::int32 status, bool noTimingHeader) override;
    void OnResponseHeaders(const char* serverKey, zp::uint32 group,
                           zp::HttpEngineHeader* header) override;
    zp::StringA GetServerKey(zp::StringA& out, const char* url) override;

    // The attempt machine: the next attempt state and the retry delay (ms) after a failure of
    // the list request. Pure; exposed for tests.
    static int32_t NextAttemptState(int32_t attempt, int32_t code, bool customUrl, uint32_t channel,
                                    bool haveHttpProxy, int32_t& delayMs);

private:
    void Post(int32_t delayMs, void (COnlineServicesController::*member)());
    void PostedRequest();
    void ProcessList(const TServicesMap& services);
    // The map service's data of a new list (installed: the installed map version, 0 none);
    // false when the service lists no map version at all.
    bool ProcessMapService(uint32_t installed);
    // Fetches the credentials of the credentials service's entries that have none.
    void ProcessCredentialsService();
    // Posts call to the offboard listener on the main thread.
    void PostToOffboard(const std::function<void(tev::IOffboardListener&)>& call);
    void DisconnectSilently(int32_t reason);
    void PublishHostState();
    uint32_t ReleaseChannel() const;
    zp::StringA ChooseListUrl();
    void SetHeader(const char* header) { m_Registry.SetRequestHeader(header); }

    CServiceRegistry m_Registry;
    IOnlineServiceRestrictionStateListener* m_Owner;
    IMainThreadPoster* m_Poster;
    zp::HTTPConnectionPool* m_Pool;
    zp::weak_ptr<COnlineServicesController> m_Self;

    std::atomic<bool> m_ConnectionAllowed{false};
    std::atomic<bool> m_ConnectionReported{false};
    std::atomic<int32_t> m_AttemptState{0};
    std::atomic<int32_t> m_LastHttpStatus{0};
    std::atomic<uint32_t> m_RequestedContentTypes{0};
    std::atomic<bool> m_RefreshPending{false};

    zp::ThreadSync m_HostLock; // serialises PublishHostState (taken before m_MiscLock)
    zp::ThreadSync m_MiscLock; // everything below
    TServicesListEndpoints m_Endpoints;
    zp::StringA m_ServicesListURL;
    tev::TProxySettings m_HttpsProxy;
    tev::TProxySettings m_HttpProxy;
    tev::Listener<tev::IOffboardListener> m_OffboardListener;
    tev::Listener<tev::INetworkProvider> m_NetworkProvider;

    // The reply record and its decoder: touched only by the list request's worker callbacks
    // (one request at a time, the previous one cancelled and waited for) and by the list
    // processing, which runs after the completion.
    zp::shared_ptr<CServicesListDecoder> m_Reply;
    zp::_CBMainStructDecoderPtr<CServicesListDecoder> m_Decoder;

    std::unique_ptr<TOffboardServicesGroupDataTransferStatistics> m_GroupStatistics[KServiceGroups];
};

} // namespace tevImpl
