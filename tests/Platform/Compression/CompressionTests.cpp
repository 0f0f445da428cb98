// Buffer compression: zlib, gzip (cross-checked with the gzip tool) and raw round trips, chunked
// streams with incompressible and corrupt chunks, pipes and the kept streams.

#include "CompressionFixture.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/MemStream.h"

#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using namespace zp;
using zptest::Bytes;
using zptest::CompressionTest;
using zptest::NoiseBytes;
using zptest::TextBytes;

TEST(ZipLevels, CodesMapToZlibLevels)
{
    const struct
    {
        int32 code, level;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {4, 9}, {5, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Zip::GetLevel(c.code), c.level) << c.code;
}

TEST_F(CompressionTest, BufferRoundTripsInEveryForm)
{
    const Bytes sources[] = {TextBytes(10000), NoiseBytes(3000), Bytes{}, Bytes{42}};
    for (const Bytes& src : sources) {
        for (bool gzip : {false, true}) {
            Bytes packed(src.size() + 1024);
            uint32 packedLength = static_cast<uint32>(packed.size());
            const uint8 dummy = 0;
            const uint8* in = src.empty() ? &dummy : src.data();
            ASSERT_TRUE(Zip::Compress(in, static_cast<uint32>(src.size()), packed.data(),
                                      packedLength, 4, gzip))
                << src.size() << " gzip " << gzip;
            Bytes back(src.size() + 1);
            uint32 backLength = static_cast<uint32>(back.size());
            ASSERT_TRUE(Zip::Uncompress(packed.data(), packedLength, back.data(), backLength, gzip,
                                        nullptr));
            back.resize(backLength);
            EXPECT_EQ(back, src);
        }
    }
}

TEST_F(CompressionTest, BufferFailures)
{
    const Bytes src = TextBytes(5000);
    Bytes packed(8000);
    uint32 packedLength = static_cast<uint32>(packed.size());
    ASSERT_TRUE(Zip::Compress(src.data(), 5000, packed.data(), packedLength, 3, false));
    // Too little room to inflate: false, and the zlib result is Z_BUF_ERROR.
    Bytes small(100);
    uint32 smallLength = 100;
    int32 zrc = 0;
    EXPECT_FALSE(
        Zip::Uncompress(packed.data(), packedLength, small.data(), smallLength, false, &zrc));
    EXPECT_EQ(zrc, Z_BUF_ERROR);
    // gzip with too little room to compress.
    uint32 tiny = 10;
    EXPECT_FALSE(Zip::Compress(src.data(), 5000, packed.data(), tiny, 3, true));
    // A gzip stream cut before its end is an error, not short data.
    uint32 gzLength = static_cast<uint32>(packed.size());
    ASSERT_TRUE(Zip::Compress(src.data(), 5000, packed.data(), gzLength, 3, true));
    Bytes out(6000);
    uint32 outLength = 6000;
    EXPECT_FALSE(
        Zip::Uncompress(packed.data(), gzLength - 6, out.data(), outLength, true, nullptr));
    // Null buffers are reported and refused.
    uint32 n = 10;
    EXPECT_FALSE(Zip::Compress(nullptr, 10, packed.data(), n, 3, false));
    EXPECT_FALSE(zptest::LinesWith("pSrcBuff != nullptr && pDstBuff != nullptr").empty());
}

// Runs gzip with the arguments over input on its standard input; its standard output.
Bytes RunGzip(const QStringList& args, const Bytes& input)
{
    QProcess gzip;
    gzip.start("gzip", args);
    if (!gzip.waitForStarted())
        return {};
    gzip.write(reinterpret_cast<const char*>(input.data()), static_cast<qint64>(input.size()));
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    const QByteArray out = gzip.readAllStandardOutput();
    if (gzip.exitCode() != 0)
        return {};
    return Bytes(out.begin(), out.end());
}

TEST_F(CompressionTest, GzipAgreesWithTheGzipTool)
{
    const Bytes src = TextBytes(20000);
    Bytes packed(25000);
    uint32 packedLength = static_cast<uint32>(packed.size());
    ASSERT_TRUE(Zip::Compress(src.data(), 20000, packed.data(), packedLength, 4, true));
    packed.resize(packedLength);
    EXPECT_EQ(RunGzip({"-dc"}, packed), src);

    // The tool's output within one window (short input) reads back here.
    const Bytes shortText = TextBytes(400);
    const Bytes fromTool = RunGzip({"-c", "-n"}, shortText);
    ASSERT_FALSE(fromTool.empty());
    Bytes out(1000);
    uint32 outLength = 1000;
    ASSERT_TRUE(Zip::Uncompress(fromTool.data(), static_cast<uint32>(fromTool.size()), out.data(),
                                outLength, true, nullptr));
    out.resize(outLength);
    EXPECT_EQ(out, shortText);
}

TEST_F(CompressionTest, WorkBuffer)
{
    Zip zip;
    const Bytes src = TextBytes(1000);
    ASSERT_TRUE(zip.CompressFrom(src.data(), 1000, 4));
    EXPECT_GE(zip.GetCapacity(), 1064u);
    Bytes back(1000);
    uint32 n = 1000;
    ASSERT_TRUE(zip.UncompressTo(back.data(), n, false));
    EXPECT_EQ(back, src);
    Bytes again(2000);
    uint32 m = 2000;
    ASSERT_TRUE(zip.SetData(src.data(), 1000));
    ASSERT_TRUE(zip.CompressTo(again.data(), m, 1));
    Zip other;
    ASSERT_TRUE(other.UncompressFrom(again.data(), m, 1000));
    EXPECT_EQ(other.GetLength(), 1000u);
    EXPECT_EQ(0, std::memcmp(other.GetData(), src.data(), 1000));
    ASSERT_TRUE(zip.SetData(nullptr, 10));
    EXPECT_EQ(zip.GetLength(), 10u);
    // Data that does not compress still fits: the buffer is sized for the worst case.
    const Bytes noise = NoiseBytes(300000);
    ASSERT_TRUE(zip.CompressFrom(noise.data(), 300000, 4));
    EXPECT_GT(zip.GetLength(), 300000u);
}

TEST_F(CompressionTest, ChunksRoundTripAndReadSingly)
{
    const Bytes src = TextBytes(100000);
    BinMem in(src.data(), src.size(), false);
    BinMem packed;
    TChunkOffsets offsets;
    ASSERT_TRUE(Zip::CompressChunks(in, packed, 15, offsets, 3, 1));
    ASSERT_EQ(offsets.m_count, 5u);
    EXPECT_EQ(offsets.m_data[0], 0u);
    EXPECT_EQ(offsets.m_data[4], static_cast<uint64>(packed.GetSize()));

    Zip reader;
    ASSERT_TRUE(reader.OpenChunkReader(15));
    Bytes chunk(32768);
    ASSERT_EQ(reader.ReadChunk(packed, offsets, 2, chunk.data(), 1), 32768u);
    EXPECT_EQ(0, std::memcmp(chunk.data(), src.data() + 65536, 32768));
    ASSERT_EQ(reader.ReadChunk(packed, offsets, 0, chunk.data(), 1), 32768u);
    EXPECT_EQ(0, std::memcmp(chunk.data(), src.data(), 32768));
    EXPECT_EQ(reader.ReadChunk(packed, offsets, 3, chunk.data(), 1), 100000u - 98304u);
    EXPECT_EQ(reader.ReadChunk(packed, offsets, 4, chunk.data(), 1), 0u); // no such chunk

    packed.SeekStart();
    BinMem out;
    ASSERT_TRUE(Zip::UncompressChunks(packed, out, 15, offsets, 1));
    ASSERT_EQ(out.GetSize(), 100000);
    EXPECT_EQ(0, std::memcmp(out.GetData(), src.data(), 100000));

    // Sync flushes chain the chunks: the whole stream still restores.
    in.SeekStart();
    BinMem synced;
    ASSERT_TRUE(Zip::CompressChunks(in, synced, 12, offsets, 4, 0));
    synced.SeekStart();
    BinMem out2;
    ASSERT_TRUE(Zip::UncompressChunks(synced, out2, 12, offsets, 0));
    EXPECT_EQ(0, std::memcmp(out2.GetData(), src.data(), 100000));
}

TEST_F(CompressionTest, IncompressibleChunksAreNeverCut)
{
    const Bytes src = NoiseBytes(5 * 4096 + 17);
    for (uint8 flushKind : {uint8(0), uint8(1)}) {
        BinMem in(src.data(), src.size(), false);
        BinMem packed;
        TChunkOffsets offsets;
        ASSERT_TRUE(Zip::CompressChunks(in, packed, 12, offsets, 4, flushKind));
        EXPECT_GT(offsets.m_data[1] - offsets.m_data[0], 4096u); // longer than the chunk
        packed.SeekStart();
        BinMem out;
        ASSERT_TRUE(Zip::UncompressChunks(packed, out, 12, offsets, flushKind));
        ASSERT_EQ(out.GetSize(), static_cast<int64>(src.size()));
        EXPECT_EQ(0, std::memcmp(out.GetData(), src.data(), src.size()));
        if (flushKind == 1) {
            Zip reader;
            ASSERT_TRUE(reader.OpenChunkReader(12));
            Bytes chunk(4096);
            ASSERT_EQ(reader.ReadChunk(packed, offsets, 3, chunk.data(), 1), 4096u);
            EXPECT_EQ(0, std::memcmp(chunk.data(), src.data() + 3 * 4096, 4096));
        }
    }
}

TEST_F(CompressionTest, CorruptChunksAndOffsetsAreRefused)
{
    const Bytes src = TextBytes(40000);
    BinMem in(src.data(), src.size(), false);
    BinMem packed;
    TChunkOffsets offsets;
    ASSERT_TRUE(Zip::CompressChunks(in, packed, 13, offsets, 3, 1));
    Zip reader;
    ASSERT_TRUE(reader.OpenChunkReader(13));
    Bytes chunk(8192);

    const uint64 saved = offsets.m_data[2];
    offsets.m_data[2] = offsets.m_data[1] - 1; // decreasing
    EXPECT_EQ(reader.ReadChunk(packed, offsets, 1, chunk.data(), 1), 0u);
    packed.SeekStart();
    BinMem out;
    EXPECT_FALSE(Zip::UncompressChunks(packed, out, 13, offsets, 1));
    offsets.m_data[2] = offsets.m_data[1] + 10 * 8192; // claims more than a chunk can take
    EXPECT_EQ(reader.ReadChunk(packed, offsets, 1, chunk.data(), 1), 0u);
    offsets.m_data[2] = saved;

    // Garbage in one chunk: that read fails, and the reader still serves the others.
    BinMem broken(packed);
    std::memset(broken.GetData() + offsets.m_data[1], 0xFF, 8);
    EXPECT_EQ(reader.ReadChunk(broken, offsets, 1, chunk.data(), 1), 0u);
    EXPECT_EQ(reader.ReadChunk(broken, offsets, 2, chunk.data(), 1), 8192u);
    EXPECT_EQ(0, std::memcmp(chunk.data(), src.data() + 2 * 8192, 8192));
    broken.SeekStart();
    BinMem out2;
    EXPECT_FALSE(Zip::UncompressChunks(broken, out2, 13, offsets, 1));

    // A source cut short is not a complete restore.
    BinMem cut(packed.GetData(), offsets.m_data[3], false);
    BinMem out3;
    EXPECT_FALSE(Zip::UncompressChunks(cut, out3, 13, offsets, 1));
}

// A pipe over two memory blocks, in input pieces of a given size.
class MemPipe : public IZlibPipe
{
public:
    MemPipe(const Bytes& input, uint32 piece, uint32 outSize)
        : m_input(input), m_piece(piece), m_in(piece), m_out(outSize)
    {
    }
    bool ReadInput(bool& last) override
    {
        m_length = static_cast<uint32>(std::min<size_t>(m_piece, m_input.size() - m_at));
        std::memcpy(m_in.data(), m_input.data() + m_at, m_length);
        m_at += m_length;
        last = m_at == m_input.size();
        return true;
    }
    bool WriteOutput(uint32 n) override
    {
        if (m_refuse)
            return false;
        m_output.insert(m_output.end(), m_out.begin(), m_out.begin() + n);
        return true;
    }
    uint8* GetInputBuffer() override { return m_in.data(); }
    uint32 GetInputLength() override { return m_length; }
    uint8* GetOutputBuffer() override { return m_out.data(); }
    uint32 GetOutputSize() override { return static_cast<uint32>(m_out.size()); }

    Bytes m_output;
    bool m_refuse = false;

private:
    const Bytes& m_input;
    uint32 m_piece;
    Bytes m_in, m_out;
    size_t m_at = 0;
    uint32 m_length = 0;
};

TEST_F(CompressionTest, PipesRoundTripAndReportFailures)
{
    const Bytes src = TextBytes(50000);
    for (bool gzip : {false, true}) {
        MemPipe deflating(src, 7000, 1000);
        ASSERT_EQ(Zip::CompressWith(deflating, 12, gzip), 0); // level clamped to 9
        MemPipe inflating(deflating.m_output, 333, 512);
        ASSERT_EQ(Zip::InflateWith(inflating, gzip), 0);
        EXPECT_EQ(inflating.m_output, src);

        Bytes cut(deflating.m_output.begin(), deflating.m_output.end() - 10);
        MemPipe early(cut, 333, 512);
        EXPECT_EQ(Zip::InflateWith(early, gzip), -9);
    }
    Bytes corrupt(100, 0x5A);
    MemPipe bad(corrupt, 50, 512);
    EXPECT_EQ(Zip::InflateWith(bad, false), -4);
    MemPipe refusing(src, 7000, 1000);
    refusing.m_refuse = true;
    EXPECT_EQ(Zip::CompressWith(refusing, 5, false), -4);
}

// A stream that counts the pieces written to it.
class CountingMem : public BinMem
{
public:
    using BinMem::Write;
    uint64 Write(const void* data, uint64 n) override
    {
        m_pieces.push_back(n);
        return BinMem::Write(data, n);
    }
    std::vector<uint64> m_pieces;
};

TEST_F(CompressionTest, KeptStreams)
{
    const Bytes src = TextBytes(250000);
    Deflater deflater;
    ASSERT_TRUE(deflater.Init(4, false));
    BinMem packed;
    ASSERT_TRUE(deflater.DeflateTo(src.data(), 250000, packed, true));

    Inflater inflater;
    ASSERT_TRUE(inflater.Init(false));
    CountingMem out;
    ASSERT_TRUE(inflater.Inflate(packed.GetData(), static_cast<uint32>(packed.GetSize()), out));
    EXPECT_EQ(out.m_pieces, (std::vector<uint64>{102400, 102400, 45200}));
    EXPECT_EQ(0, std::memcmp(out.GetData(), src.data(), 250000));

    // Output that fills the scratch exactly as the input runs out is not lost.
    const Bytes exact = TextBytes(102400);
    ASSERT_TRUE(deflater.Init(4, false)); // reset
    BinMem packed2;
    ASSERT_TRUE(deflater.DeflateTo(exact.data(), 102400, packed2, true));
    ASSERT_TRUE(inflater.Init(false));
    BinMem out2;
    ASSERT_TRUE(inflater.Inflate(packed2.GetData(), static_cast<uint32>(packed2.GetSize()), out2));
    EXPECT_EQ(out2.GetSize(), 102400);

    // Auto header: zlib and gzip both read; a later Init resets and still detects.
    Inflater automatic;
    ASSERT_TRUE(automatic.Init(true));
    Bytes z(300), g(300);
    const Bytes small = TextBytes(200);
    uint32 zn = 300, gn = 300;
    ASSERT_TRUE(Zip::Compress(small.data(), 200, z.data(), zn, 4, false));
    ASSERT_TRUE(Zip::Compress(small.data(), 200, g.data(), gn, 4, true));
    for (auto [data, n] : {std::pair<const uint8*, uint32>{z.data(), zn}, {g.data(), gn}}) {
        ASSERT_TRUE(automatic.Init(true));
        Bytes back(400);
        uint32 used = n, produced = 400;
        ASSERT_TRUE(automatic.InflateBuffer(data, used, back.data(), produced));
        EXPECT_EQ(produced, 200u);
        EXPECT_EQ(used, n);
    }

    // Deflate into a fixed buffer: too little room fails; gzip output reads with the tool.
    Deflater gz;
    ASSERT_TRUE(gz.Init(3, true));
    Bytes room(20);
    uint32 roomLength = 20;
    EXPECT_FALSE(gz.Deflate(src.data(), 5000, room.data(), roomLength, true));
    ASSERT_TRUE(gz.Init(3, true));
    Bytes enough(gz.Bound(5000));
    uint32 enoughLength = static_cast<uint32>(enough.size());
    ASSERT_TRUE(gz.Deflate(src.data(), 5000, enough.data(), enoughLength, true));
    enough.resize(enoughLength);
    EXPECT_EQ(RunGzip({"-dc"}, enough), Bytes(src.begin(), src.begin() + 5000));

    // Flush makes everything so far readable.
    Deflater flushing;
    ASSERT_TRUE(flushing.Init(2, false));
    BinMem partial;
    ASSERT_TRUE(flushing.DeflateTo(src.data(), 1000, partial, false));
    ASSERT_TRUE(flushing.Flush(partial));
    Inflater raw;
    ASSERT_TRUE(raw.Init(false));
    BinMem out3;
    ASSERT_TRUE(raw.Inflate(partial.GetData(), static_cast<uint32>(partial.GetSize()), out3));
    EXPECT_EQ(out3.GetSize(), 1000);
}

} // namespace
