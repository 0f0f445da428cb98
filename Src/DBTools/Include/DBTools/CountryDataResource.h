#pragma once

// The country data resource "Data\Res\Countries.proto": the process-wide table of per-country
// facts (ISO codes, names, address format, reference point, bounding rectangle, flag, road
// shields, drive side, encyclopedia and official languages) and the search tokens of every
// country's names in all languages. Loaded on the first request through the provider the SDK
// installs; read-only afterwards except for the display names and tokens, which a language
// change replaces.
//
// Threads: any thread may read. The display names and token references change only under the
// resource's lock (a language change builds them aside and swaps them in), and are read as copies
// under it. Image reads take the open file's lock around each seek-and-read sequence.

#include "DBTools/CountryDataBase.h"
#include "DBTools/ResourceFile.h"

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Icon.h"
#include "Platform/Utils/LanguageCode.h"

class CCountryDataImpl;
class CShieldImpl;
class CountryNameTranslationsTokensImpl;
class CCountryDataResourceImpl;

// The words of all of a country's names in all languages, for matching typed text.
class CountryNameTranslationsTokens
{
public:
    CountryNameTranslationsTokens() = default;
    explicit CountryNameTranslationsTokens(const zp::shared_ptr<CountryNameTranslationsTokensImpl>& p)
        : m_pimpl(p)
    {
    }
    // True when text (matched as UTF-8, unfolded) starts one of the tokens, or a run of
    // neighbouring tokens; an empty text matches. False (after an assertion) on an empty handle.
    bool CheckPartialMatch(const zp::StringW& text) const;
    const TFixedSizeIso<3>& GetCountryIsoCode() const;
    // The tokens text: ascending, one space between tokens.
    const zp::StringA& GetTokens() const;
    bool IsValid() const { return m_pimpl != nullptr; }

private:
    zp::shared_ptr<CountryNameTranslationsTokensImpl> m_pimpl;
};

class CCountryData
{
public:
    class Shield
    {
    public:
        Shield() = default;
        explicit Shield(const zp::shared_ptr<CShieldImpl>& p) : m_ShieldImpl(p) {}
        zp::Icon GetShield() const;
        // x0, y0, x1, y1 as fractions of the image's width and height.
        void GetTextRectangle(float rect[4]) const;
        zp::int32 GetType() const;
        zp::uint32 GetRoutePriority() const;
        zp::uint32 GetRoadCodeImportance() const;
        zp::uint32 GetTextColor() const;
        zp::uint32 GetSignpostBackgroundColor() const;
        zp::uint32 GetSignpostTextColor() const;
        bool UsePrefix() const;
        bool UseSuffix() const;
        bool AllowTextOnTwoLines() const;
        bool IsValid() const { return m_ShieldImpl != nullptr; }

    private:
        zp::shared_ptr<CShieldImpl> m_ShieldImpl;
    };

    CCountryData() = default;
    explicit CCountryData(const zp::shared_ptr<CCountryDataImpl>& p) : m_CountryDataPtr(p) {}

    TFixedSizeIso<3> GetIso3Code() const;
    TFixedSizeIso<2> GetIso2Code() const;
    zp::StringA GetAddressFormat() const;
    // Longitude, latitude in degrees.
    void GetReferencePoint(double& longitude, double& latitude) const;
    // West, south, east, north in degrees; zeros when the record has none.
    void GetBoundingRectangle(double rect[4]) const;
    zp::Icon GetFlag() const;
    // The first shield of the type in file order; an empty handle when there is none.
    Shield GetShield(zp::int32 type) const;
    CountryNameTranslationsTokens GetCountryNameTranslationTokens() const;
    const zp::vector<zp::StringA>& GetWikiLanguages() const;
    const zp::vector<zp::StringA>& GetOfficialLanguages() const;
    bool GetLeftDriveSide() const;
    // The name in the selected display language (empty before one was selected).
    zp::StringA GetName() const;
    zp::StringA GetNativeName() const;
    bool IsValid() const { return m_CountryDataPtr != nullptr; }

private:
    zp::shared_ptr<CCountryDataImpl> m_CountryDataPtr;
};

class CCountryDataResource
{
public:
    using Provider = zp::function<zp::shared_ptr<CCountryDataResource>>;

    CCountryDataResource() = default;
    ~CCountryDataResource();
    CCountryDataResource(const CCountryDataResource&) = delete;
    CCountryDataResource& operator=(const CCountryDataResource&) = delete;

    // The live instance, else the provider's result, else empty.
    static zp::shared_ptr<CCountryDataResource> GetInstance();
    // With reuse and a live instance: that instance. Otherwise a new resource loaded from path
    // (empty when that fails), published as the instance either way.
    static zp::shared_ptr<CCountryDataResource> Create(const zp::wchar16* path,
                                                       const zp::TLanguageCode& language,
                                                       bool reuse);
    static void SetInstance(const zp::shared_ptr<CCountryDataResource>& instance);
    static void SetProvider(const Provider& provider);
    static void ResetProvider();

    // Reads the file and its names for language; on success only it becomes the table.
    bool Load(const zp::wchar16* path, const zp::TLanguageCode& language);
    // Re-decodes the names for another display language; false without a table or when the
    // names cannot be read (display names then stay as they were).
    bool SelectLanguage(const zp::TLanguageCode& language);

    zp::uint64 GetCountriesCount() const;
    CCountryData GetCountryDataByIndex(zp::uint64 index) const;
    CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const;
    zp::Icon GetDefaultFlag() const;
    CCountryData::Shield GetDefaultShield() const;

    // Shortcuts through the instance; the empty value without instance or country.
    static zp::StringA GetCountryName(const TFixedSizeIso<3>& code);
    static zp::StringA GetCountryAddressFormat(const TFixedSizeIso<3>& code);
    static void GetCountryReferencePoint(const TFixedSizeIso<3>& code, double& longitude,
                                         double& latitude);
    static void GetCountryBoundingRectangle(const TFixedSizeIso<3>& code, double rect[4]);
    static bool IsLeftDriveSide(const TFixedSizeIso<3>& code);
    // The country's shield of the type, else the default country's type-0 shield.
    static CCountryData::Shield GetCountryShield(const TFixedSizeIso<3>& code, zp::int32 type);

    const zp::shared_ptr<CCountryDataResourceImpl>& GetImpl() const { return m_pImpl; }

private:
    zp::shared_ptr<CCountryDataResourceImpl> m_pImpl;
};

namespace SearchUtils {

// The name tokens of the countries a map contains, by the order they were loaded.
// Threads: any; every operation takes the cache's lock (the match runs after leaving it).
class CountryNameTranslationsTokensCache
{
public:
    bool LoadCountryNameTokens(const CCountryDataResource& resource, const char* iso3);
    zp::uint32 GetCount();
    bool CheckPartialMatch(zp::uint32 index, const zp::StringW& text);
    // The code of the entry into out; false (out unchanged) beyond the count.
    bool GetCountryIsoCode(zp::StringW& out, zp::uint32 index);

    // The forms the map readers' language answers take: a wide alpha-3 code (non-ASCII
    // characters as '?'), a wide text (null as empty), and the entry's code packed one byte per
    // letter from the low byte (0 beyond the count).
    bool LoadCountryNameTokens(const CCountryDataResource& resource, const zp::wchar16* iso3);
    bool CheckPartialMatch(zp::uint32 index, const zp::wchar16* text);
    zp::int32 GetPackedCountryIsoCode(zp::uint32 index);

private:
    zp::vector<CountryNameTranslationsTokens> m_entries;
    zp::ThreadSync m_lock;
};

} // namespace SearchUtils
