// MD5 digest: the RFC 1321 test suite, incremental updates, line-end conversion.

#include "PlatformFixture.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/MD5.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace zp;

namespace {

std::string Hex(const MD5& md5)
{
    char hex[33];
    md5.GetHexDigest(hex);
    return hex;
}

std::string Digest(const std::string& text)
{
    MD5 md5;
    md5.Update(text.data(), static_cast<uint32>(text.size()));
    md5.Final();
    return Hex(md5);
}

using MD5Test = zptest::PlatformTest;

} // namespace

TEST(MD5Digest, Rfc1321Suite)
{
    const struct
    {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.text), c.hex) << '"' << c.text << '"';
}

TEST(MD5Digest, UpdatesInPiecesAndAfterFinal)
{
    MD5 md5;
    md5.Update("a", 1);
    md5.Update("bc", 2);
    char hex[33];
    md5.GetHexDigest(hex);
    EXPECT_STREQ(hex, ""); // not finished yet
    uint8 raw[16];
    EXPECT_FALSE(md5.GetDigest(raw));
    md5.Final();
    EXPECT_EQ(Hex(md5), "900150983cd24fb0d6963f7d28e17f72");
    md5.Update("x", 1);
    md5.Final();
    EXPECT_EQ(Hex(md5), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_TRUE(md5.GetDigest(raw));
    EXPECT_EQ(raw[0], 0x90);

    // Lengths around the padding boundary, byte by byte against one update.
    std::string text;
    for (int n = 0; n < 130; ++n) {
        MD5 bytewise;
        for (char ch : text)
            bytewise.Update(&ch, 1);
        bytewise.Final();
        ASSERT_EQ(Hex(bytewise), Digest(text)) << n;
        text += static_cast<char>('a' + n % 26);
    }
}

TEST_F(MD5Test, RawDigestIntoStringKeepsAllBytes)
{
    // The digest of the empty message has a 0 byte at index 5: the bytes after it must be there.
    MD5 md5;
    StringA raw;
    md5.GetDigest(raw); // finishes the context
    EXPECT_TRUE(md5.IsFinished());
    ASSERT_GE(raw.GetMaxSize(), 17u);
    EXPECT_EQ(std::memcmp(raw.GetPtr(), "\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04", 8), 0);
    EXPECT_EQ(static_cast<uint8>(raw.GetPtr()[15]), 0x7e);
}

TEST_F(MD5Test, FilesAndLineEnds)
{
    char path[] = "/tmp/tarvune-md5-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "a\r\nb", 4), 4);
    close(fd);

    MD5 converted;
    ASSERT_TRUE(converted.UpdateFromPath(StringW(path), true));
    converted.Final();
    EXPECT_EQ(Hex(converted), Digest("a\nb"));

    MD5 plain(std::fopen(path, "rb")); // the constructor reads, finishes and closes
    EXPECT_EQ(Hex(plain), Digest("a\r\nb"));

    MD5 fromFile;
    fromFile.UpdateFromFile(std::fopen(path, "rb"), true);
    fromFile.Final();
    EXPECT_EQ(Hex(fromFile), Digest("a\nb"));
    unlink(path);

    MD5 missing;
    EXPECT_FALSE(missing.UpdateFromPath(StringW("/tmp/no-such-dir/none.bin"), false));
}
