#pragma once

// ILanguageUtils: what the reader asks of the service that owns it about languages, countries
// and POI categories. The world-map service implements it; tests use a fake. Called on whatever
// thread reads strings or admin areas.

#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

namespace DBReader {

class ILanguageUtils
{
public:
    virtual ~ILanguageUtils() = default;
    // 1. the language of the current settings (the map language of selector 0)
    virtual zp::TLanguageCode GetMapLanguage() = 0;
    // 2. a second language value; the world-map reader answers an empty code
    virtual zp::TLanguageCode GetSecondaryLanguage() { return zp::TLanguageCode(); }
    // 3. the three-letter code of an admin country number ("ZZZ" for 0)
    virtual bool GetCountryIso(zp::StringABase& code, zp::uint16 countryNumber) = 0;
    // 4. the 32-bit country id of a three-letter code
    virtual bool GetCountryId(zp::int32* out, const char* isoCode) = 0;
    // 5. the display name of an admin country number (empty for 0)
    virtual bool GetCountryName(zp::StringWBase& name, zp::uint16 countryNumber) = 0;
    // 6 to 14: texts, POI categories and country-name tokens of the map scheme and search.
    virtual bool GetTranslatedText(zp::StringWBase&, zp::uint32) { return false; }
    virtual zp::uint32 GetMapPoiCategoriesCount() { return 0; }
    virtual bool AppendMapPoiCategoryName(zp::StringWBase&, zp::uint32) { return false; }
    virtual zp::uint32 GetMapPoiSubcategoriesCount(zp::uint32) { return 0; }
    virtual bool AppendMapPoiSubcategoryName(zp::StringWBase&, zp::uint32, zp::uint32)
    {
        return false;
    }
    virtual bool LoadCountryTokens(const zp::wchar16*) { return false; }
    virtual zp::uint32 GetCountryTokenCount() { return 0; }
    virtual bool IsCountryTokenPartialMatch(zp::uint32, const zp::wchar16*) { return false; }
    virtual zp::int32 GetCountryCodeOfIndex(zp::uint32) { return 0; }
};

} // namespace DBReader
