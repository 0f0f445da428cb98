#include "Engine/Sdk/Online/PointQueryBodies.h"

#include "Platform/Strings/DString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(zp::BinMem& mem)
{
    std::string out;
    mem.SeekStart();
    uint8_t b = 0;
    for (int64_t i = 0; i < mem.GetSize() && mem.Read(b); ++i)
        out += static_cast<char>(b);
    return out;
}

std::string S(const char* bytes, size_t n) { return std::string(bytes, n); }

// A language field: its tag, the length and the code's text form.
std::string Lang(const char* tag, const zp::TLanguageCode& code)
{
    zp::StringA text;
    code.GetString(text);
    return std::string(tag) + static_cast<char>(text.GetLength()) + text.GetPtr();
}

TEST(PointQueryBodies, ContourBodyListsEveryContour)
{
    zp::vector<uint32_t> low, high;
    zp::vector<uint8_t> flags;
    low.push_back(5);
    high.push_back(1);
    flags.push_back(1);
    low.push_back(0x80);
    high.push_back(0);
    flags.push_back(0);
    zp::BinMem body;
    ASSERT_TRUE(http::BuildContourBody(-1, low, high, flags, body));
    EXPECT_EQ(S("\x03"
                "\x10\xff\xff\xff\xff\x0f" // map version -1: five bytes
                "\x18\x04"
                "\x42\x06\x08\x01\x10\x05\x18\x01"
                "\x42\x07\x08\x00\x10\x80\x01\x18\x00"
                "\x04",
                27),
              Bytes(body));

    flags.pop_back();
    zp::BinMem refused;
    EXPECT_FALSE(http::BuildContourBody(1, low, high, flags, refused));
}

TEST(PointQueryBodies, NodeDetailsOfALabelledPoint)
{
    const zp::TLanguageCode eng("eng");
    zp::BinMem body;
    ASSERT_TRUE(http::BuildNodeDetailsBody(3, u"Ab", -2, 300, false, eng, zp::TLanguageCode(), body));
    EXPECT_EQ(S("\x03"
                "\x10\x03"
                "\x18\x09"
                "\x20\xfe\xff\xff\xff\x0f"
                "\x28\xac\x02"
                "\x32\x02"
                "Ab"
                "\x58\x02",
                20) +
                  Lang("\xa2\x01", eng) + "\x04",
              Bytes(body));

    zp::BinMem noText;
    ASSERT_TRUE(http::BuildNodeDetailsBody(3, u"", 1, 1, true, zp::TLanguageCode(),
                                           zp::TLanguageCode(), noText));
    EXPECT_EQ(S("\x03\x10\x03\x18\x09\x20\x01\x28\x01\x58\x01\x04", 12), Bytes(noText));
}

TEST(PointQueryBodies, PoiDetailsSendTheSecondWordKeyTwice)
{
    http::TPoiKeys keys;
    keys.m_Byte = 7;
    keys.m_Word1 = 1;
    keys.m_Word2 = 300;
    keys.m_Dword1 = 2;
    keys.m_Dword2 = 3;
    zp::BinMem body;
    ASSERT_TRUE(http::BuildPoiDetailsBody(9, 10, 20, keys, zp::TLanguageCode(),
                                          zp::TLanguageCode("deu"), body));
    EXPECT_EQ(S("\x03"
                "\x10\x09"
                "\x18\x08"
                "\x20\x0a"
                "\x28\x14"
                "\x60\x07"
                "\x68\x01"
                "\x70\xac\x02"
                "\x78\x02"
                "\x80\x01\x03"
                "\x88\x01\xd8\x04",
                25) +
                  Lang("\xaa\x01", zp::TLanguageCode("deu")) + "\x04",
              Bytes(body));
}

} // namespace
