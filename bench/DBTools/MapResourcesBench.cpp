// "CountriesLoad": the generated country resource loaded and its names selected for a language
// (ours: CCountryDataResource::Load, which also builds every country's search tokens from the
// names of all languages) against inflating the same raw-deflated names section with zlib alone
// ("zlib").
// "CountryTokens": the search tokens of every country, built on their first request after the
// load (no peer).
// "LabelLookup": 1,000,000 POI label look-ups of the generated map scheme's first scheme (ours:
// CScheme::GetPoiLabelInfo, a binary search) against a QHash of the same labels ("QHash").

#include "BenchMain.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/MapScheme.h"

#include <QHash>
#include <QString>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kRes = std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/";

zp::StringW Wide(const std::string& path)
{
    return zp::StringW(QString::fromStdString(path).toStdU16String().c_str());
}

// The names section of the country file: root field 2's payload.
std::string NamesSection()
{
    std::ifstream in(kRes + "Countries.proto", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 5; // "cdrs", 03
    auto varint = [&](uint64_t& v) {
        v = 0;
        for (int shift = 0; pos < file.size(); shift += 7) {
            const uint8_t b = uint8_t(file[pos++]);
            v |= uint64_t(b & 0x7F) << shift;
            if (b < 0x80)
                return true;
        }
        return false;
    };
    while (pos < file.size()) {
        uint64_t tag = 0, length = 0;
        if (!varint(tag) || (tag & 7) != 2 || !varint(length))
            break;
        if (tag >> 3 == 2)
            return file.substr(pos, length);
        pos += length;
    }
    return std::string();
}

void BM_CountriesLoadOurs(benchmark::State& state)
{
    const zp::StringW path = Wide(kRes + "Countries.proto");
    for (auto _ : state) {
        CCountryDataResource r;
        if (!r.Load(path.GetPtr(), zp::TLanguageCode("deu", 2))) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(r.GetCountriesCount());
    }
}

void BM_CountriesLoadZlib(benchmark::State& state)
{
    const std::string section = NamesSection();
    std::vector<unsigned char> out(1 << 16);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(section.data()));
        z.avail_in = uInt(section.size());
        size_t total = 0;
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            total += out.size() - z.avail_out;
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
}

// The search tokens of every country, built on the first request (no peer: their cost apart).
void BM_CountryTokensOurs(benchmark::State& state)
{
    const zp::StringW path = Wide(kRes + "Countries.proto");
    for (auto _ : state) {
        state.PauseTiming();
        CCountryDataResource r;
        r.Load(path.GetPtr(), zp::TLanguageCode("deu", 2));
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            r.GetCountryDataByIndex(0).GetCountryNameTranslationTokens().GetTokens().GetLength());
    }
}

zp::shared_ptr<mapcustomization::CMapSchemeResource> g_scheme;

constexpr int kLookups = 1000000;

void BM_LabelLookupOurs(benchmark::State& state)
{
    const mapcustomization::CScheme* scheme = g_scheme->GetStyleData();
    const zp::uint32 keys = zp::uint32(g_scheme->GetPoiCategoriesCount()) + 8;
    for (auto _ : state) {
        zp::uint64 sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += zp::uint32(scheme->GetPoiLabelInfo(zp::uint32(i) % keys)->GetIconSize());
        benchmark::DoNotOptimize(sum);
    }
}

struct Label
{
    zp::uint32 id;
    zp::int32 icon;
    float iconSize;
    zp::uint32 textColor, textOutlineColor;
    float textSize;
};

void BM_LabelLookupQHash(benchmark::State& state)
{
    const mapcustomization::CScheme* scheme = g_scheme->GetStyleData();
    const zp::uint32 keys = zp::uint32(g_scheme->GetPoiCategoriesCount()) + 8;
    QHash<zp::uint32, Label> labels;
    for (zp::uint32 id = 0; id < g_scheme->GetPoiCategoriesCount(); ++id) {
        const mapcustomization::CLabelInfo* l = scheme->GetPoiLabelInfo(id);
        labels.insert(id, Label{id, 0, l->GetIconSize(), l->GetTextColor(),
                                l->GetTextOutlineColor(), l->GetTextSize()});
    }
    const mapcustomization::CLabelInfo* d = scheme->GetDefaultPoiLabelInfo();
    const Label fallback{0, -1, d->GetIconSize(), d->GetTextColor(), d->GetTextOutlineColor(),
                         d->GetTextSize()};
    for (auto _ : state) {
        zp::uint64 sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            auto it = labels.constFind(zp::uint32(i) % keys);
            sum += zp::uint32((it != labels.constEnd() ? *it : fallback).iconSize);
        }
        benchmark::DoNotOptimize(sum);
    }
}

bool SetUp()
{
    g_scheme = mapcustomization::CMapSchemeResource::GetInstance(
        Wide(kRes + "MapScheme.proto").GetPtr());
    return bool(g_scheme) && !NamesSection().empty();
}

void TearDown()
{
    g_scheme = zp::shared_ptr<mapcustomization::CMapSchemeResource>();
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace

BENCHMARK(BM_CountriesLoadOurs)->Name("CountriesLoad:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountriesLoadZlib)->Name("CountriesLoad:zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryTokensOurs)->Name("CountryTokens:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelLookupOurs)->Name("LabelLookup:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelLookupQHash)->Name("LabelLookup:QHash")->Unit(benchmark::kMillisecond);
