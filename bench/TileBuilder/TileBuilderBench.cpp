// The tile builder's JSON pull reader on a 50 MB GeoJSON feature collection, read value by value
// and freeing each feature once it is complete (as a caller walking the features does), against
// yajl's tree parser and nlohmann-json, both building the whole document's tree.

#include "GeoJson/JsonParser.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <yajl/yajl_tree.h>

#include <cstdio>
#include <string>

namespace {

const std::string& Document()
{
    static const std::string doc = [] {
        std::string s = "{\"type\":\"FeatureCollection\",\"features\":[\n";
        char item[512];
        for (int i = 0; s.size() < 50u * 1024 * 1024; ++i) {
            std::snprintf(item, sizeof(item),
                          "%s{\"type\":\"Feature\",\"id\":%d,\"geometry\":{\"type\":\"Point\","
                          "\"coordinates\":[%d.%06u,%d.%06u]},\"properties\":{\"name\":"
                          "\"Place %d\",\"amenity\":\"caf\\u00e9\",\"level\":%d}}\n",
                          i ? "," : "", i, i % 360 - 180, unsigned(i) * 7919u % 1000000u,
                          i % 180 - 90, unsigned(i) * 104729u % 1000000u, i, i % 7);
            s += item;
        }
        s += "]}";
        return s;
    }();
    return doc;
}

void TbJsonReadOurs(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        tb::TJsonReader* r = tb::JsonStartString(doc.c_str());
        size_t features = 0;
        while (tb::TJsonEntity* e = tb::JsonRead(r)) {
            // A feature: a hash in the array that is a member of the top-level hash.
            if (e->type == tb::JT_HASH && e->parent && e->parent->type == tb::JT_ARRAY &&
                e->parent->parent && !e->parent->parent->parent) {
                ++features;
                tb::JsonFree(e);
            }
        }
        benchmark::DoNotOptimize(features);
        const bool failed = r->errorCount != 0;
        tb::JsonEnd(r);
        if (failed) {
            state.SkipWithError("the document did not read");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(TbJsonReadOurs)->Name("TbJsonRead:ours")->Unit(benchmark::kMillisecond);

void TbJsonReadYajlTree(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        char error[256];
        yajl_val v = yajl_tree_parse(doc.c_str(), error, sizeof(error));
        benchmark::DoNotOptimize(v);
        if (!v) {
            state.SkipWithError(error);
            break;
        }
        yajl_tree_free(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(TbJsonReadYajlTree)->Name("TbJsonRead:yajl_tree")->Unit(benchmark::kMillisecond);

void TbJsonReadNlohmann(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(TbJsonReadNlohmann)->Name("TbJsonRead:nlohmann")->Unit(benchmark::kMillisecond);

} // namespace
