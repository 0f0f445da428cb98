// JSON to Variant on a 20 MB document against bare yajl parsing (no tree) and against
// nlohmann-json building its own tree; regular-expression matching with typed targets against
// PCRE called directly with the same compiled pattern settings.

#include "Platform/JSON/JsonToVariant.h"
#include "Platform/PCRE/PcreCppBase.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <pcre.h>
#include <yajl/yajl_parse.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Route-like records: numbers, texts, nested objects and arrays, about 20 MB in all.
const std::string& Document()
{
    static const std::string doc = [] {
        std::string s = "{\"routes\":[";
        char item[512];
        for (int i = 0; s.size() < 20u * 1024 * 1024; ++i) {
            std::snprintf(item, sizeof(item),
                          "%s{\"id\":%d,\"name\":\"Segment %d of the route\",\"length\":%d.%03d,"
                          "\"toll\":%s,\"geometry\":[[%d.125,%d.5],[%d.25,%d.75]],"
                          "\"tags\":{\"surface\":\"asphalt\",\"lanes\":%d}}",
                          i ? "," : "", i, i, i % 5000, i % 1000, (i & 1) ? "true" : "false",
                          i % 180, i % 90, i % 179, i % 89, i % 4 + 1);
            s += item;
        }
        s += "]}";
        return s;
    }();
    return doc;
}

void JsonToVariantOurs(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        zp::BinMem m(doc.data(), doc.size(), false);
        zp::StringA error;
        zp::Variant v = zp::JsonToVariantConverter::FromStream(m, error);
        benchmark::DoNotOptimize(v.GetKind());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(JsonToVariantOurs)->Name("JsonToVariant/20MB:ours")->Unit(benchmark::kMillisecond);

int Count(void* c)
{
    ++*static_cast<long*>(c);
    return 1;
}
int CountB(void* c, int)
{
    return Count(c);
}
int CountI(void* c, long long)
{
    return Count(c);
}
int CountD(void* c, double)
{
    return Count(c);
}
int CountS(void* c, const unsigned char*, size_t)
{
    return Count(c);
}

void JsonToVariantYajl(benchmark::State& state)
{
    const std::string& doc = Document();
    yajl_callbacks cb = {Count, CountB, CountI, CountD, nullptr, CountS,
                         Count, CountS, Count,  Count,  Count};
    for (auto _ : state) {
        long events = 0;
        yajl_handle h = yajl_alloc(&cb, nullptr, &events);
        yajl_parse(h, reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
        yajl_complete_parse(h);
        yajl_free(h);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(JsonToVariantYajl)->Name("JsonToVariant/20MB:yajl")->Unit(benchmark::kMillisecond);

void JsonToVariantNlohmann(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(JsonToVariantNlohmann)
    ->Name("JsonToVariant/20MB:nlohmann")
    ->Unit(benchmark::kMillisecond);

const char* const kPattern = "(\\w+)=(\\d+)";
const char* const kSubject = "the quick brown fox jumps over the lazy dog; speed=1234 and more";

void RegexOurs(benchmark::State& state)
{
    zp::PcreCppBase re(kPattern);
    zp::StringA name;
    int value = 0;
    for (auto _ : state) {
        bool ok = re.MatchAnywhere(kSubject, &name, &value);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(RegexOurs)->Name("RegexMatch:ours");

void RegexPcre(benchmark::State& state)
{
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pcre_compile(kPattern, 0, &error, &offset, nullptr);
    std::string name;
    int value = 0;
    const int length = int(std::strlen(kSubject));
    for (auto _ : state) {
        int v[51];
        int rc = pcre_exec(re, nullptr, kSubject, length, 0, 0, v, 51);
        if (rc >= 3) {
            name.assign(kSubject + v[2], size_t(v[3] - v[2]));
            char digits[32];
            int n = v[5] - v[4];
            std::memcpy(digits, kSubject + v[4], size_t(n));
            digits[n] = 0;
            value = int(std::strtol(digits, nullptr, 10));
        }
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(value);
    }
    (*pcre_free)(re);
}
BENCHMARK(RegexPcre)->Name("RegexMatch:pcre");

void RegexWholeOurs(benchmark::State& state)
{
    zp::PcreCppBase re("[a-z ]+; (\\w+)=(\\d+)( and more)?");
    for (auto _ : state)
        benchmark::DoNotOptimize(re.MatchWhole(kSubject));
}
BENCHMARK(RegexWholeOurs)->Name("RegexWhole:ours");

void RegexWholePcre(benchmark::State& state)
{
    const char* error = nullptr;
    int offset = 0;
    pcre* re =
        pcre_compile("(?:[a-z ]+; (\\w+)=(\\d+)( and more)?)\\z", 0, &error, &offset, nullptr);
    const int length = int(std::strlen(kSubject));
    for (auto _ : state) {
        int v[51];
        benchmark::DoNotOptimize(pcre_exec(re, nullptr, kSubject, length, 0, PCRE_ANCHORED, v, 51));
    }
    (*pcre_free)(re);
}
BENCHMARK(RegexWholePcre)->Name("RegexWhole:pcre");

} // namespace
