// Map styles ("Data/SceneRes/*.style") from their JSON sources in styles/: the 64-byte content
// header, then the style body in the core's struct wire format, written with the core's own
// StructEncoder. The source format (styles/README.md) mirrors the style tree; a source may
// extend another one (its sets merged layer by layer). Road classes and area types named in
// filters must be in the map writer's class table, so that a style names exactly the classes
// the test maps carry.

#include "ResGen.h"

#include "Ambrel/StyleFormat.h"
#include "Platform/IO/File/ContentFileHeader.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Internet/StructEncoder.h"

#include <QBuffer>
#include <QImage>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace resgen {

namespace {

using nlohmann::json;
using zp::StructEncoder;

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "tarvune_resgen: style: %s\n", what.c_str());
    return false;
}

bool LoadJson(const std::string& path, json& out)
{
    std::ifstream in(path);
    if (!in)
        return Fail("cannot read " + path);
    out = json::parse(in, nullptr, false);
    if (out.is_discarded())
        return Fail("not JSON: " + path);
    return true;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A source that extends another: the other's tree with this one's header, imagery and icons
// when given, and its sets merged by id (name and options replaced when given, layers replaced
// by id or appended).
bool Resolve(const std::string& path, json& out, int depth = 0)
{
    json source;
    if (depth > 4 || !LoadJson(path, source))
        return depth > 4 ? Fail("extends too deep: " + path) : false;
    if (!source.contains("extends")) {
        out = std::move(source);
        return true;
    }
    if (!Resolve(Folder(path) + source["extends"].get<std::string>(), out, depth + 1))
        return false;
    for (const char* key : {"header", "imagery", "icons", "info", "setsValue"})
        if (source.contains(key))
            out[key] = source[key];
    for (const json& set : source.value("sets", json::array())) {
        json* target = nullptr;
        for (json& s : out["sets"])
            if (s["id"] == set["id"])
                target = &s;
        if (!target) {
            out["sets"].push_back(set);
            continue;
        }
        for (const char* key : {"name", "options"})
            if (set.contains(key))
                (*target)[key] = set[key];
        for (const json& layer : set.value("layers", json::array())) {
            bool replaced = false;
            for (json& l : (*target)["layers"])
                if (l["id"] == layer["id"]) {
                    l = layer;
                    replaced = true;
                }
            if (!replaced)
                (*target)["layers"].push_back(layer);
        }
    }
    return true;
}

// "#RRGGBBAA" (or "#RRGGBB", opaque) as the style's 32-bit colour: red in the low byte.
bool ParseColor(const json& value, uint32_t& out)
{
    if (!value.is_string())
        return false;
    const std::string text = value.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    uint32_t channels[4] = {0, 0, 0, 0xFF};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        const std::string pair = text.substr(1 + 2 * i, 2);
        char* end = nullptr;
        channels[i] = uint32_t(std::strtoul(pair.c_str(), &end, 16));
        if (!end || *end)
            return false;
    }
    out = channels[0] | channels[1] << 8 | channels[2] << 16 | channels[3] << 24;
    return true;
}

struct Writer
{
    std::set<std::string> m_roads;
    std::set<std::string> m_areas;
    std::string m_folder; // of the source, for icon files
    std::string m_error;

    bool Error(const std::string& what)
    {
        if (m_error.empty())
            m_error = what;
        return false;
    }

    static bool Text(StructEncoder& e, uint32_t field, const json& j, const char* key)
    {
        if (!j.contains(key))
            return true;
        const std::string s = j[key].get<std::string>();
        return e.WriteTextField(field, s.data(), s.size());
    }
    static bool Int(StructEncoder& e, uint32_t field, const json& j, const char* key)
    {
        if (!j.contains(key))
            return true;
        return e.WriteUnsignedField(field, uint32_t(j[key].get<int64_t>()));
    }
    static bool Bool(StructEncoder& e, uint32_t field, const json& j, const char* key)
    {
        return !j.contains(key) || e.WriteUnsignedField(field, j[key].get<bool>() ? 1 : 0);
    }

    bool Property(StructEncoder& properties, uint32_t wire, int key, const json& p)
    {
        const zp::TStylePropertyInfo* info = zp::FindStyleProperty(key);
        if (!info)
            return Error("unknown property " + std::to_string(key));
        if (info->m_kind == zp::KStylePropertyPlainInt)
            return properties.WriteUnsignedField(wire, uint32_t(p.get<int64_t>()));
        StructEncoder property, list;
        property.SetParent(&properties, wire);
        list.SetParent(&property, 1);
        for (const json& stop : p.value("stops", json::array())) {
            if (!stop.is_array() || stop.size() != 2)
                return Error("property " + std::to_string(key) + ": a stop is [level, value]");
            StructEncoder s;
            s.SetParent(&list, 1);
            bool ok = s.WriteUnsignedField(1, uint32_t(stop[0].get<int64_t>()));
            const json& v = stop[1];
            switch (info->m_kind) {
            case zp::KStylePropertyColor: {
                uint32_t color = 0;
                if (!ParseColor(v, color))
                    return Error("property " + std::to_string(key) + ": colour #RRGGBB[AA]");
                ok = ok && s.WriteUnsignedField(2, color);
                break;
            }
            case zp::KStylePropertyDouble: ok = ok && s.WriteDoubleField(2, v.get<double>()); break;
            case zp::KStylePropertyInt:
                ok = ok && s.WriteUnsignedField(2, uint32_t(v.get<int64_t>()));
                break;
            default: ok = ok && s.WriteUnsignedField(2, v.get<bool>() ? 1 : 0); break;
            }
            if (!ok || !s.Finish())
                return false;
        }
        return Int(list, 2, p, "easing") && list.Finish() && property.Finish();
    }

    bool Filter(StructEncoder& e, const json& f)
    {
        for (const json& c : f.value("conditions", json::array())) {
            const std::string field = c.value("field", "");
            std::vector<zp::StringA> values;
            for (const json& v : c.value("values", json::array())) {
                const std::string s = v.get<std::string>();
                if (field == "Class" && !m_roads.count(s))
                    return Error("road class not in the class table: " + s);
                if (field == "Area Type" && !m_areas.count(s))
                    return Error("area type not in the class table: " + s);
                values.emplace_back(s.c_str());
            }
            StructEncoder k;
            k.SetParent(&e, 1);
            zp::vector<zp::StringA> packed;
            for (const zp::StringA& v : values)
                packed.push_back(v);
            if (!Int(k, 1, c, "id") || !Text(k, 2, c, "op") || !Text(k, 3, c, "field") ||
                !k.WritePackedTexts(4, packed) || !k.Finish())
                return false;
        }
        return Text(e, 2, f, "combinator");
    }

    bool Label(StructEncoder& e, const json& l)
    {
        if (!Int(e, 1, l, "mode") || !Text(e, 2, l, "combine"))
            return false;
        StructEncoder parts;
        parts.SetParent(&e, 3);
        for (const json& p : l.value("parts", json::array())) {
            StructEncoder part;
            part.SetParent(&parts, 1);
            if (!Int(part, 1, p, "id") || !Int(part, 2, p, "flag") || !Text(part, 3, p, "text") ||
                !Text(part, 4, p, "text2") || !part.Finish())
                return false;
        }
        return parts.Finish() && Text(e, 4, l, "text");
    }

    bool Layer(StructEncoder& layers, const json& l)
    {
        StructEncoder e;
        e.SetParent(&layers, 1);
        bool ok = Int(e, 1, l, "id") && Text(e, 2, l, "name") && Text(e, 3, l, "source") &&
                  Int(e, 4, l, "type") && Text(e, 5, l, "kind") &&
                  // The empty record 19 is always there.
                  e.WriteTag(6, StructEncoder::KLength) && e.WriteVarint32(0);
        if (!ok)
            return false;
        StructEncoder properties;
        properties.SetParent(&e, 7);
        if (l.contains("properties")) {
            uint32_t count = 0;
            const zp::TStylePropertyInfo* table = zp::GetStyleProperties(count);
            for (auto it = l["properties"].begin(); it != l["properties"].end(); ++it) {
                const int key = std::atoi(it.key().c_str());
                uint32_t wire = 0;
                for (uint32_t i = 0; i < count; ++i)
                    if (table[i].m_key == key)
                        wire = i + 1;
                if (!wire)
                    return Error("unknown property " + it.key());
            }
            // Wire order, whatever the source's order.
            for (uint32_t i = 0; i < count; ++i) {
                const std::string name = std::to_string(table[i].m_key);
                if (l["properties"].contains(name) &&
                    !Property(properties, i + 1, table[i].m_key, l["properties"][name]))
                    return false;
            }
        }
        if (!properties.Finish() || !Int(e, 8, l, "minLevel") || !Int(e, 9, l, "maxLevel") ||
            !Int(e, 10, l, "value62"))
            return false;
        if (l.contains("filter")) {
            StructEncoder f;
            f.SetParent(&e, 11);
            if (!Filter(f, l["filter"]) || !f.Finish())
                return false;
        }
        if (!Int(e, 12, l, "apart"))
            return false;
        if (l.contains("label")) {
            StructEncoder t;
            t.SetParent(&e, 13);
            if (!Label(t, l["label"]) || !t.Finish())
                return false;
        }
        if (l.contains("overlay")) {
            StructEncoder o;
            o.SetParent(&e, 14);
            if (!Int(o, 1, l["overlay"], "a") || !Int(o, 2, l["overlay"], "b") || !o.Finish())
                return false;
        }
        return Int(e, 15, l, "collector") && Text(e, 16, l, "db78") && Text(e, 17, l, "db79") &&
               Text(e, 18, l, "db80") && Text(e, 19, l, "db81") && e.Finish();
    }

    bool Set(StructEncoder& sets, const json& s)
    {
        StructEncoder e;
        e.SetParent(&sets, 1);
        if (!Int(e, 1, s, "id") || !Text(e, 2, s, "name"))
            return false;
        StructEncoder layers;
        layers.SetParent(&e, 3);
        for (const json& l : s.value("layers", json::array()))
            if (!Layer(layers, l))
                return false;
        if (!layers.Finish())
            return false;
        StructEncoder options;
        options.SetParent(&e, 4);
        for (const json& o : s.value("options", json::array())) {
            StructEncoder option;
            option.SetParent(&options, 1);
            if (!Int(option, 1, o, "id") || !Text(option, 2, o, "text") ||
                !Bool(option, 3, o, "flag") || !Int(option, 4, o, "value") || !option.Finish())
                return false;
        }
        return options.Finish() && e.Finish();
    }

    bool Icon(StructEncoder& icons, const json& i)
    {
        const std::string file = m_folder + i.value("file", "");
        QImage image;
        if (!image.load(QString::fromStdString(file)))
            return Error("cannot read icon " + file);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return Error("cannot encode icon " + file);
        StructEncoder e;
        e.SetParent(&icons, 1);
        return Int(e, 1, i, "id") && e.WriteTextField(2, png.constData(), uint64_t(png.size())) &&
               e.Finish();
    }

    bool Imagery(StructEncoder& list, const json& i)
    {
        StructEncoder e, definition;
        e.SetParent(&list, 1);
        definition.SetParent(&e, 3);
        return Int(e, 1, i, "id") && Text(e, 2, i, "name") && Text(definition, 1, i, "url") &&
               Text(definition, 2, i, "kind") && Text(definition, 3, i, "url2") &&
               Text(definition, 4, i, "projection") && Text(definition, 5, i, "extra") &&
               Bool(definition, 6, i, "flag") && definition.Finish() && e.Finish();
    }

    bool Body(StructEncoder& top, const json& style)
    {
        StructEncoder imagery;
        imagery.SetParent(&top, 1);
        for (const json& i : style.value("imagery", json::array()))
            if (!Imagery(imagery, i))
                return false;
        if (!imagery.Finish())
            return false;
        if (style.contains("info")) {
            StructEncoder record3, record4;
            record3.SetParent(&top, 2);
            record4.SetParent(&record3, 1);
            const std::string info = style["info"].get<std::string>();
            if (!record4.WriteTextField(1, info.data(), info.size()) || !record4.Finish() ||
                !record3.Finish())
                return false;
        }
        StructEncoder sets;
        sets.SetParent(&top, 3);
        for (const json& s : style.value("sets", json::array()))
            if (!Set(sets, s))
                return false;
        if (!Int(sets, 2, style, "setsValue") || !sets.Finish())
            return false;
        StructEncoder icons;
        icons.SetParent(&top, 4);
        for (const json& i : style.value("icons", json::array()))
            if (!Icon(icons, i))
                return false;
        return icons.Finish();
    }
};

} // namespace

bool WriteStyle(const std::string& sourcePath, const std::string& classTablePath,
                const std::string& outPath)
{
    json style, classes;
    if (!Resolve(sourcePath, style) || !LoadJson(classTablePath, classes))
        return false;
    Writer writer;
    writer.m_folder = Folder(sourcePath);
    for (const json& r : classes.value("roads", json::array()))
        writer.m_roads.insert(r.value("name", ""));
    for (const json& a : classes.value("areas", json::array()))
        writer.m_areas.insert(a.value("name", ""));

    zp::BinMem body;
    StructEncoder top(&body);
    bool ok = false;
    try {
        ok = top.Begin() && writer.Body(top, style) && top.Finish();
    } catch (const json::exception& e) {
        return Fail(sourcePath + ": " + e.what());
    }
    if (!ok)
        return Fail(sourcePath + ": " + (writer.m_error.empty() ? "out of memory" : writer.m_error));

    const json header = style.value("header", json::object());
    zp::ContentFileHeader h;
    h.m_Kind = header.value("kind", 6u);
    h.m_Id = header.value("item", 275u);
    h.m_VersionLow = 1;
    const uint64_t bodySize = uint64_t(body.GetEnd() - body.GetData());
    h.m_StoredSize = zp::ContentFileHeader::kSize + bodySize;
    zp::uint8 bytes[zp::ContentFileHeader::kSize];
    h.Encode(bytes);
    Bytes file(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    file.append(reinterpret_cast<const char*>(body.GetData()), bodySize);
    return WriteFile(outPath, file);
}

} // namespace resgen
