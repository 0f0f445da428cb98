#pragma once

// TFixedSizeIso<N>: a country code of N letters (2: ISO 3166-1 alpha-2, 3: alpha-3) as a value:
// the text as given (no change of case) and a 32-bit word packing its characters, the first in
// the lowest byte. Codes compare equal by their words. "ZZZ" is the default country's code.

#include "Platform/Types.h"
#include "Platform/Utils/System.h"

#include <cstring>

template <int N> struct TFixedSizeIso
{
    static_assert(N == 2 || N == 3, "two- or three-letter codes");

    char m_text[N + 1] = {};
    zp::uint32 m_word = 0;

    // False (after an assertion "false"), the code unchanged, when text has not exactly N
    // characters.
    bool SetIsoFromString(const char* text)
    {
        if (!text || std::strlen(text) != static_cast<size_t>(N)) {
            zp::System::Assert(false, "false",
                               N == 2 ? "TFixedSizeIso<2>::SetIsoFromString"
                                      : "TFixedSizeIso<3>::SetIsoFromString",
                               __FILE__, __LINE__);
            return false;
        }
        m_word = 0;
        for (int i = 0; i < N; ++i) {
            m_text[i] = text[i];
            m_word |= static_cast<zp::uint32>(static_cast<zp::uint8>(text[i])) << (8 * i);
        }
        m_text[N] = 0;
        return true;
    }

    const char* GetText() const { return m_text; }
    bool IsEmpty() const { return m_word == 0; }
    bool operator==(const TFixedSizeIso& other) const { return m_word == other.m_word; }
    bool operator!=(const TFixedSizeIso& other) const { return m_word != other.m_word; }
    // Byte order of the texts, unsigned.
    bool operator<(const TFixedSizeIso& other) const
    {
        return std::strcmp(m_text, other.m_text) < 0;
    }
};
