#include "Engine/ApiImpl/Localization.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"

#include "tev/Result.h"

#include <cstring>

namespace tevImpl {

namespace {

// The first count letters of a text packed little-endian (missing letters are 0).
zp::uint32 Pack(const tev::IString& text, zp::uint32 count)
{
    zp::uint32 v = 0;
    const char16_t* s = text.c_str();
    for (zp::uint32 i = 0; i < count && s[i]; ++i)
        v |= static_cast<zp::uint32>(static_cast<zp::uint8>(s[i])) << (8 * i);
    return v;
}

void Unpack(CString& out, zp::uint32 packed, zp::uint32 count)
{
    char text[5] = {};
    for (zp::uint32 i = 0; i < count; ++i)
        text[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
    out.SetUtf8(text, static_cast<int32_t>(std::strlen(text)));
}

} // namespace

CLanguage::CLanguage(const zp::TLanguageCode& code, CLocalization* localization)
{
    Unpack(m_language, code.m_language, 3);
    Unpack(m_region, code.m_region, 3);
    Unpack(m_script, static_cast<zp::uint32>(code.m_script > 0 ? code.m_script : 0), 4);
    m_variant = (code.m_variant == 256 || code.m_variant == 512) ? code.m_variant : 0;
    m_rightToLeft = code.IsRightToLeftScript();
    if (localization)
        m_name.Set(localization->GetLanguageName(*this));
}

void CLanguage::Assign(const tev::ILanguage& other)
{
    m_rightToLeft = other.IsRightToLeft();
    m_language.Set(other.GetLanguageCode());
    m_region.Set(other.GetRegionCode());
    m_script.Set(other.GetScriptCode());
    m_variant = other.GetVariant();
    m_name.Set(other.GetName());
}

void CLanguage::SetScriptCode(const tev::IString& code)
{
    m_script.Set(code);
    zp::TLanguageCode probe;
    probe.m_script = static_cast<zp::int32>(Pack(m_script, 4));
    m_rightToLeft = probe.IsRightToLeftScript();
}

const tev::IString& CLanguage::GetTag()
{
    m_tag.Set(m_language);
    m_tag.Append(u"-", 1);
    m_tag.Append(m_region.c_str(), m_region.Length());
    m_tag.Append(u"-", 1);
    m_tag.Append(m_script.c_str(), m_script.Length());
    m_tag.Append(u"-", 1);
    if (m_variant == 0)
        m_tag.Append(u"0", 1);
    else if (m_variant == 256)
        m_tag.Append(u"1", 1);
    else if (m_variant == 512)
        m_tag.Append(u"2", 1);
    return m_tag;
}

const char* CLanguage::GetTagUtf8()
{
    const tev::IString& tag = GetTag();
    char text[16] = {};
    const char16_t* s = tag.c_str();
    for (zp::uint32 i = 0; i < 15 && s[i]; ++i)
        text[i] = static_cast<char>(s[i]);
    m_tagUtf8.Set(text);
    return m_tagUtf8.GetPtr();
}

zp::TLanguageCode CLanguage::CodeOf(const tev::ILanguage& language)
{
    zp::TLanguageCode code;
    code.m_language = Pack(language.GetLanguageCode(), 3);
    code.m_region = Pack(language.GetRegionCode(), 3);
    code.m_script = static_cast<zp::int32>(Pack(language.GetScriptCode(), 4));
    code.m_variant = language.GetVariant();
    code.NormalizeLanguage(0);
    code.NormalizeLanguage(0);
    return code;
}

bool CLocalization::GetResourcePath(zp::StringW& out)
{
    zp::shared_ptr<zp::FolderData> found;
    if (!zp::FolderData::ScanStandardFolders(found, u"Data\\Res\\", u"Translations.proto", true,
                                             false) ||
        !found || found->GetEntryCount() == 0)
        return false;
    found->Sort(0, 0, 0, false);
    const zp::wchar16* path = found->GetPathAt(0);
    if (!path)
        return false;
    out.Set(path);
    return true;
}

const char16_t* CLocalization::GetString(int32_t id, bool acceptUntranslated)
{
    return CProtoStrings::GetString(static_cast<zp::uint32>(id), acceptUntranslated);
}

const tev::IString& CLocalization::GetLanguageName(const tev::ILanguage& language)
{
    return GetLanguageName(CLanguage::CodeOf(language));
}

const tev::IString& CLocalization::GetLanguageName(const zp::TLanguageCode& code)
{
    m_languageName.Set(u"", 0);
    zp::int32 best = 0;
    for (const TLanguageEntry& entry : m_Languages) {
        zp::int32 cost = entry.code.MatchCost(code);
        if (cost > best) {
            best = cost;
            m_languageName.Set(entry.name.GetPtr(), static_cast<int32_t>(entry.name.GetLength()));
        }
    }
    return m_languageName;
}

int32_t CSdkLocalizations::Init(const char* uiLanguage, const char* voiceLanguage)
{
    static constexpr const char* kFunction = "tevImpl::SDK::InitLocalization";
    const zp::TLanguageCode voice(voiceLanguage ? voiceLanguage : "");
    const zp::TLanguageCode ui(uiLanguage ? uiLanguage : "");
    if (!m_voice.SetCurrentLanguage(voice) || !m_speech.SetCurrentLanguage(voice) ||
        !m_ui.SetCurrentLanguage(ui)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Localization init failed!", "SDK", kFunction);
        return tev::KResourceMissing;
    }
    struct
    {
        const char* format;
        CLocalization& strings;
    } lines[] = {{"<%s><%s> UI language: %s", m_ui},
                 {"<%s><%s> TTS language: %s", m_voice},
                 {"<%s><%s> STT language: %s", m_speech}};
    for (auto& line : lines) {
        zp::StringA tag;
        line.strings.GetCurrentLanguage().GetString(tag);
        ZP_LOG(zp::Log::Info, line.format, "SDK", kFunction, tag.GetPtr());
    }
    m_uiLanguage = m_ui.GetCurrentLanguage();
    return tev::KNoError;
}

} // namespace tevImpl
