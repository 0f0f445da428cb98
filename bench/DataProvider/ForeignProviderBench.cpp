// "ForeignTileDecode": 1,000 foreign database tiles (50 to 500 features each, points, attributes,
// triangle indices and cut vertices) decoded into records by the core's struct decoder and the
// record building, against libprotozero reading the same bytes field by field into plain structs
// with the same delta decoding ("protozero").
// "LabelExpressions": 1,000,000 evaluations of five typical label expressions over a record's
// attributes by the value-expression evaluator, against parsing the same JSON with nlohmann-json
// and evaluating it in a small walker here ("nlohmann-json").

#include "../Platform/BenchMain.h"

#include "DataProvider/FdwTile.h"
#include "DataProvider/ValueExpression.h"

#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <protozero/pbf_reader.hpp>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTiles = 1000;
constexpr int kEvaluations = 1000000;

void Varint(Bytes& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}
uint64_t ZigZag(int64_t v)
{
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}
void Blob(Bytes& out, uint32_t field, const Bytes& bytes)
{
    Varint(out, uint64_t(field) << 3 | 2);
    Varint(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void Packed(Bytes& out, uint32_t field, const std::vector<uint64_t>& values)
{
    Bytes inner;
    for (uint64_t v : values)
        Varint(inner, v);
    Blob(out, field, inner);
}

std::vector<Bytes> g_tiles;

bool SetUp()
{
    std::mt19937 rng(7);
    for (int t = 0; t < kTiles; ++t) {
        Bytes body{0x03};
        const int features = 50 + int(rng() % 451);
        for (int f = 0; f < features; ++f) {
            Bytes feature;
            Varint(feature, 1 << 3);
            Varint(feature, uint64_t(t) * 1000 + f);
            const int type = int(rng() % 3) * 2; // 0 point, 2 line, 4 area
            Varint(feature, 2 << 3);
            Varint(feature, ZigZag(type));
            const int points = type == 0 ? 1 : 4 + int(rng() % 20);
            for (int p = 0; p < points; ++p) {
                Bytes point;
                Varint(point, 1 << 3);
                Varint(point, ZigZag(int(rng() % 2000) - 1000));
                Varint(point, 2 << 3);
                Varint(point, ZigZag(int(rng() % 2000) - 1000));
                Blob(feature, 3, point);
            }
            Packed(feature, 4, {0, 9, 17});
            Packed(feature, 5, {26, 35, 44});
            if (type == 4) {
                std::vector<uint64_t> indices;
                for (int i = 0; i + 2 < points; ++i)
                    indices.insert(indices.end(), {0, uint64_t(i + 1), uint64_t(i + 2)});
                Packed(feature, 7, indices);
                Packed(feature, 8, {1, 2});
            }
            Blob(body, 1, feature);
        }
        Bytes pool;
        for (const char* s : {"name", "type", "ref1", "Main", "park", "A100"}) {
            const uint32_t n = 5;
            for (int i = 0; i < 4; ++i)
                pool.push_back(uint8_t(n >> (8 * i)));
            pool.insert(pool.end(), s, s + 4);
            pool.push_back(' ');
        }
        Blob(body, 2, pool);
        body.push_back(0x04);
        g_tiles.push_back(std::move(body));
    }
    return true;
}

zp::bench::BenchHooks g_hooks(&SetUp);

void BM_DecodeOurs(benchmark::State& state)
{
    for (auto _ : state) {
        uint64_t total = 0;
        for (const Bytes& body : g_tiles) {
            dp::TFdwTileDecode decoded;
            zp::BinMem data(body.data(), body.size(), false);
            if (!dp::DecodeFdwTile(data, decoded))
                state.SkipWithError("decode failed");
            dp::CFdwDataTile tile(1, nullptr);
            dp::BuildFdwRecords(tile, decoded, 1000, 2000);
            total += tile.records.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

struct PeerFeature
{
    uint64_t id = 0;
    int32_t type = 0;
    int32_t symbolParam = 1;
    std::vector<std::pair<int32_t, int32_t>> points;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> cuts;
    std::vector<uint64_t> keys, values;
};

void BM_DecodePeer(benchmark::State& state)
{
    for (auto _ : state) {
        uint64_t total = 0;
        for (const Bytes& body : g_tiles) {
            std::vector<PeerFeature> features;
            std::string pool;
            protozero::pbf_reader tile(reinterpret_cast<const char*>(body.data()) + 1,
                                       body.size() - 2);
            while (tile.next()) {
                if (tile.tag() == 2) {
                    pool = tile.get_string();
                    continue;
                }
                if (tile.tag() != 1) {
                    tile.skip();
                    continue;
                }
                PeerFeature f;
                protozero::pbf_reader fr = tile.get_message();
                while (fr.next()) {
                    switch (fr.tag()) {
                    case 1:
                        f.id = fr.get_uint64();
                        break;
                    case 2:
                        f.type = fr.get_sint32();
                        break;
                    case 3: {
                        protozero::pbf_reader pr = fr.get_message();
                        int32_t x = 0, y = 0;
                        while (pr.next()) {
                            if (pr.tag() == 1)
                                x = pr.get_sint32();
                            else if (pr.tag() == 2)
                                y = pr.get_sint32();
                            else
                                pr.skip();
                        }
                        f.points.emplace_back(x, y);
                        break;
                    }
                    case 4:
                        for (uint64_t v : fr.get_packed_uint64())
                            f.keys.push_back(v);
                        break;
                    case 5:
                        for (uint64_t v : fr.get_packed_uint64())
                            f.values.push_back(v);
                        break;
                    case 6:
                        f.symbolParam = fr.get_sint32();
                        break;
                    case 7:
                        for (uint32_t v : fr.get_packed_uint32())
                            f.indices.push_back(uint16_t(v));
                        break;
                    case 8:
                        for (uint32_t v : fr.get_packed_uint32())
                            f.cuts.push_back(v);
                        break;
                    default:
                        fr.skip();
                    }
                }
                if (!f.points.empty()) {
                    f.points[0].first += 1000;
                    f.points[0].second += 2000;
                    for (size_t i = 1; i < f.points.size(); ++i) {
                        f.points[i].first += f.points[i - 1].first;
                        f.points[i].second += f.points[i - 1].second;
                    }
                }
                features.push_back(std::move(f));
            }
            total += features.size() + pool.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

const char* const kExpressions[] = {
    R"({"get_v":"name"})",
    R"x({"concat":[{"get_v":"name"},{"text":" ("},{"get_kv":"ref"},{"text":")"}]})x",
    R"({"any":[{"concat":[{"get_v":"missing"}]},{"concat":[{"get_v":"ref"}]}]})",
    R"({"+":[{"get_v":"ele"},{"number":"2.5"}]})",
    R"({"concat":[{"text":"Height: "},{"/":[{"get_v":"ele"},{"number":"1000"}]}]})",
};

const std::map<std::string, std::string> kAttributes{
    {"name", "Main Street"}, {"ref", "A100"}, {"ele", "1234"}};

void BM_ExpressionsOurs(benchmark::State& state)
{
    zp::StringA expressions[5];
    for (int i = 0; i < 5; ++i)
        expressions[i] = kExpressions[i];
    const dp::TValueLookup lookup([](zp::StringA& out, const zp::StringA& key) {
        auto it = kAttributes.find(key.GetPtr());
        if (it == kAttributes.end())
            return false;
        out = it->second.c_str();
        return true;
    });
    for (auto _ : state) {
        uint64_t total = 0;
        zp::StringA result;
        for (int i = 0; i < kEvaluations; ++i) {
            dp::CValueExpression::Evaluate(result, expressions[i % 5], lookup);
            total += result.GetPtr()[0];
        }
        benchmark::DoNotOptimize(total);
    }
}

// The peer's walker: the same language over a parsed tree (no depth bound, no locale care).
std::pair<std::string, float> Walk(const nlohmann::json& value, const std::string& op);

std::pair<std::string, float> Single(const std::string& op, const std::string& arg)
{
    if (op == "text")
        return {arg, 0.f};
    if (op == "number")
        return {arg, std::stof(arg)};
    auto it = kAttributes.find(arg);
    if (it == kAttributes.end() || it->second.empty())
        return {"", 0.f};
    const float n = float(std::atof(it->second.c_str()));
    return {op == "get_kv" ? arg + ": " + it->second : it->second, n};
}

std::string Fixed2(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.2f", double(v));
    return buffer;
}

std::pair<std::string, float> Combine(const std::string& op,
                                      const std::vector<std::pair<std::string, float>>& args)
{
    if (op == "concat") {
        std::string s;
        for (const auto& a : args)
            s += a.first;
        return {s, 0.f};
    }
    if (op == "any") {
        for (const auto& a : args)
            if (a.first != "n.a.")
                return {a.first, 0.f};
        return {"", 0.f};
    }
    float r = args[0].second;
    for (size_t i = 1; i < args.size(); ++i) {
        const float v = args[i].second;
        if (op == "+")
            r += v;
        else if (op == "-")
            r -= v;
        else if (op == "*" && v != 0)
            r *= v;
        else if (op == "/" && v != 0)
            r /= v;
    }
    return {Fixed2(r), r};
}

std::pair<std::string, float> Walk(const nlohmann::json& array, const std::string& op)
{
    std::vector<std::pair<std::string, float>> args;
    bool missing = false;
    for (const auto& element : array) {
        for (const auto& [key, value] : element.items()) {
            if (value.is_array()) {
                args.push_back(Walk(value, key));
                continue;
            }
            const std::string arg = value.is_string() ? value.get<std::string>() : value.dump();
            auto r = Single(key, arg);
            if (r.first.empty()) {
                missing = true;
                r = {"n.a.", 0.f};
            }
            args.push_back(r);
        }
    }
    if (args.empty())
        return {"", 0.f};
    if (missing)
        return {"n.a.", 0.f};
    auto r = Combine(op, args);
    return r.first.empty() ? std::make_pair(std::string("n.a."), 0.f) : r;
}

void BM_ExpressionsPeer(benchmark::State& state)
{
    for (auto _ : state) {
        uint64_t total = 0;
        for (int i = 0; i < kEvaluations; ++i) {
            const nlohmann::json root = nlohmann::json::parse(kExpressions[i % 5]);
            const auto first = root.begin();
            const std::string op = first.key();
            const nlohmann::json& value = first.value();
            const std::string result = value.is_array()
                                           ? Walk(value, op).first
                                           : Single(op, value.get<std::string>()).first;
            total += result.empty() ? 0 : uint8_t(result[0]);
        }
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_DecodeOurs)->Name("ForeignTileDecode:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePeer)->Name("ForeignTileDecode:protozero")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpressionsOurs)->Name("LabelExpressions:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpressionsPeer)
    ->Name("LabelExpressions:nlohmann-json")
    ->Unit(benchmark::kMillisecond);
