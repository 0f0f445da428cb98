// NameDecode: decoding dictionary-compressed names (string records of the map fixture writer,
// OTM dictionaries with a context tree built from real names) against zlib inflate of the same
// texts (UTF-16, as our decoder produces them) compressed one string at a time. Both sides decode
// every name of the set per pass; the runs decode 1,000,000 names.

#include "BenchMain.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/StringDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Strings/TextConv.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<zp::uint8>;

class Utils : public DBReader::ILanguageUtils
{
public:
    zp::TLanguageCode GetMapLanguage() override { return zp::TLanguageCode("eng-ZZZ-Latn", 1); }
    bool GetCountryIso(zp::StringABase& code, zp::uint16) override { return code.Set("ZZZ"); }
    bool GetCountryId(zp::int32*, const char*) override { return false; }
    bool GetCountryName(zp::StringWBase&, zp::uint16) override { return false; }
};

struct TName
{
    zp::uint32 offset;
    zp::uint32 length; // record bytes
    Bytes packed;      // the text's UTF-16 bytes, deflated on their own
    zp::uint32 units;  // the text's length
};

struct TData
{
    Utils utils;
    std::unique_ptr<DBReader::CStringReader> reader;
    Bytes blob;
    std::vector<TName> names;
    zp::TLanguageCode wanted;
};

TData* g_Data = nullptr;

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void NameDecode_ours(benchmark::State& state);
void NameDecode_zlib(benchmark::State& state);

// Passes over the set that make 1,000,000 names.
benchmark::IterationCount Passes()
{
    return static_cast<benchmark::IterationCount>(1000000 / g_Data->names.size() + 1);
}

bool SetUp()
{
    const std::string dir = TARVUNE_BENCH_NAMES;
    g_Data = new TData;
    TData& d = *g_Data;
    d.wanted = zp::TLanguageCode("eng-ZZZ-Latn", 1);
    d.reader.reset(new DBReader::CStringReader(&d.utils));
    // sections 1 (languages) and 3 (dictionaries) of the header file
    Bytes header = ReadFile(dir + "/WM_7_409.map");
    bool languages = false, otm = false;
    for (size_t pos = 0; pos + 5 <= header.size();) {
        zp::uint32 length = header[pos + 1] | header[pos + 2] << 8 | header[pos + 3] << 16 |
                            zp::uint32(header[pos + 4]) << 24;
        zp::BinMem s(header.data() + pos + 5, length, false);
        if (header[pos] == 1)
            languages = d.reader->ReadLanguages(s);
        else if (header[pos] == 3 && languages)
            otm = d.reader->ReadOtm(s);
        pos += 5 + length;
    }
    d.blob = ReadFile(dir + "/strings.bin");
    if (!otm || d.blob.empty())
        return false;
    // the English text of every record (strings.tsv: offset, language, text)
    std::ifstream tsv(dir + "/strings.tsv");
    std::string line;
    std::vector<std::pair<zp::uint32, std::string>> rows;
    while (std::getline(tsv, line)) {
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (line.compare(a + 1, b - a - 1, "eng") == 0)
            rows.emplace_back(static_cast<zp::uint32>(std::stoul(line.substr(0, a))),
                              line.substr(b + 1));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        TName n;
        n.offset = rows[i].first;
        zp::uint32 next =
            i + 1 < rows.size() ? rows[i + 1].first : static_cast<zp::uint32>(d.blob.size());
        n.length = next - n.offset;
        std::vector<char16_t> text(rows[i].second.size() + 1);
        int32_t units =
            zp::Utf8ToUtf16(rows[i].second.c_str(), static_cast<int32_t>(rows[i].second.size()),
                            text.data(), static_cast<int32_t>(text.size()), false);
        n.units = static_cast<zp::uint32>(units);
        uLongf packed = compressBound(static_cast<uLong>(units) * 2);
        n.packed.resize(packed);
        if (compress2(n.packed.data(), &packed, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(units) * 2, 9) != Z_OK)
            return false;
        n.packed.resize(packed);
        d.names.push_back(std::move(n));
    }
    std::fprintf(stderr, "NameDecode: %zu names, %zu record bytes\n", d.names.size(),
                 d.blob.size());
    if (d.names.empty())
        return false;
    // Registered once the set's size is known.
    benchmark::RegisterBenchmark("NameDecode:ours", NameDecode_ours)
        ->Iterations(Passes())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NameDecode:zlib", NameDecode_zlib)
        ->Iterations(Passes())
        ->Unit(benchmark::kMillisecond);
    return true;
}

void TearDown()
{
    delete g_Data;
    g_Data = nullptr;
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

void NameDecode_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    char16_t out[512];
    for (auto _ : state) {
        for (const TName& n : d.names) {
            // the record is bounded by the next one (the reader reads a fixed block)
            if (!d.reader->DecompressString(DBReader::TBitSpan(d.blob.data() + n.offset, n.length),
                                            d.wanted, DBReader::CStringReader::KModeSingle, out,
                                            512, nullptr))
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.names.size()));
}

void NameDecode_zlib(benchmark::State& state)
{
    TData& d = *g_Data;
    char16_t out[512];
    z_stream s{};
    inflateInit(&s);
    for (auto _ : state) {
        for (const TName& n : d.names) {
            inflateReset(&s);
            s.next_in = const_cast<Bytef*>(n.packed.data());
            s.avail_in = static_cast<uInt>(n.packed.size());
            s.next_out = reinterpret_cast<Bytef*>(out);
            s.avail_out = sizeof(out);
            if (inflate(&s, Z_FINISH) != Z_STREAM_END)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out);
        }
    }
    inflateEnd(&s);
    state.SetItemsProcessed(state.iterations() * static_cast<zp::int64>(d.names.size()));
}

} // namespace
