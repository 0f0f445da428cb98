#pragma once

// TFixedSizeIso<N>: a country code of N letters (2: ISO 3166-1 alpha-2, 3: alpha-3) as a value:
// the text as given (no change of case), terminated inline, and the letters packed into an
// integer, the first in the lowest byte ('DEU' is 0x554544). Codes compare equal by their packed
// words and order by their texts, byte by byte, unsigned. "ZZZ" is the default country's code.

#include "Platform/Strings/SString.h"
#include "Platform/Types.h"
#include "Platform/Utils/System.h"

#include <cstring>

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

    const char* GetText() const { return m_text.GetPtr(); }
    bool IsEmpty() const { return m_packed == 0; }
    bool operator==(const TFixedSizeIso& other) const { return m_packed == other.m_packed; }
    bool operator!=(const TFixedSizeIso& other) const { return m_packed != other.m_packed; }
    bool operator<(const TFixedSizeIso& other) const
    {
        return std::strcmp(GetText(), other.GetText()) < 0;
    }

    zp::TextA<N + 1> m_text;
    zp::int32 m_packed = 0;
};
