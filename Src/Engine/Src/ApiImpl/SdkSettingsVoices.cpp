// The SDK settings' language list and voice catalogue: the UI languages as language objects, the
// catalogue of voices, the voices that serve a language, and voice selection.

#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "tev/List.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace tevImpl {

namespace {

using CLanguageList = CObjListImpl<tev::ILanguage, CLanguage, tev::Language>;
using CVoiceList = CObjListImpl<tev::IVoice, CVoice, tev::Voice>;

// The file name of a text-to-speech voice: its language's name and this suffix.
constexpr char16_t KTextToSpeechSuffix[] = u".proto";
// A matching voice serves a language better than this grade.
constexpr zp::int32 KVoiceMinCost = 3;

// Language and region of a code, normalised; the region placeholder counts as none. Script and
// variant take no part in voice matching.
zp::TLanguageCode LanguageAndRegion(const tev::IString& language, const tev::IString& region)
{
    CLanguage request;
    request.SetLanguageCode(language);
    request.SetRegionCode(region);
    zp::TLanguageCode code = CLanguage::CodeOf(request);
    if (code.m_region == zp::TLanguageCode::Pack("ZZZ"))
        code.m_region = 0;
    code.m_script = 0;
    code.m_variant = 0;
    return code;
}

} // namespace

int32_t CSdkSettings::GetLanguages(tev::IList<tev::ILanguage>*& out)
{
    const int32_t code = MakeObject<CLanguageList>(out);
    if (code != tev::KNoError)
        return code;
    if (!m_ui)
        return tev::KNoError;
    for (const CProtoStrings::TLanguageEntry& entry : m_ui->GetLanguages()) {
        if (out->Append(CLanguage(entry.code, m_ui)) != tev::KNoError) {
            out->Release();
            out = nullptr;
            return tev::KNoMemory;
        }
    }
    return tev::KNoError;
}

int32_t CSdkSettings::RebuildVoices(bool force)
{
    if (!force && !m_voices.empty())
        return tev::KNoError;
    m_voices.clear();
    // Recorded human voices are local content items of the content store, which is inert until
    // its subsystem lands; they join the catalogue ahead of the text-to-speech voices then.
    if (m_voiceLocalization) {
        for (const CProtoStrings::TLanguageEntry& entry : m_voiceLocalization->GetLanguages()) {
            CString name;
            CString path;
            const zp::int32 length = zp::int32(entry.name.GetLength());
            if (name.Set(entry.name.GetPtr(), length) != tev::KNoError ||
                path.Set(entry.name.GetPtr(), length) != tev::KNoError ||
                !path.Append(KTextToSpeechSuffix, -1))
                return tev::KNoMemory;
            try {
                m_voices.emplace_back(CLanguage(entry.code, m_ui), name, path,
                                      CVoice::KTextToSpeechVoice, 0);
            } catch (const std::bad_alloc&) {
                return tev::KNoMemory;
            }
        }
    }
    return m_voices.empty() ? tev::KNotFound : tev::KNoError;
}

int32_t CSdkSettings::GetVoices(tev::IList<tev::IVoice>*& out, const tev::IString& language,
                                const tev::IString& region)
{
    out = nullptr;
    const int32_t rebuilt = RebuildVoices(true);
    if (rebuilt != tev::KNoError)
        return rebuilt;
    const int32_t made = MakeObject<CVoiceList>(out);
    if (made != tev::KNoError)
        return made;
    if (language.Length() != 3 || (region.Length() != 0 && region.Length() != 3))
        return tev::KInvalidInput;
    const zp::TLanguageCode request = LanguageAndRegion(language, region);
    std::vector<std::pair<zp::int32, const CVoice*>> kept;
    try {
        for (const CVoice& voice : m_voices) {
            const tev::ILanguage& own = voice.GetLanguage();
            const zp::int32 cost =
                request.MatchCost(LanguageAndRegion(own.GetLanguageCode(), own.GetRegionCode()));
            if (cost > KVoiceMinCost)
                kept.emplace_back(cost, &voice);
        }
    } catch (const std::bad_alloc&) {
        out->Release();
        out = nullptr;
        return tev::KNoMemory;
    }
    // The best first; equal grades keep the catalogue's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& item : kept) {
        if (out->Append(*item.second) != tev::KNoError) {
            out->Release();
            out = nullptr;
            return tev::KNoMemory;
        }
    }
    return tev::KNoError;
}

int32_t CSdkSettings::SetVoiceByPath(const tev::IString& path, const tev::ILanguage* language)
{
    const int32_t rebuilt = RebuildVoices(true);
    if (rebuilt != tev::KNoError)
        return rebuilt;
    // Switching the spoken voice is the voice prompt's (the sound subsystem's, still inert): no
    // voice can become current before it exists.
    return KNotProvided;
}

} // namespace tevImpl
