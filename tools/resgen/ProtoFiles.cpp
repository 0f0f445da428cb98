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

namespace {

Bytes DoubleField(uint32_t field, double value)
{
    Bytes b;
    Tag(b, field, 1);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(char((bits >> (8 * i)) & 0xFF));
    return b;
}

Bytes PackedDoubles(const std::vector<double>& values)
{
    Bytes b;
    for (double v : values)
        b += DoubleField(0, v).substr(1); // the 8 bytes without the tag
    return b;
}

Bytes PackedFloats(const std::vector<float>& values)
{
    Bytes b;
    for (float v : values)
        b += FloatField(0, v).substr(1);
    return b;
}

// Items back to back, each a byte count and the bytes (country codes, provider names).
Bytes PackedTexts(const std::vector<std::string>& texts)
{
    Bytes b;
    for (const std::string& t : texts) {
        Varint(b, t.size());
        b += t;
    }
    return b;
}

Bytes TrafficMessage()
{
    Bytes t;
    VarintField(t, 2, 1); // probes only in coverage countries
    VarintField(t, 3, 1);
    VarintField(t, 4, 1);
    VarintField(t, 5, 10);
    Field(t, 6, PackedTexts({"OSM", "TT"}));
    VarintField(t, 7, 60);
    VarintField(t, 8, 240);
    VarintField(t, 9, 120);
    VarintField(t, 10, 40000);
    VarintField(t, 11, 300000);
    VarintField(t, 12, 30);
    VarintField(t, 13, 300);
    VarintField(t, 14, 30);
    VarintField(t, 15, 10);
    VarintField(t, 16, 100000);
    VarintField(t, 17, 36000);
    VarintField(t, 18, 60);
    VarintField(t, 19, 3600);
    t += DoubleField(21, 0.35);
    VarintField(t, 22, 15000);
    t += DoubleField(23, 1.4);
    VarintField(t, 24, 5000);
    VarintField(t, 25, 300);
    Field(t, 26, Packed({0xFF0303E5, 0xFF2479F1, 0xFF00AAFF, 0xFF00AAFF, 0xFF808080}));
    return t;
}

Bytes AvoidTrafficMessage()
{
    Bytes a;
    Field(a, 2, Packed({10, 10, 10, 10, 10}));
    Field(a, 3, Packed({100, 100, 100, 100, 100}));
    VarintField(a, 4, 0);
    Field(a, 5, Packed({10000, 0, 0, 0, 0}));
    Field(a, 6, Packed({300, 0, 0, 0, 0}));
    Field(a, 7, PackedDoubles({0.5, 0, 0, 0, 0}));
    return a;
}

struct Profile
{
    const char* name;
    uint32_t speed;
    float weight;
    std::vector<double> speedClass;
    uint32_t value6;
    std::vector<float> streetClass;
};

Bytes BikeGroup()
{
    Bytes bike;
    bike += DoubleField(2, 0.5);
    const double streetDefaults[] = {0.95, 0.9, 0.75, 0.7, 0.5};
    const uint32_t streetFields[] = {3, 4, 6, 7, 8};
    for (int i = 0; i < 5; ++i)
        bike += DoubleField(streetFields[i], streetDefaults[i]);
    bike += DoubleField(5, 0.5);
    bike += DoubleField(9, 1.0);
    bike += DoubleField(10, 0.55);
    Field(bike, 11,
          PackedDoubles({-10, -8, -6.5, -5, -3, -1.5, 0, 1.5, 3, 5, 6.5, 8, 10, 11.5, 13, 15}));
    Field(bike, 12,
          PackedDoubles(
              {2.5, 2.25, 2, 1.7, 1.4, 1.2, 1, 0.95, 0.85, 0.75, 0.65, 0.55, 0.5, 0.45, 0.4, 0.3}));
    Field(bike, 13,
          PackedDoubles(
              {1, 0.5, 0.1, 0.05, 0.025, 0, 0.05, 0.1, 0.15, 0.3, 0.6, 1.2, 2.5, 5, 7.5, 10}));
    VarintField(bike, 14, 55);
    bike += FloatField(18, 80.0f);
    bike += FloatField(19, 1.15f);
    VarintField(bike, 20, 15);
    VarintField(bike, 21, 10);
    Bytes group;
    Field(group, 3, bike);
    const Profile profiles[] = {
        {"BP_Road", 25, 18.0f, {1, 1, 0.9, 0.6, 0, 0, 0, 0}, 400, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {"BP_Cross",
         20,
         22.0f,
         {1, 1, 1, 0.8, 0.7, 0.5, 0, 0},
         200,
         {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {"BP_City", 19, 25.0f, {1, 1, 1, 0.8, 0.5, 0, 0, 0}, 60, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {"BP_Mountain",
         16,
         27.0f,
         {1, 1, 1, 1, 0.9, 0.8, 0.7, 0},
         120,
         {0.7f, 0.6f, 0.5f, 0.4f, 1.6f}},
    };
    for (const Profile& p : profiles) {
        Bytes entry;
        Field(entry, 1, p.name);
        VarintField(entry, 2, p.speed);
        Field(entry, 3, PackedDoubles(p.speedClass));
        entry += FloatField(4, p.weight);
        Field(entry, 5,
              PackedFloats(
                  {0.003f, 0.003f, 0.0043f, 0.0043f, 0.0079f, 0.0079f, 0.0117f, 0.0285f, 0.0285f}));
        VarintField(entry, 6, p.value6);
        for (uint32_t k = 0; k < 5; ++k)
            entry += FloatField(7 + k, p.streetClass[k]);
        Field(group, 4, entry);
    }
    Bytes eBike;
    const float eValues[] = {2.0f, 6.0f, 0.45f, 0.98f, 0.1f};
    for (uint32_t k = 0; k < 5; ++k)
        eBike += FloatField(1 + k, eValues[k]);
    Field(group, 5, eBike);
    return group;
}

Bytes RoutingMessage()
{
    Bytes r;
    const uint32_t penalties[] = {50000, 1800, 30000, 1600, 25000, 1200, 700, 40, 300, 300, 20};
    for (uint32_t k = 0; k < 11; ++k)
        VarintField(r, 1 + k, penalties[k]); // field 9 is the ferry boarding time
    Field(r, 12, BikeGroup());
    Bytes car;
    VarintField(car, 1, 70);
    Bytes carGroup;
    Field(carGroup, 1, car);
    Field(r, 13, carGroup);
    Bytes walk;
    VarintField(walk, 1, 5);
    walk += DoubleField(2, 0.5);
    walk += DoubleField(3, 0.75);
    Field(walk, 7, PackedDoubles({-173, -119, -84, -58, -47, -36, -27, -18, -9, -5,
                                  0,    2,    9,   18,  27,  36,  47,  58,  84, 119}));
    Field(walk, 8, PackedDoubles({0.0034, 0.0222, 0.0758, 0.1877, 0.276,  0.4055, 0.5556,
                                  0.7613, 1.0432, 1.2,    1,      0.94,   0.7352, 0.5365,
                                  0.3915, 0.2857, 0.1944, 0.1323, 0.0533, 0.0156}));
    VarintField(walk, 9, 10);
    Bytes walkGroup;
    Field(walkGroup, 1, walk);
    Field(r, 14, walkGroup);
    const uint32_t steps[][2] = {
        {1000, 90}, {10000, 150}, {50000, 300}, {130000, 900}, {2147483647, 1800}};
    for (const auto& s : steps) {
        Bytes step;
        VarintField(step, 1, s[0]);
        VarintField(step, 2, s[1]);
        Field(r, 19, step);
    }
    VarintField(r, 21, 120);
    r += FloatField(22, 2.0f);
    return r;
}

} // namespace

// The routing and traffic parameters: the coverage countries (field 1, packed), the traffic and
// avoid-traffic messages, and the routing message with the built-in values; climb criteria,
// track values and the navigation values are left to the reader's defaults.
bool WriteTraffic(const std::string& outPath)
{
    Bytes top;
    Field(top, 1, PackedTexts({"AUT", "BEL", "CHE", "DEU", "FRA", "NLD"}));
    Field(top, 2, TrafficMessage());
    Field(top, 3, AvoidTrafficMessage());
    Field(top, 4, RoutingMessage());
    return WriteFile(outPath, "t39traffic" + Group(top));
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

} // namespace resgen
