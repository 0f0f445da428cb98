#pragma once

// Conversions between the two- and three-letter forms of country codes (ISO 3166-1 alpha-2 and
// alpha-3) and language codes (ISO 639-1 and ISO 639-2 terminology codes). One object per SDK,
// reached through ISdk::GetISOCodeConversions; not reference-counted.

#include "tev/IString.h"

namespace tev {

class IISOCodeConversions
{
public:
    // Target and code types.
    static constexpr int32_t KTwoLetters = 0;
    static constexpr int32_t KThreeLetters = 1;

    virtual ~IISOCodeConversions() = default;
    // 0 with the code in out; -15 (out untouched) for another target type, an input of the
    // wrong length or a code that is not in the table.
    virtual int32_t ConvertCountryCode(const IString& in, IString& out, int32_t target) const = 0;
    virtual int32_t ConvertLanguageCode(const IString& in, IString& out, int32_t target) const = 0;
    // 0 for two ASCII letters, 1 for three (wherever they are), -1 otherwise.
    virtual int32_t GetCodeType(const IString& code) const = 0;
};

} // namespace tev
