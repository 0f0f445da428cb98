#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/GenericCategoriesMapping.h"
#include "Engine/Sdk/Online/OnlineDataStorage.h"
#include "Engine/Sdk/Sdk.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/MapScheme.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <atomic>
#include <string>

namespace tevImpl {

namespace {

// Process-wide: the number formatting helpers read them directly.
std::atomic<char16_t> g_decimalSeparator{0};
std::atomic<char16_t> g_digitGroupSeparator{0};

constexpr char KApplicationName[] = "Tarvune";
// SetLanguage with the name already selected.
constexpr int32_t KAlreadyDone = -5;
// CreateLanguage without any UI language.
constexpr int32_t KNoUiLanguage = -36;

} // namespace

zp::StringW FormatNumberWithSeparators(const char* printed)
{
    const char16_t group = g_digitGroupSeparator.load();
    const char16_t decimal = g_decimalSeparator.load();
    const char* p = printed ? printed : "";
    std::u16string out;
    while (*p == '-' || *p == '+' || *p == ' ')
        out += char16_t(*p++);
    size_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9')
        ++digits;
    for (size_t i = 0; i < digits; ++i) {
        // Before every digit that starts a group of three counted from the right.
        if (group != 0 && i > 0 && (digits - i) % 3 == 0)
            out += group;
        out += char16_t(p[i]);
    }
    p += digits;
    if (*p == '.') {
        out += decimal != 0 ? decimal : u'.';
        ++p;
    }
    while (*p)
        out += char16_t(uint8_t(*p++));
    return zp::StringW(out.c_str());
}

CSdkSettings::CSdkSettings() : CSdkSettings(ReadServicesListEndpoints(), nullptr) {}

CSdkSettings::CSdkSettings(const TServicesListEndpoints& endpoints, IMainThreadPoster* poster)
{
    m_applicationName.SetUtf8(KApplicationName, -1);
    m_version[0] = int32_t(zp::Platform::GetVersionMajor());
    m_version[1] = int32_t(zp::Platform::GetVersionMinor());
    m_version[2] = BuildNumberFromRevision(zp::Platform::GetRevision());
    m_controller = COnlineServicesController::Create(this, endpoints, poster);
}

CSdkSettings::~CSdkSettings()
{
    m_controller.reset();
}

void CSdkSettings::SetAllowInternetConnection(bool allow,
                                              tev::Listener<tev::IOffboardListener> listener)
{
    if (!m_controller)
        return;
    m_controller->SetOffboardListener(listener);
    m_controller->SetAllowConnection(allow);
}

bool CSdkSettings::GetAllowInternetConnection() const
{
    return m_controller && m_controller->IsConnectionAllowed();
}

void CSdkSettings::SetServiceGroupEnabled(int32_t group, bool enabled)
{
    if (m_controller)
        m_controller->GetRegistry().SetServiceGroupMobileDataAllowed(group, enabled);
}

bool CSdkSettings::GetServiceGroup(int32_t group, tev::ITransferStatistics** statistics)
{
    // The group's statistics object comes with the engine's transfer statistics.
    if (statistics)
        *statistics = nullptr;
    return m_controller && m_controller->GetRegistry().IsServiceGroupMobileDataAllowed(group);
}

int32_t CSdkSettings::GetServiceGroupState(int32_t group)
{
    return m_controller ? m_controller->GetRegistry().GetServiceGroupState(group) : 0;
}

int32_t CSdkSettings::GetServiceGroupLimit()
{
    return m_controller ? m_controller->GetRegistry().GetHighestRestrictionFlag() : 0;
}

void CSdkSettings::SetOffboardListener(tev::Listener<tev::IOffboardListener> listener)
{
    if (m_controller)
        m_controller->SetOffboardListener(listener);
}

tev::Listener<tev::IOffboardListener> CSdkSettings::GetOffboardListener()
{
    return m_controller ? m_controller->GetOffboardListener()
                        : tev::Listener<tev::IOffboardListener>();
}

void CSdkSettings::OnlineServiceStateChanged(int32_t service, bool usable)
{
    // The controller reports the not-connected state of every service while it is being made,
    // before m_controller holds it: there is no listener yet then.
    const tev::Listener<tev::IOffboardListener> holder = GetOffboardListener();
    auto tell = [&holder, usable](int kind) {
        if (auto listener = holder.Resolve())
            listener->NotifyServiceStateChanged(kind, usable);
    };
    switch (service) {
    case KServiceMap:
        if (usable) {
            ZP_LOG(zp::Log::Info, "<%s><%s> Send WorldwideRoadMapSupportReady", "SDK",
                   "tevImpl::CSdkSettings::OnlineServiceStateChanged");
            if (auto listener = holder.Resolve())
                listener->NotifyWorldwideRoadMapSupportEnabled();
        }
        tell(0);
        break;
    case 2:
        tell(2);
        break;
    case 5:
        // The traffic manager follows the state once the traffic service exists.
        tell(1);
        break;
    case 8:
        // The content store starts or stops its downloads once it exists.
        tell(3);
        break;
    default:
        // 7 (the navigation service) and 11 (the overlay service) tell no listener; neither
        // service exists yet.
        break;
    }
    // Map views refresh their content once map views exist.
}

int32_t CSdkSettings::BuildNumberFromRevision(const char* revision)
{
    if (!revision)
        return 0;
    size_t length = 0;
    while (revision[length])
        ++length;
    uint32_t sum = 0;
    uint32_t weight = 1;
    for (size_t i = length; i-- > 0;) {
        uint32_t code = uint8_t(revision[i]);
        if (code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        sum += code * weight;
        weight *= 16;
    }
    return int32_t(sum);
}

void CSdkSettings::SetDecimalSeparator(char16_t separator)
{
    g_decimalSeparator.store(separator);
}

char16_t CSdkSettings::GetDecimalSeparator() const
{
    return g_decimalSeparator.load();
}

void CSdkSettings::SetDigitGroupSeparator(char16_t separator)
{
    g_digitGroupSeparator.store(separator);
}

char16_t CSdkSettings::GetDigitGroupSeparator() const
{
    return g_digitGroupSeparator.load();
}

void CSdkSettings::SetMapLanguageMode(int32_t mode)
{
    if (mode == m_mapLanguageMode)
        return;
    m_mapLanguageMode = mode;
    // Route texts and map views that re-read the code come with their subsystems.
    m_mapLanguage = mode != 0 ? zp::TLanguageCode(KMapOwnLanguage, 0) : m_uiLanguage;
    ApplyMapLanguage();
}

void CSdkSettings::ApplyMapLanguage()
{
    if (auto scheme = mapcustomization::CMapSchemeResource::GetInstance())
        scheme->SelectLanguage(m_mapLanguage);
    if (auto countries = CCountryDataResource::GetInstance())
        countries->SelectLanguage(m_mapLanguage);
    // The generic POI categories carry the map scheme's names.
    if (SDK* sdk = SDK::GetInstance())
        if (CGenericCategoriesMapping* categories = sdk->GetGenericCategoriesMapping())
            categories->RefreshNames();
}

int32_t CSdkSettings::SetOnlineStorageLimit(int32_t kib)
{
    if (kib < 0)
        return tev::KInvalidInput;
    m_storageLimit = kib;
    if (kib != 0 && m_storage)
        m_storage->CheckStorage(true);
    return tev::KNoError;
}

void CSdkSettings::SetApplicationVersion(int32_t major, int32_t minor, int32_t build)
{
    m_version[0] = major;
    m_version[1] = minor;
    m_version[2] = build;
}

void CSdkSettings::GetApplicationVersion(int32_t& major, int32_t& minor, int32_t& build) const
{
    major = m_version[0];
    minor = m_version[1];
    build = m_version[2];
}

int32_t CSdkSettings::CreateCurrentLanguage(tev::ILanguage*& out)
{
    const zp::TLanguageCode code = m_ui ? m_ui->GetCurrentLanguage() : m_uiLanguage;
    return MakeObject<CLanguage>(out, code, m_ui);
}

int32_t CSdkSettings::CreateLanguage(tev::ILanguage*& out, const tev::IString& language,
                                     const tev::IString& region, const tev::IString& script,
                                     int32_t variant)
{
    out = nullptr;
    if (language.Length() != 3 || (region.Length() != 0 && region.Length() != 3) ||
        (script.Length() != 0 && script.Length() != 4))
        return tev::KInvalidInput;
    CLanguage request;
    request.SetLanguageCode(language);
    request.SetRegionCode(region);
    request.SetScriptCode(script);
    request.SetVariant(variant);
    const zp::TLanguageCode wanted = CLanguage::CodeOf(request);
    if (!m_ui || m_ui->GetLanguages().size() == 0)
        return KNoUiLanguage;
    // The first entry with the highest cost; a later one must be strictly better.
    const auto& languages = m_ui->GetLanguages();
    const CProtoStrings::TLanguageEntry* best = &languages[0];
    zp::int32 bestCost = 0;
    for (zp::uint64 i = 0; i < languages.size(); ++i) {
        const zp::int32 cost = wanted.MatchCost(languages[i].code);
        if (cost > bestCost) {
            bestCost = cost;
            best = &languages[i];
        }
    }
    return MakeObject<CLanguage>(out, best->code, m_ui);
}

int32_t CSdkSettings::SetLanguage(const tev::IString& name)
{
    if (m_uiLanguageName.Compare(name) == 0)
        return KAlreadyDone;
    // Recorded before the look-up: repeating a failed request answers -5.
    m_uiLanguageName.Set(name);
    if (!m_ui)
        return tev::KNotFound;
    const auto& languages = m_ui->GetLanguages();
    for (zp::uint64 i = 0; i < languages.size(); ++i) {
        if (languages[i].name.Compare(name.c_str()) != 0)
            continue;
        const zp::TLanguageCode code = languages[i].code;
        if (!m_ui->SetCurrentLanguage(code))
            return tev::KNotFound;
        // The map resources and the generic categories follow the map language (below); the
        // other services that follow the UI language (traffic, content, weather, overlays,
        // routes, map views) come with their subsystems.
        m_uiLanguage = code;
        if (m_mapLanguageMode == 0) {
            m_mapLanguage = code;
            ApplyMapLanguage();
        }
        // Voices of the new language's names; an empty catalogue is no failure here.
        RebuildVoices(true);
        return tev::KNoError;
    }
    return tev::KNotFound;
}

int32_t CSdkSettings::GetCurrentVoice(tev::IVoice*& out)
{
    const int32_t code = MakeObject<CVoice>(out);
    if (out)
        out->Assign(m_currentVoice);
    return code;
}

void CSdkSettings::SetCurrentLanguage(const zp::TLanguageCode& language)
{
    m_uiLanguage = language;
    if (m_ui) {
        const CLanguage current(language, m_ui);
        m_uiLanguageName.Set(current.GetName());
    }
    if (m_mapLanguageMode == 0)
        m_mapLanguage = language;
}

} // namespace tevImpl
