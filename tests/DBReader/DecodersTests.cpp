// Bit decoders of area and link records, Huffman tables and lane patterns, against the byte
// examples of their formats.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

#include <random>

using namespace dbtest;

namespace {

using Decoders = zptest::PlatformTest;

TBitSpan Span(const BitWriter& b)
{
    return TBitSpan(b.b.data(), b.b.size());
}

TEST_F(Decoders, ExpGolombOrderThree)
{
    CAreasDecoder d;
    ASSERT_TRUE(d.Init(3, 4));
    EXPECT_EQ(d.GetEntryCount(), 5u);
    EXPECT_EQ(d.GetEntry(2, 0), 24u); // base 2^3 (2^2 - 1)
    EXPECT_EQ(d.GetEntry(2, 3), 4u);  // P + 1 bits
    struct Case
    {
        std::vector<int> bits;
        bool ok;
        uint32 value;
    } cases[] = {
        {{0, 1, 0, 1}, true, 5},
        {{1, 0, 0, 0, 0, 0}, true, 8},
        {{1, 1, 0, 1, 1, 1, 1, 1}, true, 24 + 31},
        {{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0}, // a prefix of four ones
        {{0, 1, 0}, false, 0},                               // ends inside the value
    };
    for (const Case& c : cases) {
        BitWriter b;
        for (int bit : c.bits)
            b.Bit(static_cast<uint32>(bit));
        TBitSpan span(b.b.data(), b.b.size());
        span.m_LimitBits = c.bits.size();
        uint64 pos = 0;
        uint32 v = 0;
        EXPECT_EQ(d.ReadValue(span, pos, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(pos, c.bits.size());
        }
    }
    EXPECT_FALSE(CAreasDecoder().Init(1, 4));
    EXPECT_FALSE(CAreasDecoder().Init(3, 1));
}

TEST_F(Decoders, SignInTheLowestBit)
{
    const uint64 codes[] = {0, 1, 2, 3, 4, 7};
    const int32 values[] = {0, 0, 1, -1, 2, -3};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(SignFromLowestBit(codes[i]), values[i]);
    CLinksDecoder d;
    ASSERT_TRUE(d.Init(3, 4, 8, 16, 5));
    BitWriter b;
    b.Field(7 << 1, 4); // prefix 0, then 7 (-3)
    uint64 pos = 0;
    int32 v = 0;
    ASSERT_TRUE(d.ReadSigned(Span(b), pos, true, v));
    EXPECT_EQ(v, -3);
    EXPECT_EQ(d.GetExtra(), 5);
}

TEST_F(Decoders, LinkVarintsAndCoordinates)
{
    CLinksDecoder d;
    ASSERT_TRUE(d.Init(3, 4, 8, 16, 0));
    const uint8 two[] = {0x03, 0x02}, one[] = {0xFE}, endless[] = {0x01, 0x01};
    uint64 pos = 0;
    uint32 v = 0;
    ASSERT_TRUE(d.ReadVarint(TBitSpan(two, 2), pos, v));
    EXPECT_EQ(v, 129u);
    pos = 0;
    ASSERT_TRUE(d.ReadVarint(TBitSpan(one, 1), pos, v));
    EXPECT_EQ(v, 127u);
    pos = 0;
    EXPECT_FALSE(d.ReadVarint(TBitSpan(endless, 2), pos, v));
    uint16 v16 = 0;
    const uint8 big[] = {0x01, 0x01, 0x08}; // 2^16
    pos = 0;
    EXPECT_FALSE(d.ReadVarint16(TBitSpan(big, 3), pos, v16));
    // Coordinates: selector 0 = A (8) bits, 1 = B (16) bits.
    BitWriter c;
    c.Bit(0).Field(200, 8).Bit(1).Field(40000, 16);
    pos = 0;
    ASSERT_TRUE(d.ReadCoordinate(Span(c), pos, v));
    EXPECT_EQ(v, 200u);
    ASSERT_TRUE(d.ReadCoordinate(Span(c), pos, v));
    EXPECT_EQ(v, 40000u);
    EXPECT_FALSE(d.ReadCoordinate(Span(c), pos, v));
}

// Words of a byte array, 8 bytes at a time; fails past the end.
struct ArrayWords : IWordSource
{
    const Bytes& bytes;
    size_t next = 0;
    explicit ArrayWords(const Bytes& b) : bytes(b) {}
    bool LoadWord(uint64& word) override
    {
        if (next >= bytes.size())
            return false;
        word = 0;
        for (size_t i = 0; i < 8; ++i)
            if (next + i < bytes.size())
                word |= uint64(bytes[next + i]) << (8 * i);
        next += 8;
        return true;
    }
};

TEST_F(Decoders, WordSourceVariantsAgreeWithSpans)
{
    CLinksDecoder d;
    ASSERT_TRUE(d.Init(3, 4, 8, 16, 0));
    // Fields that straddle word borders at several starting offsets.
    for (uint32 offset : {0u, 3u, 57u, 63u}) {
        SCOPED_TRACE(offset);
        BitWriter b;
        b.Field(0, offset);
        b.Field(0x03, 8).Field(0x02, 8); // varint 129
        b.Field(0x1F << 3 | 0x3, 8);     // Golomb: 1, 1, 0, then 31: 55
        b.Bit(1).Field(40000, 16);       // coordinate, B bits
        b.Field(0xAB, 8);                // a byte
        b.Field(7 << 1, 4);              // signed -3
        while (b.b.size() % 8)
            b.Bit(0);
        TBitSpan span(b.b.data(), b.b.size());
        ArrayWords words(b.b);
        uint64 pos = offset, word = 0;
        uint32 wpos = 0, skipped = 0, a = 0, w = 0;
        for (uint32 i = 0; i < offset; ++i)
            ASSERT_TRUE(d.ReadBit(word, wpos, words, skipped));
        ASSERT_TRUE(d.ReadVarint(span, pos, a));
        ASSERT_TRUE(d.ReadVarint(word, wpos, words, w));
        EXPECT_EQ(a, 129u);
        EXPECT_EQ(w, 129u);
        ASSERT_TRUE(d.ReadValue(word, wpos, words, w));
        EXPECT_EQ(w, 55u);
        ASSERT_TRUE(d.ReadCoordinate(word, wpos, words, w));
        EXPECT_EQ(w, 40000u);
        uint8 byte = 0;
        ASSERT_TRUE(d.ReadByte(word, wpos, words, byte));
        EXPECT_EQ(byte, 0xAB);
        int32 v = 0;
        ASSERT_TRUE(d.ReadSigned(word, wpos, words, true, v));
        EXPECT_EQ(v, -3);
        // Past the last word the source fails and so does the read.
        while (wpos % 64)
            ASSERT_TRUE(d.ReadBit(word, wpos, words, skipped));
        EXPECT_FALSE(d.ReadBit(word, wpos, words, skipped));
    }
}

TEST_F(Decoders, PolylineWithSecondOrderPrediction)
{
    CLinksDecoder d;
    ASSERT_TRUE(d.Init(3, 4, 8, 16, 0));
    BitWriter b;
    b.Bit(0).Field(10, 8).Bit(0).Field(10, 8); // (10, 10)
    // codes below 8: the prefix bit 0, then three bits
    b.Field(4 << 1, 4).Field(2 << 1, 4); // +2, +1
    b.Field(0, 4).Field(1 << 1, 4);      // corrections 0 (codes 0 and 1)
    zp::WgsPoint p[4];
    uint64 pos = 0;
    ASSERT_TRUE(d.DecodePolyline(p, 3, Span(b), pos));
    EXPECT_EQ(p[1], (zp::WgsPoint{12, 11}));
    EXPECT_EQ(p[2], (zp::WgsPoint{14, 12}));
    pos = 0;
    EXPECT_FALSE(d.DecodePolyline(p, 4, Span(b), pos));
    // Running deltas of the areas decoder.
    CAreasDecoder a;
    ASSERT_TRUE(a.Init(3, 4));
    BitWriter r;
    r.Field(4 << 1, 4).Field(3 << 1, 4).Field(4 << 1, 4).Field(4 << 1, 4);
    int32 x = 100, y = 100;
    zp::WgsPoint q;
    pos = 0;
    ASSERT_TRUE(a.ReadPoint(Span(r), pos, x, y, q));
    EXPECT_EQ(q, (zp::WgsPoint{102, 99}));
    ASSERT_TRUE(a.ReadPoint(Span(r), pos, x, y, q));
    EXPECT_EQ(q, (zp::WgsPoint{104, 101}));
}

TEST_F(Decoders, PFor)
{
    CAreasDecoder_PFor p;
    EXPECT_FALSE(p.SetParams(16, 0));
    EXPECT_FALSE(p.SetParams(65, 8));
    EXPECT_FALSE(p.SetParams(0, 8));
    ASSERT_TRUE(p.SetParams(16, 8));
    uint64 exceptions[8];
    // Block 1: w = m = 4, values 3, 5, 0...; block 2: w = 2, m = 5, one exception at 1.
    BitWriter b;
    b.Field(3, 4).Field(3, 4);
    for (uint32 v : {3, 5, 0, 0, 0, 0, 0, 0})
        b.Field(v, 4);
    b.Field(1, 4).Field(4, 4).Field(1, 3).Field(1, 3).Field(7, 3);
    for (uint32 v : {1, 2, 3, 0, 0, 0, 0, 0})
        b.Field(v, 2);
    EXPECT_FALSE(p.Start(Span(b), exceptions, 63));
    ASSERT_TRUE(p.Start(Span(b), exceptions, 64));
    EXPECT_EQ(p.NextValue(), 3u);
    EXPECT_EQ(p.NextValue(), 5u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.NextValue(), 0u);
    EXPECT_EQ(p.NextValue(), 1u);
    EXPECT_EQ(p.NextValue(), (7u << 2) | 2u);
    EXPECT_EQ(p.NextValue(), 3u);
    EXPECT_EQ(p.GetBytesUsed(), static_cast<uint32>((b.n - 10 - 1) / 8 + 1));

    // An exception index at or beyond S: the header is invalid, values are all ones, and a
    // varint stops there instead of running on.
    BitWriter bad;
    bad.Field(0, 4).Field(1, 4).Field(1, 3).Field(7, 3).Field(1, 1);
    BitWriter badIndex;
    badIndex.Field(0, 4).Field(1, 4).Field(1, 3).Field(0, 3).Field(1, 1);
    CAreasDecoder_PFor q;
    ASSERT_TRUE(q.SetParams(16, 5));
    EXPECT_FALSE(q.Start(Span(badIndex), exceptions, 64) && q.Failed());
    ASSERT_FALSE(q.Start(Span(bad), exceptions, 64));
    EXPECT_EQ(q.NextValue(), ~0ull);
    EXPECT_EQ(q.ReadVarint(), ~0ull);
    EXPECT_TRUE(q.Failed());
}

TEST_F(Decoders, PForVarintsAndBytesUsed)
{
    CAreasDecoder_PFor p;
    ASSERT_TRUE(p.SetParams(4, 8)); // 3 payload bits per value, bit 3 = more
    uint64 exceptions[8];
    BitWriter b;
    b.Field(3, 2).Field(3, 2); // w = m = 4
    // 13 = 101 101b: groups 5 | more, 1; then -2 as code 5 (sign in the lowest bit)
    for (uint32 v : {5u | 8u, 1u, 5u, 0u, 0u, 0u, 0u, 0u})
        b.Field(v, 4);
    ASSERT_TRUE(p.Start(Span(b), exceptions, 64));
    EXPECT_EQ(p.GetBytesUsed(), 1u);
    EXPECT_EQ(p.ReadVarint(), 13u);
    EXPECT_EQ(p.ReadSigned(10), 8);
    // A stream that never stops continuing fails instead of reading on.
    BitWriter endless;
    endless.Field(3, 2).Field(3, 2);
    for (int i = 0; i < 8 * 4; ++i)
        endless.Field(15, 4);
    ASSERT_TRUE(p.Start(Span(endless), exceptions, 64));
    EXPECT_EQ(p.ReadVarint(), ~0ull);
    EXPECT_TRUE(p.Failed());
}

TEST_F(Decoders, HuffmanTables)
{
    THuffmanTable t;
    Bytes stored = Writer().U16(1).U16(2).U16(1).U16(2).U16(7).U16(9).b;
    ASSERT_TRUE(t.Load(stored.data(), stored.size()));
    EXPECT_FALSE(THuffmanTable().Load(stored.data(), stored.size() - 1));
    BitWriter b;
    b.Bit(0).Bit(1);
    uint64 pos = 0;
    uint16 s = 0;
    ASSERT_TRUE(t.Decode(Span(b), pos, s));
    EXPECT_EQ(s, 7);
    ASSERT_TRUE(t.Decode(Span(b), pos, s));
    EXPECT_EQ(s, 9);
    EXPECT_EQ(pos, 2u);
    THuffmanTable single;
    Bytes one = Writer().U16(0).U16(1).U16(4).b;
    ASSERT_TRUE(single.Load(one.data(), one.size()));
    pos = 0;
    ASSERT_TRUE(single.Decode(TBitSpan(), pos, s));
    EXPECT_EQ(s, 4);
    EXPECT_EQ(pos, 0u);
    // A zero increment would never leave the node.
    THuffmanTable loop;
    Bytes looping = Writer().U16(1).U16(2).U16(0).U16(0).U16(7).U16(9).b;
    ASSERT_TRUE(loop.Load(looping.data(), looping.size()));
    pos = 0;
    EXPECT_FALSE(loop.Decode(Span(b), pos, s));
}

// The one-word read of a prefix code against the bit-by-bit one, for orders and class counts
// from the smallest to ones whose codes no longer fit a word, over random streams with runs of
// ones; values, positions and failures must agree.
TEST_F(Decoders, ExpGolombWordReadMatchesBitRead)
{
    struct TExposed : CLinksDecoder
    {
        using CExpGolombDecoder::ReadValueSlow;
    };
    const uint16 shapes[][2] = {{2, 2},   {2, 3},   {3, 4},  {2, 16},  {5, 8},
                                {10, 20}, {20, 30}, {27, 2}, {30, 40}, {60, 3}};
    std::mt19937 rng(20261218);
    uint64 fastReads = 0;
    for (const auto& shape : shapes) {
        TExposed d;
        ASSERT_TRUE(d.Init(shape[0], shape[1], 8, 16, 0));
        for (int stream = 0; stream < 200; ++stream) {
            Bytes data(16 + rng() % 48);
            const uint32 ones = 1 + rng() % 8; // of 8 bits set on average: long prefixes too
            for (uint8& byte : data) {
                uint32 v = 0;
                for (int b = 0; b < 8; ++b)
                    v |= (rng() % 8 < ones ? 1u : 0u) << b;
                byte = static_cast<uint8>(v);
            }
            const TBitSpan span(data.data(), data.size());
            uint64 fast = rng() % 16, slow = fast;
            for (;;) {
                uint32 v1 = 0xDEAD, v2 = 0xDEAD;
                const bool far = span.m_LimitBits >= 72 && fast <= span.m_LimitBits - 72;
                const bool ok1 = d.ReadValue(span, fast, v1);
                const bool ok2 = d.ReadValueSlow(span, slow, v2);
                ASSERT_EQ(ok1, ok2) << shape[0] << "/" << shape[1] << " stream " << stream;
                ASSERT_EQ(fast, slow) << shape[0] << "/" << shape[1] << " stream " << stream;
                ASSERT_EQ(v1, v2) << shape[0] << "/" << shape[1] << " stream " << stream;
                fastReads += far;
                if (!ok1)
                    break;
            }
            // skipping a run of codes ends where reading them one by one does
            for (int run = 0; run < 4; ++run) {
                const uint64 start = rng() % span.m_LimitBits;
                const uint32 count = rng() % 24;
                uint64 skipped = start, read = start;
                bool readOk = true;
                for (uint32 i = 0; i < count && readOk; ++i) {
                    uint32 v = 0;
                    readOk = d.ReadValueSlow(span, read, v);
                }
                ASSERT_EQ(d.SkipValues(span, skipped, count), readOk)
                    << shape[0] << "/" << shape[1] << " stream " << stream << " run " << run;
                ASSERT_EQ(skipped, read) << shape[0] << "/" << shape[1] << " stream " << stream;
            }
        }
    }
    EXPECT_GT(fastReads, 10000u);
    CLinksDecoder none; // never built: every read fails, on the word path too
    Bytes zeros(16, 0);
    uint64 pos = 0;
    uint32 v = 0;
    EXPECT_FALSE(none.ReadValue(TBitSpan(zeros.data(), zeros.size()), pos, v));
}

// The lookup decode against the bit walk: random tables (valid, with zero increments and with
// cells past the end) over random streams, limits and start bits; results, positions and
// failures must agree.
TEST_F(Decoders, HuffmanLookupMatchesBitWalk)
{
    std::mt19937 rng(20261218);
    auto below = [&rng](uint32 n) { return static_cast<uint32>(rng() % n); };
    uint64 walks = 0, symbols = 0;
    for (int table = 0; table < 300; ++table) {
        const uint32 a = 1 + below(table % 3 == 0 ? 4 : 60);
        const uint32 b = 1 + below(64);
        Writer w;
        w.U16(static_cast<uint16>(a)).U16(static_cast<uint16>(b));
        const int kind = table % 4; // 0: small steps, 1: some zeros, 2: some too large, 3: deep
        for (uint32 i = 0; i < 2 * a; ++i) {
            uint32 step = kind == 3 ? 1 + below(2) : 1 + below(3);
            if (kind == 1 && below(16) == 0)
                step = 0;
            if (kind == 2 && below(16) == 0)
                step = below(0x10000);
            w.U16(static_cast<uint16>(step));
        }
        for (uint32 i = 0; i < b; ++i)
            w.U16(static_cast<uint16>(rng()));
        THuffmanTable t;
        ASSERT_TRUE(t.Load(w.b.data(), w.b.size()));
        for (int stream = 0; stream < 60; ++stream) {
            Bytes data(below(9));
            for (uint8& byte : data)
                byte = static_cast<uint8>(rng());
            TBitSpan span(data.data(), data.size());
            if (!data.empty() && below(2))
                span.m_LimitBits -= below(8); // a limit inside the last byte
            uint64 fast = span.m_LimitBits ? below(static_cast<uint32>(span.m_LimitBits) + 1) : 0;
            uint64 slow = fast;
            for (int n = 0; n < 12; ++n) {
                uint16 s1 = 0xABCD, s2 = 0xABCD;
                const bool ok1 = t.Decode(span, fast, s1);
                const bool ok2 = t.DecodeByBits(span, slow, s2);
                ASSERT_EQ(ok1, ok2) << "table " << table << " stream " << stream << " read " << n;
                ASSERT_EQ(fast, slow) << "table " << table << " stream " << stream;
                ASSERT_EQ(s1, s2) << "table " << table << " stream " << stream;
                ++walks;
                symbols += ok1;
                if (!ok1)
                    break;
            }
        }
    }
    EXPECT_GT(symbols, walks / 4); // most walks decode a symbol
    EXPECT_LT(symbols, walks);     // and some fail
}

TEST_F(Decoders, LanePatterns)
{
    struct Case
    {
        const char* name;
        Bytes data;
        bool ok;
    } cases[] = {
        {"empty", {}, true},
        {"ten bytes", Bytes(10, 0), true},
        {"three zero counts", Bytes(12, 0), true},
        {"one extra byte", Bytes(13, 0), false},
        {"count past the end", Writer().U32(0).U32(5).U32(0).b, false},
        {"text without its end", Writer().U32(1).Raw("AB").b, false},
        {"short count", Bytes(11, 0), false},
    };
    for (const Case& c : cases) {
        CLanePatterns p;
        zptest::ClearCapture();
        EXPECT_EQ(p.Load(c.data.data(), static_cast<uint32>(c.data.size())), c.ok) << c.name;
        EXPECT_EQ(zptest::LinesWith("Corrupt lane patterns section").size(), c.ok ? 0u : 1u)
            << c.name;
    }
    Bytes full = Writer()
                     .U32(2)
                     .Raw("AB")
                     .U8(0)
                     .Raw("C")
                     .U8(0)
                     .U32(1)
                     .U16(3)
                     .U16(1)
                     .U16(0)
                     .U32(2)
                     .U16(3)
                     .U16(1)
                     .U16(0)
                     .U16(0)
                     .b;
    CLanePatterns p;
    ASSERT_TRUE(p.Load(full.data(), static_cast<uint32>(full.size())));
    uint16 length = 0;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetText(1, length)), 2), "AB");
    EXPECT_EQ(length, 2);
    p.GetText(2, length);
    EXPECT_EQ(length, 1);
    uint32 count = 0;
    const zp::int16* first = p.GetFirstList(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[1], 0);
    const zp::int16* second = p.GetSecondList(1, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(second[0], 3);
    EXPECT_EQ(second[1], 1);
    p.GetSecondList(2, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(p.GetSecondList(3, count), nullptr);
    EXPECT_EQ(p.GetText(0, length), nullptr);
}

} // namespace
