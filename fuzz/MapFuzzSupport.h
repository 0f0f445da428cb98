#pragma once

// Shared by the map reader's fuzz targets: a language-utilities stub that knows no country.

#include "DBReader/LanguageUtils.h"

namespace mapfuzz {

class StubLanguageUtils : public DBReader::ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32* out, const char*) override
    {
        *out = 1;
        return true;
    }
    bool GetCountryName(zp::StringWBase& name, zp::uint16) override { return name.Set(u"X"); }
};

} // namespace mapfuzz
