#include "Platform/Utils/LanguageCode.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"
#include "Utils/LanguageTables.h"

#include <cstring>

namespace zp {
namespace {

constexpr uint32 P(const char* s)
{
    return TLanguageCode::Pack(s);
}

// The code of width letters at p (3 or 4).
uint32 PackN(const char* p, uint32 width)
{
    uint32 v = 0;
    for (uint32 i = 0; i < width; ++i)
        v |= static_cast<uint32>(static_cast<uint8>(p[i])) << (8 * i);
    return v;
}

// Whether code is one of the blank-separated codes of list (all of one width).
bool InList(const char* list, uint32 code, uint32 width = 3)
{
    for (const char* p = list;; p += width + 1) {
        if (PackN(p, width) == code)
            return true;
        if (p[width] == 0)
            return false;
    }
}

constexpr uint32 kQaa = P("qaa");
constexpr uint32 kQtz = P("qtz");
constexpr uint32 kEng = P("eng");
constexpr uint32 kZho = P("zho");
constexpr uint32 kZZZ = P("ZZZ");
constexpr uint32 kUSA = P("USA");
constexpr uint32 kTWN = P("TWN");
constexpr uint32 kHKG = P("HKG");
constexpr uint32 kCHN = P("CHN");
constexpr int32 kLatn = static_cast<int32>(P("Latn"));
constexpr int32 kVariant1 = 256;
constexpr int32 kVariant2 = 512;

// Members of each macrolanguage, three letters each, separated by blanks.
struct Macro
{
    const char* macro;
    const char* members;
};
constexpr Macro kMacros[] = {
    {"ara", "aao abh abv acm acq acw acx acy adf aeb aec afb ajp apc apd ara arb arq ars ary arz "
            "auz avl ayh ayl ayn ayp bbz pga shu ssh"},
    {"zho", "cdo cjy cmn cpx czh czo gan hak hsn lzh mnp nan wuu yue zho"},
    {"est", "ekk est vro"},
    {"lav", "lav ltg lvs"},
    {"msa", "bjn btj bve bvu coa dup hji ind jak jax kvb kvr kxd lce lcf liw max meo mfa mfb min "
            "mly mqg msa msi mui orn ors pel pse tmw urk vkk vkt xmm zlm zmi zsm"},
    {"fas", "fas pes prs"},
    {"hbs", "bos hbs hrv srp"},
    {"sqi", "aae aat aln sqi"},
    {"nor", "nno nob nor"},
};

constexpr const char* kAsiaPacific = "AUS BRN CHN HKG IDN JPN KHM KOR LAO MAC MMR MNG MYS NZL PHL "
                                     "PNG PRK SGP THA TLS TWN VNM";
constexpr const char* kAmericas = "ARG BOL CHL COL CRI CUB DOM ECU GTM HND MEX NIC PAN PER PRI PRY "
                                  "SLV URY USA VEN";

// Normalisation rows: old code, new code, script (0: Latn), variant, default region (0: none).
struct Row
{
    const char* from;
    const char* to;
    const char* script;
    int32 variant;
    const char* region;
};
constexpr Row kLegacyRows[] = {
    {"enu", "eng", nullptr, 0, "USA"},
    {"eng", "eng", nullptr, 0, "GBR"},
    {"nze", "eng", nullptr, 0, "NZL"},
    {"cze", "ces", nullptr, 0, nullptr},
    {"slo", "slk", nullptr, 0, nullptr},
    {"wel", "cym", nullptr, 0, nullptr},
    {"scr", "hrv", nullptr, 0, nullptr},
    {"baq", "eus", nullptr, 0, nullptr},
    {"alb", "sqi", nullptr, 0, nullptr},
    {"may", "zsm", nullptr, 0, nullptr},
    {"mol", "ron", nullptr, 0, "MDA"},
    {"cmd", "cmn", "Hans", 0, "CHN"},
    {"nan", "yue", "Hant", 0, "HKG"},
    {"pyn", "zho", nullptr, kVariant2, "ZZZ"},
    {"scc", "srp", "Cyrl", 0, nullptr},
    {"mac", "mkd", "Cyrl", 0, nullptr},
    {"mne", "srp", "Cyrl", 0, "MNE"},
    {"kat", "kat", "Geor", 0, nullptr},
    {"kjp", "jpn", "Kana", 0, nullptr},
    {"pus", "pus", "Arab", 0, nullptr},
    {"osm", "qtz", "Zyyy", 0, nullptr},
    {"cyt", "qtz", nullptr, kVariant2, nullptr},
    {"grt", "ell", nullptr, kVariant1, nullptr},
    {"bet", "bel", nullptr, kVariant1, nullptr},
    {"but", "bul", nullptr, kVariant1, nullptr},
    {"mat", "mkd", nullptr, kVariant1, nullptr},
    {"rst", "rus", nullptr, kVariant1, nullptr},
    {"sct", "srp", nullptr, kVariant1, nullptr},
    {"tkt", "tur", nullptr, kVariant1, nullptr},
    {"ukt", "ukr", nullptr, kVariant1, nullptr},
    {"grx", "ell", nullptr, kVariant2, nullptr},
    {"bex", "bel", nullptr, kVariant2, nullptr},
    {"bux", "bul", nullptr, kVariant2, nullptr},
    {"max", "mkd", nullptr, kVariant2, nullptr},
    {"rux", "rus", nullptr, kVariant2, nullptr},
    {"scx", "srp", nullptr, kVariant2, nullptr},
    {"tux", "tur", nullptr, kVariant2, nullptr},
    {"ukx", "ukr", nullptr, kVariant2, nullptr},
    {"hux", "hun", nullptr, kVariant2, nullptr},
    {"czx", "ces", nullptr, kVariant2, nullptr},
    {"pox", "pol", nullptr, kVariant2, nullptr},
    {"slx", "slk", nullptr, kVariant2, nullptr},
    {"six", "slv", nullptr, kVariant2, nullptr},
    {"srx", "hrv", nullptr, kVariant2, nullptr},
    {"kox", "kor", nullptr, kVariant2, nullptr},
    {"rmx", "ron", nullptr, kVariant2, nullptr},
    {"box", "bos", nullptr, kVariant2, nullptr},
    {"esx", "est", nullptr, kVariant2, nullptr},
    {"lax", "lav", nullptr, kVariant2, nullptr},
    {"lix", "lit", nullptr, kVariant2, nullptr},
    {"thx", "tha", nullptr, kVariant2, nullptr},
    {"mnx", "srp", nullptr, kVariant2, "MNE"},
    {"mox", "ron", nullptr, kVariant2, "MDA"},
};
// Rows of flags 2 and 3 (ind and msa have conditions and are handled in the code).
constexpr Row kCurrentRows[] = {
    {"eng", "eng", nullptr, 0, "GBR"}, {"cze", "ces", nullptr, 0, nullptr},
    {"yue", "cmn", "Hant", 0, "TWN"},  {"nan", "yue", "Hant", 0, "HKG"},
    {"cmd", "cmn", "Hans", 0, "CHN"},
};

// Default scripts: script, then the languages that take it.
constexpr Macro kDefaultScripts[] = {
    {"Deva", "hin mar"},     {"Beng", "ben"}, {"Guru", "pan"},
    {"Gujr", "guj"},         {"Taml", "tam"}, {"Telu", "tel"},
    {"Knda", "kan"},         {"Mlym", "mal"}, {"Sinh", "sin"},
    {"Thai", "tha"},         {"Laoo", "lao"}, {"Khmr", "khm"},
    {"Mymr", "mya"},         {"Tibt", "bod"}, {"Ethi", "tir"},
    {"Armn", "hye"},         {"Geor", "kat"}, {"Grek", "ell"},
    {"Hebr", "heb"},         {"Hang", "kor"}, {"Jpan", "jpn"},
    {"Mong", "khk"},         {"Tglg", "tgl"}, {"Cyrl", "mkd srp ukr rus kaz tuk bel bul"},
    {"Arab", "ara urd fas"},
};

// Host language numbers and runtime locale names.
struct LocaleRow
{
    const char* language;
    int32 number;
    const char* name;
};
constexpr LocaleRow kLocales[] = {
    {"afr", 0x36, nullptr},    {"ara", 0x01, nullptr},     {"bel", 0x23, nullptr},
    {"ben", 0x45, nullptr},    {"bul", 0x02, nullptr},     {"cat", 0x03, nullptr},
    {"ces", 0x05, "czech"},    {"dan", 0x06, "danish"},    {"deu", 0x07, "german"},
    {"ell", 0x08, "greek"},    {"eng", 0x09, "english"},   {"est", 0x25, nullptr},
    {"fas", 0x29, nullptr},    {"fin", 0x0B, "finnish"},   {"fra", 0x0C, "french"},
    {"guj", 0x47, nullptr},    {"heb", 0x0D, nullptr},     {"hin", 0x39, nullptr},
    {"hrv", 0x1A, nullptr},    {"hun", 0x0E, "hungarian"}, {"hye", 0x2B, nullptr},
    {"ind", 0x21, nullptr},    {"isl", 0x0F, "icelandic"}, {"ita", 0x10, "italian"},
    {"jpn", 0x11, "japanese"}, {"kan", 0x4B, nullptr},     {"kat", 0x37, nullptr},
    {"kaz", 0x3F, nullptr},    {"kor", 0x12, "korean"},    {"lav", 0x26, nullptr},
    {"lit", 0x27, nullptr},    {"mal", 0x4C, nullptr},     {"mar", 0x4E, nullptr},
    {"mkd", 0x2F, nullptr},    {"nld", 0x13, "dutch"},     {"nor", 0x14, "norwegian"},
    {"pan", 0x46, nullptr},    {"pol", 0x15, "polish"},    {"por", 0x16, "portuguese"},
    {"ron", 0x18, nullptr},    {"rus", 0x19, "russian"},   {"slk", 0x1B, "slovak"},
    {"slv", 0x24, nullptr},    {"spa", 0x0A, "spanish"},   {"sqi", 0x1C, nullptr},
    {"srp", 0x1A, nullptr},    {"swa", 0x41, nullptr},     {"swe", 0x1D, "swedish"},
    {"tam", 0x49, nullptr},    {"tel", 0x4A, nullptr},     {"tha", 0x1E, nullptr},
    {"tur", 0x1F, "turkish"},  {"ukr", 0x22, nullptr},     {"urd", 0x20, nullptr},
    {"vie", 0x2A, nullptr},    {"zsm", 0x3E, nullptr},
};
static_assert(sizeof(kLocales) / sizeof(kLocales[0]) == 56, "56 host languages");

bool IsMemberOf(const char* macro, uint32 language)
{
    for (const Macro& m : kMacros) {
        if (P(m.macro) == P(macro))
            return InList(m.members, language);
    }
    return false;
}

int32 Abs(int32 v)
{
    return v < 0 ? -v : v;
}

void LogBroken(const char* function, const char* text)
{
    ZP_LOG(Log::Debug, "<%s><%s> Broken iso: %s", "Platform", function, text ? text : "nullptr");
}

// The code all zero after NormalizeLanguage(0): no language, region ZZZ, script Latn.
TLanguageCode EmptyCode()
{
    TLanguageCode c;
    c.m_region = kZZZ;
    c.m_script = kLatn;
    return c;
}

void AppendField(char* buffer, uint32 room, uint32& len, uint32 field, uint32 letters)
{
    for (uint32 i = 0; i < letters; ++i) {
        const char c = static_cast<char>((field >> (8 * i)) & 0xFF);
        if (!c)
            break;
        if (len + 1 < room)
            buffer[len++] = c;
    }
}

// The rows of flags 1 (legacy codes) and 2 or 3 (current codes). True when a row applied, which
// ends normalisation with the row's script (Latn when none).
bool ApplyRow(TLanguageCode& c, int32 flags, int32& script, uint32& region, int32& variant)
{
    const Row* row = nullptr;
    if (flags == 1) {
        for (const Row& r : kLegacyRows) {
            if (P(r.from) == c.m_language) {
                row = &r;
                break;
            }
        }
    } else if (flags == 2 || flags == 3) {
        for (const Row& r : kCurrentRows) {
            if (P(r.from) == c.m_language) {
                row = &r;
                break;
            }
        }
        if (!row && c.m_language == P("ind") && c.m_region == kZZZ) {
            region = P("IDN");
            return true;
        }
        if (!row && c.m_language == P("msa")) {
            c.m_language = P("zsm");
            if (c.m_region == kZZZ)
                region = P("MYS");
            return true;
        }
    }
    if (!row)
        return false;
    c.m_language = P(row->to);
    if (row->script)
        script = static_cast<int32>(P(row->script));
    if (row->variant)
        variant = row->variant;
    if (row->region && region == 0) // a region given in the code wins
        region = P(row->region);
    return true;
}

void DefaultScript(const TLanguageCode& c, int32 flags, int32& script, uint32& region)
{
    for (const Macro& d : kDefaultScripts) {
        if (InList(d.members, c.m_language)) {
            script = static_cast<int32>(P(d.macro));
            break;
        }
    }
    if (IsMemberOf("ara", c.m_language) || IsMemberOf("fas", c.m_language))
        script = static_cast<int32>(P("Arab"));
    if (c.m_language == kEng) {
        if (flags == 0) {
            if (region == 0)
                region = kUSA;
        } else {
            ZP_ASSERT(false, "zp::TLanguageCode::NormalizeLanguage"); // the rows handle eng
        }
    }
}

void Chinese(TLanguageCode& c, int32& script, uint32& region, int32& variant)
{
    if (c.m_language == kZho) {
        // A known region decides between Cantonese (Hong Kong) and Mandarin.
        const bool known = region != 0 && region != kZZZ;
        if (!known)
            region = kCHN;
        c.m_language = region == kHKG ? P("yue") : P("cmn");
        const int32 given = Abs(c.m_script);
        if (given != 0) {
            script = given;
            // Traditional script without a known region points to Taiwan; a region the tag
            // names stays.
            if (given == static_cast<int32>(P("Hant")) && !known)
                region = kTWN;
            if (given == kLatn)
                variant = kVariant2;
        } else if (variant != 0) {
            script = kLatn;
        } else {
            script = static_cast<int32>(region == kTWN || region == kHKG ? P("Hant") : P("Hans"));
        }
    } else if (IsMemberOf("zho", c.m_language)) {
        const uint32 r = region != 0 ? region : c.m_region;
        script = static_cast<int32>(r == kTWN || r == kHKG ? P("Hant") : P("Hans"));
    }
}

} // namespace

TLanguageCode::TLanguageCode(const char* tag, int32 flags)
{
    if (!Parse(tag, this)) {
        *this = TLanguageCode();
        LogBroken("zp::TLanguageCode::TLanguageCode", tag);
        return;
    }
    NormalizeLanguage(flags);
}

TLanguageCode::TLanguageCode(const char* name) : TLanguageCode(name, 0)
{
    if (m_language != 0)
        return;
    char three[8];
    TwoLetterTagToThreeLetter(name ? name : "", true, three);
    if (!Parse(three, this)) {
        *this = TLanguageCode();
        LogBroken("zp::TLanguageCode::TLanguageCode", three);
        return;
    }
    NormalizeLanguage(0);
}

bool TLanguageCode::Parse(const char* text, TLanguageCode* out)
{
    if (!text || std::strlen(text) < 3)
        return false;
    static constexpr uint32 kLen[4] = {3, 3, 4, 1};
    const char* part[4] = {};
    const char* rest = text;
    for (uint32 i = 0; i < 4; ++i) {
        const char* dash = std::strchr(rest, '-');
        if (dash) {
            if (static_cast<uint32>(dash - rest) == kLen[i]) {
                part[i] = rest;
                rest = dash + 1;
            }
        } else if (std::strlen(rest) == kLen[i]) {
            part[i] = rest;
            break;
        }
    }
    TLanguageCode code;
    uint32 fields[3] = {};
    for (uint32 i = 0; i < 3; ++i) {
        if (!part[i])
            continue;
        for (uint32 k = 0; k < kLen[i]; ++k) {
            char c = part[i][k];
            const bool upper = i == 1 || (i == 2 && k == 0);
            if (upper && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (!upper && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (upper ? (c < 'A' || c > 'Z') : (c < 'a' || c > 'z'))
                return false;
            fields[i] |= static_cast<uint32>(static_cast<uint8>(c)) << (8 * k);
        }
    }
    code.m_language = fields[0];
    code.m_region = fields[1];
    code.m_script = static_cast<int32>(fields[2]);
    if (part[3]) {
        const char d = part[3][0];
        if (d < '0' || d > '2')
            return false; // digits 3..9 and non-digits alike
        code.m_variant = (d - '0') * 256;
    }
    if (out)
        *out = code;
    return true;
}

uint32 TLanguageCode::GetString(char* buffer, uint32 room) const
{
    if (!buffer || room == 0)
        return 0;
    uint32 len = 0;
    AppendField(buffer, room, len, m_language, 3);
    if (m_region != 0) {
        AppendField(buffer, room, len, '-', 1);
        AppendField(buffer, room, len, m_region, 3);
    }
    if (m_script != 0) {
        AppendField(buffer, room, len, '-', 1);
        AppendField(buffer, room, len, static_cast<uint32>(m_script), 4);
        if (m_variant == 0 || m_variant == kVariant1 || m_variant == kVariant2) {
            AppendField(buffer, room, len, '-', 1);
            AppendField(buffer, room, len, static_cast<uint32>('0' + m_variant / 256), 1);
        }
    }
    buffer[len] = 0;
    return len;
}

void TLanguageCode::GetString(StringABase& out) const
{
    char text[24];
    GetString(text, sizeof(text));
    out.Set(text);
}

void TLanguageCode::NormalizeLanguage(int32 flags)
{
    if (m_language == kQaa || m_language == kQtz)
        return;
    int32 script = kLatn;
    uint32 region = 0; // the working region; 0 is none
    if (m_variant < 0)
        m_variant = 0;
    int32 variant = m_variant;
    if (m_region == 0)
        m_region = kZZZ;
    else if (m_region == P("AAB"))
        region = kTWN;
    else if (m_region == P("AAC"))
        region = kHKG;
    else if (m_region == P("AAD"))
        region = kCHN;
    else
        region = m_region;

    if (!ApplyRow(*this, flags, script, region, variant)) {
        DefaultScript(*this, flags, script, region);
        Chinese(*this, script, region, variant);
    }

    m_script = m_script < 0 ? Abs(m_script) : script;
    if (region != 0)
        m_region = region;
    if (variant != 0)
        m_variant = variant;
    if (flags == 3) {
        m_script = 0;
        m_variant = 0;
    }
}

uint32 TLanguageCode::GetMacrolanguage(uint32 language)
{
    for (const Macro& m : kMacros) {
        if (InList(m.members, language))
            return P(m.macro);
    }
    return kQtz;
}

bool TLanguageCode::IsSameMacrolanguage(uint32 a, uint32 b)
{
    if (a != 0 && a == b)
        return true;
    const uint32 ma = GetMacrolanguage(a);
    return ma != kQtz && ma == GetMacrolanguage(b);
}

bool TLanguageCode::AreRegionsRelated(uint32 a, uint32 b)
{
    if ((a != 0 && a == b) || a == kZZZ || b == kZZZ)
        return true;
    if ((a == P("AAA") && InList(kAsiaPacific, b)) || (b == P("AAA") && InList(kAsiaPacific, a)))
        return true;
    return (a == P("XAA") && InList(kAmericas, b)) || (b == P("XAA") && InList(kAmericas, a));
}

bool TLanguageCode::AreScriptsRelated(int32 a, int32 b)
{
    if (a != 0 && a == b)
        return true;
    // Each script with the scripts it can be read with (the relation is symmetric).
    static constexpr Macro kRelated[] = {
        {"Jpan", "Hrkt Kana Hira Hani Hans Hant"},
        {"Hrkt", "Kana Hira"},
        {"Kore", "Hani Hans Hant Hang"},
        {"Hang", "Hani Hans Hant Hang"},
        {"Hani", "Hans Hant"},
        {"Hans", "Hani Hant"},
        {"Hant", "Hani Hans"},
    };
    for (const Macro& r : kRelated) {
        const int32 s = static_cast<int32>(P(r.macro));
        if (s != a && s != b)
            continue;
        const int32 other = s == a ? b : a;
        if (InList(r.members, static_cast<uint32>(other), 4))
            return true;
    }
    return false;
}

bool TLanguageCode::IsRightToLeftScript() const
{
    static constexpr uint32 kRtl[] = {P("Thaa"), P("Arab"), P("Syrc"), P("Nkoo"), P("Hebr")};
    for (uint32 s : kRtl) {
        if (static_cast<uint32>(m_script) == s)
            return true;
    }
    return false;
}

int32 TLanguageCode::MatchCostLang(const TLanguageCode& b) const
{
    if (m_language == kQaa && b.m_language == kQaa)
        return EMatchPerfect;
    int32 result;
    bool regionDone = false;
    if (m_language == b.m_language) {
        result = 7;
    } else {
        if (!IsSameMacrolanguage(m_language, b.m_language))
            return 0;
        if (m_region != 0 && m_region == b.m_region) {
            result = 9;
            regionDone = true;
        } else {
            result = 6;
        }
    }
    if (!regionDone) {
        if (m_region == b.m_region)
            result += 2;
        else if (AreRegionsRelated(m_region, b.m_region) ||
                 (m_language == kEng && b.m_language == kEng && b.m_region == kUSA))
            result += 1;
    }
    if (m_script == b.m_script)
        result += 2;
    else if (AreScriptsRelated(m_script, b.m_script))
        result += 1;
    if (m_variant == b.m_variant)
        result += 1;
    if (result > EMatchPerfect)
        ZP_ASSERT(result <= EMatchPerfect, "zp::TLanguageCode::MatchCostLang");
    return result;
}

int32 TLanguageCode::GetScriptGrade(const TLanguageCode& b, const TLanguageCode& c) const
{
    const bool bIsEng = b.m_language == kEng;
    const bool bIsEngUS = bIsEng && b.m_region == kUSA;
    if (m_language == kQaa)
        return 0;
    if (m_script == kLatn && bIsEngUS)
        return 5;
    if (bIsEngUS && m_script != b.m_script)
        return 5;
    if (m_script == kLatn && bIsEng)
        return 4;
    if (m_script == b.m_script)
        return b.m_language == c.m_language ? 4 : 3;
    if (bIsEng)
        return 4;
    if (AreScriptsRelated(m_script, b.m_script) ||
        (m_script == kLatn && b.m_variant == kVariant2 && b.m_language != m_language))
        return 2;
    if (b.m_script == kLatn)
        return b.m_language == c.m_language ? 2 : 1;
    return 0;
}

int32 TLanguageCode::MatchCost(const TLanguageCode& other) const
{
    return MatchCost(other, EmptyCode());
}

int32 TLanguageCode::MatchCost(const TLanguageCode& other, const TLanguageCode& reference) const
{
    const int32 grade = GetScriptGrade(other, reference);
    const int32 lang = MatchCostLang(other);
    return grade > lang ? grade : lang;
}

int32 TLanguageCode::MatchCostSplit(const TLanguageCode& other) const
{
    return MatchCostSplit(other, EmptyCode());
}

int32 TLanguageCode::MatchCostSplit(const TLanguageCode& other,
                                    const TLanguageCode& reference) const
{
    return GetScriptGrade(other, reference) << 16 | MatchCostLang(other);
}

int32 TLanguageCode::MatchCostText(bool a, const char* tag, bool b) const
{
    if (m_language == kQaa)
        return b ? EMatchPerfect : 0;
    if (a && b)
        return EMatchPerfect;
    TLanguageCode code;
    if (!Parse(tag, &code)) {
        code = TLanguageCode();
        LogBroken("zp::TLanguageCode::MatchCostText", tag);
    }
    code.NormalizeLanguage(2);
    return MatchCost(code);
}

int32 TLanguageCode::GetLocaleName(const char** name) const
{
    if (name)
        *name = nullptr;
    for (const LocaleRow& r : kLocales) {
        if (P(r.language) == m_language) {
            if (name)
                *name = r.name;
            return r.number;
        }
    }
    return 0x09;
}

// ---------------------------------------------------------------------------------------------

const char* LookUpTwoLetter(const TwoToThree* table, uint32 count, const char* two)
{
    uint32 lo = 0;
    uint32 hi = count;
    while (lo < hi) {
        const uint32 mid = (lo + hi) / 2;
        const int32 cmp = std::strcmp(table[mid].m_two, two);
        if (cmp == 0)
            return table[mid].m_three;
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

bool TwoLetterTagToThreeLetter(const char* tag, bool loose, char (&out)[8])
{
    out[0] = 0;
    if (!tag)
        return false;
    // Every part between '-' must have exactly two characters; only the first two are used.
    char parts[2][3] = {};
    uint32 count = 0;
    const char* p = tag;
    for (;;) {
        const char* dash = std::strchr(p, '-');
        const size_t len = dash ? static_cast<size_t>(dash - p) : std::strlen(p);
        if (len != 2)
            return false;
        if (count < 2) {
            parts[count][0] = p[0];
            parts[count][1] = p[1];
        }
        ++count;
        if (!dash)
            break;
        p = dash + 1;
    }
    const char* lang = LookUpTwoLetter(g_kIso639_1, g_kIso639_1Count, parts[0]);
    const char* region =
        count > 1 ? LookUpTwoLetter(g_kIso3166_1, g_kIso3166_1Count, parts[1]) : nullptr;
    const bool strict = lang && (count == 1 || region);
    if (!strict) {
        if (std::strcmp(tag, "zy") == 0) {
            std::memcpy(out, "cmd", 4);
            return true;
        }
        if (!loose || !lang)
            return false;
    }
    std::memcpy(out, lang, 4);
    if (region) {
        out[3] = '-';
        std::memcpy(out + 4, region, 4);
    }
    return true;
}

StringA TwoLetterTagToThreeLetter(const StringABase& tag, bool loose)
{
    char out[8];
    TwoLetterTagToThreeLetter(tag.GetPtr(), loose, out);
    return StringA(out);
}

} // namespace zp
