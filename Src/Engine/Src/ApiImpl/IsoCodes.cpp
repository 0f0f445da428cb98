#include "Engine/ApiImpl/IsoCodes.h"

#include "Engine/ApiImpl/StringImpl.h"

#include "IsoCodeTables.h"

#include <algorithm>

namespace tevImpl {

namespace {

uint32_t Lookup(const IsoPair* table, uint32_t count, uint32_t packed, bool byThree)
{
    const IsoPair* end = table + count;
    const IsoPair* at =
        std::lower_bound(table, end, packed, [byThree](const IsoPair& p, uint32_t v) {
            return (byThree ? p.m_three : p.m_two) < v;
        });
    if (at == end || (byThree ? at->m_three : at->m_two) != packed)
        return 0;
    return byThree ? at->m_two : at->m_three;
}

bool IsAsciiLetter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The shared steps of both conversions: the input must have the source form's length; its
// letters are brought to the table's case (upper for countries), packed and looked up.
int32_t Convert(const tev::IString& in, tev::IString& out, int32_t target, bool upper,
                uint32_t (*twoToThree)(uint32_t), uint32_t (*threeToTwo)(uint32_t))
{
    if (target != tev::IISOCodeConversions::KTwoLetters &&
        target != tev::IISOCodeConversions::KThreeLetters)
        return tev::KInvalidInput;
    const int32_t sourceLength = target == tev::IISOCodeConversions::KThreeLetters ? 2 : 3;
    if (in.Length() != sourceLength)
        return tev::KInvalidInput;
    uint32_t packed = 0;
    const char16_t* units = in.c_str();
    for (int32_t i = 0; i < sourceLength; ++i) {
        char16_t u = units[i];
        if (!IsAsciiLetter(u))
            return tev::KInvalidInput;
        u = upper ? (u >= u'a' ? char16_t(u - 32) : u) : (u <= u'Z' ? char16_t(u + 32) : u);
        packed |= uint32_t(u) << (8 * i);
    }
    const uint32_t answer = sourceLength == 2 ? twoToThree(packed) : threeToTwo(packed);
    CText<4> text;
    char16_t letters[4] = {};
    for (int i = 0; i < 3; ++i)
        letters[i] = char16_t((answer >> (8 * i)) & 0xFF);
    text.Set(letters, -1);
    if (text.Length() == 0)
        return tev::KInvalidInput;
    out.Set(text);
    return tev::KNoError;
}

} // namespace

uint32_t IsoLanguage2To3(uint32_t packed)
{
    return Lookup(kLanguagesByTwo, kLanguageCount, packed, false);
}

uint32_t IsoLanguage3To2(uint32_t packed)
{
    return Lookup(kLanguagesByThree, kLanguageCount, packed, true);
}

uint32_t IsoCountry2To3(uint32_t packed)
{
    return Lookup(kCountriesByTwo, kCountryCount, packed, false);
}

uint32_t IsoCountry3To2(uint32_t packed)
{
    return Lookup(kCountriesByThree, kCountryCount, packed, true);
}

int32_t CISOCodeConversions::ConvertCountryCode(const tev::IString& in, tev::IString& out,
                                                int32_t target) const
{
    return Convert(in, out, target, true, &IsoCountry2To3, &IsoCountry3To2);
}

int32_t CISOCodeConversions::ConvertLanguageCode(const tev::IString& in, tev::IString& out,
                                                 int32_t target) const
{
    return Convert(in, out, target, false, &IsoLanguage2To3, &IsoLanguage3To2);
}

int32_t CISOCodeConversions::GetCodeType(const tev::IString& code) const
{
    int32_t letters = 0;
    const char16_t* units = code.c_str();
    for (int32_t i = 0; i < code.Length(); ++i)
        letters += IsAsciiLetter(units[i]) ? 1 : 0;
    return letters == 2 ? 0 : (letters == 3 ? 1 : -1);
}

} // namespace tevImpl
