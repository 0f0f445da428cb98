// The struct-encoded resources whose readers come with later subsystems: the smallest content
// each format accepts as a complete file, with English texts where the format carries texts.

#include "ResGen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>

namespace resgen {

namespace {

Bytes FloatField(uint32_t field, float value)
{
    Bytes b;
    Tag(b, field, 5);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Fixed32(b, bits);
    return b;
}

// A language entry of a translations section: tag, compressed NUL-terminated texts, size hint.
Bytes LanguageEntry(const char* tag, const std::vector<std::string>& texts)
{
    Bytes plain;
    size_t longest = 0;
    for (const std::string& t : texts) {
        plain += t;
        plain.push_back('\0');
        longest = std::max(longest, t.size());
    }
    Bytes fields;
    Field(fields, 1, tag);
    Field(fields, 2, RawDeflate(plain));
    VarintField(fields, 3, longest + 1);
    return Group(fields);
}

} // namespace

bool WriteCountries(const std::string& isoCodesPath, const std::string& outPath)
{
    // The countries of iso-codes in ascending order of their three-letter codes, then the
    // default country "ZZZ" (which sorts last), each with its English name.
    Bytes json;
    if (!ReadFile(isoCodesPath, json))
        return false;
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.contains("3166-1"))
        return false;
    std::map<std::string, std::pair<std::string, std::string>> countries; // alpha-3 -> (2, name)
    for (const nlohmann::json& c : doc["3166-1"]) {
        const std::string alpha3 = c.value("alpha_3", "");
        const std::string alpha2 = c.value("alpha_2", "");
        if (alpha3.size() == 3 && alpha2.size() == 2 && alpha3 != "ZZZ")
            countries[alpha3] = {alpha2, c.value("name", "")};
    }
    if (countries.empty())
        return false;

    Bytes root;
    Bytes names;
    size_t longest = 0;
    auto add = [&](const std::string& alpha3, const std::string& alpha2, const std::string& name,
                   bool world) {
        Bytes country;
        Field(country, 1, alpha3);
        Field(country, 2, alpha2);
        Field(country, 3, "");
        Field(country, 4, name);
        if (world) {
            // The default country: its place (0, 0) and the whole world.
            Field(country, 6, FloatField(1, 0.0f) + FloatField(2, 0.0f));
            Field(country, 7,
                  FloatField(1, -180.0f) + FloatField(2, -90.0f) + FloatField(3, 180.0f) +
                      FloatField(4, 90.0f));
        }
        Field(root, 1, country);
        // Names block entry: the name, NUL, no variants.
        names += name;
        names.push_back('\0');
        names.push_back('\0');
        longest = std::max(longest, name.size());
    };
    for (const auto& c : countries)
        add(c.first, c.second.first, c.second.second, false);
    add("ZZZ", "ZZ", "Unknown", true);

    Bytes entry;
    Field(entry, 1, "eng");
    Field(entry, 2, names);
    VarintField(entry, 3, longest);
    Field(root, 2, RawDeflate(Group(entry)));
    return WriteFile(outPath, "cdrs" + Group(root));
}

bool WriteMapScheme(const std::string& outPath)
{
    Bytes scheme;
    Field(scheme, 1, "Basic");
    Bytes top;
    Field(top, 1, scheme);
    // Texts in the format's order: the schemes' display names (no categories).
    Field(top, 5, LanguageEntry("eng", {"Basic"}));
    return WriteFile(outPath, "tv_mapscheme" + Group(top));
}

bool WriteTraffic(const std::string& outPath)
{
    return WriteFile(outPath, "t39traffic" + Group(Bytes()));
}

bool WriteWeather(const std::string& outPath)
{
    Bytes limits;
    VarintField(limits, 1, 10); // days
    VarintField(limits, 2, 48); // hours
    VarintField(limits, 3, 10); // coordinates per request
    Bytes top;
    Field(top, 1, limits);
    // No parameters and no conditions: the English record holds no texts.
    Field(top, 4, LanguageEntry("eng", {}));
    return WriteFile(outPath, "tv_weather" + Group(top));
}

bool WriteBasicStyle(const std::string& outPath)
{
    // Layer set 1 with one background layer over every zoom level.
    Bytes layer;
    VarintField(layer, 1, 1);
    Field(layer, 2, "background");
    Field(layer, 3, "");
    Field(layer, 5, "background");
    VarintField(layer, 8, 0);
    VarintField(layer, 9, 23);
    Bytes layers;
    Field(layers, 1, layer);
    Bytes set;
    VarintField(set, 1, 1);
    Field(set, 2, "Basic");
    Field(set, 3, layers);
    Bytes sets;
    Field(sets, 1, set);
    Bytes style;
    Field(style, 3, sets);
    const Bytes body = Group(style);

    // The 64-byte content header: "T39", type 6 (normal-DPI view style), item 275, flags 0,
    // minor 0, major 1, the whole file's size, then zeros.
    Bytes header = "T39";
    Fixed32(header, 6);
    Fixed32(header, 275);
    Fixed32(header, 0);
    Fixed16(header, 0);
    Fixed16(header, 1);
    const uint64_t size = 64 + body.size();
    Fixed32(header, uint32_t(size));
    Fixed32(header, uint32_t(size >> 32));
    header.resize(64, '\0');
    return WriteFile(outPath, header + body);
}

} // namespace resgen
