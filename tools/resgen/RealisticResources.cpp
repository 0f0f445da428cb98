// The realistic "Countries.proto" and "MapScheme.proto" of the default resource set, from the
// readable sources: the country names table and vector icons that make_country_inputs.py writes
// from iso-codes, and mapscheme.txt beside this file.

#include "ResGen.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace resgen {

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    if (!line.empty() && line.back() == '\t')
        parts.push_back("");
    return parts;
}

Bytes Float(uint32_t field, float value)
{
    Bytes b;
    Tag(b, field, 5);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Fixed32(b, bits);
    return b;
}

Bytes PlaceholderPng(int width, int height, int hue)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(hue % 360, 170, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.constData(), size_t(bytes.size()));
}

// The line-cap strip of the map texture (320 x 100, white on black: the lowest byte of each
// pixel is the mask): eleven pieces of widths 4 ... 48 ending at x 238, piece i spanning rows
// 24 - d/2 to 24 with its cap shape (kind "caps-round", "caps-square" or "caps-none") and opaque
// rows from 24 down across the piece; the 22 x 22 solid block at the origin; the turn-arrow
// region at x 240-304, y 71-87.
Bytes CapsPng(const std::string& kind)
{
    QImage image(320, 100, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const int widths[11] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
    int x = 234;
    for (int i = 0; i < 11; ++i) {
        if (i > 0)
            x -= widths[i];
        const int d = widths[i];
        painter.drawRect(QRectF(x, 24, d, 6));
        if (kind == "caps-round")
            painter.drawPie(QRectF(x, 24 - d / 2.0, d, d), 0, 180 * 16);
        else if (kind == "caps-square")
            painter.drawRect(QRectF(x, 24 - d / 2, d, d / 2));
    }
    painter.drawRect(QRectF(0, 0, 22, 22));
    painter.drawRect(QRectF(240, 71, 64, 16));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.constData(), size_t(bytes.size()));
}

// Images back to back, each a varint length and its bytes; Add gives an image's offset.
struct ImageArea
{
    Bytes bytes;
    std::map<std::string, uint32_t> byName;

    uint32_t Add(const std::string& name, const Bytes& image)
    {
        auto found = byName.find(name);
        if (found != byName.end())
            return found->second;
        const uint32_t offset = uint32_t(bytes.size());
        Varint(bytes, image.size());
        bytes += image;
        byName[name] = offset;
        return offset;
    }
};

// --- countries ---

struct Place
{
    const char* iso3;
    float point[2];
    float rect[4];
    const char* wiki;
    const char* official;
};

// The countries the map fixtures touch, with their reference points and rectangles (degrees).
const Place kPlaces[] = {
    {"AUT", {14.55f, 47.52f}, {9.53f, 46.37f, 17.16f, 49.02f}, "de", "deu"},
    {"CHE", {8.23f, 46.82f}, {5.96f, 45.82f, 10.49f, 47.81f}, "de", "deu"},
    {"DEU", {10.45f, 51.17f}, {5.87f, 47.27f, 15.04f, 55.06f}, "de", "deu"},
    {"ESP", {-3.75f, 40.46f}, {-9.30f, 35.95f, 4.33f, 43.79f}, "es", "spa"},
    {"FRA", {2.21f, 46.23f}, {-5.14f, 41.33f, 9.56f, 51.09f}, "fr", "fra"},
    {"GBR", {-3.44f, 55.38f}, {-8.65f, 49.86f, 1.77f, 60.86f}, "en", "eng"},
    {"ITA", {12.57f, 41.87f}, {6.63f, 35.49f, 18.52f, 47.09f}, "it", "ita"},
    {"JPN", {138.25f, 36.20f}, {122.93f, 24.25f, 153.99f, 45.52f}, "ja", "jpn"},
    {"NLD", {5.29f, 52.13f}, {3.31f, 50.75f, 7.23f, 53.56f}, "nl", "nld"},
    {"USA", {-95.71f, 37.09f}, {-179.15f, 18.91f, -66.95f, 71.39f}, "en", "eng"},
};

const char* const kLeftDrive[] = {
    "AIA", "ATG", "AUS", "BGD", "BHS", "BMU", "BRB", "BRN", "BTN", "BWA", "CCK", "COK", "CXR",
    "CYM", "CYP", "DMA", "FJI", "FLK", "GBR", "GGY", "GRD", "GUY", "HKG", "IDN", "IMN", "IND",
    "IRL", "JAM", "JEY", "JPN", "KEN", "KIR", "KNA", "LCA", "LKA", "LSO", "MAC", "MDV", "MLT",
    "MOZ", "MSR", "MUS", "MWI", "MYS", "NAM", "NFK", "NIU", "NPL", "NRU", "NZL", "PAK", "PCN",
    "PNG", "SGP", "SHN", "SLB", "SUR", "SWZ", "SYC", "TCA", "THA", "TKL", "TLS", "TON", "TTO",
    "TUV", "TZA", "UGA", "VCT", "VGB", "VIR", "ZAF", "ZMB", "ZWE"};

const char kAddressFormat[] = "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>!<COUNTRY>";

Bytes Strings(const std::vector<std::string>& list)
{
    Bytes b;
    for (const std::string& s : list) {
        Varint(b, s.size());
        b += s;
    }
    return b;
}

Bytes Shield(uint32_t type, uint32_t image, uint32_t priority, uint32_t importance,
             uint32_t colour)
{
    Bytes s;
    VarintField(s, 1, type);
    Field(s, 2, Float(1, 0.1f) + Float(2, 0.2f) + Float(3, 0.9f) + Float(4, 0.8f));
    VarintField(s, 3, colour);
    VarintField(s, 4, type == 0 ? 2 : 0); // zig-zag: 2 is true
    VarintField(s, 5, 2);
    VarintField(s, 6, 0);
    VarintField(s, 7, image);
    VarintField(s, 8, priority);
    VarintField(s, 9, 0xFF1A5FB4);
    VarintField(s, 10, 0xFFFFFFFF);
    VarintField(s, 11, importance);
    return s;
}

} // namespace

bool WriteRealisticCountries(const std::string& namesPath, const std::string& outPath)
{
    std::ifstream in(namesPath);
    std::string line;
    if (!std::getline(in, line) || line.empty() || line[0] != '#')
        return false;
    const std::vector<std::string> tags = SplitTabs(line.substr(1));
    struct Country
    {
        std::string iso3, iso2;
        std::vector<std::string> names;
    };
    std::vector<Country> countries;
    while (std::getline(in, line)) {
        std::vector<std::string> parts = SplitTabs(line);
        if (parts.size() != tags.size() + 2 || parts[0].size() != 3 || parts[0] == "ZZZ")
            return false;
        countries.push_back({parts[0], parts[1], {parts.begin() + 2, parts.end()}});
    }
    if (countries.size() < 200)
        return false;
    // The default country sorts last; its name in every language is the English one.
    countries.push_back({"ZZZ", "ZZ", std::vector<std::string>(tags.size(), "Unknown")});
    std::sort(countries.begin(), countries.end(),
              [](const Country& a, const Country& b) { return a.iso3 < b.iso3; });

    const std::set<std::string> left(std::begin(kLeftDrive), std::end(kLeftDrive));
    std::map<std::string, const Place*> places;
    for (const Place& p : kPlaces)
        places[p.iso3] = &p;

    ImageArea images;
    const uint32_t defaultShield = images.Add("shield-0", PlaceholderPng(48, 32, 210));
    const uint32_t motorway = images.Add("shield-1", PlaceholderPng(48, 32, 220));
    const uint32_t national = images.Add("shield-2", PlaceholderPng(48, 32, 50));
    Bytes root;
    for (const Country& c : countries) {
        const int hue = (c.iso3[0] * 31 + c.iso3[1] * 7 + c.iso3[2]) % 360;
        const uint32_t flag = images.Add("flag-" + c.iso3, PlaceholderPng(24, 16, hue));
        Bytes record;
        Field(record, 1, c.iso3);
        Field(record, 2, c.iso2);
        Field(record, 3, kAddressFormat);
        Field(record, 4, c.names[0]);
        auto place = places.find(c.iso3);
        if (place != places.end()) {
            const Place& p = *place->second;
            Field(record, 6, Float(1, p.point[0]) + Float(2, p.point[1]));
            Field(record, 7,
                  Float(1, p.rect[0]) + Float(2, p.rect[1]) + Float(3, p.rect[2]) +
                      Float(4, p.rect[3]));
            Field(record, 9, Shield(1, motorway, 10, 100, 0xFFFFFFFF));
            Field(record, 9, Shield(2, national, 20, 50, 0xFF000000));
            Field(record, 11, Strings({p.wiki}));
            Field(record, 12, Strings({p.official}));
        }
        if (c.iso3 == "ZZZ") {
            Field(record, 6, Float(1, 0.0f) + Float(2, 0.0f));
            Field(record, 7,
                  Float(1, -180.0f) + Float(2, -90.0f) + Float(3, 180.0f) + Float(4, 90.0f));
            Field(record, 9, Shield(0, defaultShield, 0, 1, 0xFF000000));
        }
        VarintField(record, 8, flag);
        VarintField(record, 10, left.count(c.iso3) ? 1 : 0);
        Field(root, 1, record);
    }

    // The names section: one message per language, the names of every country in table order.
    Bytes section;
    for (size_t t = 0; t < tags.size(); ++t) {
        Bytes names;
        size_t longest = 0;
        for (const Country& c : countries) {
            names += c.names[t];
            names.push_back('\0');
            names.push_back('\0'); // no variants
            longest = std::max(longest, c.names[t].size());
        }
        Bytes entry;
        Field(entry, 1, tags[t]);
        Field(entry, 2, names);
        VarintField(entry, 3, longest);
        section += Group(entry);
    }
    Field(root, 2, RawDeflate(section));
    Field(root, 3, images.bytes);
    return WriteFile(outPath, "cdrs" + Group(root));
}

// --- map scheme ---

namespace {

struct Label
{
    uint32_t icon;
    float iconSize;
    uint32_t textColour, outlineColour;
    float textSize;
};

Bytes IconMessage(uint32_t icon, float size)
{
    Bytes b;
    VarintField(b, 1, icon);
    return b + Float(2, size);
}

Bytes TextMessage(uint32_t colour, uint32_t outline, float size)
{
    Bytes b;
    VarintField(b, 1, colour);
    VarintField(b, 2, outline);
    return b + Float(3, size);
}

std::pair<std::string, std::string> NameAndShort(const std::string& text)
{
    const size_t semi = text.find(';');
    if (semi == std::string::npos)
        return {text, ""};
    return {text.substr(0, semi), text.substr(semi + 1)};
}

} // namespace

bool WriteRealisticMapScheme(const std::string& sourcePath, const std::string& iconsDir,
                             const std::string& outPath)
{
    std::ifstream in(sourcePath);
    if (!in)
        return false;
    ImageArea blobs;
    bool missing = false;
    auto icon = [&](const std::string& name) -> uint32_t {
        if (name == "-" || name.empty())
            return 0xFFFFFFFFu;
        Bytes image;
        if (!ReadFile(iconsDir + "/" + name + ".cvg", image) || image.empty()) {
            missing = true;
            return 0xFFFFFFFFu;
        }
        return blobs.Add(name, image);
    };
    size_t languages = 0;
    std::vector<std::string> tags;
    std::vector<std::vector<std::string>> schemeTexts;
    std::vector<std::string> schemeNames;
    struct Category
    {
        std::string key;
        uint32_t icon;
        std::vector<std::string> texts;
        std::vector<std::vector<std::string>> subs;
    };
    std::vector<Category> categories;
    Bytes generics, chains, signposts, textures;
    std::vector<std::vector<std::string>> genericTexts;
    std::string line;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> p = SplitTabs(line);
        const std::string& kind = p[0];
        auto texts = [&](size_t from) {
            std::vector<std::string> t(p.begin() + long(std::min(from, p.size())), p.end());
            t.resize(languages, t.empty() ? std::string() : t[0]);
            return t;
        };
        if (kind == "languages") {
            tags.assign(p.begin() + 1, p.end());
            languages = tags.size();
        } else if (kind == "scheme" && p.size() >= 2) {
            schemeNames.push_back(p[1]);
            schemeTexts.push_back(texts(2));
        } else if (kind == "poi" && p.size() >= 3) {
            categories.push_back({p[1], icon(p[2]), texts(3), {}});
        } else if (kind == "sub" && p.size() >= 2 && !categories.empty()) {
            categories.back().subs.push_back(texts(2));
        } else if (kind == "generic" && p.size() >= 5) {
            std::vector<uint32_t> ids;
            std::istringstream keys(p[3]);
            std::string key;
            while (std::getline(keys, key, ',')) {
                auto it = std::find_if(categories.begin(), categories.end(),
                                       [&](const Category& c) { return c.key == key; });
                ok = ok && it != categories.end();
                ids.push_back(uint32_t(it - categories.begin()));
            }
            Bytes g;
            VarintField(g, 1, icon(p[2]));
            Field(g, 3, Packed(ids));
            VarintField(g, 5, std::stoul(p[1]));
            Field(generics, 3, g);
            genericTexts.push_back(texts(4));
        } else if ((kind == "chain" || kind == "signpost") && p.size() >= 3) {
            Bytes c;
            VarintField(c, 1, std::stoul(p[1]));
            VarintField(c, 2, icon(p[2]));
            // Scheme field 7: chains, 8: signpost pictograms.
            if (kind == "chain")
                Field(chains, 7, c);
            else
                Field(signposts, 8, c);
        } else if (kind == "texture" && p.size() >= 3) {
            uint32_t offset;
            if (p[2] == "png")
                offset = blobs.Add("png-" + p[1], PlaceholderPng(32, 16, 120));
            else if (p[2].rfind("caps-", 0) == 0)
                offset = blobs.Add(p[2], CapsPng(p[2]));
            else
                offset = icon(p[2]);
            Bytes t;
            Field(t, 1, p[1]);
            VarintField(t, 2, offset);
            Field(textures, 4, t);
        } else {
            ok = false;
        }
    }
    if (!ok || missing || languages == 0 || schemeNames.empty() || blobs.byName.empty())
        return false;

    Bytes top;
    for (size_t s = 0; s < schemeNames.size(); ++s) {
        const bool night = schemeNames[s].find("night") != std::string::npos;
        const uint32_t text = night ? 0xFFE0E0E0 : 0xFF303030;
        const uint32_t outline = night ? 0x80000000 : 0x80FFFFFF;
        Bytes scheme;
        Field(scheme, 1, schemeNames[s]);
        // The defaults come before the lists they seed.
        Field(scheme, 3, [&] {
            Bytes l;
            Field(l, 1, IconMessage(0xFFFFFFFFu, 0.0f));
            Field(l, 2, TextMessage(text, outline, 3.0f));
            return l;
        }());
        for (uint32_t type = 0; type < 8; ++type) {
            Bytes l;
            VarintField(l, 1, type);
            Field(l, 3, TextMessage(text, outline, 5.0f - 0.4f * float(type)));
            Field(scheme, 4, l);
        }
        Field(scheme, 5, [&] {
            Bytes l;
            Field(l, 1, IconMessage(0xFFFFFFFFu, 4.0f));
            Field(l, 2, TextMessage(text, outline, 2.5f));
            return l;
        }());
        for (size_t id = 0; id < categories.size(); ++id) {
            Bytes l;
            VarintField(l, 1, id);
            Field(l, 2, IconMessage(categories[id].icon, 4.0f));
            Field(scheme, 6, l);
        }
        scheme += chains + signposts;
        Field(scheme, 10,
              Float(1, 0.8f) + Float(2, 0.8f) + Float(3, 0.6f) + Float(4, 0.6f));
        Field(top, 1, scheme);
    }
    for (size_t id = 0; id < categories.size(); ++id) {
        Bytes c;
        VarintField(c, 1, id);
        for (size_t sub = 0; sub < categories[id].subs.size(); ++sub) {
            Bytes s;
            VarintField(s, 1, sub);
            Field(c, 3, s);
        }
        Field(top, 2, c);
    }
    top += generics + textures;

    // Translations: per language the texts in the reader's order, NUL-terminated, deflated.
    Bytes section;
    for (size_t t = 0; t < languages; ++t) {
        std::vector<std::string> texts;
        for (const auto& s : schemeTexts)
            texts.push_back(s[t]);
        for (const Category& c : categories) {
            auto ns = NameAndShort(c.texts[t]);
            texts.push_back(ns.first);
            texts.push_back(ns.second);
            for (const auto& sub : c.subs) {
                auto sns = NameAndShort(sub[t]);
                texts.push_back(sns.first);
                texts.push_back(sns.second);
            }
        }
        for (const auto& g : genericTexts) {
            auto ns = NameAndShort(g[t]);
            texts.push_back(ns.first);
            texts.push_back(ns.second);
        }
        Bytes plain;
        size_t longest = 0;
        for (const std::string& s : texts) {
            plain += s;
            plain.push_back('\0');
            longest = std::max(longest, s.size());
        }
        Bytes entry;
        Field(entry, 1, tags[t]);
        Field(entry, 2, RawDeflate(plain));
        VarintField(entry, 3, longest);
        section += Group(entry);
    }
    Field(top, 5, section);
    Field(top, 6, blobs.bytes);
    return WriteFile(outPath, "tv_mapscheme" + Group(top));
}

} // namespace resgen
