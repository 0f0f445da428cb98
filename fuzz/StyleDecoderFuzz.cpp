// libFuzzer target for map styles (a file or an application's buffer): each input is decoded as
// a style; a style that decodes is walked as its readers walk it: every layer set's layers, each
// property at zoom levels 0 to 17, each filter built and evaluated, the icons fetched, and the
// tree copied. Memory errors are the sanitizers' to find. Seeds: the generated styles (written by
// the build, not committed: build/resources/Data/SceneRes/*.style and build/styles/Test.style);
// StyleCorpusTests replays them.

#include "Ambrel/StyleFilter.h"
#include "Ambrel/StyleFormat.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

namespace {

void ReadProperties(const zp::IStyleContainer* layer)
{
    const zp::IStyleContainer* properties = layer->FindChild(zp::KStyleKeyProperties);
    if (!properties)
        return;
    for (const auto& p : properties->GetChildren()) {
        const zp::TStylePropertyInfo* info = zp::FindStyleProperty(zp::int32(p.first));
        if (!info)
            continue;
        const zp::IStyleContainer* stops = zp::FindPropertyStops(layer, info->m_key);
        for (zp::int32 level = 0; level <= 17; ++level) {
            zp::uint32 c = 0;
            double d = 0;
            zp::int32 i = 0;
            bool b = false;
            zp::GetColorAtLevel(c, stops, zp::uint32(info->m_valueKey), level, 1);
            zp::GetDoubleAtLevel(d, stops, info->m_valueKey, level, 0);
            zp::GetIntAtLevel(i, stops, zp::uint32(info->m_valueKey), level, 0);
            zp::GetBoolAtLevel(b, stops, info->m_valueKey, level, 0);
        }
    }
}

void Walk(const zp::IStyleContainer& style, const zp::TStyleFilterOperators& operators)
{
    zp::TStyleAttributes attributes;
    zp::AttributeValue text;
    text.m_kind = zp::AttributeValue::KString;
    text.m_string = "motorway";
    attributes.insert(zp::StringW("Class"), text);
    zp::AttributeValue number;
    number.m_int = 2;
    attributes.insert(zp::StringW("Lanes"), number);
    const zp::IStyleContainer* sets = style.FindChild(zp::KStyleKeyLayerSets);
    if (sets)
        for (const auto& set : sets->GetChildren()) {
            const zp::IStyleContainer* layers = set.second->FindChild(zp::KStyleKeyLayers);
            if (!layers)
                continue;
            for (const auto& layer : layers->GetChildren()) {
                ReadProperties(layer.second.get());
                zp::StyleFilter filter;
                zp::BuildStyleFilter(operators, layer.second->FindChild(zp::KStyleKeyFilter),
                                     filter);
                zp::EvaluateStyleFilter(operators, attributes, filter);
            }
        }
    const zp::IStyleContainer* icons = style.FindChild(zp::KStyleKeyIcons);
    if (icons)
        for (const auto& icon : icons->GetChildren()) {
            zp::BinMem bytes;
            zp::GetIconBytes(icons, icon.first, bytes);
        }
    zp::IStyleContainer copy(style);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    zp::TStyleSchema schema;
    zp::TStyleFilterOperators operators;
    if (!zp::BuildStyleSchema(schema) || !zp::FillStyleFilterOperators(operators))
        return 0;
    zp::BinMem stream(data, size, false);
    zp::uint64 id = 0;
    zp::ReadStyleId(stream, id);
    zp::shared_ptr<zp::CStyleContainer> root;
    if (zp::DecodeStyle(stream, schema, root) && root->FindChild(zp::KStyleKeyTop))
        Walk(*root->FindChild(zp::KStyleKeyTop), operators);
    return 0;
}
