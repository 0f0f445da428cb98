#pragma once

// The engine's language tag: a three-letter language (ISO 639-2/3), a three-letter region
// (ISO 3166-1 alpha-3), a four-letter script (ISO 15924) and a variant number in 16 bytes.
// Text fields hold their letters in their low bytes, first letter lowest (eng is 0x676E65).
// Plain value; the tables are constant; any thread. Parsing, normalisation and the grades
// allocate nothing.

#include "Platform/Types.h"

namespace zp {

class StringA;
class StringABase;

struct TLanguageCode
{
    static constexpr int32 EMatchPerfect = 12;

    // Letters packed into a field: Pack("eng") == 0x676E65.
    static constexpr uint32 Pack(const char* s)
    {
        uint32 v = 0;
        for (uint32 i = 0; i < 4 && s[i]; ++i)
            v |= static_cast<uint32>(static_cast<uint8>(s[i])) << (8 * i);
        return v;
    }

    uint32 m_language = 0; // 3 lower-case letters, 0 when absent
    uint32 m_region = 0;   // 3 upper-case letters, 0 when absent, "ZZZ" when unknown
    int32 m_script = 0;    // 4 letters "Latn"; negative: a script normalisation keeps
    int32 m_variant = 0;   // 0, 256 (variant 1) or 512 (variant 2)

    TLanguageCode() = default;
    // Parses and normalises with flags; a text that does not parse is logged and leaves the
    // code all zero.
    TLanguageCode(const char* tag, int32 flags);
    // As above with flags 0; when that gives no language, the two-letter form ("en-US") is
    // converted to the three-letter one and parsed.
    explicit TLanguageCode(const char* name);

    // Parts by position and length: language (3), region (3), script (4), variant digit (1).
    // A text in which no part fits its place ("english", "en-US") gives an all-zero code.
    static bool Parse(const char* text, TLanguageCode* out);

    // "eng-USA-Latn-0": language, then region and script (with the variant) when present.
    void GetString(StringABase& out) const;
    // The same into a caller's buffer (cut to room - 1 characters); the length written.
    uint32 GetString(char* buffer, uint32 room) const;

    // flags 0 (default regions), 1 (legacy codes), 2 (current codes), 3 (2 without script and
    // variant).
    void NormalizeLanguage(int32 flags);

    static uint32 GetMacrolanguage(uint32 language); // "qtz" when none
    static bool IsSameMacrolanguage(uint32 a, uint32 b);
    static bool AreRegionsRelated(uint32 a, uint32 b);
    static bool AreScriptsRelated(int32 a, int32 b);
    bool IsRightToLeftScript() const;

    // 0..12: how well other serves this language.
    int32 MatchCostLang(const TLanguageCode& other) const;
    // 0..5: how readable other's script is for this code.
    int32 GetScriptGrade(const TLanguageCode& other, const TLanguageCode& reference) const;
    int32 MatchCost(const TLanguageCode& other) const;
    int32 MatchCost(const TLanguageCode& other, const TLanguageCode& reference) const;
    // GetScriptGrade << 16 | MatchCostLang.
    int32 MatchCostSplit(const TLanguageCode& other) const;
    int32 MatchCostSplit(const TLanguageCode& other, const TLanguageCode& reference) const;
    int32 MatchCostText(bool a, const char* tag, bool b) const;

    // The host's primary language number of the language (9, English, for others); name
    // becomes the runtime locale name ("german") or null.
    int32 GetLocaleName(const char** name) const;
};

// "en-US" -> "eng-USA", "en" -> "eng"; see the .cpp for the loose rules. Empty when not known.
StringA TwoLetterTagToThreeLetter(const StringABase& tag, bool loose);
// The same into a caller's buffer; false (out empty) when there is no result.
bool TwoLetterTagToThreeLetter(const char* tag, bool loose, char (&out)[8]);

} // namespace zp
