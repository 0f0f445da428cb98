// StyleLoad: the default map style "Basic.style" decoded into the style tree and every layer's
// properties resolved at zoom levels 0 to 17 (what a scene does when it applies a style),
// against yajl's tree parser reading the style's JSON source (the same content as text).

#include "Ambrel/StyleFormat.h"

#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>
#include <yajl/yajl_tree.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Resolves every property of every layer of set 1 at levels 0 to 17; the number read.
int ResolveAll(const zp::IStyleContainer* style)
{
    int read = 0;
    const zp::IStyleContainer* set = zp::FindLayerSet(style, 1);
    const zp::IStyleContainer* layers = set ? set->FindChild(zp::KStyleKeyLayers) : nullptr;
    if (!layers)
        return 0;
    for (const auto& layer : layers->GetChildren()) {
        const zp::IStyleContainer* properties = layer.second->FindChild(zp::KStyleKeyProperties);
        if (!properties)
            continue;
        for (const auto& p : properties->GetChildren()) {
            const zp::TStylePropertyInfo* info = zp::FindStyleProperty(zp::int32(p.first));
            if (!info)
                continue;
            const zp::IStyleContainer* stops = zp::FindPropertyStops(layer.second.get(), info->m_key);
            for (zp::int32 level = 0; level <= 17; ++level) {
                zp::uint32 c = 0;
                double d = 0;
                zp::int32 i = 0;
                bool b = false;
                switch (info->m_kind) {
                case zp::KStylePropertyColor:
                    read += zp::GetColorAtLevel(c, stops, zp::uint32(info->m_valueKey), level, 0);
                    break;
                case zp::KStylePropertyDouble:
                    read += zp::GetDoubleAtLevel(d, stops, info->m_valueKey, level, 0);
                    break;
                case zp::KStylePropertyInt:
                    read += zp::GetIntAtLevel(i, stops, zp::uint32(info->m_valueKey), level, 0);
                    break;
                default: read += zp::GetBoolAtLevel(b, stops, info->m_valueKey, level, 0); break;
                }
            }
        }
    }
    return read;
}

void StyleLoadOurs(benchmark::State& state)
{
    const std::string file = ReadAll(TARVUNE_BASIC_STYLE);
    zp::TStyleSchema schema;
    if (file.size() <= 64 || !zp::BuildStyleSchema(schema)) {
        state.SkipWithError("no style");
        return;
    }
    for (auto _ : state) {
        zp::BinMem stream(file.data(), file.size(), false);
        zp::shared_ptr<zp::CStyleContainer> root;
        if (!zp::DecodeStyle(stream, schema, root)) {
            state.SkipWithError("the style did not decode");
            break;
        }
        benchmark::DoNotOptimize(ResolveAll(root->FindChild(zp::KStyleKeyTop)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(StyleLoadOurs)->Name("StyleLoad:ours")->Unit(benchmark::kMicrosecond);

void StyleLoadYajlTree(benchmark::State& state)
{
    const std::string source = ReadAll(TARVUNE_BASIC_STYLE_SOURCE);
    for (auto _ : state) {
        char error[256];
        yajl_val v = yajl_tree_parse(source.c_str(), error, sizeof(error));
        benchmark::DoNotOptimize(v);
        if (!v) {
            state.SkipWithError(error);
            break;
        }
        yajl_tree_free(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(StyleLoadYajlTree)->Name("StyleLoad:yajl_tree")->Unit(benchmark::kMicrosecond);

} // namespace
