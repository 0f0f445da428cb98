#include "Engine/ApiImpl/LanguageTags.h"

#include "Engine/ApiImpl/IsoCodes.h"

#include <cstring>

namespace tevImpl {

namespace {

struct TException
{
    const char* from;
    const char* to;
};
constexpr TException kIsoTagExceptions[] = {
    {"zy", "cmd"}, {"cs", "cze"}, {"zh-TW", "nan"}, {"es-419", "spa-XAA"}, {"zh-HK", "yue"},
};
constexpr TException kInternalTagExceptions[] = {
    {"cmd", "zh"}, {"cze", "cs"}, {"nan", "zh-TW"}, {"spa-XAA", "es-419"}, {"yue", "zh-HK"},
};

uint32_t Pack(const char* s, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return v;
}

void Append(zp::StringA& out, uint32_t packed)
{
    char letters[5] = {};
    for (uint32_t i = 0; i < 4; ++i)
        letters[i] = char((packed >> (8 * i)) & 0xFF);
    out.Append(letters);
}

template <size_t K>
zp::StringA Convert(const char* tag, bool allowPartial, uint32_t n,
                    uint32_t (*language)(uint32_t), uint32_t (*country)(uint32_t),
                    const TException (&exceptions)[K])
{
    zp::StringA result;
    if (!tag)
        return result;
    // Parts between runs of '-'; every part must have exactly n letters.
    const char* parts[2] = {};
    uint32_t count = 0;
    for (const char* p = tag; *p;) {
        if (*p == '-') {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p && *p != '-')
            ++p;
        if (uint32_t(p - start) != n)
            return result;
        if (count < 2)
            parts[count] = start;
        ++count;
    }
    if (count == 0)
        return result;
    uint32_t lang = language(Pack(parts[0], n));
    uint32_t ctry = count > 1 ? country(Pack(parts[1], n)) : 0;
    if (lang && (count == 1 || ctry)) {
        Append(result, lang);
        if (count > 1) {
            result.Append("-");
            Append(result, ctry);
        }
        return result;
    }
    for (const TException& e : exceptions) {
        if (std::strcmp(e.from, tag) == 0) {
            result.Set(e.to);
            return result;
        }
    }
    if (allowPartial && lang)
        Append(result, lang); // the country is unknown
    return result;
}

} // namespace

uint32_t LanguageIso2To3(uint32_t packed)
{
    return IsoLanguage2To3(packed);
}
uint32_t LanguageIso3To2(uint32_t packed)
{
    return IsoLanguage3To2(packed);
}
uint32_t CountryIso2To3(uint32_t packed)
{
    return IsoCountry2To3(packed);
}
uint32_t CountryIso3To2(uint32_t packed)
{
    return IsoCountry3To2(packed);
}

zp::StringA IsoTagToInternal(const char* tag, bool allowPartial)
{
    return Convert(tag, allowPartial, 2, &LanguageIso2To3, &CountryIso2To3, kIsoTagExceptions);
}

zp::StringA InternalTagToIso(const char* tag, bool allowPartial)
{
    return Convert(tag, allowPartial, 3, &LanguageIso3To2, &CountryIso3To2,
                   kInternalTagExceptions);
}

} // namespace tevImpl
