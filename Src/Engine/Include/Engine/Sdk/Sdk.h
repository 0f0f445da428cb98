#pragma once

// tevImpl::SDK: the one SDK object of the process. Production starts the core platform, checks
// the roots and the required resource files, connects the client's timer service and log sink,
// then builds the engine's services in a fixed order into the private data (TSdkPrivateData);
// Release takes them down again in a fixed order and shuts the platform down.
//
// States: no SDK -> core running (InitCore) -> SDK registered, no private data -> started
// (Startup). Any failure returns to "no SDK" with the core shut down, after the progress
// listener heard its completion.
//
// Threads: production, release and every accessor on the main thread (the GUI thread, which
// becomes the core's main thread); production must not run twice at once.

#include "Engine/ApiImpl/ExitQueue.h"
#include "Engine/ApiImpl/SdkFactories.h"
#include "Engine/Sdk/SdkScratch.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/MapScheme.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/LanguageCode.h"

#include "tev/IApiCallLogger.h"
#include "tev/IProgressListener.h"
#include "tev/IString.h"
#include "tev/ITimerService.h"
#include "tev/Listener.h"

#include <cstdint>
#include <functional>

namespace tevImpl {

struct TSdkPrivateData;
class CExternalFunctions;
class CInertService;
class CLocalization;
class CWorldMapDB;
class CGenericCategoriesMapping;
class TOffboardDataTransferStatistics;

// The arguments of production, in the interface's order. Texts may be null (empty).
struct TSdkArguments
{
    const tev::IString* resourcesRoot = nullptr; // logged as "phoneDataPath"
    const tev::IString* dataRoot = nullptr;      // logged as "mmcDataPath"
    tev::Listener<tev::ITimerService> timerService;
    int32_t savePolicy = 1; // which root must be writable (see CheckWritable in SdkProduce.cpp)
    const tev::IString* uiLanguage = nullptr;    // empty: "eng"
    const tev::IString* voiceLanguage = nullptr; // empty: the UI language, else "eng"
    int32_t throwExceptions = 0;
    tev::Listener<tev::IApiCallLogger> logSink;
    tev::Listener<tev::IProgressListener> progress;
    // No extension is supported: a non-empty one fails the start with -4.
    std::function<void()> extension;
};

class SDK;
class CPushNotificationService;

struct TSdkResult
{
    SDK* sdk = nullptr;
    int32_t code = 0;
};

class SDK : public CSdkFactories, public zp::zpAlloc
{
public:
    // The only way to create the SDK: (SDK, 0), (existing SDK, -5) or (null, code).
    static TSdkResult Produce(const TSdkArguments& arguments);
    // True when all required resource files are found under the roots; logs the first missing
    // one at the fatal level. Needs the roots set.
    static bool CheckResources();
    // The folder set under the writable data root and, when it differs, the resources root.
    static void CreateDataFolders();

    // The process-wide SDK, or null.
    static SDK* GetInstance();
    // The SDK exists and has its private data.
    static bool IsStarted();

    ~SDK() override;

    // --- tev::ISdk slots the SDK object owns ---
    void Release() override;
    void SetApplicationState(int32_t state) override;
    void SetActive(int32_t active) override;
    int32_t GetSavePolicy() override;
    void SetSavePolicy(int32_t policy) override;
    TVersion& GetVersion(TVersion& out) override;
    void* GetExtendedInterface(int32_t id) override;
    // The settings object while the SDK's services exist, else null.
    tev::ISdkSettings* GetSdkSettings() override;
    int32_t CreateCamera(ICamera*& out, const ICameraSettings& settings) override;
    void RegisterShutdownCallback(void (*callback)()) override;
    const char16_t* ErrorText(int32_t code, bool voice) override;
    const char16_t* GetErrorTextCopy(int32_t code, bool voice) override;
    const char* ErrorTextUtf8(int32_t code) override;
    // The statistics of the services list (type 31) while the services exist, else null.
    ITransferStatistics* GetServicesListStatistics() override;
    // The icon service while the SDK's services exist, else null.
    IIconDatabase* GetIconDatabase() override;

    // --- Internal service access (main thread, between start and release) ---
    CWorldMapDB* GetWorldMapDB();
    // Strong references to the map resources (loaded on the first request; empty when they
    // cannot be loaded). Any thread; the caller drops the reference after its query.
    static zp::shared_ptr<mapcustomization::CMapSchemeResource> GetMapScheme();
    static zp::shared_ptr<CCountryDataResource> GetCountryDataResource();
    CGenericCategoriesMapping* GetGenericCategoriesMapping();
    // The private data, for the SDK's own loaders (null before start-up).
    TSdkPrivateData* GetPrivateData() { return m_data; }
    CLocalization* GetProtoStrings();
    CLocalization* GetVoiceStrings();
    CLocalization* GetSpeechStrings();
    zp::TLanguageCode GetCurrentLanguage();
    // The push notification service, made on the first request (null without private data or
    // memory).
    CPushNotificationService* GetPushNotificationService();
    bool IsInactive();
    void SetTickEnabled(bool enabled);
    bool IsTickEnabled();
    // Appends; the list keeps registration order and duplicates.
    void AddCurrentMapViewListener(ICurrentMapViewChangeListener* listener);
    // Removes every occurrence.
    void RemoveCurrentMapViewListener(ICurrentMapViewChangeListener* listener);
    // With notify, every listener hears (new, previous) in list order; then view becomes current.
    void SetCurrentMapView(const void* view, bool notify);
    const void* GetCurrentMapView();
    CCurrentMapViewListeners* GetCurrentMapViewListeners();
    // Takes an alarm service into the SDK's list (which owns it); false when the list cannot grow.
    bool AddAlarmService(CInertService* service);
    // Removes the first entry equal to service and deletes it; a service not in the list is left
    // alone (it is not the SDK's to delete).
    void RemoveAlarmService(CInertService* service);
    uint64_t GetAlarmServiceCount();
    // The transfer statistics of one service type by index: 0 type 1, 1 type 2, 2 type 11, 3 type
    // 38; any other index asserts "false" and answers null.
    TOffboardDataTransferStatistics* GetDataTransferStatistics(int32_t index);
    // The per-tick work of the SDK: the host callbacks' tick, run at once.
    void TickNow();
    // The shutdown queue could not get a block for a callback.
    bool HasBlockAllocationFailed() const { return m_blockAllocFailed; }

    // --- Scratch strings (any thread, while the SDK lives) ---
    // The scratch string set from the text (null: empty) with its lock held until the hold is
    // released; other threads asking meanwhile wait. Without private data the hold is empty.
    CScratchHold<tev::IString> GetScratchApiString(const char* utf8);
    CScratchHold<tev::IString> GetScratchApiString(const char16_t* text);
    CScratchHold<zp::StringW> GetScratchCoreString(const tev::IString& text);
    CScratchHold<zp::StringW> GetScratchCoreString(const char16_t* text);

    // The engine's copy of the interface version tag.
    static const char16_t* GetVersionTag() { return u"tevSDK/1.0"; }

private:
    SDK() = default;

    static int32_t InitCore(const tev::Listener<tev::IApiCallLogger>& logSink,
                            const tev::Listener<tev::ITimerService>& timerService,
                            const char16_t* resourcesRoot, bool resourcesWritable,
                            const char16_t* dataRoot, bool dataWritable);
    static void ShutdownCore();
    int32_t Startup(const char* uiLanguage, const char* voiceLanguage, int32_t savePolicy,
                    const std::function<void()>& extension);
    void Cleanup();

    static SDK* s_instance;

    CExitQueue m_exitQueue;
    bool m_blockAllocFailed = false;
    TSdkPrivateData* m_data = nullptr;
    zp::StringA m_errorTextUtf8; // the buffer of ErrorTextUtf8
};

// The content items built into the engine: (333, type 2) and (275, type 6).
bool IsBuiltInContentItem(uint32_t id, int32_t type);

// A rectangle from its origin and size: (x, y, x + width, y + height), 32-bit integers.
struct TRect
{
    int32_t x0, y0, x1, y1;
};
TRect RectFromOriginSize(int32_t x, int32_t y, int32_t width, int32_t height);

// Compares the client's version tag with the engine's: 0 to accept, -15 when either tag has no
// '/', -39 when their major numbers differ.
int32_t CheckVersionTag(const char16_t* clientTag);

// The engine's entry for the client's initialisation: the version check, then SDK::Produce with
// the arguments unchanged. A refused tag produces nothing: (null, code).
TSdkResult CreateSdk(const tev::IString* clientTag, const TSdkArguments& arguments);

} // namespace tevImpl
