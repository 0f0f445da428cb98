#include "Engine/Sdk/Online/SdkResourceUpdater.h"

#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"

#include "Platform/STL/stl_deque.h"
#include "Platform/Strings/Printf.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace sdk_internal {

namespace {

constexpr int32_t kResourceService = 10;

} // namespace

const zp::int32 CResourceUpdater::KResourceKinds[13] = {0, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16};

CResourceUpdater::CResourceUpdater() : tevImpl::TOffboardDataTransferStatistics(KServiceType)
{
    m_updater = new zp::ResourceUpdater(this);
    if (!m_updater)
        return;
    zp::deque<zp::StringW> folders;
    folders.push_back(zp::StringW(u"Data\\Res"));
    m_updater->Start(u"Data\\Temporary\\ResDownload", folders);
    m_updater->ApplyDownloaded();
}

CResourceUpdater::~CResourceUpdater()
{
    delete m_updater;
    m_updater = nullptr;
}

tevImpl::COnlineServicesController* CResourceUpdater::Controller() const
{
    return m_controller ? m_controller : tevImpl::GetSdkOnlineServicesController();
}

int64_t CResourceUpdater::Now() const
{
    if (m_clock)
        return m_clock();
    zp::Time now;
    now.SetNowUTC();
    return now.GetTicks();
}

void CResourceUpdater::ResourceUpdateFinish(zp::int32 count, zp::int32 result)
{
    if (count != 0) {
        ZP_LOG(zp::Log::Info, "<%s><%s> %d new application resources ready !", "SDK",
               "sdk_internal::CResourceUpdater::ResourceUpdateFinish", count);
        if (tevImpl::COnlineServicesController* controller = Controller())
            if (auto listener = controller->GetOffboardListener().Resolve())
                listener->NotifyResourcesReadyToDeploy();
    } else {
        ZP_LOG(zp::Log::Info, "<%s><%s> No application resource updates ( err %d ) !", "SDK",
               "sdk_internal::CResourceUpdater::ResourceUpdateFinish", result);
    }
    if (result == 0)
        m_lastUpdateCheck.SetTicks(Now());
}

void CResourceUpdater::ResourceReady(const zp::wchar16* path)
{
    zp::StringA text;
    text.Set(path ? path : u"");
    ZP_LOG(zp::Log::Info, "<%s><%s> New resource ready : %s !", "SDK",
           "sdk_internal::CResourceUpdater::ResourceReady", text.GetPtr());
}

void CResourceUpdater::ResourceUpdated(const zp::wchar16* path, zp::int32 result)
{
    zp::StringA text;
    text.Set(path ? path : u"");
    // Status first, then the name.
    ZP_LOG(zp::Log::Info, "<%s><%s> New resource update %s : %s !", "SDK",
           "sdk_internal::CResourceUpdater::ResourceUpdated", result != 0 ? "failed" : "success",
           text.GetPtr());
}

const char* CResourceUpdater::GetUpdateURL()
{
    tevImpl::COnlineServicesController* controller = Controller();
    if (!controller)
        return nullptr;
    tevImpl::CServiceRegistry& registry = controller->GetRegistry();
    if (!registry.CheckService(kResourceService, nullptr) || controller->GetNetworkType() != 0)
        return nullptr;
    if (m_lastUpdateCheck.GetTicks() != 0 &&
        Now() - m_lastUpdateCheck.GetTicks() < KCheckInterval)
        return nullptr;
    auto listener = controller->GetOffboardListener().Resolve();
    if (!listener || !listener->IsResourcesUpdateAllowed())
        return nullptr;
    const tevImpl::TUrlPtr url = registry.GetServiceURL(kResourceService, false);
    if (!url || url->GetLength() == 0)
        return nullptr;
    // "<service URL>/res_upd7/<platform code>"; the platform code is this system's OS kind.
    char code[16];
    zp::SnPrintfA(code, sizeof(code), "/%u", unsigned(zp::System::GetOSKind()));
    m_updateURL.Set(url->GetPtr());
    m_updateURL += "/res_upd7";
    m_updateURL += code;
    return m_updateURL.GetPtr();
}

void CResourceUpdater::GetCapabilities(const zp::int32*& begin, const zp::int32*& end)
{
    begin = KResourceKinds;
    end = KResourceKinds + 13;
}

} // namespace sdk_internal
