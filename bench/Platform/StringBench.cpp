// Strings and formatting against their usual peers, in one run: building and searching against
// std::string, formatting against snprintf, UTF-8/UTF-16 conversion against QString.

#include "Platform/Strings/Printf.h"
#include "Platform/Strings/StringA.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const char* const kPieces[] = {"Data", "\\Res", "\\Map", "s_0001", ".tile", "?x=12", "&y=34", "#z"};

void Append_ours(benchmark::State& state)
{
    zp::StringA s;
    for (auto _ : state) {
        s.Set("");
        for (const char* p : kPieces)
            s += p;
        benchmark::DoNotOptimize(s.GetPtr());
    }
}

void Append_std(benchmark::State& state)
{
    std::string s;
    for (auto _ : state) {
        s.clear();
        for (const char* p : kPieces)
            s += p;
        benchmark::DoNotOptimize(s.data());
    }
}

std::string Haystack()
{
    std::string text;
    while (text.size() < 1000)
        text += "the quick brown fox jumps over the lazy dog ";
    return text + "needle!";
}

void Find_ours(benchmark::State& state)
{
    zp::StringA s(Haystack().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Find("needle"));
}

void Find_std(benchmark::State& state)
{
    std::string s = Haystack();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find("needle"));
}

void FindChar_ours(benchmark::State& state)
{
    zp::StringA s(Haystack().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.FindChar('!'));
}

void FindChar_std(benchmark::State& state)
{
    std::string s = Haystack();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find('!'));
}

// A log-line-like mix of conversions.
void Printf_ours(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        zp::SnPrintfA(buffer, sizeof(buffer), "<%s><%s> tile %d/%u at %.5f,%.5f: %I64u bytes",
                      "Platform", "zp::Cache::Load", -42, 7u, 48.137154, 11.576124,
                      zp::uint64(123456789012ULL));
        benchmark::DoNotOptimize(buffer);
    }
}

void Printf_snprintf(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof(buffer), "<%s><%s> tile %d/%u at %.5f,%.5f: %llu bytes",
                      "Platform", "zp::Cache::Load", -42, 7u, 48.137154, 11.576124,
                      123456789012ULL);
        benchmark::DoNotOptimize(buffer);
    }
}

void FormatInt_ours(benchmark::State& state)
{
    zp::StringA s;
    for (auto _ : state) {
        s.Format("%d-%s", 12345, "abc");
        benchmark::DoNotOptimize(s.GetPtr());
    }
}

void FormatInt_snprintf(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof(buffer), "%d-%s", 12345, "abc");
        benchmark::DoNotOptimize(buffer);
    }
}

std::string MixedUtf8()
{
    std::string text;
    while (text.size() < 256)
        text += "Stra\xC3\x9F"
                "e M\xC3\xBCnchen \xE2\x82\xAC 42 ";
    return text;
}

void Utf8ToUtf16_ours(benchmark::State& state)
{
    std::string text = MixedUtf8();
    zp::StringW s;
    for (auto _ : state) {
        s.Set(text.c_str());
        benchmark::DoNotOptimize(s.GetPtr());
    }
}

void Utf8ToUtf16_QString(benchmark::State& state)
{
    std::string text = MixedUtf8();
    for (auto _ : state) {
        QString s = QString::fromUtf8(text.c_str());
        benchmark::DoNotOptimize(s.constData());
    }
}

void Utf16ToUtf8_ours(benchmark::State& state)
{
    zp::StringW wide(MixedUtf8().c_str());
    zp::StringA s;
    for (auto _ : state) {
        s.Set(wide.GetPtr());
        benchmark::DoNotOptimize(s.GetPtr());
    }
}

void Utf16ToUtf8_QString(benchmark::State& state)
{
    QString wide = QString::fromUtf8(MixedUtf8().c_str());
    for (auto _ : state) {
        QByteArray s = wide.toUtf8();
        benchmark::DoNotOptimize(s.constData());
    }
}

} // namespace

BENCHMARK(Append_ours)->Name("Append/8pieces:ours");
BENCHMARK(Append_std)->Name("Append/8pieces:stdstring");
BENCHMARK(Find_ours)->Name("Find/1k:ours");
BENCHMARK(Find_std)->Name("Find/1k:stdstring");
BENCHMARK(FindChar_ours)->Name("FindChar/1k:ours");
BENCHMARK(FindChar_std)->Name("FindChar/1k:stdstring");
BENCHMARK(Printf_ours)->Name("Printf/logline:ours");
BENCHMARK(Printf_snprintf)->Name("Printf/logline:snprintf");
BENCHMARK(FormatInt_ours)->Name("Format/int-str:ours");
BENCHMARK(FormatInt_snprintf)->Name("Format/int-str:snprintf");
BENCHMARK(Utf8ToUtf16_ours)->Name("Utf8ToUtf16/256:ours");
BENCHMARK(Utf8ToUtf16_QString)->Name("Utf8ToUtf16/256:QString");
BENCHMARK(Utf16ToUtf8_ours)->Name("Utf16ToUtf8/256:ours");
BENCHMARK(Utf16ToUtf8_QString)->Name("Utf16ToUtf8/256:QString");
