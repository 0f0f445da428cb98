// The Stream interface: stored forms, counted strings, text scanning, the composite operations.
// Each behaviour runs on the memory stream and on a plain stream that keeps the base defaults.

#include "IOTestSupport.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

#include <functional>

using namespace zp;
using namespace zptest;

namespace {

enum Kind { Memory, Plain };

void PrintTo(Kind kind, std::ostream* os)
{
    *os << (kind == Memory ? "Memory" : "Plain");
}

class StreamTest : public PlatformTest, public ::testing::WithParamInterface<Kind>
{
protected:
    // The memory block goes back while the platform still exists.
    void TearDown() override
    {
        m_mem.Close();
        PlatformTest::TearDown();
    }
    Stream& S() { return GetParam() == Memory ? static_cast<Stream&>(m_mem) : m_plain; }
    Bytes Data() { return GetParam() == Memory ? Content(m_mem) : m_plain.m_data; }
    void Load(const Bytes& b)
    {
        S().Write(b.data(), b.size());
        S().SeekStart();
    }

    BinMem m_mem;
    PlainStream m_plain;
};

TEST_P(StreamTest, TypedValuesAreStoredLittleEndian)
{
    struct Case
    {
        const char* name;
        std::function<bool(Stream&)> write;
        Bytes stored;
        std::function<bool(Stream&)> readBack; // reads and compares with the written value
    };
    const Case cases[] = {
        {"uint8", [](Stream& s) { return s.Write(uint8(0xAB)); }, B({0xAB}),
         [](Stream& s) {
             uint8 v;
             return s.Read(v) && v == 0xAB;
         }},
        {"int8", [](Stream& s) { return s.Write(int8(-2)); }, B({0xFE}),
         [](Stream& s) {
             int8 v;
             return s.Read(v) && v == -2;
         }},
        {"char", [](Stream& s) { return s.Write('z'); }, B({'z'}),
         [](Stream& s) {
             char v;
             return s.Read(v) && v == 'z';
         }},
        {"uint16", [](Stream& s) { return s.Write(uint16(0x1234)); }, B({0x34, 0x12}),
         [](Stream& s) {
             uint16 v;
             return s.Read(v) && v == 0x1234;
         }},
        {"int16", [](Stream& s) { return s.Write(int16(-2)); }, B({0xFE, 0xFF}),
         [](Stream& s) {
             int16 v;
             return s.Read(v) && v == -2;
         }},
        {"uint32", [](Stream& s) { return s.Write(uint32(0x12345678)); },
         B({0x78, 0x56, 0x34, 0x12}),
         [](Stream& s) {
             uint32 v;
             return s.Read(v) && v == 0x12345678;
         }},
        {"int32", [](Stream& s) { return s.Write(int32(-1)); }, B({0xFF, 0xFF, 0xFF, 0xFF}),
         [](Stream& s) {
             int32 v;
             return s.Read(v) && v == -1;
         }},
        {"uint64", [](Stream& s) { return s.Write(uint64(0x0102030405060708ull)); },
         B({8, 7, 6, 5, 4, 3, 2, 1}),
         [](Stream& s) {
             uint64 v;
             return s.Read(v) && v == 0x0102030405060708ull;
         }},
        {"int64", [](Stream& s) { return s.Write(int64(-2)); },
         B({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](Stream& s) {
             int64 v;
             return s.Read(v) && v == -2;
         }},
        {"float", [](Stream& s) { return s.Write(1.0f); }, B({0, 0, 0x80, 0x3F}),
         [](Stream& s) {
             float v;
             return s.Read(v) && v == 1.0f;
         }},
        {"double", [](Stream& s) { return s.Write(-2.0); }, B({0, 0, 0, 0, 0, 0, 0, 0xC0}),
         [](Stream& s) {
             double v;
             return s.Read(v) && v == -2.0;
         }},
        {"StringA", [](Stream& s) { return s.Write(StringA("abc")); },
         B({3, 0, 0, 0, 'a', 'b', 'c'}),
         [](Stream& s) {
             StringA v;
             return s.Read(v) && v.Compare("abc") == 0;
         }},
        {"StringW", [](Stream& s) { return s.Write(StringW(u"ab")); },
         B({2, 0, 0, 0, 'a', 0, 'b', 0}),
         [](Stream& s) {
             StringW v;
             return s.Read(v) && v.Compare(u"ab") == 0;
         }},
        {"empty StringW", [](Stream& s) { return s.Write(StringW()); }, B({0, 0, 0, 0}),
         [](Stream& s) {
             StringW v(u"x");
             return s.Read(v) && v.GetLength() == 0;
         }},
        {"C string", [](Stream& s) { return s.Write("hi"); }, B({'h', 'i'}),
         [](Stream& s) {
             char v[2];
             return s.Read(v, 2) == 2 && v[0] == 'h';
         }},
        {"wide C string", [](Stream& s) { return s.Write(u"h"); }, B({'h', 0}),
         [](Stream& s) {
             uint16 v;
             return s.Read(v) && v == 'h';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S().SetSize(0);
        S().SeekStart();
        ASSERT_TRUE(c.write(S()));
        EXPECT_EQ(Data(), c.stored);
        S().SeekStart();
        EXPECT_TRUE(c.readBack(S()));
        EXPECT_TRUE(S().IsEOF());
    }
}

TEST_P(StreamTest, ShortTypedReadFails)
{
    Load(B({1, 2, 3}));
    uint32 v = 0;
    EXPECT_FALSE(S().Read(v));
    if (GetParam() == Memory) {
        EXPECT_EQ(S().Tell(), 0); // the memory stream does not move on a failed typed read
    }
}

TEST_P(StreamTest, StringCountBeyondDataFailsAfterTheCount)
{
    Load(B({5, 0, 0, 0, 'a', 'b'}));
    StringA s;
    EXPECT_FALSE(S().Read(s));
    EXPECT_EQ(s.GetLength(), 5u);
}

TEST_P(StreamTest, CountedTextIntoBufferRespectsItsCapacity)
{
    Load(B({3, 0, 0, 0, 'a', 'b', 'c', 3, 0, 0, 0, 'x', 'y', 'z'}));
    char big[4] = {'-', '-', '-', '-'};
    EXPECT_TRUE(S().ReadText(big, 4));
    EXPECT_STREQ(big, "abc");
    char small[3] = {'-', '-', '-'};
    EXPECT_FALSE(S().ReadText(small, 3)); // 3 characters and the 0 need 4
    EXPECT_EQ(std::string(small, 3), "---");

    S().SetSize(0);
    S().SeekStart();
    Load(B({2, 0, 0, 0, 'a', 0, 'b', 0}));
    wchar16 wide[3] = {};
    EXPECT_TRUE(S().ReadText(wide, 3));
    EXPECT_EQ(std::u16string(wide), u"ab");
}

TEST_P(StreamTest, ReadUntilStopsOnTheDelimiter)
{
    Load(B("a,b"));
    StringA out;
    bool found = false;
    EXPECT_EQ(S().ReadUntil(out, ",", &found), 1u);
    EXPECT_TRUE(found);
    EXPECT_EQ(out.Compare("a"), 0);
    EXPECT_EQ(S().Tell(), 1);
}

TEST_P(StreamTest, ReadUntilZeroByteCountsOnlyForShortSets)
{
    Bytes data = B({'a', 0, 'b', '\n'});
    Load(data);
    StringA out;
    bool found = false;
    EXPECT_EQ(S().ReadUntil(out, "\r\n", &found), 1u);
    EXPECT_TRUE(found);
    EXPECT_EQ(S().Tell(), 1);

    S().SeekStart();
    out.SetLength(0);
    EXPECT_EQ(S().ReadUntil(out, "\r\n;", &found), 3u);
    EXPECT_EQ(S().Tell(), 3);
}

TEST_P(StreamTest, ReadUntilAcrossChunks)
{
    std::string text(300, 'x');
    text += ';';
    Load(B(text));
    StringA out;
    bool found = false;
    EXPECT_EQ(S().ReadUntil(out, ";", &found), 300u);
    EXPECT_TRUE(found);
    EXPECT_EQ(out.GetLength(), 300u);
    EXPECT_EQ(S().Tell(), 300);
}

TEST_P(StreamTest, ReadLineWithEveryLineEnd)
{
    Load(B("\r\n\r\nline\r\nlf\ncr\rlast"));
    StringA out;
    const char* expected[] = {"line", "lf", "cr", "last"};
    for (const char* e : expected) {
        ASSERT_TRUE(S().ReadLine(out));
        EXPECT_EQ(out.Compare(e), 0) << e;
    }
    EXPECT_FALSE(S().ReadLine(out));
}

TEST_P(StreamTest, ReadLineWide)
{
    const char16_t text[] = u"\r\none\ntwo\r\n";
    Load(Bytes(reinterpret_cast<const uint8*>(text),
               reinterpret_cast<const uint8*>(text) + sizeof(text) - 2));
    StringW out;
    ASSERT_TRUE(S().ReadLine(out));
    EXPECT_EQ(out.Compare(u"one"), 0);
    ASSERT_TRUE(S().ReadLine(out));
    EXPECT_EQ(out.Compare(u"two"), 0);
    EXPECT_FALSE(S().ReadLine(out));
}

TEST_P(StreamTest, ReadFullLineLeavesAnUnterminatedLine)
{
    Load(B("first\nlast"));
    StringA out;
    EXPECT_TRUE(S().ReadFullLine(out));
    EXPECT_EQ(out.Compare("first"), 0);
    EXPECT_FALSE(S().ReadFullLine(out));
    EXPECT_EQ(out.Compare("last"), 0);
    EXPECT_EQ(S().Tell(), 6);
}

TEST_P(StreamTest, SkipToCharsStandsOnTheCharacter)
{
    Load(B("abc;d"));
    EXPECT_TRUE(S().SkipToChars(";"));
    EXPECT_EQ(S().Tell(), 3);
    S().Seek(4, SeekFromStart);
    EXPECT_FALSE(S().SkipToChars(";"));
}

TEST_P(StreamTest, GrowAndUnwrite)
{
    Load(B({1, 2, 3, 4, 5}));
    EXPECT_TRUE(S().Grow(0));
    EXPECT_EQ(S().Tell(), 5);
    EXPECT_EQ(S().GetSize(), 5);
    EXPECT_TRUE(S().Grow(3));
    EXPECT_EQ(S().GetSize(), 8);
    EXPECT_EQ(S().Tell(), 8);
    EXPECT_EQ(Data()[7], 0);
    EXPECT_TRUE(S().Unwrite(2));
    EXPECT_EQ(S().GetSize(), 6);
}

TEST_P(StreamTest, OrderedTransfers)
{
    uint8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(S().WriteOrdered(data, 4, 2, 0), 4u);
    EXPECT_EQ(Data(), B({1, 2, 3, 4}));
    EXPECT_EQ(data[0], 1); // the caller's buffer is untouched
    EXPECT_EQ(S().WriteOrdered(data, 4, 2, 1), 4u);
    EXPECT_EQ(Data(), B({1, 2, 3, 4, 2, 1, 4, 3}));
    EXPECT_EQ(data[0], 2); // reversed in place
    S().SeekStart();
    uint8 back[4];
    EXPECT_EQ(S().ReadOrdered(back, 4, 4, 1), 4u);
    EXPECT_EQ(Bytes(back, back + 4), B({4, 3, 2, 1}));
}

TEST_P(StreamTest, WritePaddedAppendsZeros)
{
    Load(B({9}));
    const uint8 abc[] = {'a', 'b', 'c'};
    ASSERT_TRUE(S().WritePadded(10, abc, 3));
    EXPECT_EQ(Data(), B({9, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(S().WritePadded(200000, abc, 3));
    Bytes d = Data();
    ASSERT_EQ(d.size(), 11u + 200000u);
    EXPECT_EQ(Bytes(d.begin() + 11, d.begin() + 14), B("abc"));
    EXPECT_TRUE(std::all_of(d.begin() + 14, d.end(), [](uint8 b) { return b == 0; }));

    // Long data goes out in whole 512-byte units first; the tail and the padding follow.
    Bytes big(0x20000 + 700, 0x5A);
    S().SetSize(0);
    ASSERT_TRUE(S().WritePadded(big.size() + 5, big.data(), big.size()));
    d = Data();
    ASSERT_EQ(d.size(), big.size() + 5);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), d.begin()));
    EXPECT_EQ(Bytes(d.end() - 5, d.end()), Bytes(5, 0));
}

TEST_P(StreamTest, ComparisonKeepsPositions)
{
    Load(B("same"));
    S().Seek(2, SeekFromStart);
    BinMem other;
    other.Write("same", 4);
    other.Seek(1, SeekFromStart);
    EXPECT_TRUE(S() == other);
    EXPECT_EQ(S().Tell(), 2);
    EXPECT_EQ(other.Tell(), 1);
    other.Write(uint8('!'));
    EXPECT_TRUE(S() != other);
    PlainStream differs(B("sane"));
    EXPECT_FALSE(CompareStreams(S(), differs));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamTest, ::testing::Values(Memory, Plain),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             return i.param == Memory ? "Memory" : "Plain";
                         });

class StreamBaseTest : public PlatformTest
{
};

TEST_F(StreamBaseTest, CompareEmptyAndDifferentSizes)
{
    BinMem a, b;
    EXPECT_TRUE(CompareStreams(a, b));
    PlainStream p, q;
    EXPECT_TRUE(CompareStreams(p, q));
    PlainStream longer(B("ab"));
    EXPECT_FALSE(CompareStreams(p, longer));
    EXPECT_EQ(longer.Tell(), 0); // sizes differ: nothing read
}

TEST_F(StreamBaseTest, CompareStopsOnAStreamThatDeliversNothing)
{
    PlainStream a(B("ab")), b(B("ab"));
    a.m_readChunk = 0; // a failing device: not at its end, yet every read gives 0 bytes
    b.m_readChunk = 0;
    EXPECT_FALSE(CompareStreams(a, b));
}

TEST_F(StreamBaseTest, ShortWritesFailCompositeOperations)
{
    PlainStream full;
    full.m_writeLimit = 3;
    EXPECT_FALSE(full.Write(uint32(7)));
    full.m_written = 0;
    full.m_data.clear();
    full.m_pos = 0;
    EXPECT_FALSE(full.Write(StringA("abc"))); // the count takes 4 bytes
    full.m_written = 0;
    full.m_data.clear();
    full.m_pos = 0;
    const uint8 abc[] = {'a', 'b', 'c'};
    EXPECT_FALSE(full.WritePadded(10, abc, 3));
}

TEST_F(StreamBaseTest, ScratchBufferTakesTheThreadBufferFirst)
{
    ScratchBuffer half(1024);
    ASSERT_NE(half.Get(), nullptr);
    EXPECT_FALSE(half.FromHeap());
    ScratchBuffer other(1024); // the other half
    ASSERT_NE(other.Get(), nullptr);
    EXPECT_FALSE(other.FromHeap());
    ScratchBuffer third(1024); // both halves lent: the heap
    ASSERT_NE(third.Get(), nullptr);
    EXPECT_TRUE(third.FromHeap());
    ScratchBuffer huge(64u << 20);
    EXPECT_TRUE(huge.Get() == nullptr || huge.FromHeap());
}

} // namespace
