#pragma once

// tev::ILanguage: a language as language (ISO 639, three letters), region (ISO 3166-1 alpha-3),
// script (ISO 15924, four letters) and variant (0, 256 or 512), with a display name.
// tev::ILocalizationManager: translated texts of the engine and display names of languages.
//
// Threads: main thread. Getters return references to texts the object keeps; a tag or name
// reference sees the next call's text.

#include "tev/ApiObject.h"
#include "tev/IString.h"
#include "tev/List.h"

#include <cstdint>

namespace tev {

class ILanguage;
class Language;

template <> struct ListElement<ILanguage>
{
    using Stored = Language;
};

class ILanguage : public IShared
{
public:
    virtual void Assign(const ILanguage& other) = 0;
    virtual void SetName(const IString& name) = 0;
    virtual const IString& GetName() const = 0;
    virtual void SetLanguageCode(const IString& code) = 0;
    virtual const IString& GetLanguageCode() const = 0;
    virtual void SetRegionCode(const IString& code) = 0;
    virtual const IString& GetRegionCode() const = 0;
    virtual void SetScriptCode(const IString& code) = 0;
    virtual const IString& GetScriptCode() const = 0;
    virtual void SetVariant(int32_t variant) = 0;
    virtual int32_t GetVariant() const = 0;
    virtual bool IsRightToLeft() const = 0;
    // "language-region-script-v" with v 0, 1 or 2 for the variants 0, 256 and 512.
    virtual const IString& GetTag() = 0;
    virtual const char* GetTagUtf8() = 0;
};

template <> struct ApiTraits<ILanguage> : ApiTraitsBase<ILanguage>
{
    static int32_t Create(ISdk& sdk, ILanguage*& out) { return sdk.CreateLanguage(out); }
    static void Assign(ILanguage& target, const ILanguage& source) { target.Assign(source); }
};

template <> struct ListFactory<ILanguage>
{
    static int32_t Create(ISdk& sdk, IList<ILanguage>*& out) { return sdk.CreateLanguageList(out); }
};

class Language : public ApiObject<ILanguage, true>
{
public:
    Language() = default;
    ILanguage* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Language>;
};

class ILocalizationManager
{
public:
    virtual ~ILocalizationManager() = default;
    // The text of a string id in the current language (the fallback flag lets an untranslated
    // text through); null when it is untranslated and not accepted, "" for an unknown id.
    virtual const char16_t* GetString(int32_t id, bool acceptUntranslated) = 0;
    // The display name of the resource language that best matches language; "" when none does.
    virtual const IString& GetLanguageName(const ILanguage& language) = 0;
};

} // namespace tev
