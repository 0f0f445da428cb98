// The slots of tev::ISdk that the SDK object owns, its internal service access, and the version
// check in front of production.

#include "Engine/Sdk/Sdk.h"

#include "SdkPrivateData.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/PushNotificationsImpl.h"
#include "Engine/ApiImpl/ResultTexts.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include "tev/Result.h"

namespace tevImpl {

namespace {

// Identifiers of GetExtendedInterface.
constexpr int32_t kUiLocalizationId = 20100222;
constexpr int32_t kVoiceLocalizationId = 20201202;
constexpr int32_t kPushNotificationsId = 20100721;
constexpr int32_t kTopicNotificationsId = 20210205;

// The major number of a tag: the decimal integer after its last '/', read the way a standard
// wide-text-to-integer conversion reads (leading blanks and a sign allowed, no digits reads 0,
// saturated at the 64-bit range); false when there is no '/'.
bool ReadMajor(const char16_t* tag, int64_t& major)
{
    const char16_t* slash = nullptr;
    for (const char16_t* p = tag; *p; ++p)
        if (*p == u'/')
            slash = p;
    if (!slash)
        return false;
    const char16_t* p = slash + 1;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    uint64_t value = 0;
    constexpr uint64_t kLimit = uint64_t(INT64_MAX) + 1;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + uint64_t(*p - u'0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        major = value == kLimit ? INT64_MIN : -int64_t(value);
    else
        major = value >= kLimit ? INT64_MAX : int64_t(value);
    return true;
}

CExternalFunctions* Host()
{
    return dynamic_cast<CExternalFunctions*>(zp::Platform::GetExternalFunctions());
}

} // namespace

int32_t CheckVersionTag(const char16_t* clientTag)
{
    const char16_t* client = clientTag ? clientTag : u"";
    const char16_t* engine = SDK::GetVersionTag();
    const char16_t* a = client;
    const char16_t* b = engine;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    if (*a == *b)
        return tev::KNoError;
    int64_t clientMajor = 0;
    int64_t engineMajor = 0;
    if (!ReadMajor(client, clientMajor) || !ReadMajor(engine, engineMajor))
        return tev::KInvalidInput;
    return clientMajor == engineMajor ? tev::KNoError : tev::KExpired;
}

TSdkResult CreateSdk(const tev::IString* clientTag, const TSdkArguments& arguments)
{
    if (int32_t code = CheckVersionTag(clientTag ? clientTag->c_str() : nullptr))
        return {nullptr, code};
    return SDK::Produce(arguments);
}

// ---- tev::ISdk ---------------------------------------------------------------------------------

void SDK::SetApplicationState(int32_t state)
{
    if (!m_data || state == m_data->m_applicationState)
        return;
    m_data->m_applicationState = state;
    // In the background every open file lets go of its handle until its next use.
    if (state == 1)
        zp::Platform::SuspendActiveFiles();
}

void SDK::SetActive(int32_t active)
{
    // The online services controller's request (on becoming active) and the resource updater's
    // check time join here with their services.
    if (!m_data)
        return;
    m_data->m_active = active == 1;
    // Leaving the active state saves the transfer counts at once and lets the next resource
    // check come at once.
    if (active != 1) {
        TOffboardDataTransferStatistics::Flush(true);
        if (m_data->m_resourceUpdater)
            m_data->m_resourceUpdater->ResetLastUpdateCheck();
    }
}

ITransferStatistics* SDK::GetServicesListStatistics()
{
    return m_data ? m_data->m_statistics[0] : nullptr;
}

int32_t SDK::GetSavePolicy()
{
    return m_data ? m_data->m_savePolicy : 3;
}

void SDK::SetSavePolicy(int32_t policy)
{
    if (m_data)
        m_data->m_savePolicy = policy;
}

TVersion& SDK::GetVersion(TVersion& out)
{
    out = TVersion();
    out.m_major = uint8_t(zp::Platform::GetVersionMajor());
    out.m_minor = uint8_t(zp::Platform::GetVersionMinor());
    out.m_build = uint8_t(zp::Platform::GetVersionBuild());
    out.m_revision = uint8_t(zp::Platform::GetVersionRevision());
    out.m_sourceRevision = zp::Platform::GetRevision();
    return out;
}

tev::ISdkSettings* SDK::GetSdkSettings()
{
    return m_data ? m_data->m_sdkSettings : nullptr;
}

IIconDatabase* SDK::GetIconDatabase()
{
    return m_data ? m_data->m_iconService : nullptr;
}

void* SDK::GetExtendedInterface(int32_t id)
{
    if (!m_data)
        return nullptr;
    switch (id) {
    case kUiLocalizationId:
        return static_cast<tev::ILocalizationManager*>(&m_data->m_localizations.Ui());
    case kVoiceLocalizationId:
        return static_cast<tev::ILocalizationManager*>(&m_data->m_localizations.Voice());
    case kPushNotificationsId:
        return static_cast<tev::IPushNotificationService*>(GetPushNotificationService());
    case kTopicNotificationsId:
        return static_cast<tev::ITopicNotificationService*>(GetPushNotificationService());
    default:
        // The debug service and the services controller's object come with their subsystems.
        return nullptr;
    }
}

CPushNotificationService* SDK::GetPushNotificationService()
{
    if (!m_data)
        return nullptr;
    if (!m_data->m_pushService) {
        // The environment is read at each request, so a language or settings change applies.
        TPushEnvironment environment;
        environment.controller = [this]() -> COnlineServicesController* {
            return m_data && m_data->m_sdkSettings
                       ? m_data->m_sdkSettings->GetOnlineServicesController()
                       : nullptr;
        };
        environment.language = [this] {
            zp::StringA text;
            GetCurrentLanguage().GetString(text);
            return text;
        };
        environment.applicationName = [this] {
            return m_data && m_data->m_sdkSettings
                       ? zp::StringA(m_data->m_sdkSettings->GetApplicationName().c_str())
                       : zp::StringA("");
        };
        environment.clientId = [this] {
            COnlineServicesController* controller =
                m_data && m_data->m_sdkSettings
                    ? m_data->m_sdkSettings->GetOnlineServicesController()
                    : nullptr;
            return controller ? controller->GetClientId() : zp::StringA("");
        };
        m_data->m_pushService = new CPushNotificationService(environment);
    }
    return m_data->m_pushService;
}

int32_t SDK::CreateCamera(ICamera*& out, const ICameraSettings& settings)
{
    out = nullptr;
    CCamera* camera = new CCamera();
    if (!camera)
        return tev::KNoMemory;
    int32_t code = camera->InitInstance(&settings);
    // Until the map view lands no scene exists and the camera never attaches; a camera that did
    // not attach never leaves the factory.
    delete camera;
    return code != tev::KNoError ? code : KNotProvided;
}

void SDK::RegisterShutdownCallback(void (*callback)())
{
    if (!m_exitQueue.Register(callback))
        m_blockAllocFailed = true;
}

const char16_t* SDK::ErrorText(int32_t code, bool voice)
{
    return tevImpl::ErrorText(code, voice);
}

const char16_t* SDK::GetErrorTextCopy(int32_t code, bool voice)
{
    if (!m_data)
        return nullptr;
    m_data->m_errorText.Set(tevImpl::ErrorText(code, voice));
    return m_data->m_errorText.GetPtr();
}

const char* SDK::ErrorTextUtf8(int32_t code)
{
    m_errorTextUtf8.Set(tevImpl::ErrorText(code, false));
    return m_errorTextUtf8.GetPtr();
}

// ---- Internal service access -------------------------------------------------------------------

CWorldMapDB* SDK::GetWorldMapDB()
{
    return m_data ? m_data->m_worldMap.get() : nullptr;
}

CLocalization* SDK::GetProtoStrings()
{
    return m_data ? &m_data->m_localizations.Ui() : nullptr;
}

CLocalization* SDK::GetVoiceStrings()
{
    return m_data ? &m_data->m_localizations.Voice() : nullptr;
}

CLocalization* SDK::GetSpeechStrings()
{
    return m_data ? &m_data->m_localizations.Speech() : nullptr;
}

zp::TLanguageCode SDK::GetCurrentLanguage()
{
    return m_data ? m_data->m_currentLanguage : zp::TLanguageCode();
}

bool SDK::IsInactive()
{
    return m_data && !m_data->m_active;
}

void SDK::SetTickEnabled(bool enabled)
{
    if (m_data)
        m_data->m_tickEnabled = enabled;
}

bool SDK::IsTickEnabled()
{
    return m_data && m_data->m_tickEnabled;
}

void SDK::AddCurrentMapViewListener(ICurrentMapViewChangeListener* listener)
{
    if (m_data)
        m_data->m_mapViewListeners.Add(listener);
}

void SDK::RemoveCurrentMapViewListener(ICurrentMapViewChangeListener* listener)
{
    if (m_data)
        m_data->m_mapViewListeners.Remove(listener);
}

void SDK::SetCurrentMapView(const void* view, bool notify)
{
    if (!m_data)
        return;
    if (notify)
        m_data->m_mapViewListeners.SetCurrent(view);
    else
        m_data->m_mapViewListeners.SetCurrentQuietly(view);
}

const void* SDK::GetCurrentMapView()
{
    return m_data ? m_data->m_mapViewListeners.GetCurrent() : nullptr;
}

CCurrentMapViewListeners* SDK::GetCurrentMapViewListeners()
{
    return m_data ? &m_data->m_mapViewListeners : nullptr;
}

bool SDK::AddAlarmService(CInertService* service)
{
    if (!m_data || !service)
        return false;
    return m_data->m_alarmServices.push_back(service);
}

void SDK::RemoveAlarmService(CInertService* service)
{
    if (!m_data)
        return;
    zp::vector<CInertService*>& list = m_data->m_alarmServices;
    for (uint64_t i = 0; i < list.size(); ++i) {
        if (list[i] == service) {
            list.erase(list.begin() + i);
            delete service;
            return;
        }
    }
}

uint64_t SDK::GetAlarmServiceCount()
{
    return m_data ? m_data->m_alarmServices.size() : 0;
}

TOffboardDataTransferStatistics* SDK::GetDataTransferStatistics(int32_t index)
{
    // Indices into the statistics members (types 31, 1, 2, 11, 8, 38): never 31 or 8.
    static constexpr int kMembers[4] = {1, 2, 3, 5};
    if (index < 0 || index > 3) {
        ZP_ASSERT(false, "tevImpl::SDK::GetDataTransferStatistics");
        return nullptr;
    }
    return m_data ? m_data->m_statistics[kMembers[index]] : nullptr;
}

bool IsBuiltInContentItem(uint32_t id, int32_t type)
{
    return (id == 333 && type == 2) || (id == 275 && type == 6);
}

TRect RectFromOriginSize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The core's integer arithmetic wraps (-fwrapv).
    return {x, y, x + width, y + height};
}

void SDK::TickNow()
{
    if (CExternalFunctions* host = Host())
        host->OnTimer();
}

} // namespace tevImpl
