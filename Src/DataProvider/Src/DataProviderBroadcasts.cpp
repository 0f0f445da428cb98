// The controller's broadcasts: each walks the registry in key order under the read lock and
// calls every live provider. The temporary references are released after the lock is given up,
// so a provider whose last reference was the broadcast's unregisters without deadlock.

#include "DataProvider/DataProviderController.h"

#include "ProviderLog.h"

#include <algorithm>

namespace dp {

void CDataProviderController::CollectLive(TLive& live, bool* expired)
{
    for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
        if (zp::shared_ptr<CDataProvider> provider = it->second.m_provider.Lock())
            live.push_back(provider);
        else if (expired)
            *expired = true;
    }
}

void CDataProviderController::ResetAll()
{
    TLive live;
    {
        zp::ReadLockGuard lock(m_lock);
        CollectLive(live, nullptr);
        for (const auto& provider : live)
            provider->ResetTiles();
    }
    live.clear();
    // The map cache has no tile headers of its own to drop through this interface; its
    // listeners were told through ResetTiles.
}

void CDataProviderController::StopCaches(zp::uint8 type)
{
    TLive live;
    {
        zp::ReadLockGuard lock(m_lock);
        CollectLive(live, nullptr);
        for (const auto& provider : live)
            if (type == 0 || provider->GetType() == type)
                provider->StopCache();
    }
}

void CDataProviderController::PurgeProviders()
{
    TLive live;
    m_lock.LockRead();
    bool expired = false;
    CollectLive(live, &expired);
    for (const auto& provider : live)
        provider->PurgeUnusedTiles();
    if (expired) {
        m_lock.RelockWrite();
        for (auto it = m_providers.begin(); it != m_providers.end();) {
            if (it->second.m_provider.expired())
                it = m_providers.erase(it);
            else
                ++it;
        }
    }
    m_lock.Unlock();
}

bool CDataProviderController::IsIdle()
{
    TLive live;
    zp::ReadLockGuard lock(m_lock);
    CollectLive(live, nullptr);
    for (const auto& provider : live)
        if (provider->IsDownloading())
            return false;
    return true;
}

void CDataProviderController::GetStorageNames(zp::vector<zp::StringW>& names)
{
    TLive live;
    zp::vector<zp::StringW> found;
    {
        zp::ReadLockGuard lock(m_lock);
        CollectLive(live, nullptr);
        for (const auto& provider : live) {
            const zp::shared_ptr<cache::ICache>& cache = provider->GetCache();
            if (!cache)
                continue;
            zp::StringW name = cache->GetStoreName();
            if (name.GetLength() != 0)
                found.push_back(name);
        }
    }
    for (const zp::StringW& name : found) {
        bool known = false;
        for (const zp::StringW& other : names)
            known = known || other.Compare(name.GetPtr()) == 0;
        if (!known)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const zp::StringW& a, const zp::StringW& b) { return a.Compare(b.GetPtr()) < 0; });
}

zp::int64 CDataProviderController::FindStorageOwner(const zp::StringW& name)
{
    TLive live;
    zp::ReadLockGuard lock(m_lock);
    CollectLive(live, nullptr);
    for (const auto& provider : live) {
        const zp::shared_ptr<cache::ICache>& cache = provider->GetCache();
        if (!cache)
            continue;
        const zp::int64 answer = cache->GetStoreUsage(name);
        if (answer != -1)
            return answer;
    }
    return -1;
}

void CDataProviderController::TrimStorages(TTrimResult& result, const zp::StringW& path,
                                           double fraction, zp::uint32 budgetMs)
{
    TLive live;
    result = TTrimResult();
    zp::ReadLockGuard lock(m_lock);
    CollectLive(live, nullptr);
    for (const auto& provider : live) {
        const zp::shared_ptr<cache::ICache>& cache = provider->GetCache();
        result = cache ? cache->QueryStoreFile(path, fraction, budgetMs) : TTrimResult();
        if (result.nStatus != 0)
            return;
    }
}

CDataProvider::TProgress CDataProviderController::MakeGrabProgress()
{
    // The caches call it on their own threads, maybe after the controller is gone: it holds the
    // counter, not the controller.
    const zp::shared_ptr<std::atomic<zp::int32>> counter = m_grabCounter;
    return CDataProvider::TProgress([counter](TAsyncOpStatus status, zp::int32) {
        static const char* const KFunction =
            "dp::CDataProviderController::GrabOfflineData::<lambda(dp::TAsyncOpStatus, int)>";
        if (!counter)
            return;
        if (status == KAsyncOpStarted) {
            if (counter->fetch_add(1) == 0)
                DP_LOG(zp::Log::Info, KFunction, "Start offline data grabber");
        } else if (status == KAsyncOpFinished) {
            if (counter->fetch_sub(1) == 1)
                DP_LOG(zp::Log::Info, KFunction, "Stop offline data grabber");
        }
    });
}

void CDataProviderController::GrabOfflineData(const TRect& rect)
{
    TLive live;
    const CDataProvider::TProgress progress = MakeGrabProgress();
    zp::ReadLockGuard lock(m_lock);
    CollectLive(live, nullptr);
    for (const auto& provider : live)
        provider->GrabOfflineData(rect, progress, CDataProvider::TTransfer());
}

bool CDataProviderController::GrabProviderOfflineData(zp::uint8 type, zp::uint32 param,
                                                      const TRect& rect,
                                                      const CDataProvider::TProgress& progress,
                                                      const CDataProvider::TTransfer& status)
{
    TLive live;
    zp::ReadLockGuard lock(m_lock);
    CollectLive(live, nullptr);
    for (const auto& provider : live)
        if (provider->GetType() == type && provider->GetParam() == param)
            return provider->GrabOfflineData(rect, progress, status);
    return false;
}

bool CDataProviderController::IsGrabbingOfflineData() const
{
    return m_grabCounter && m_grabCounter->load() != 0;
}

} // namespace dp
