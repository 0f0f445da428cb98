// The memory stream: ownership, growth, the all-or-nothing and partial rules, copies.

#include "IOTestSupport.h"

#include "Platform/Strings/StringA.h"

using namespace zp;
using namespace zptest;

namespace {

class MemStreamTest : public PlatformTest
{
};

TEST_F(MemStreamTest, SeekPastTheEndGrowsAnOwnedStream)
{
    BinMem m;
    EXPECT_TRUE(m.Seek(10, SeekFromStart));
    EXPECT_EQ(m.GetSize(), 10);
    EXPECT_EQ(m.Tell(), 10);
    EXPECT_EQ(m.GetCapacity(), 1024u);
    EXPECT_FALSE(m.Seek(-11, SeekFromCurrent));
    EXPECT_FALSE(m.Seek(0, 3)); // bad origin
    EXPECT_EQ(Platform::GetThreadErrorInfo()->m_category, 9);
}

TEST_F(MemStreamTest, AttachedBlockTakesWhatFits)
{
    uint8 block[5] = {};
    BinMem m(block, 5, true);
    EXPECT_EQ(m.Write("12345678", 8), 5u);
    EXPECT_EQ(m.GetSize(), 5);

    BinMem n(block, 5, true);
    n.Seek(3, SeekFromStart);
    EXPECT_FALSE(n.Write(uint32(1))); // typed writes are all-or-nothing
    EXPECT_EQ(n.Tell(), 3);
    EXPECT_FALSE(n.Skip(3));
    EXPECT_EQ(n.Tell(), 3);
}

TEST_F(MemStreamTest, AttachedForReading)
{
    const uint8 data[] = {1, 2, 3};
    BinMem m(data, 3, false);
    EXPECT_EQ(m.GetSize(), 3);
    uint32 v;
    EXPECT_FALSE(m.Read(v));
    EXPECT_EQ(m.Tell(), 0);
    uint16 w;
    EXPECT_TRUE(m.Read(w));
    EXPECT_EQ(w, 0x0201);
}

TEST_F(MemStreamTest, SizeAndErase)
{
    BinMem m;
    m.Write("0123456789", 10);
    m.Seek(8, SeekFromStart);
    EXPECT_TRUE(m.SetSize(4));
    EXPECT_EQ(m.Tell(), 4);

    BinMem e;
    e.Write("0123456789", 10);
    EXPECT_EQ(e.Erase(8, 3), 2u);
    EXPECT_EQ(e.GetSize(), 8);
    EXPECT_EQ(e.Erase(1, 2), 2u);
    EXPECT_EQ(Content(e), B("034567"));
    EXPECT_EQ(e.Erase(6, 1), 0u);
    EXPECT_EQ(e.Tell(), 6);
}

TEST_F(MemStreamTest, CopyAndMove)
{
    BinMem src(0, 16);
    src.Write("abcde", 5);
    src.Seek(1, SeekFromStart);
    BinMem copy(src);
    EXPECT_EQ(Content(copy), B("abcde"));
    EXPECT_EQ(copy.Tell(), 5);
    EXPECT_EQ(copy.GetStep(), 16u);

    BinMem moved(std::move(src));
    EXPECT_EQ(Content(moved), B("abcde"));
    EXPECT_EQ(moved.Tell(), 1);
    EXPECT_EQ(moved.GetStep(), 1024u);
    EXPECT_FALSE(src.IsOpen());
    EXPECT_TRUE(src.IsOwned());
}

TEST_F(MemStreamTest, WriteBufferAndUnwrite)
{
    BinMem m;
    void* window = nullptr;
    EXPECT_EQ(m.GetWriteBuffer(&window, 0), 1024u);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(m.Unwrite(1000));
    EXPECT_EQ(m.GetSize(), 24);

    m.SeekStart();
    const void* read = nullptr;
    EXPECT_EQ(m.GetReadBuffer(&read, 0), 24u);
    EXPECT_EQ(read, m.GetData());
    EXPECT_EQ(m.Tell(), 24);
}

TEST_F(MemStreamTest, CreateKeepsAnOwnedBlock)
{
    BinMem m;
    ASSERT_TRUE(m.Create(100, false));
    EXPECT_EQ(m.GetSize(), 100);
    EXPECT_EQ(m.Tell(), 0);
    uint8* block = m.GetData();
    ASSERT_TRUE(m.Create(10, true));
    EXPECT_EQ(m.GetData(), block);
    EXPECT_EQ(m.GetSize(), 0);

    uint8 outside[4];
    BinMem a(outside, 4, true);
    ASSERT_TRUE(a.Create(8, false));
    EXPECT_TRUE(a.IsOwned());
    EXPECT_NE(a.GetData(), outside);
}

TEST_F(MemStreamTest, ResetZeroesContent)
{
    BinMem m;
    m.Write("abc", 3);
    m.Reset();
    EXPECT_EQ(Content(m), Bytes(3, 0));
    EXPECT_EQ(m.Tell(), 3);
}

TEST_F(MemStreamTest, CopyToAndFrom)
{
    BinMem src;
    src.Write("hello", 5);
    BinMem dst;
    EXPECT_TRUE(src.CopyTo(dst, 1, 2, 3));
    EXPECT_EQ(dst.GetSize(), 5);
    EXPECT_EQ(Bytes(dst.GetData() + 2, dst.GetData() + 5), B("ell"));
    EXPECT_EQ(src.Tell(), 4);
    EXPECT_FALSE(src.CopyTo(dst, 3, 0, 3)); // past the end
    EXPECT_EQ(Platform::GetThreadErrorInfo()->m_category, 9);

    BinMem into;
    EXPECT_TRUE(into.CopyFrom(src, 2, 0, 0));
    EXPECT_EQ(Content(into), B("llo"));
    EXPECT_EQ(into.Tell(), 3);

    uint8 tiny[2];
    BinMem small(tiny, 2, true);
    EXPECT_FALSE(src.CopyTo(small, 0, 0, 5)); // short write
}

TEST_F(MemStreamTest, Base64Forms)
{
    BinMem m;
    m.Write("abc", 3);
    EXPECT_EQ(m.ToBase64().Compare("YWJj"), 0);
    BinMem d;
    ASSERT_TRUE(d.FromBase64(StringA("YWJj")));
    EXPECT_EQ(Content(d), B("abc"));
    EXPECT_EQ(d.Tell(), 0);

    // Decoding after existing content: the content ends after the decoded bytes.
    BinMem p;
    p.Write("xy", 2);
    ASSERT_TRUE(p.DecodeBase64("YWI=", -1));
    EXPECT_EQ(Content(p), B("xyab"));
    EXPECT_EQ(p.Tell(), 4);
}

} // namespace
