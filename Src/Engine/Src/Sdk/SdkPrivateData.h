#pragma once

// TSdkPrivateData: every engine service of the SDK, owned here, created by SDK::Startup and
// deleted by the SDK's release (services first, in SDK::Cleanup's order; what is left by the
// destructor in reverse order of the members). Services of subsystems not built yet are inert
// objects (Engine/ApiImpl/Inert) in the members their real services will take.
//
// Threads: main thread only.

#include "Engine/ApiImpl/ExitQueue.h"
#include "Engine/ApiImpl/GenericCategoriesMapping.h"
#include "Engine/ApiImpl/Inert/InertServices.h"
#include "Engine/ApiImpl/Localization.h"
#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"
#include "Engine/Sdk/SdkScratch.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"
#include "Engine/Icon/IconService.h"
#include "Engine/MapRes/WorldMapDB.h"
#include "Engine/Sdk/Online/OnlineDataStorage.h"
#include "Engine/Sdk/Online/SdkDataAcquisition.h"
#include "Engine/Sdk/Online/SdkResourceUpdater.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/ThreadSync.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/MapScheme.h"

namespace tevImpl {

class CPushNotificationService;

// The service types of the six transfer statistics start-up makes last, in member order.
constexpr int32_t kLateStatisticsTypes[6] = {31, 1, 2, 11, 8, 38};

struct TSdkPrivateData : public zp::zpAlloc
{
    TSdkPrivateData() = default;
    ~TSdkPrivateData();
    TSdkPrivateData(const TSdkPrivateData&) = delete;
    TSdkPrivateData& operator=(const TSdkPrivateData&) = delete;

    // Deletes the service and leaves null behind.
    template <class T> static void Drop(T*& service)
    {
        delete service;
        service = nullptr;
    }
    // Unpublishes the world map as the process-wide reader, then lets it go.
    static void DropWorldMap(zp::shared_ptr<CWorldMapDB>& worldMap)
    {
        if (worldMap && DBReader::CDBReader::GetInstance().get() == worldMap.get())
            DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
        worldMap.reset();
    }

    icon::Service* m_iconService = nullptr;
    sdk_internal::TDataAcq* m_dataAcq = nullptr;
    sdk_internal::CResourceUpdater* m_resourceUpdater = nullptr;
    TOffboardDataTransferStatistics* m_statistics16 = nullptr; // type 16
    bool m_active = true;
    bool m_tickEnabled = true;
    int32_t m_applicationState = 0;
    CInertService* m_overlayService = nullptr; // COverlayService
    CInertService* m_contentStore = nullptr;   // CContentStore
    CGenericCategoriesMapping* m_categories = nullptr;
    CSdkSettings* m_sdkSettings = nullptr;
    TOffboardDataTransferStatistics* m_statistics[6] = {}; // types of kLateStatisticsTypes
    COnlineDataStorage* m_onlineStorage = nullptr;
    zp::shared_ptr<CWorldMapDB> m_worldMap; // also the process-wide map reader
    CInertService* m_traffic = nullptr;         // CTraffic
    CInertService* m_soundPrompt = nullptr;     // Sound::Prompt
    CInertService* m_landmarks = nullptr;       // CLandmarkStoreMgr
    CInertService* m_navigation = nullptr;      // CNavigationService
    CInertService* m_position = nullptr;        // CPositionService
    zp::vector<CInertService*> m_alarmServices; // owned
    CSdkLocalizations m_localizations;          // UI, voice, speech recognition
    zp::TLanguageCode m_currentLanguage;
    zp::StringW m_errorText; // the text of the last GetErrorTextCopy
    // Shared conversion strings, each under its own lock (any thread).
    TScratchStrings m_scratch;
    int32_t m_savePolicy = 3;
    CCurrentMapViewListeners m_mapViewListeners;
    // The map resources' loaders' cached strong references, under m_resourcesLock (the loaders
    // may run on any thread that first asks for a resource).
    zp::ThreadSync m_resourcesLock;
    zp::shared_ptr<mapcustomization::CMapSchemeResource> m_mapScheme;
    zp::shared_ptr<CCountryDataResource> m_countryData;
    // Made on the first request; goes before the settings (its controller) and the pool.
    CPushNotificationService* m_pushService = nullptr;
};

// Installs (start-up) and removes (release) the map scheme's creator and the country data's
// provider.
void InstallMapResourceLoaders();
void RemoveMapResourceLoaders();

} // namespace tevImpl
