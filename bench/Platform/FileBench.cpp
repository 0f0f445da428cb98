// 4 KiB reads of one file through BinFile, BuffBinFile and the mapped stream, against plain
// pread on the same file in the same run (page cache warm). Sequential: the whole file in
// order; random: a fixed sequence of 4 KiB-aligned offsets.

#include "BenchMain.h"

#include "Platform/IO/FileStream.h"
#include "Platform/IO/MapFileStream.h"
#include "Platform/Strings/StringW.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr zp::uint64 kBlock = 4096;
constexpr zp::uint64 kFileSize = 64ull << 20;
constexpr int kRandomReads = 4096;

std::string g_path;
std::vector<zp::int64> g_offsets;

bool MakeFile()
{
    const char* tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvune-filebench.bin";
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 31);
    for (zp::uint64 done = 0; done < kFileSize; done += chunk.size())
        std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
    std::mt19937 rng(7);
    for (int i = 0; i < kRandomReads; ++i)
        g_offsets.push_back(static_cast<zp::int64>(rng() % (kFileSize / kBlock)) * kBlock);
    return true;
}

zp::StringW Path()
{
    return zp::StringW(g_path.c_str());
}

void SeqPread(benchmark::State& state)
{
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        for (zp::uint64 at = 0; at < kFileSize; at += kBlock)
            benchmark::DoNotOptimize(::pread(fd, buf.data(), kBlock, static_cast<off_t>(at)));
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void SeqRead(benchmark::State& state)
{
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        for (zp::uint64 at = 0; at < kFileSize; at += kBlock)
            benchmark::DoNotOptimize(::read(fd, buf.data(), kBlock));
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void RandPread(benchmark::State& state)
{
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    std::vector<char> buf(kBlock);
    for (auto _ : state)
        for (zp::int64 at : g_offsets)
            benchmark::DoNotOptimize(::pread(fd, buf.data(), kBlock, static_cast<off_t>(at)));
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRandomReads);
}

template <class TStream> void SeqStream(benchmark::State& state, TStream& s)
{
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        s.SeekStart();
        for (zp::uint64 at = 0; at < kFileSize; at += kBlock)
            benchmark::DoNotOptimize(s.Read(buf.data(), kBlock));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

template <class TStream> void RandStream(benchmark::State& state, TStream& s)
{
    std::vector<char> buf(kBlock);
    for (auto _ : state)
        for (zp::int64 at : g_offsets) {
            s.Seek(at, zp::SeekFromStart);
            benchmark::DoNotOptimize(s.Read(buf.data(), kBlock));
        }
    state.SetItemsProcessed(state.iterations() * kRandomReads);
}

void SeqBinFile(benchmark::State& state)
{
    zp::BinFile f(Path().GetPtr(), zp::FileRead);
    SeqStream(state, f);
}

void SeqBuffBinFile(benchmark::State& state)
{
    zp::BuffBinFile f;
    f.Open(Path().GetPtr(), zp::FileRead, 64 * 1024);
    SeqStream(state, f);
}

void SeqMapped(benchmark::State& state)
{
    zp::BinMapFile f;
    f.Open(Path().GetPtr(), zp::FileRead, 0, 0, 1);
    SeqStream(state, f);
}

void RandBinFile(benchmark::State& state)
{
    zp::BinFile f(Path().GetPtr(), zp::FileRead);
    RandStream(state, f);
}

void RandBuffBinFile(benchmark::State& state)
{
    zp::BuffBinFile f;
    f.Open(Path().GetPtr(), zp::FileRead, 64 * 1024);
    RandStream(state, f);
}

void RandMapped(benchmark::State& state)
{
    zp::BinMapFile f;
    f.Open(Path().GetPtr(), zp::FileRead, 0, 0, 1);
    RandStream(state, f);
}

bool Register()
{
    struct Pair
    {
        const char* name;
        void (*ours)(benchmark::State&);
        void (*peer)(benchmark::State&);
        const char* peerName;
    };
    const Pair pairs[] = {
        {"SeqRead4K/BinFile", SeqBinFile, SeqRead, "read"},
        {"SeqRead4K/BinFile", SeqBinFile, SeqPread, "pread"},
        {"SeqRead4K/BuffBinFile", SeqBuffBinFile, SeqPread, "pread"},
        {"SeqRead4K/Mapped", SeqMapped, SeqPread, "pread"},
        {"RandRead4K/BinFile", RandBinFile, RandPread, "pread"},
        {"RandRead4K/BuffBinFile", RandBuffBinFile, RandPread, "pread"},
        {"RandRead4K/Mapped", RandMapped, RandPread, "pread"},
    };
    std::string last;
    for (const Pair& p : pairs) {
        const std::string base = p.name;
        if (base != last)
            benchmark::RegisterBenchmark((base + ":ours").c_str(), p.ours)->UseRealTime();
        benchmark::RegisterBenchmark((base + ":" + p.peerName).c_str(), p.peer)->UseRealTime();
        last = base;
    }
    return true;
}

bool SetUp()
{
    return MakeFile() && Register();
}

void TearDown()
{
    ::unlink(g_path.c_str());
}

} // namespace

const zp::bench::BenchHooks g_hooks(SetUp, TearDown);
