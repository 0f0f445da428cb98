#include "Engine/Sdk/Online/ServiceRegistry.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Math/Random.h"
#include "Platform/Utils/Log.h"

#include <cstring>

namespace tevImpl {

namespace {

const char KFullListHeader[] = "If-None-Match: \"0\"";
constexpr uint32_t KRefreshDelayMs = 5000;

struct TGroup
{
    int32_t m_Count;
    int32_t m_Services[4];
    int32_t m_Representative;
};

// Services whose mobile block a group's switch sets, and the group's representative service.
const TGroup KGroups[] = {
    {4, {1, 11, 6, 7}, 1},
    {1, {5, 0, 0, 0}, 5},
    {1, {2, 0, 0, 0}, 2},
    {1, {8, 0, 0, 0}, 8},
};

const TGroup* GroupOf(int32_t group)
{
    return group >= 0 && group < 4 ? &KGroups[group] : nullptr;
}

int32_t RowOf(int32_t networkType)
{
    return networkType == 0 ? 0 : 1;
}

class CSync
{
public:
    explicit CSync(zp::ThreadSync& sync) : m_Sync(sync) { m_Sync.Lock(); }
    ~CSync() { m_Sync.Unlock(); }
    CSync(const CSync&) = delete;
    CSync& operator=(const CSync&) = delete;

private:
    zp::ThreadSync& m_Sync;
};

} // namespace

CServiceRegistry::CServiceRegistry(IServiceRegistryOwner* owner) : m_Owner(owner)
{
    for (auto& row : m_Restrictions)
        for (auto& word : row)
            word.store(0);
}

void CServiceRegistry::SetFallbackBase(const char* base)
{
    CSync guard(m_MiscLock);
    m_FallbackBase = base ? base : "";
}

void CServiceRegistry::SetServices(const TServicesMap& services)
{
    zp::WriteLockGuard guard(m_Lock);
    m_Services = services;
}

TUrlPtr CServiceRegistry::GetServiceURL(TServicesIDs service, bool report)
{
    if (GetState() == 0)
        return TUrlPtr();
    {
        zp::ReadLockGuard guard(m_Lock);
        if (!m_UrlOverrides.empty()) {
            auto o = m_UrlOverrides.find(service);
            if (o != m_UrlOverrides.end()) {
                TUrlPtr copy = zp::make_shared<zp::StringA>();
                if (copy)
                    *copy = o->second;
                return copy;
            }
        }
        auto it = m_Services.find(static_cast<uint32_t>(service));
        if (it != m_Services.end()) {
            const int32_t current = it->second.GetCurrent();
            return current < 0 ? TUrlPtr() : it->second.m_Entries[current].first;
        }
    }
    if (report) {
        ZP_LOG(zp::Log::Info, "<%s><%s> No service %u URL !", "Engine",
               "COnlineServicesController::GetServiceURL", static_cast<uint32_t>(service));
        m_Owner->ScheduleServicesListRefresh(KRefreshDelayMs);
    }
    return TUrlPtr();
}

void CServiceRegistry::GetServiceURLs(TServicesIDs service, zp::vector<zp::StringA>& urls)
{
    if (GetState() == 0)
        return;
    zp::ReadLockGuard guard(m_Lock);
    auto it = m_Services.find(static_cast<uint32_t>(service));
    if (it == m_Services.end())
        return;
    for (const auto& entry : it->second.m_Entries) {
        if (!urls.emplace_back())
            return;
        urls.back() = *entry.first;
    }
}

bool CServiceRegistry::HasServiceURL(TServicesIDs service)
{
    zp::ReadLockGuard guard(m_Lock);
    auto it = m_Services.find(static_cast<uint32_t>(service));
    return it != m_Services.end() && !it->second.m_Entries.empty();
}

void CServiceRegistry::AskFullList()
{
    SetRequestHeader(KFullListHeader);
}

void CServiceRegistry::InvalidateServiceURL(const char* url, TServicesIDs service)
{
    if (GetState() == 0 || !url)
        return;
    const zp::StringA key = GetServerKey(url);
    bool refresh = false;
    {
        zp::WriteLockGuard guard(m_Lock);
        auto it = m_Services.find(static_cast<uint32_t>(service));
        if (it == m_Services.end())
            return;
        ZP_LOG(zp::Log::Info, "<%s><%s> %u, %s", "Engine",
               "COnlineServicesController::InvalidateServiceURL", static_cast<uint32_t>(service),
               key.GetPtr());
        AskFullList();
        TService& s = it->second;
        const int32_t current = s.m_Current.load();
        if (current >= 0 && current < static_cast<int32_t>(s.m_Entries.size()) &&
            std::strcmp(s.m_Entries[current].first->GetPtr(), key.GetPtr()) == 0) {
            s.m_Entries.erase(s.m_Entries.begin() + current);
            s.m_Current.store(-1);
        }
        refresh = s.m_Entries.empty();
    }
    if (refresh)
        m_Owner->ScheduleServicesListRefresh(KRefreshDelayMs);
}

void CServiceRegistry::SetServiceURLOverride(int32_t service, const char* url)
{
    zp::WriteLockGuard guard(m_Lock);
    auto it = m_UrlOverrides.find(service);
    if (!url) {
        if (it != m_UrlOverrides.end())
            m_UrlOverrides.erase(it);
        return;
    }
    if (it == m_UrlOverrides.end())
        it = m_UrlOverrides.insert(service, zp::StringA()).first;
    if (it != m_UrlOverrides.end())
        it->second = url;
}

TCredentialsPtr CServiceRegistry::GetExternalServiceCredentials(int32_t type, bool report)
{
    bool refresh = false;
    {
        zp::ReadLockGuard guard(m_Lock);
        auto o = m_CredentialOverrides.find(type);
        if (o != m_CredentialOverrides.end())
            return o->second;
        auto it = m_Services.find(KServiceCredentials);
        if (it == m_Services.end()) {
            refresh = report;
        } else {
            const int32_t current = it->second.GetCurrent();
            const TDataPtr data = current < 0 ? TDataPtr() : it->second.m_Entries[current].second;
            const auto* creds = dynamic_cast<const TCredentialsServiceData*>(data.get());
            if (creds) {
                for (const auto& group : creds->m_Groups) {
                    if (group.first != static_cast<uint32_t>(type) || group.second.empty())
                        continue;
                    const TCredentialsPtr picked =
                        group.second[zp::Rand15() % static_cast<int32_t>(group.second.size())];
                    CSync last(m_MiscLock);
                    m_LastCredentials.CopyFrom(*picked);
                    return picked;
                }
            }
            // Before its credentials reply has arrived an entry answers nothing, quietly.
            refresh = report && (!data || data->m_bReady.load() == 1);
        }
    }
    if (refresh)
        m_Owner->ScheduleServicesListRefresh(KRefreshDelayMs);
    return TCredentialsPtr();
}

void CServiceRegistry::SetExternalServiceCredentials(int32_t type,
                                                     const TExternalServiceCredentials& value)
{
    zp::WriteLockGuard guard(m_Lock);
    auto it = m_CredentialOverrides.find(type);
    if (value.m_Label.GetLength() == 0) {
        if (it != m_CredentialOverrides.end())
            m_CredentialOverrides.erase(it);
        return;
    }
    if (it == m_CredentialOverrides.end()) {
        TCredentialsPtr copy = zp::make_shared<TExternalServiceCredentials>();
        if (!copy)
            return;
        copy->CopyFrom(value);
        m_CredentialOverrides.insert(type, copy);
    } else if (*it->second != value) {
        // Readers may hold the old object: publish a new one rather than edit it in place.
        TCredentialsPtr copy = zp::make_shared<TExternalServiceCredentials>();
        if (!copy)
            return;
        copy->CopyFrom(value);
        it->second = copy;
    }
}

void CServiceRegistry::InvalidateExternalServiceCredentials(
    int32_t type, const TExternalServiceCredentials& value)
{
    if (GetState() == 0)
        return;
    ZP_LOG(zp::Log::Info, "<%s><%s> %u, %s", "Engine",
           "COnlineServicesController::InvalidateExternalServiceCredentials",
           static_cast<uint32_t>(type), value.m_Label.GetPtr());
    bool refresh = false;
    {
        zp::WriteLockGuard guard(m_Lock);
        auto it = m_Services.find(KServiceCredentials);
        if (it == m_Services.end())
            return;
        AskFullList();
        TService& s = it->second;
        const int32_t current = s.m_Current.load();
        if (current < 0 || current >= static_cast<int32_t>(s.m_Entries.size()))
            return;
        auto* creds = dynamic_cast<TCredentialsServiceData*>(s.m_Entries[current].second.get());
        bool emptied = false;
        if (creds) {
            for (auto& group : creds->m_Groups) {
                if (group.first != static_cast<uint32_t>(type))
                    continue;
                auto& list = group.second;
                const bool had = !list.empty();
                for (uint64_t i = list.size(); i-- > 0;)
                    if (*list[i] == value)
                        list.erase(list.begin() + i);
                emptied = emptied || (had && list.empty());
            }
        }
        if (emptied) {
            s.m_Entries.erase(s.m_Entries.begin() + current);
            s.m_Current.store(-1);
            refresh = s.m_Entries.empty();
        }
    }
    if (refresh)
        m_Owner->ScheduleServicesListRefresh(KRefreshDelayMs);
}

TExternalServiceCredentials CServiceRegistry::GetLastCredentials()
{
    CSync guard(m_MiscLock);
    TExternalServiceCredentials copy;
    copy.CopyFrom(m_LastCredentials);
    return copy;
}

bool CServiceRegistry::CheckService(TServicesIDs service, int32_t* error)
{
    const int32_t word = GetServiceRestrictions(service);
    if (word == 0)
        return true;
    if (error) {
        static const int32_t KCodes[][2] = {
            {KRestrictNotConnected, -25}, {KRestrictExpired, -14}, {KRestrictBlocked, -12},
            {KRestrictStorageFull, -9},   {KRestrictBusy, -38},
        };
        for (const auto& c : KCodes) {
            if (word & c[0]) {
                *error = c[1];
                break;
            }
        }
    }
    return false;
}

int32_t CServiceRegistry::GetServiceRestrictions(TServicesIDs service, int32_t networkType)
{
    if (service < 0 || service >= KServiceCount)
        return 0;
    return m_Restrictions[RowOf(networkType)][service].load();
}

bool CServiceRegistry::SetServiceRestriction(TServicesIDs service, int32_t networkType,
                                             int32_t bits, bool set)
{
    if (service < 0 || service >= KServiceCount)
        return false;
    bool changed;
    int32_t after;
    {
        // The lock makes before/after of one change consistent with concurrent changes.
        CSync guard(m_RestrictionsLock);
        const int32_t before = GetServiceRestrictions(service);
        auto& word = m_Restrictions[RowOf(networkType)][service];
        if (set)
            word.fetch_or(bits);
        else
            word.fetch_and(~bits);
        after = GetServiceRestrictions(service);
        changed = (before == 0) != (after == 0);
    }
    if (changed)
        m_Owner->OnlineServiceStateChanged(service, after == 0);
    return changed;
}

bool CServiceRegistry::SetServiceRestriction(TServicesIDs service, int32_t bits, bool set)
{
    if (service < 0 || service >= KServiceCount)
        return false;
    bool changed;
    int32_t after;
    {
        CSync guard(m_RestrictionsLock);
        const int32_t before = GetServiceRestrictions(service);
        for (auto& row : m_Restrictions) {
            if (set)
                row[service].fetch_or(bits);
            else
                row[service].fetch_and(~bits);
        }
        after = GetServiceRestrictions(service);
        changed = (before == 0) != (after == 0);
    }
    if (changed)
        m_Owner->OnlineServiceStateChanged(service, after == 0);
    return changed;
}

void CServiceRegistry::SetMapDataExpired(bool expired)
{
    for (int32_t s : {1, 7, 5})
        SetServiceRestriction(s, KRestrictExpired, expired);
}

void CServiceRegistry::SetStorageFull(bool full)
{
    for (int32_t s : {1, 2, 11, 5, 15})
        SetServiceRestriction(s, KRestrictStorageFull, full);
}

void CServiceRegistry::SetServiceGroupMobileDataAllowed(int32_t group, bool allowed)
{
    const TGroup* g = GroupOf(group);
    if (!g)
        return;
    for (int32_t i = 0; i < g->m_Count; ++i)
        SetServiceRestriction(g->m_Services[i], 1, KRestrictBlocked, !allowed);
}

bool CServiceRegistry::IsServiceGroupMobileDataAllowed(int32_t group)
{
    const TGroup* g = GroupOf(group);
    return g && (GetServiceRestrictions(g->m_Representative, 1) & KRestrictBlocked) == 0;
}

int32_t CServiceRegistry::GetServiceGroupState(int32_t group)
{
    const TGroup* g = GroupOf(group);
    if (!g)
        return 0;
    const int32_t f = GetServiceRestrictions(g->m_Representative);
    int32_t state = 0;
    if (f & KRestrictNotConnected)
        state |= 1;
    if (f & KRestrictExpired)
        state |= 8;
    if (f & KRestrictBlocked)
        state |= 2;
    if (f & KRestrictBusy)
        state |= 4;
    if (f & 0x20)
        state |= 0x10;
    return state;
}

void CServiceRegistry::OnServiceSpecificDataReceived(
    TServicesIDs service, const char* url, const zp::shared_ptr<CServicesListDecoder>& record)
{
    if (GetState() == 0 || !url)
        return;
    zp::WriteLockGuard guard(m_Lock);
    auto it = m_Services.find(static_cast<uint32_t>(service));
    if (it == m_Services.end())
        return;
    for (auto& entry : it->second.m_Entries) {
        if (std::strcmp(entry.first->GetPtr(), url) != 0)
            continue;
        if (record) {
            auto got = record->m_Services.find(static_cast<uint32_t>(service));
            if (got != record->m_Services.end() && !got->second.m_Entries.empty())
                entry.second = got->second.m_Entries[0].second;
        }
        if (entry.second)
            entry.second->m_bReady.store(1);
        break;
    }
}

bool CServiceRegistry::EditService(TServicesIDs service, const std::function<void(TService&)>& edit)
{
    zp::WriteLockGuard guard(m_Lock);
    auto it = m_Services.find(static_cast<uint32_t>(service));
    if (it == m_Services.end())
        return false;
    edit(it->second);
    return true;
}

bool CServiceRegistry::HasServiceURLOverride(int32_t service)
{
    zp::ReadLockGuard guard(m_Lock);
    return m_UrlOverrides.find(service) != m_UrlOverrides.end();
}

zp::StringA CServiceRegistry::GetServerKey(const char* url)
{
    uint32_t extra = 0;
    {
        CSync guard(m_MiscLock);
        // A fallback URL keeps the real host that follows the base: one more segment per '/'
        // of the base's path.
        const char* base = m_FallbackBase.GetPtr();
        const uint32_t n = m_FallbackBase.GetLength();
        if (n > 0 && std::strncmp(url, base, n) == 0) {
            const char* scheme = std::strstr(base, "://");
            for (const char* p = scheme ? scheme + 3 : base; *p; ++p)
                extra += *p == '/' ? 1 : 0;
        }
    }
    return zp::GetUrlPrefix(url, false, extra);
}

zp::StringA CServiceRegistry::GetRequestHeader()
{
    CSync guard(m_MiscLock);
    zp::StringA copy;
    copy = m_RequestHeader;
    return copy;
}

void CServiceRegistry::SetRequestHeader(const char* header)
{
    CSync guard(m_MiscLock);
    m_RequestHeader = header ? header : "";
}

} // namespace tevImpl
