// URL, percent, hexadecimal and Base64 codecs, CRC-32 and the small helpers.

#include "IOTestSupport.h"

#include "Platform/IO/Encodings.h"
#include "Platform/Internet/UrlEncoding.h"
#include "Platform/Strings/StringA.h"

#include <cstring>
#include <string>

using namespace zp;
using namespace zptest;

namespace {

class EncodingsTest : public PlatformTest
{
};

struct UrlCase
{
    std::string in;
    int32 room;
    std::string out;
    int32 consumed;
};

TEST_F(EncodingsTest, UrlEncode)
{
    const UrlCase cases[] = {
        {"a b+c", 64, "a%20b%2Bc", 5},
        {"a b+c", 3, "a", 1}, // the escape does not fit
        {"\xC3", 64, "%C3", 1},
        {"/?=&", 64, "/?=&", 4},
        {std::string("\0\x7F\"%<>\\^`{|}", 12), 64, "%00%7F%22%25%3C%3E%5C%5E%60%7B%7C%7D", 12},
        {"!#$&'()*,-.:;@[]_~", 64, "!#$&'()*,-.:;@[]_~", 18},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.in);
        char out[64];
        int32 size = c.room;
        EXPECT_EQ(UrlEncode(out, c.in.data(), &size, static_cast<int32>(c.in.size())), c.consumed);
        EXPECT_EQ(std::string(out, size), c.out);
    }
    int32 size = 0;
    char out[4];
    EXPECT_EQ(UrlEncode(out, "a", &size, 1), 0);
    size = 4;
    EXPECT_EQ(UrlEncode(nullptr, "a", &size, 1), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(EncodingsTest, UrlDecode)
{
    const UrlCase cases[] = {
        {"a+b%41", 64, "a bA", 6}, {"%G1", 64, "", 0}, // invalid digit: stops (reported)
        {"ab%4", 64, "ab", 2}, // a '%' without two characters inside the input stops
        {"ab%", 64, "ab", 2},      {"%41%42", 1, "A", 3}, // output full
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.in);
        char out[64];
        int32 size = c.room;
        EXPECT_EQ(UrlDecode(out, c.in.data(), &size, static_cast<int32>(c.in.size())), c.consumed);
        EXPECT_EQ(std::string(out, size), c.out);
    }
}

TEST_F(EncodingsTest, UrlDecodeReportsAnInvalidDigit)
{
    char out[8];
    int32 size = 8;
    UrlDecode(out, "%G1", &size, 3);
    bool reported = false;
    for (const CapturedLine& line : CapturedLines())
        reported |= line.text.find("RUNTIME ASSERTION") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(EncodingsTest, PercentCodecs)
{
    uint8 out[16];
    EXPECT_EQ(PercentEncode(out, 16, reinterpret_cast<const uint8*>("a-b"), 3), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "a%2db");
    const uint8 e9 = 0xE9;
    EXPECT_EQ(PercentEncode(out, 16, &e9, 1), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "%e9");
    EXPECT_EQ(PercentEncode(out, 3, reinterpret_cast<const uint8*>("ab-"), 3), 2u);

    StringA s("x");
    EXPECT_TRUE(AppendPercentEncoded(s, "a b", 0));
    EXPECT_EQ(s.Compare("xa%20b"), 0);

    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a%2db", "a-b"}, {"a+b", "a+b"}, {"%e9", "\xE9"}, {"ab%2", "ab"}, {"ab%", "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[16];
        uint32 n = PercentDecode(buf, 16, c.in, std::strlen(c.in));
        EXPECT_EQ(std::string(buf, n), c.out);
        StringA a;
        EXPECT_TRUE(AppendPercentDecoded(a, c.in, 0));
        EXPECT_EQ(a.Compare(c.out), 0);
    }
    char two[2];
    EXPECT_EQ(PercentDecode(two, 2, "abc", 3), 2u);

    TextA<4> fixed;
    EXPECT_FALSE(AppendPercentEncoded(fixed, "a b", 0)); // does not fit: unchanged
    EXPECT_EQ(fixed.GetLength(), 0u);
}

TEST_F(EncodingsTest, Hex)
{
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('g'), 0);
    const uint8 data[] = {0x01, 0xAB, 0xFF};
    char out[7];
    HexEncode(data, 3, out, 7);
    EXPECT_STREQ(out, "01ABFF");
    HexEncode(data, 3, out, 6); // two digits and the terminator must fit
    EXPECT_STREQ(out, "01AB");
    HexEncode(nullptr, 3, out, 6);
    EXPECT_STREQ(out, "");
}

TEST_F(EncodingsTest, Base64Rfc4648Vectors)
{
    struct Case
    {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        uint32 n = static_cast<uint32>(std::strlen(c.plain));
        char out[32];
        uint32 written = Base64Encode(out, sizeof(out), c.plain, n);
        EXPECT_EQ(std::string(out, written), c.encoded);
        uint8 back[32];
        uint32 e = static_cast<uint32>(std::strlen(c.encoded));
        uint32 got = Base64Decode(back, sizeof(back), c.encoded, e);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), got), c.plain);

        StringA s;
        EXPECT_TRUE(EncodeBase64(s, c.plain, n));
        EXPECT_EQ(s.Compare(c.encoded), 0);
        StringA d;
        EXPECT_TRUE(DecodeBase64(d, c.encoded, -1));
        EXPECT_EQ(d.Compare(c.plain), 0);
    }
}

TEST_F(EncodingsTest, Base64Sizes)
{
    EXPECT_EQ(Base64EncodedSize(3), 8u);
    EXPECT_EQ(Base64DecodedSize(4), 6u);
    char out[8];
    EXPECT_EQ(Base64Encode(out, 7, "abc", 3), 0xFFFFFFFFu);
    EXPECT_EQ(out[0], 0);
    uint8 bytes[8];
    EXPECT_EQ(Base64Decode(bytes, 5, "YWJj", 4), 0xFFFFFFFFu);
    EXPECT_EQ(Base64Decode(bytes, 5, "YWI=", 4), 2u); // padding does not count
    EXPECT_EQ(Base64Value('+'), 62u);
    EXPECT_EQ(Base64Value('*'), uint32('*'));
}

TEST_F(EncodingsTest, Crc32)
{
    EXPECT_EQ(Crc32("123456789", 9, 0), 0xCBF43926u);
    uint32 part = Crc32("1234", 4, 0);
    EXPECT_EQ(Crc32("56789", 5, part), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 5, 7), 7u);

    BinMem m;
    m.Write("xxxxx123456789", 14);
    m.Seek(5, SeekFromStart);
    EXPECT_EQ(StreamCrc32(m, 0), 0xCBF43926u);
    EXPECT_EQ(m.Tell(), 5);

    Bytes big(25000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8>(i * 7);
    PlainStream plain(big);
    plain.Seek(5, SeekFromStart);
    EXPECT_EQ(StreamCrc32(plain, 0), Crc32(big.data() + 5, static_cast<int32>(big.size() - 5), 0));
    EXPECT_EQ(plain.Tell(), 5);
}

TEST_F(EncodingsTest, SmallHelpers)
{
    EXPECT_EQ(DigitsValue("ASDB1"), 1u);
    EXPECT_EQ(DigitsValue("a1b2"), 12u);
    EXPECT_EQ(DigitsValue("none"), 0u);
    const uint8 a[] = {0xF0, 0x0F}, b[] = {0xFF, 0xFF};
    uint8 x[2];
    XorBuffers(x, a, b, 2);
    EXPECT_EQ(x[0], 0x0F);
    EXPECT_EQ(x[1], 0xF0);
    const uint32 words[] = {1, 2, 4};
    EXPECT_EQ(XorFold32(words, 3), 7u);
    EXPECT_EQ(XorFold32(words, 0), 0u);
}

} // namespace
