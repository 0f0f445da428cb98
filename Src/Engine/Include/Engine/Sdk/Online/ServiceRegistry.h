#pragma once

// The service URL registry of the online services controller: which base URL each client uses
// per service, the URL and credentials overrides, the credentials of outside services, and the
// restriction flags that say whether a service may be used on the current network type.
//
// The controller's request machinery (fetching the list, the attempt machine, the request
// monitor) owns one registry and publishes each processed list with SetServices; its hooks
// (refresh scheduling, restriction-state listener) reach it through IServiceRegistryOwner.
//
// Threads: every operation may be called from any thread. The URL and credentials maps are
// guarded by a reader-writer lock (shared for queries, exclusive for every change); the
// restriction words, the network type, the state and the chosen entries are atomics. The owner
// is called on the caller's thread, outside the locks.

#include "Engine/Sdk/Online/ServicesList.h"

#include "Platform/Threads/ReadWriteLock.h"
#include "Platform/Utils/ThreadSync.h"

#include <functional>

namespace tevImpl {

// Restriction flags of a service on one network type, and the result code each one gives.
enum : int32_t {
    KRestrictNotConnected = 1, // -25
    KRestrictExpired = 2,      // -14
    KRestrictBlocked = 4,      // -12
    KRestrictStorageFull = 8,  // -9
    KRestrictBusy = 16,        // -38
};

class IServiceRegistryOwner
{
public:
    virtual ~IServiceRegistryOwner() = default;
    // Ask for a new services list after delayMs milliseconds.
    virtual void ScheduleServicesListRefresh(uint32_t delayMs) = 0;
    // A service became usable (true) or unusable (false) on the current network type.
    virtual void OnlineServiceStateChanged(int32_t service, bool usable) = 0;
};

class CServiceRegistry
{
public:
    static constexpr int32_t KServiceCount = 32;
    static constexpr int32_t KNetworkTypes = 2; // row 0 WI-FI, row 1 mobile

    explicit CServiceRegistry(IServiceRegistryOwner* owner);
    CServiceRegistry(const CServiceRegistry&) = delete;
    CServiceRegistry& operator=(const CServiceRegistry&) = delete;

    // Controller state: 0 answers nothing (not started); anything else serves.
    void SetState(int32_t state) { m_State.store(state); }
    int32_t GetState() const { return m_State.load(); }
    // Moves the state from expected to desired only when it is still expected.
    bool CompareAndSetState(int32_t& expected, int32_t desired)
    {
        return m_State.compare_exchange_strong(expected, desired);
    }
    // 0 WI-FI, any other value mobile.
    void SetNetworkType(int32_t type) { m_NetworkType.store(type); }
    int32_t GetNetworkType() const { return m_NetworkType.load(); }
    // The base of fallback URLs ("https://.../"): their server key keeps the host after it.
    void SetFallbackBase(const char* base);

    // Replaces the whole services map (a processed list), under the exclusive lock.
    void SetServices(const TServicesMap& services);

    TUrlPtr GetServiceURL(TServicesIDs service, bool report);
    void GetServiceURLs(TServicesIDs service, zp::vector<zp::StringA>& urls);
    bool HasServiceURL(TServicesIDs service);
    void InvalidateServiceURL(const char* url, TServicesIDs service);
    void SetServiceURLOverride(int32_t service, const char* url);

    TCredentialsPtr GetExternalServiceCredentials(int32_t type, bool report);
    void SetExternalServiceCredentials(int32_t type, const TExternalServiceCredentials& value);
    void InvalidateExternalServiceCredentials(int32_t type,
                                              const TExternalServiceCredentials& value);
    // Copy of the credentials last answered by GetExternalServiceCredentials.
    TExternalServiceCredentials GetLastCredentials();

    bool CheckService(TServicesIDs service, int32_t* error);
    int32_t GetServiceRestrictions(TServicesIDs service, int32_t networkType);
    int32_t GetServiceRestrictions(TServicesIDs service)
    {
        return GetServiceRestrictions(service, GetNetworkType());
    }
    bool SetServiceRestriction(TServicesIDs service, int32_t networkType, int32_t bits, bool set);
    bool SetServiceRestriction(TServicesIDs service, int32_t bits, bool set);
    void SetMapDataExpired(bool expired);
    void SetStorageFull(bool full);
    void SetServiceGroupMobileDataAllowed(int32_t group, bool allowed);
    // True when the group may use mobile data.
    bool IsServiceGroupMobileDataAllowed(int32_t group);
    int32_t GetServiceGroupState(int32_t group);
    int32_t GetHighestRestrictionFlag() const { return KRestrictBusy; }

    // A credentials reply for the entry of service whose URL is url (record null when the fetch
    // failed): the entry takes the data of the record's first entry of that service, and is ready.
    void OnServiceSpecificDataReceived(TServicesIDs service, const char* url,
                                       const zp::shared_ptr<CServicesListDecoder>& record);

    // Runs edit on the published entry of service under the exclusive lock (it may change the
    // entry list); false without calling it when the service is not listed. edit must not call
    // back into the registry.
    bool EditService(TServicesIDs service, const std::function<void(TService&)>& edit);
    bool HasServiceURLOverride(int32_t service);

    // The pool's key of url: up to the first '/' after "://", or the second for fallback URLs.
    zp::StringA GetServerKey(const char* url);
    // The header the next list request sends ("If-None-Match: ..."); set to ask a full list.
    zp::StringA GetRequestHeader();
    void SetRequestHeader(const char* header);

private:
    void AskFullList();

    IServiceRegistryOwner* m_Owner;
    std::atomic<int32_t> m_State{0};
    std::atomic<int32_t> m_NetworkType{0};

    // The lock's state word changes with every query of every thread: padding keeps it off the
    // cache lines of the fields that every query only reads (no alignas: the core heap aligns
    // to 16 bytes only).
    char m_PadBefore[64] = {};
    zp::ReadWriteLock m_Lock; // m_Services, m_UrlOverrides, m_CredentialOverrides
    char m_PadAfter[64] = {};
    TServicesMap m_Services;
    zp::map<int32_t, zp::StringA> m_UrlOverrides;
    zp::map<int32_t, TCredentialsPtr> m_CredentialOverrides;

    zp::ThreadSync m_MiscLock; // m_LastCredentials, m_RequestHeader, m_FallbackBase
    TExternalServiceCredentials m_LastCredentials;
    zp::StringA m_RequestHeader;
    zp::StringA m_FallbackBase;

    zp::ThreadSync m_RestrictionsLock; // serialises changes; reads are plain atomic loads
    std::atomic<int32_t> m_Restrictions[KNetworkTypes][KServiceCount];
};

} // namespace tevImpl
