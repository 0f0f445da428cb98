// Release of the SDK: first what could still call back into the engine (main timer, HTTP
// requests, pool workers), then the services, the private data, the shutdown callbacks, and last
// the core platform.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

#include "APIExtensions/PermissionsHelper.h"
#include "Engine/ApiImpl/PushNotificationsImpl.h"
#include "Engine/ApiImpl/ResultTexts.h"
#include "Engine/Icon/SymbolIconServices.h"
#include "Engine/Sdk/Online/DataProviderCustomization.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/Platform.h"

namespace tevImpl {

TSdkPrivateData::~TSdkPrivateData()
{
    // Reverse order of the members; what SDK::Cleanup deleted is null already.
    Drop(m_pushService);
    for (CInertService* service : m_alarmServices)
        delete service;
    m_alarmServices.clear();
    Drop(m_position);
    Drop(m_navigation);
    Drop(m_landmarks);
    Drop(m_soundPrompt);
    Drop(m_traffic);
    DropWorldMap(m_worldMap);
    if (m_sdkSettings)
        m_sdkSettings->SetOnlineStorage(nullptr);
    Drop(m_onlineStorage);
    for (int i = 5; i >= 0; --i)
        Drop(m_statistics[i]);
    Drop(m_sdkSettings);
    Drop(m_categories);
    Drop(m_contentStore);
    Drop(m_overlayService);
    Drop(m_statistics16);
    Drop(m_resourceUpdater);
    Drop(m_dataAcq);
    Drop(m_iconService);
}

void SDK::Release()
{
    if (s_instance != this || !m_data)
        return;
    PermissionsHelperImpl::ReleaseInstance();
    // The shutdown callbacks run inside the destruction, while GetSdk still answers this SDK.
    delete this;
    s_instance = nullptr;
    tev::SetSdk(nullptr);
    tev::SetApiExceptionMode(false);
    ShutdownCore();
}

SDK::~SDK()
{
    Cleanup();
    delete m_data;
    m_data = nullptr;
    m_exitQueue.Run();
}

void SDK::Cleanup()
{
    // No tick may reach a service from here on.
    zp::Platform::StopTimerService();
    SetResultLocalizations(nullptr, nullptr);
    // Before any service goes: every HTTP request ends (the cancelled ones complete through
    // their own path, which may still use their service), then the pool's workers end.
    if (zp::HTTPConnectionPool* pool = zp::Platform::GetHttpPool())
        pool->CancelRequests(0, true, nullptr, true, true);
    if (zp::ThreadsPool* workers = zp::Platform::GetThreadsPool())
        workers->Stop();
    // The data providers' view of the SDK goes with it.
    sdk_internal::CDataProviderCustomization::ReleaseInstance();
    if (!m_data)
        return;
    TSdkPrivateData& d = *m_data;
    // Its requests were cancelled above; it still waits for each before its statistics go.
    TSdkPrivateData::Drop(d.m_pushService);
    // No new load of a map resource; the cached references go with the private data.
    RemoveMapResourceLoaders();
    icon::UnregisterSymbolIconServices();
    TSdkPrivateData::Drop(d.m_iconService);
    TSdkPrivateData::Drop(d.m_categories);
    TSdkPrivateData::Drop(d.m_contentStore);
    TSdkPrivateData::Drop(d.m_resourceUpdater);
    TSdkPrivateData::Drop(d.m_navigation);
    TSdkPrivateData::Drop(d.m_position);
    TSdkPrivateData::Drop(d.m_landmarks);
    TSdkPrivateData::Drop(d.m_overlayService);
    TSdkPrivateData::Drop(d.m_traffic);
    TSdkPrivateData::DropWorldMap(d.m_worldMap);
}

} // namespace tevImpl
