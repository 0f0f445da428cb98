#pragma once

// ISO code conversions: two-letter country codes (ISO 3166-1 alpha-2) to three-letter ones
// (alpha-3) and back, two-letter language codes (ISO 639-1) to ISO 639-2 terminology codes and
// back. Packed codes hold the letters in bytes 0 to 2, the first letter lowest ('deu' is
// 0x756564); a code that is not in a table gives 0. -1 stands for no country.
//
// Threads: the tables are constant; any thread.

#include "tev/IISOCodeConversions.h"

#include "DBTools/CountryDataBase.h" // TFixedSizeIso

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/System.h"

namespace tevImpl {

uint32_t IsoLanguage2To3(uint32_t packed);
uint32_t IsoLanguage3To2(uint32_t packed);
uint32_t IsoCountry2To3(uint32_t packed);
uint32_t IsoCountry3To2(uint32_t packed);

// The engine's IISOCodeConversions: no state; one per SDK, freed with it.
class CISOCodeConversions : public tev::IISOCodeConversions, public zp::zpAlloc
{
public:
    int32_t ConvertCountryCode(const tev::IString& in, tev::IString& out,
                               int32_t target) const override;
    int32_t ConvertLanguageCode(const tev::IString& in, tev::IString& out,
                                int32_t target) const override;
    int32_t GetCodeType(const tev::IString& code) const override;
};

} // namespace tevImpl
