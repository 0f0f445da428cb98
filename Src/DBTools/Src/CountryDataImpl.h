#pragma once

// The country table's records (private to the module).

#include "DBTools/CountryDataResource.h"

// The image source of the country file (source kind 60).
using TCountryResIconBlobDataSource = dbtools::CResourceImageSource;

class CShieldImpl : public zp::zpAlloc
{
public:
    float m_textRect[4] = {};
    zp::shared_ptr<TCountryResIconBlobDataSource> m_image;
    zp::int32 m_type = 0;
    zp::uint32 m_routePriority = 0;
    zp::uint32 m_roadCodeImportance = 0;
    zp::uint32 m_textColor = 0;
    zp::uint32 m_signpostBackgroundColor = 0;
    zp::uint32 m_signpostTextColor = 0;
    bool m_usePrefix = false;
    bool m_useSuffix = false;
    bool m_allowTwoLines = false;
};

class CountryNameTranslationsTokensImpl : public zp::zpAlloc
{
public:
    zp::StringA m_tokens; // ascending byte order, one space between tokens
    TFixedSizeIso<3> m_code;
};

// The search tokens of every country, built once, on the first request for any of them, from
// the names section (they do not depend on the selected language, so a language change keeps
// them). Shared by the countries of one table; holds no country.
class CCountryTokenSource : public zp::zpAlloc
{
public:
    zp::shared_ptr<dbtools::CResourceFile> m_file; // its lock guards the build
    zp::int64 m_position = 0;
    zp::uint32 m_size = 0;
    bool m_hasTranslations = false;
    zp::vector<TFixedSizeIso<3>> m_codes; // table order

    // The tokens of the country at index (empty when they cannot be built).
    zp::shared_ptr<CountryNameTranslationsTokensImpl> Get(zp::uint64 index);

private:
    bool Build();
    zp::vector<zp::shared_ptr<CountryNameTranslationsTokensImpl>> m_tokens;
    bool m_built = false;
};

class CCountryDataImpl : public zp::zpAlloc
{
public:
    zp::StringA m_displayName; // under m_file's lock
    zp::StringA m_nativeName;
    TFixedSizeIso<3> m_iso3;
    TFixedSizeIso<2> m_iso2;
    zp::StringA m_addressFormat;
    double m_referencePoint[2] = {};     // longitude, latitude
    double m_boundingRectangle[4] = {};  // west, south, east, north
    zp::shared_ptr<TCountryResIconBlobDataSource> m_flag;
    zp::vector<zp::shared_ptr<CShieldImpl>> m_shields;
    zp::shared_ptr<CCountryTokenSource> m_tokenSource;
    zp::uint64 m_index = 0; // in the table
    bool m_leftDriveSide = false;
    zp::vector<zp::StringA> m_wikiLanguages;
    zp::vector<zp::StringA> m_officialLanguages;
    // The resource's open file; its lock also guards the display name and the tokens.
    zp::shared_ptr<dbtools::CResourceFile> m_file;
};

class CCountryDataResourceImpl : public zp::zpAlloc
{
public:
    zp::vector<zp::shared_ptr<CCountryDataImpl>> m_Countries; // ascending ISO3 text
    zp::int64 m_translationsPosition = 0;
    zp::uint32 m_translationsSize = 0;
    bool m_hasTranslations = false;
    zp::shared_ptr<dbtools::CResourceFile> m_file;

    CCountryData GetCountryDataByIndex(zp::uint64 index) const;
    CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const;
    CCountryData GetDefaultCountryData() const;
    bool AddCountryData(const zp::shared_ptr<CCountryDataImpl>& country);
};

// The names section for language: display names (when some language grades above 0), swapped
// in under the file's lock. False when the section cannot be read, inflated or decoded, or a
// names block is too short (nothing changes).
bool DecodeCountryTranslations(CCountryDataResourceImpl& table, const zp::TLanguageCode& language);
// Gives every country of a table just read the table's token source.
bool AttachTokenSource(CCountryDataResourceImpl& table);
