#pragma once

// sdk_internal::CResourceUpdater: the SDK's owner and listener of the platform's resource
// updater. It tells the updater where and when to download ("Data\Temporary\ResDownload" for the
// files of "Data\Res"), counts the downloads as transfer statistics of type 10, and tells the
// client's offboard listener when new resources are ready to deploy.
//
// An update is due only when the resource service (10) is usable, the network is Wi-Fi, 7 hours
// have passed since the last successful pass (or none has been made), and the client's offboard
// listener agrees (IsResourcesUpdateAllowed); without a listener nobody agrees and nothing is
// fetched.
//
// Threads: main thread (construction, the updater's listener calls, destruction).

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Internet/ResourceUpdater.h"
#include "Platform/Strings/StringA.h"

namespace tevImpl {
class COnlineServicesController;
}

namespace sdk_internal {

class CResourceUpdater : public zp::ResourceUpdater::IResourceUpdaterListener,
                         public tevImpl::TOffboardDataTransferStatistics
{
public:
    using tevImpl::TOffboardDataTransferStatistics::operator new;
    using tevImpl::TOffboardDataTransferStatistics::operator delete;

    static constexpr int32_t KServiceType = 10;
    static constexpr zp::uint32 KRequestGroup = 0x0A000000;
    static constexpr int64_t KCheckInterval = 252000000000LL; // 7 hours in 100 ns ticks

    // Starts the updater on its folders and deploys what an earlier run downloaded.
    CResourceUpdater();
    ~CResourceUpdater() override;

    // The controller asked (null: the SDK's); for tests.
    void SetController(tevImpl::COnlineServicesController* controller) { m_controller = controller; }
    // UTC ticks of now (null: the clock); for tests.
    using TClock = int64_t (*)();
    void SetClock(TClock clock) { m_clock = clock; }
    // Makes the next check due at once.
    void ResetLastUpdateCheck() { m_lastUpdateCheck = zp::Time(); }
    zp::ResourceUpdater& GetUpdater() { return *m_updater; }

    // --- zp::ResourceUpdater::IResourceUpdaterListener ---
    void ResourceUpdateFinish(zp::int32 count, zp::int32 result) override;
    void ResourceReady(const zp::wchar16* path) override;
    void ResourceUpdated(const zp::wchar16* path, zp::int32 result) override;
    // This object's copy of the URL, valid until the next call; null when no update is due.
    const char* GetUpdateURL() override;
    zp::uint32 GetRequestTag() override { return KRequestGroup; }
    void GetCapabilities(const zp::int32*& begin, const zp::int32*& end) override;
    zp::HTTPConnectionPool::ITransfer* GetTransfer() override { return this; }

    // The resource kinds sent with each request (13 values).
    static const zp::int32 KResourceKinds[13];

private:
    tevImpl::COnlineServicesController* Controller() const;
    int64_t Now() const;

    zp::ResourceUpdater* m_updater = nullptr;
    zp::Time m_lastUpdateCheck;
    zp::StringA m_updateURL;
    tevImpl::COnlineServicesController* m_controller = nullptr;
    TClock m_clock = nullptr;
};

} // namespace sdk_internal
