// tarvune_styledump <file.style>: decodes a map style with the engine's own decoder and prints
// it as JSON in the form of the style sources (tools/resgen/styles/README.md), so that a style
// can be read and compared with the source it was written from. Values the decoded tree holds
// as declared defaults (empty texts, unset integers) are printed as they are: the comparison
// (check_style.py) drops defaults on both sides. Icons print their id, byte count and whether
// they are PNG images.

#include "Ambrel/StyleFormat.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using nlohmann::json;
using zp::IStyleContainer;

std::string Narrow(const zp::StringW& s)
{
    const zp::StringA a(s);
    return a.GetPtr() ? std::string(a.GetPtr()) : std::string();
}

void Text(json& out, const char* name, const IStyleContainer* node, zp::int64 key)
{
    zp::StringW s;
    if (node && node->GetStringValue(key, s))
        out[name] = Narrow(s);
}

void Int(json& out, const char* name, const IStyleContainer* node, zp::uint32 key)
{
    zp::int32 v = 0;
    if (node && node->GetIntValue(key, v))
        out[name] = v;
}

void Bool(json& out, const char* name, const IStyleContainer* node, zp::int64 key)
{
    bool v = false;
    if (node && node->GetBoolValue(key, v))
        out[name] = v;
}

std::string Color(zp::uint32 c)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                  (c >> 16) & 0xFF, c >> 24);
    return text;
}

json Properties(const IStyleContainer* properties)
{
    json out = json::object();
    if (!properties)
        return out;
    zp::int32 plain = 0;
    if (properties->GetIntValue(zp::KStyleKeyPlainBuilding, plain))
        out["100"] = plain;
    for (const auto& child : properties->GetChildren()) {
        const zp::TStylePropertyInfo* info = zp::FindStyleProperty(zp::int32(child.first));
        const IStyleContainer* list =
            info && child.second ? child.second->FindChild(info->m_stopList) : nullptr;
        if (!list)
            continue;
        json property = json::object();
        Int(property, "easing", list, zp::KStyleKeyEasing);
        json stops = json::array();
        for (const auto& stop : list->GetChildren()) {
            const IStyleContainer* s = stop.second.get();
            json value;
            switch (info->m_kind) {
            case zp::KStylePropertyColor: {
                zp::int32 c = 0;
                s->GetIntValue(zp::uint32(info->m_valueKey), c);
                value = Color(zp::uint32(c));
                break;
            }
            case zp::KStylePropertyDouble: {
                double d = 0;
                s->GetDoubleValue(info->m_valueKey, d);
                value = d;
                break;
            }
            case zp::KStylePropertyInt: {
                zp::int32 i = 0;
                s->GetIntValue(zp::uint32(info->m_valueKey), i);
                value = i;
                break;
            }
            default: {
                bool b = false;
                s->GetBoolValue(info->m_valueKey, b);
                value = b;
                break;
            }
            }
            stops.push_back(json::array({stop.first, value}));
        }
        property["stops"] = stops;
        out[std::to_string(child.first)] = property;
    }
    return out;
}

json Layer(const IStyleContainer* l)
{
    json out = json::object();
    Int(out, "id", l, 1);
    Text(out, "name", l, 2);
    Text(out, "source", l, 39);
    Int(out, "type", l, 54);
    Text(out, "kind", l, 40);
    Int(out, "minLevel", l, 52);
    Int(out, "maxLevel", l, 53);
    Int(out, "value62", l, 62);
    Int(out, "apart", l, 67);
    Int(out, "collector", l, 75);
    Text(out, "db78", l, 78);
    Text(out, "db79", l, 79);
    Text(out, "db80", l, 80);
    Text(out, "db81", l, 81);
    out["properties"] = Properties(l->FindChild(zp::KStyleKeyProperties));
    if (const IStyleContainer* f = l->FindChild(zp::KStyleKeyFilter)) {
        json filter = json::object();
        Text(filter, "combinator", f, 63);
        json conditions = json::array();
        for (const auto& c : f->GetChildren()) {
            json condition = json::object();
            Int(condition, "id", c.second.get(), 1);
            Text(condition, "op", c.second.get(), 63);
            Text(condition, "field", c.second.get(), 64);
            zp::vector<zp::StringW> values;
            json texts = json::array();
            if (c.second->GetStringArrayValue(65, values))
                for (const zp::StringW& v : values)
                    texts.push_back(Narrow(v));
            condition["values"] = texts;
            conditions.push_back(condition);
        }
        filter["conditions"] = conditions;
        out["filter"] = filter;
    }
    if (const IStyleContainer* t = l->FindChild(zp::KStyleKeyLabelText)) {
        json label = json::object();
        Int(label, "mode", t, 68);
        Text(label, "combine", t, 69);
        Text(label, "text", t, 96);
        json parts = json::array();
        if (const IStyleContainer* list = t->FindChild(94))
            for (const auto& p : list->GetChildren()) {
                json part = json::object();
                Int(part, "id", p.second.get(), 1);
                Int(part, "flag", p.second.get(), 70);
                Text(part, "text", p.second.get(), 71);
                Text(part, "text2", p.second.get(), 72);
                parts.push_back(part);
            }
        label["parts"] = parts;
        out["label"] = label;
    }
    if (const IStyleContainer* o = l->FindChild(97)) {
        json overlay = json::object();
        Int(overlay, "a", o, 73);
        Int(overlay, "b", o, 74);
        out["overlay"] = overlay;
    }
    return out;
}

json Style(const IStyleContainer* style, zp::uint64 id)
{
    json out = json::object();
    out["header"] = {{"kind", id >> 32}, {"item", id & 0xFFFFFFFFu}};
    json imagery = json::array();
    if (const IStyleContainer* list = style->FindChild(zp::KStyleKeyImagery))
        for (const auto& i : list->GetChildren()) {
            json source = json::object();
            Int(source, "id", i.second.get(), 1);
            Text(source, "name", i.second.get(), 2);
            const IStyleContainer* d = i.second->FindChild(2);
            Text(source, "url", d, 34);
            Text(source, "kind", d, 40);
            Text(source, "url2", d, 35);
            Text(source, "projection", d, 36);
            Text(source, "extra", d, 37);
            Bool(source, "flag", d, 38);
            imagery.push_back(source);
        }
    out["imagery"] = imagery;
    if (const IStyleContainer* r3 = style->FindChild(3))
        Text(out, "info", r3->FindChild(4), 2);
    const IStyleContainer* sets = style->FindChild(zp::KStyleKeyLayerSets);
    Int(out, "setsValue", sets, 77);
    json setList = json::array();
    if (sets)
        for (const auto& s : sets->GetChildren()) {
            json set = json::object();
            Int(set, "id", s.second.get(), 1);
            Text(set, "name", s.second.get(), 2);
            json options = json::array();
            if (const IStyleContainer* list = s.second->FindChild(75))
                for (const auto& o : list->GetChildren()) {
                    json option = json::object();
                    Int(option, "id", o.second.get(), 1);
                    Text(option, "text", o.second.get(), 2);
                    Bool(option, "flag", o.second.get(), 61);
                    Int(option, "value", o.second.get(), 60);
                    options.push_back(option);
                }
            set["options"] = options;
            json layers = json::array();
            if (const IStyleContainer* list = s.second->FindChild(zp::KStyleKeyLayers))
                for (const auto& l : list->GetChildren())
                    layers.push_back(Layer(l.second.get()));
            set["layers"] = layers;
            setList.push_back(set);
        }
    out["sets"] = setList;
    json icons = json::array();
    if (const IStyleContainer* list = style->FindChild(zp::KStyleKeyIcons))
        for (const auto& i : list->GetChildren()) {
            zp::BinMem bytes;
            zp::GetIconBytes(list, i.first, bytes);
            const zp::uint64 size = zp::uint64(bytes.GetEnd() - bytes.GetData());
            const bool png = size >= 8 && std::string(reinterpret_cast<const char*>(bytes.GetData()),
                                                      8) == "\x89PNG\r\n\x1A\n";
            icons.push_back({{"id", i.first}, {"bytes", size}, {"png", png}});
        }
    out["icons"] = icons;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.style>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return 1;
    if (!zp::Platform::Init(false))
        return 1;
    int rc = 1;
    {
        zp::TStyleSchema schema;
        zp::BinMem stream(file.data(), file.size(), false);
        zp::shared_ptr<zp::CStyleContainer> root;
        zp::uint64 id = 0;
        if (zp::BuildStyleSchema(schema) && zp::ReadStyleId(stream, id) &&
            zp::DecodeStyle(stream, schema, root)) {
            std::printf("%s\n", Style(root->FindChild(zp::KStyleKeyTop), id).dump(1).c_str());
            rc = 0;
        } else {
            std::fprintf(stderr, "tarvune_styledump: %s does not decode\n", argv[1]);
        }
    }
    zp::Platform::Shutdown(false);
    return rc;
}
