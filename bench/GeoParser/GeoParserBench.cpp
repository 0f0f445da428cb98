// GPX reading and writing on a 1,000,000-point track (generated into the build folder at start,
// never committed) against independent programs: gpsbabel reading the file and writing unicsv to
// /dev/null, and gpxpy's parse ("GpxRead"); gpsbabel's GPX writer ("GpxWrite"). The peers run as
// processes; each iteration subtracts the same program's run on a one-point file, so process
// start and interpreter or library set-up are not counted.

#include "BenchMain.h"

#include "GeoParser/GeographicFileDecoder.h"
#include "GeoParser/GeographicFileEncoder.h"

#include "Platform/IO/MemStream.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace geoparser;

constexpr int KPoints = 1000000;
const std::string KBig = std::string(TARVUNE_BENCH_DATA_DIR) + "/track_1m.gpx";
const std::string KSmall = std::string(TARVUNE_BENCH_DATA_DIR) + "/track_1.gpx";

std::string g_big; // the file's bytes, read once

bool WriteTrack(const std::string& path, int points)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\">"
               "\n<trk><name>Long ride</name><trkseg>\n",
               f);
    for (int i = 0; i < points; ++i)
        std::fprintf(f,
                     "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                     "<time>2024-05-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                     47.0 + (i % 100000) * 1e-5, 8.0 + (i / 100000) * 0.01 + (i % 7) * 1e-6,
                     400.0 + (i % 1000) * 0.1, 1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60);
    std::fputs("</trkseg></trk>\n</gpx>\n", f);
    return std::fclose(f) == 0;
}

bool SetUp()
{
    if (!WriteTrack(KBig, KPoints) || !WriteTrack(KSmall, 1))
        return false;
    FILE* f = std::fopen(KBig.c_str(), "rb");
    if (!f)
        return false;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        g_big.append(buffer, n);
    std::fclose(f);
    return true;
}

zp::bench::BenchHooks g_hooks(SetUp);

// Wall seconds of one run of a program; negative when it failed.
double RunSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the command on the big file minus the same command on the one-point file.
void PeerCase(benchmark::State& state, std::vector<std::string> (*command)(const std::string&))
{
    for (auto _ : state) {
        const double big = RunSeconds(command(KBig));
        const double small = RunSeconds(command(KSmall));
        if (big < 0 || small < 0) {
            state.SkipWithError("peer program failed");
            return;
        }
        state.SetIterationTime(big > small ? big - small : 0);
    }
}

std::vector<std::string> BabelRead(const std::string& path)
{
    return {"/usr/bin/gpsbabel", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "/dev/null"};
}

std::vector<std::string> GpxpyRead(const std::string& path)
{
    return {"/usr/bin/python3", "-c",
            "import sys, gpxpy\nwith open(sys.argv[1]) as f: gpxpy.parse(f)", path};
}

std::vector<std::string> BabelWrite(const std::string& path)
{
    return {"/usr/bin/gpsbabel", "-i", "gpx", "-f", path, "-o", "gpx", "-F", "/dev/null"};
}

std::vector<std::string> BabelReadOnly(const std::string& path)
{
    return {"/usr/bin/gpsbabel", "-i", "gpx", "-f", path};
}

void GpxReadOurs(benchmark::State& state)
{
    int64_t points = 0;
    TDecodeOptions options;
    options.emitTracks = true;
    DecodeCallback callback([&points](EGenericType kind, void* record, int32_t) {
        if (kind == EGTTrack)
            points += int64_t(static_cast<TTrack*>(record)->points.size());
        return true;
    });
    auto decoder = CreateGeographicFileDecoder(callback, GFT_GPX, options);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        zp::BinMem input(g_big.data(), g_big.size(), false);
        if (!decoder->Decode(input, nullptr)) {
            state.SkipWithError("decode failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (points != int64_t(state.iterations()) * KPoints)
        state.SkipWithError("points lost");
}

// A stream that keeps nothing: the writer's cost without memory or disk in the way.
class NullStream : public zp::Stream
{
public:
    void Close() override {}
    zp::int64 GetSize() override { return m_size; }
    bool SetSize(zp::int64) override { return true; }
    bool Seek(zp::int64, zp::int32) override { return true; }
    bool SeekStart() override { return true; }
    bool SeekEnd() override { return true; }
    zp::int64 Tell() override { return m_size; }
    bool Skip(zp::int64) override { return true; }
    using zp::Stream::Read;
    using zp::Stream::Write;
    zp::uint64 Read(void*, zp::uint64) override { return 0; }
    zp::uint64 Write(const void*, zp::uint64 n) override
    {
        m_size += zp::int64(n);
        return n;
    }
    bool CopyTo(zp::Stream&, zp::int64, zp::int64, zp::uint64) override { return false; }
    bool CopyFrom(zp::Stream&, zp::int64, zp::int64, zp::uint64) override { return false; }
    bool IsOpen() override { return true; }
    zp::int32 GetType() override { return zp::StreamFile; }

    zp::int64 m_size = 0;
};

void GpxWriteOurs(benchmark::State& state)
{
    // The same track as the file: read once by our reader with details (elevation and time).
    TRecordList list;
    TDecodeOptions options;
    options.emitTracks = true;
    options.readDetails = true;
    DecodeCallback callback([&list](EGenericType kind, void* record, int32_t) {
        if (kind == EGTTrack)
            list.push_back(
                zp::shared_ptr<void>(zp::make_shared<TTrack>(*static_cast<TTrack*>(record))));
        return true;
    });
    zp::BinMem input(g_big.data(), g_big.size(), false);
    if (!CreateGeographicFileDecoder(callback, GFT_GPX, options)->Decode(input, nullptr)) {
        state.SkipWithError("decode failed");
        return;
    }
    auto encoder = CreateGeographicFileEncoder(GFT_GPX);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        NullStream out;
        if (!encoder->Encode(list, out)) {
            state.SkipWithError("encode failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// gpsbabel's writer: reading and writing GPX minus reading alone.
void GpxWriteBabel(benchmark::State& state)
{
    for (auto _ : state) {
        const double both = RunSeconds(BabelWrite(KBig)) - RunSeconds(BabelWrite(KSmall));
        const double read = RunSeconds(BabelReadOnly(KBig)) - RunSeconds(BabelReadOnly(KSmall));
        state.SetIterationTime(both > read ? both - read : 0);
    }
}

BENCHMARK(GpxReadOurs)
    ->Name("GpxRead:ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(PeerCase, babel, BabelRead)
    ->Name("GpxRead:gpsbabel")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(PeerCase, gpxpy, GpxpyRead)
    ->Name("GpxRead:gpxpy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(GpxWriteOurs)
    ->Name("GpxWrite:ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(GpxWriteBabel)
    ->Name("GpxWrite:gpsbabel")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
