// SDK::Startup: the private data and every engine service, in a fixed order. Each failing step
// logs its message and ends the start with its code; what was made stays in the private data and
// goes with the SDK object's destruction.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/LanguageTags.h"
#include "Engine/ApiImpl/PostToMain.h"
#include "Engine/Sdk/Online/CrashLogs.h"
#include "Engine/Sdk/Online/DataProviderCustomization.h"
#include "Engine/Sdk/Online/StorageProviders.h"
#include "Engine/Sdk/Online/OnlineDataStorage.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"
#include "Engine/Sdk/Online/SdkHttpFrame.h"
#include "Engine/Icon/SdkIconFactory.h"
#include "Engine/Icon/SymbolIconServices.h"
#include "Engine/Sdk/Online/WorldMapDB.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/Result.h"

namespace tevImpl {

namespace {

constexpr const char* kStartup = "tevImpl::SDK::Startup";
#define SDK_LOG(level, format, ...) ZP_LOG(level, format, "SDK", kStartup, ##__VA_ARGS__)

// Makes the inert stand-in of a service and initialises it: 0, or failCode after message (when
// one is given) when it cannot be made or initialised.
int32_t MakeService(CInertService*& slot, const char* name, int32_t failCode,
                    const char* message = nullptr)
{
    slot = new CInertService(name);
    if (slot && slot->Init() == tev::KNoError)
        return tev::KNoError;
    if (message)
        ZP_LOG(zp::Log::Error, message, "SDK", kStartup);
    return failCode;
}

// Makes a transfer statistics object of type; 0, or failCode when it cannot be made (or a test
// made its start-up step fail).
int32_t MakeStatistics(TOffboardDataTransferStatistics*& slot, int32_t type, const char* name,
                       int32_t failCode)
{
    slot = new TOffboardDataTransferStatistics(type);
    if (!slot || GetInjectedFailure(name) != tev::KNoError)
        return failCode;
    return tev::KNoError;
}

// The crash-log start-up task: the crash files of earlier runs into the data acquisition's store.
void RunCrashLogTask()
{
    sdk_internal::CRunExceptionLogger::SerializeForSdk();
}

// The three-letter form of a two-letter tag; a tag without one stays as it is.
zp::StringA ToInternal(const char* tag)
{
    zp::StringA converted = IsoTagToInternal(tag, true);
    return converted.GetLength() != 0 ? converted : zp::StringA(tag);
}

bool ParseLanguage(const zp::StringA& tag)
{
    zp::TLanguageCode code;
    return zp::TLanguageCode::Parse(tag.GetPtr(), &code);
}

} // namespace

#define SDK_FAIL_IF(code)                                                                          \
    do {                                                                                           \
        const int32_t failure_ = (code);                                                           \
        if (failure_ != tev::KNoError)                                                             \
            return failure_;                                                                       \
    } while (0)

int32_t SDK::Startup(const char* uiLanguage, const char* voiceLanguage, int32_t savePolicy,
                     const std::function<void()>& extension)
{
    // 1. Languages: the three-letter tags, or two-letter ones converted.
    zp::StringA ui(uiLanguage);
    zp::StringA voice(voiceLanguage);
    if (!ParseLanguage(ui) || !ParseLanguage(voice)) {
        zp::StringA ui3 = ToInternal(uiLanguage);
        zp::StringA voice3 = ToInternal(voiceLanguage);
        if (!ParseLanguage(ui3) || !ParseLanguage(voice3)) {
            SDK_LOG(zp::Log::Error, "<%s><%s> Invalid languages SDK: %s, TTS: %s !", uiLanguage,
                    voiceLanguage);
            return tev::KInvalidInput;
        }
        ui = ui3;
        voice = voice3;
    }

    // 2.-3.
    delete m_data;
    m_data = new TSdkPrivateData();
    if (!m_data)
        return tev::KNoMemory;
    TSdkPrivateData& d = *m_data;
    if (extension)
        return tev::KNotSupported;

    // The data providers' view of the SDK exists before any provider asks for it.
    sdk_internal::CDataProviderCustomization::GetInstance();

    // 4.-7. Resource updater, data acquisition (with its statistics of type 9), the statistics
    // of type 16, the SDK settings (which make the online services controller).
    d.m_resourceUpdater = new sdk_internal::CResourceUpdater();
    if (!d.m_resourceUpdater || GetInjectedFailure("CResourceUpdater") != tev::KNoError)
        return tev::KNoMemory;
    d.m_dataAcq = new sdk_internal::TDataAcq();
    if (!d.m_dataAcq || GetInjectedFailure("TDataAcq") != tev::KNoError ||
        !d.m_dataAcq->Start(sdk_internal::TDataAcq::KRequestGroup, d.m_dataAcq))
        return tev::KNoMemory;
    SDK_FAIL_IF(MakeStatistics(d.m_statistics16, 16, "TOffboardDataTransferStatistics16",
                               tev::KNoMemory));
    d.m_sdkSettings = new CSdkSettings();
    if (!d.m_sdkSettings)
        return tev::KNoMemory;

    // 8. Icon databases: the read-only one must exist; the read-write one is made under the
    // writable root when it does not exist yet.
    zp::StringW roIcons;
    if (!zp::System::FindFirstFile(u"Data\\Res\\Icon.db", roIcons)) {
        SDK_LOG(zp::Log::Fatal, "<%s><%s> Cannot find icon resource");
        return tev::KNotFound;
    }
    zp::StringW rwIcons;
    if (!zp::System::FindFirstFile(u"Data\\Res\\RWIcon.db", rwIcons)) {
        zp::System::GetAppResBasePathNS(rwIcons, 0, true);
        zp::Path::Append(rwIcons, u"Data\\Res\\RWIcon.db");
    }
    d.m_iconService = new icon::Service(&icon::SdkIconFactory);
    if (!d.m_iconService)
        return tev::KNoMemory;
    if (GetInjectedFailure("icon::Service") != tev::KNoError ||
        d.m_iconService->GetDB().Open(roIcons.GetPtr(), true) != 0) {
        zp::StringA path;
        path.Set(roIcons.GetPtr());
        SDK_LOG(zp::Log::Fatal, "<%s><%s> RO icon resource init failed from %s", path.GetPtr());
        return tev::KResourceMissing;
    }
    if (d.m_iconService->GetDB().Open(rwIcons.GetPtr(), false) != 0) {
        zp::StringA path;
        path.Set(rwIcons.GetPtr());
        SDK_LOG(zp::Log::Fatal, "<%s><%s> RW icon resource init failed from %s", path.GetPtr());
        return tev::KResourceMissing;
    }
    icon::RegisterSymbolIconServices();

    // 9. The map scheme's creator, then the country data's provider; both load lazily.
    InstallMapResourceLoaders();

    // 10.-11. Localization, then the current language (also for the platform's questions).
    SDK_FAIL_IF(d.m_localizations.Init(ui.GetPtr(), voice.GetPtr()));
    d.m_currentLanguage = d.m_localizations.GetUiLanguage();
    d.m_sdkSettings->SetUiLocalization(&d.m_localizations.Ui());
    d.m_sdkSettings->SetVoiceLocalization(&d.m_localizations.Voice());
    d.m_sdkSettings->SetCurrentLanguage(d.m_currentLanguage);
    if (auto* host = dynamic_cast<CExternalFunctions*>(zp::Platform::GetExternalFunctions())) {
        THostState state = host->GetHostState();
        state.m_language = d.m_currentLanguage;
        host->SetHostState(state);
    }

    // 12.-13. Online tile storage; the SDK's HTTP request groups.
    {
        TStorageHooks hooks;
        CSdkSettings* settings = d.m_sdkSettings;
        hooks.m_Controller = settings->GetOnlineServicesController();
        hooks.m_Providers = GetDataProvidersStorage();
        hooks.m_LimitKiB = [settings]() { return settings->GetOnlineStorageLimit(); };
        d.m_onlineStorage = new COnlineDataStorage(hooks);
        // Save policies 2, 3 and 4 let the storage move to the other root.
        const bool allowSwitch = savePolicy >= 2 && savePolicy <= 4;
        if (!d.m_onlineStorage || GetInjectedFailure("COnlineDataStorage") != tev::KNoError ||
            !d.m_onlineStorage->Init(allowSwitch)) {
            SDK_LOG(zp::Log::Error, "<%s><%s> Online storage init failed");
            return tev::KIo;
        }
        settings->SetOnlineStorage(d.m_onlineStorage);
    }
    if (!RegisterSdkHttpRequestKinds()) {
        SDK_LOG(zp::Log::Error, "<%s><%s> SDK Http init failed");
        return tev::KInternalAbort;
    }

    // 14. World map: its file must exist.
    int32_t worldMapCode = GetInjectedFailure("CWorldMapDB");
    if (worldMapCode == tev::KNoError)
        worldMapCode = CreateWorldMapDB(
            d.m_worldMap, d.m_onlineStorage ? d.m_onlineStorage->GetPath().GetPtr() : nullptr);
    if (int32_t code = worldMapCode) {
        SDK_LOG(zp::Log::Error, "<%s><%s> World map init failed!");
        return code;
    }

    // 15.-21.
    SDK_FAIL_IF(MakeService(d.m_contentStore, "CContentStore", tev::KNoMemory,
                            "<%s><%s> Content manager init failed!"));
    d.m_traffic = new CInertService("CTraffic");
    if (!d.m_traffic)
        return tev::KInternalAbort;
    SDK_FAIL_IF(MakeService(d.m_overlayService, "COverlayService", tev::KNoMemory));
    SDK_FAIL_IF(MakeService(d.m_landmarks, "CLandmarkStoreMgr", tev::KIo,
                            "<%s><%s> Landmark service init failed"));
    SDK_FAIL_IF(MakeService(d.m_soundPrompt, "Sound::Prompt", tev::KNoMemory));
    SDK_FAIL_IF(MakeService(d.m_position, "CPositionService", tev::KIo));
    SDK_FAIL_IF(MakeService(d.m_navigation, "CNavigationService", tev::KNoMemory,
                            "<%s><%s> Navigation service init failed"));

    // 22. Traffic's initialisation answers its own code.
    if (int32_t code = d.m_traffic->Init()) {
        SDK_LOG(zp::Log::Error, "<%s><%s> Traffic init failed");
        return code;
    }

    // 23. The transfer statistics of the other service types.
    static constexpr const char* kStatisticsNames[6] = {
        "TOffboardDataTransferStatistics31", "TOffboardDataTransferStatistics1",
        "TOffboardDataTransferStatistics2",  "TOffboardDataTransferStatistics11",
        "TOffboardDataTransferStatistics8",  "TOffboardDataTransferStatistics38"};
    for (int i = 0; i < 6; ++i)
        SDK_FAIL_IF(MakeStatistics(d.m_statistics[i], kLateStatisticsTypes[i], kStatisticsNames[i],
                                   tev::KNoMemory));

    // 24. Save policy; the generic categories mapping from the map scheme's categories (the map
    // scheme's first user: it is loaded here).
    d.m_savePolicy = savePolicy;
    d.m_categories = new CGenericCategoriesMapping();
    if (!d.m_categories)
        return tev::KNoMemory;
    SDK_FAIL_IF(d.m_categories->Init());

    // 25. The crash-log task, on the main thread once the start is over.
    PostToMainThread(TEV_HERE, 0, zp::procedure<void>(&RunCrashLogTask));
    return tev::KNoError;
}

} // namespace tevImpl
