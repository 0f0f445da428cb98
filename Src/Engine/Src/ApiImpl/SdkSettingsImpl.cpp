#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <atomic>

namespace tevImpl {

namespace {

// Process-wide: the number formatting helpers read them directly.
std::atomic<char16_t> g_decimalSeparator{0};
std::atomic<char16_t> g_digitGroupSeparator{0};

constexpr char KApplicationName[] = "Tarvune";

} // namespace

CSdkSettings::CSdkSettings()
{
    m_applicationName.SetUtf8(KApplicationName, -1);
    m_version[0] = int32_t(zp::Platform::GetVersionMajor());
    m_version[1] = int32_t(zp::Platform::GetVersionMinor());
    m_version[2] = BuildNumberFromRevision(zp::Platform::GetRevision());
    m_controller = new CInertService("COnlineServicesController");
    if (m_controller)
        m_controller->Init();
}

CSdkSettings::~CSdkSettings()
{
    delete m_controller;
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
}

int32_t CSdkSettings::SetVoiceByPath(const tev::IString& path, const tev::ILanguage* language)
{
    char* text = zp::Log::WideArg(path.c_str());
    ZP_LOG(zp::Log::Debug, "<%s><%s> CCommonSettingsImpl::SetVoiceByPath(): vc = %s", "SDK",
           "tevImpl::CSdkSettings::SetVoiceByPath", text ? text : "");
    zp::CoreFree(text);
    // The catalogue (downloaded voices, text-to-speech voices) is empty until the content and
    // sound subsystems provide it: no voice has this path.
    return tev::KNotFound;
}

int32_t CSdkSettings::SetOnlineStorageLimit(int32_t kib)
{
    if (kib < 0)
        return tev::KInvalidInput;
    m_storageLimit = kib;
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

void CSdkSettings::SetCurrentLanguage(const zp::TLanguageCode& language)
{
    m_uiLanguage = language;
    if (m_mapLanguageMode == 0)
        m_mapLanguage = language;
}

} // namespace tevImpl
