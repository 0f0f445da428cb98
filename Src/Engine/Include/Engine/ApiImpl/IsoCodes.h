#pragma once

// ISO code conversions: two-letter country codes (ISO 3166-1 alpha-2) to three-letter ones
// (alpha-3) and back, two-letter language codes (ISO 639-1) to ISO 639-2 terminology codes and
// back. Packed codes hold the letters in bytes 0 to 2, the first letter lowest ('deu' is
// 0x756564); a code that is not in a table gives 0. -1 stands for no country.
//
// Threads: the tables are constant; any thread.

#include "tev/IISOCodeConversions.h"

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

// The country data's fixed three-letter (or two-letter) code: the letters as a terminated inline
// text and packed into an integer, always the same letters.
template <zp::uint32 N> struct TFixedSizeIso
{
    static_assert(N == 2 || N == 3, "ISO codes have two or three letters");

    TFixedSizeIso() = default;
    // -1 (no country) reads "ZZZ".
    explicit TFixedSizeIso(zp::int32 packed)
    {
        if (packed == -1)
            packed = 0x5A5A5A;
        m_packed = packed;
        char letters[N + 1] = {};
        for (zp::uint32 i = 0; i < N; ++i)
            letters[i] = char((zp::uint32(packed) >> (8 * i)) & 0xFF);
        m_text.Set(letters);
    }

    // Takes exactly N letters (null reads as empty); another length reports a runtime assertion
    // and answers false with the code unchanged.
    bool SetIsoFromString(const char* text)
    {
        zp::uint32 length = 0;
        while (text && text[length] && length <= N)
            ++length;
        if (length != N) {
            zp::System::Assert(false, "false",
                               N == 3 ? "TFixedSizeIso<3>::SetIsoFromString"
                                      : "TFixedSizeIso<2>::SetIsoFromString",
                               __FILE__, __LINE__);
            return false;
        }
        m_packed = 0;
        char letters[N + 1] = {};
        for (zp::uint32 i = 0; i < N; ++i) {
            m_packed |= zp::int32(zp::uint32(zp::uint8(text[i])) << (8 * i));
            letters[i] = text[i];
        }
        m_text.Set(letters);
        return true;
    }

    zp::TextA<N + 1> m_text;
    zp::int32 m_packed = 0;
};
