// LZMA: the chunked push decoder and the whole-stream coder, checked against the xz tool in both
// directions and with chunked input cut at every byte.

#include "StorageTestSupport.h"

#include "Platform/Compression/LzmaUtil.h"
#include "Platform/IO/MemStream.h"

using namespace zp;
using namespace zptest;

namespace {

// Records what the decoder hands out: the bytes and the order of chunk events.
struct Recorder final : LZMAChunkedDecoder::LZMAChunkedDecoderListener
{
    Bytes data;
    std::string events;
    int32 dataResult = 0;
    void OnChunkBegin(const uint64&) override { events += 'B'; }
    int32 OnChunkData(const uint8* p, uint32 n) override
    {
        data.insert(data.end(), p, p + n);
        return dataResult;
    }
    int32 OnChunkEnd() override
    {
        events += 'E';
        return 0;
    }
};

// Plays the HTTP engine: keeps what a call left unconsumed, appends the next piece, and calls
// again while a call consumes something. The last result that was not 0, else 0.
int32 Feed(LZMAChunkedDecoder& d, const std::vector<Bytes>& pieces)
{
    Bytes pending;
    for (size_t i = 0; i < pieces.size(); ++i) {
        pending.insert(pending.end(), pieces[i].begin(), pieces[i].end());
        const bool last = i + 1 == pieces.size();
        for (;;) {
            uint32 len = static_cast<uint32>(pending.size());
            int32 r = d.Decode(pending.data(), len, last);
            if (r != 0)
                return r;
            pending.erase(pending.begin(), pending.begin() + len);
            if (len == 0 && !(last && d.InChunk()))
                break;
            if (len == 0 && last) {
                // Drain: no input left, the decoder may still hold output.
                uint32 zero = 0;
                r = d.Decode(nullptr, zero, true);
                if (r != 0 || !d.InChunk())
                    return r;
                break;
            }
        }
    }
    return 0;
}

Bytes OurEncode(const Bytes& in, int32 level = 5)
{
    BinMem src(in.data(), in.size(), false);
    BinMem dst;
    EXPECT_TRUE(LzmaEncodeStream(src, dst, level));
    return Bytes(dst.GetData(), dst.GetData() + dst.GetSize());
}

bool OurDecode(const Bytes& in, Bytes& out)
{
    BinMem src(in.data(), in.size(), false);
    BinMem dst;
    bool ok = LzmaDecodeStream(src, dst);
    out.assign(dst.GetData(), dst.GetData() + dst.GetSize());
    return ok;
}

Bytes XzCompress(const Bytes& in)
{
    const std::string a = TempPath("xz_in"), b = TempPath("xz_out.lzma");
    WriteAll(a, in);
    EXPECT_EQ(Shell("xz --format=lzma -c -6 < " + a + " > " + b), 0);
    Bytes out = ReadAll(b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return out;
}

Bytes XzDecompress(const Bytes& in, int* status)
{
    const std::string a = TempPath("xzd_in.lzma"), b = TempPath("xzd_out");
    WriteAll(a, in);
    *status = Shell("xz --format=lzma -dc < " + a + " > " + b + " 2>/dev/null");
    Bytes out = ReadAll(b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return out;
}

class Lzma : public PlatformTest
{
};

TEST_F(Lzma, InteroperatesWithXzBothWays)
{
    for (size_t n : {size_t(0), size_t(1), size_t(5000), size_t(300000)}) {
        SCOPED_TRACE(n);
        const Bytes plain = SampleData(n, uint32(n + 3));
        // Ours -> xz.
        int status = -1;
        EXPECT_EQ(XzDecompress(OurEncode(plain), &status), plain);
        EXPECT_EQ(status, 0);
        // xz (unknown size, end marker) -> ours, whole stream and chunked.
        const Bytes packed = XzCompress(plain);
        Bytes out;
        EXPECT_TRUE(OurDecode(packed, out));
        EXPECT_EQ(out, plain);
        Recorder rec;
        LZMAChunkedDecoder d(&rec);
        EXPECT_EQ(Feed(d, {packed}), 0);
        EXPECT_EQ(rec.data, plain);
        EXPECT_EQ(rec.events, "BE");
    }
}

TEST_F(Lzma, EmptyInputEncodesHeaderAndEndMarker)
{
    const Bytes packed = OurEncode({});
    ASSERT_GT(packed.size(), 13u);
    for (int i = 5; i < 13; ++i)
        EXPECT_EQ(packed[i], 0) << i;
    Bytes out{1};
    EXPECT_TRUE(OurDecode(packed, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(Lzma, ChunkedStreamSplitAtEveryByte)
{
    const Bytes a = SampleData(900, 7), b = SampleData(1300, 9);
    Bytes stream = OurEncode(a);
    const Bytes second = XzCompress(b);
    stream.insert(stream.end(), second.begin(), second.end());
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Recorder rec;
        LZMAChunkedDecoder d(&rec);
        ASSERT_EQ(Feed(d, {Bytes(stream.begin(), stream.begin() + cut),
                           Bytes(stream.begin() + cut, stream.end())}),
                  0)
            << cut;
        ASSERT_EQ(rec.data, both) << cut;
        ASSERT_EQ(rec.events, "BEBE") << cut;
    }
}

TEST_F(Lzma, IncompleteHeaderIsLeftWithTheCaller)
{
    const Bytes packed = OurEncode(SampleData(100));
    Recorder rec;
    LZMAChunkedDecoder d(&rec);
    uint32 len = 12;
    EXPECT_EQ(d.Decode(packed.data(), len, false), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(rec.events.empty());
    len = static_cast<uint32>(packed.size());
    EXPECT_EQ(d.Decode(packed.data(), len, true), 0);
    EXPECT_GT(len, 13u);
    EXPECT_EQ(rec.events.substr(0, 1), "B");
}

TEST_F(Lzma, ListenerResultStopsDecoding)
{
    Recorder rec;
    rec.dataResult = 5;
    LZMAChunkedDecoder d(&rec);
    EXPECT_EQ(Feed(d, {OurEncode(SampleData(1000))}), 5);
}

TEST_F(Lzma, DamagedChunksAreDataErrors)
{
    const Bytes plain = SampleData(4000, 5);
    const Bytes good = OurEncode(plain);
    struct Case
    {
        const char* what;
        Bytes data;
    };
    std::vector<Case> cases;
    // The declared size is one more than the data holds: the end marker comes early.
    Bytes longer = good;
    longer[5] = static_cast<uint8>(longer[5] + 1);
    cases.push_back({"end marker before declared size", longer});
    // The body stops in the middle and no more input comes.
    cases.push_back({"truncated", Bytes(good.begin(), good.begin() + good.size() / 2)});
    Bytes garbage = good;
    for (size_t i = 20; i < garbage.size(); i += 3)
        garbage[i] ^= 0x5A;
    cases.push_back({"garbage", garbage});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        LZMAChunkedDecoder d(&rec);
        EXPECT_EQ(Feed(d, {c.data}), LZMAChunkedDecoder::KErrorData);
        Bytes out;
        EXPECT_FALSE(OurDecode(c.data, out));
    }
}

TEST_F(Lzma, HugeDictionaryInHeaderIsCapped)
{
    Bytes packed = OurEncode(SampleData(3000, 11));
    packed[1] = packed[2] = packed[3] = packed[4] = 0xFF; // 4 GiB - 1
    Recorder rec;
    LZMAChunkedDecoder d(&rec);
    EXPECT_EQ(Feed(d, {packed}), 0);
    EXPECT_EQ(rec.data, SampleData(3000, 11));
}

TEST_F(Lzma, SizedStreamStopsAtItsSize)
{
    const Bytes plain = SampleData(2000, 13);
    Bytes packed = OurEncode(plain);
    const Bytes tail = SampleData(64, 99); // not LZMA data: never looked at
    packed.insert(packed.end(), tail.begin(), tail.end());
    Bytes out;
    EXPECT_TRUE(OurDecode(packed, out));
    EXPECT_EQ(out, plain);
}

TEST_F(Lzma, DrainWithoutInput)
{
    const Bytes packed = OurEncode(SampleData(500, 17));
    Recorder rec;
    LZMAChunkedDecoder d(&rec);
    uint32 zero = 0;
    EXPECT_EQ(d.Decode(nullptr, zero, false), 0);
    EXPECT_EQ(Feed(d, {packed}), 0);
    EXPECT_EQ(rec.data, SampleData(500, 17));
    d.Reset();
    EXPECT_FALSE(d.InChunk());
}

} // namespace
