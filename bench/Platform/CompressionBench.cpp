// zlib round trips through our buffer API against direct zlib calls over the same data, and the
// kept raw inflater against a fresh inflate stream per buffer.

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<zp::uint8>;

// Map-like text: words and numbers, about 4:1 under deflate.
const Bytes& Source()
{
    static const Bytes data = [] {
        Bytes out;
        for (zp::uint32 i = 0; out.size() < 65536; ++i) {
            const std::string w = "way " + std::to_string(i * 7919 % 100003) + " name road " +
                                  std::to_string(i % 61) + "\n";
            out.insert(out.end(), w.begin(), w.end());
        }
        out.resize(65536);
        return out;
    }();
    return data;
}

void RoundTrip_ours(benchmark::State& state)
{
    const Bytes& src = Source();
    Bytes packed(compressBound(src.size())), back(src.size());
    for (auto _ : state) {
        zp::uint32 n = static_cast<zp::uint32>(packed.size());
        zp::uint32 m = static_cast<zp::uint32>(back.size());
        if (!zp::Zip::Compress(src.data(), static_cast<zp::uint32>(src.size()), packed.data(), n, 3,
                               false) ||
            !zp::Zip::Uncompress(packed.data(), n, back.data(), m, false, nullptr))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

void RoundTrip_zlib(benchmark::State& state)
{
    const Bytes& src = Source();
    Bytes packed(compressBound(src.size())), back(src.size());
    for (auto _ : state) {
        uLongf n = packed.size(), m = back.size();
        if (compress2(packed.data(), &n, src.data(), src.size(), 5) != Z_OK ||
            uncompress(back.data(), &m, packed.data(), n) != Z_OK)
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

// Raw deflate data for the inflate pair.
const Bytes& RawPacked()
{
    static const Bytes data = [] {
        const Bytes& src = Source();
        z_stream s{};
        deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        Bytes out(compressBound(src.size()));
        s.next_in = const_cast<Bytef*>(src.data());
        s.avail_in = static_cast<uInt>(src.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FINISH);
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    }();
    return data;
}

void RawInflate_ours(benchmark::State& state)
{
    const Bytes& packed = RawPacked();
    zp::Inflater inflater;
    zp::BinMem out(65536, 1024);
    for (auto _ : state) {
        out.SeekStart();
        out.SetSize(0);
        if (!inflater.Init(false) ||
            !inflater.Inflate(packed.data(), static_cast<zp::uint32>(packed.size()), out))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

void RawInflate_zlib(benchmark::State& state)
{
    const Bytes& packed = RawPacked();
    Bytes out(65536);
    for (auto _ : state) {
        z_stream s{};
        inflateInit2(&s, -15);
        s.next_in = const_cast<Bytef*>(packed.data());
        s.avail_in = static_cast<uInt>(packed.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        if (inflate(&s, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

} // namespace

BENCHMARK(RoundTrip_ours)->Name("ZlibRoundTrip/64KiB:ours");
BENCHMARK(RoundTrip_zlib)->Name("ZlibRoundTrip/64KiB:zlib");
BENCHMARK(RawInflate_ours)->Name("RawInflate/64KiB:ours");
BENCHMARK(RawInflate_zlib)->Name("RawInflate/64KiB:zlib");
