// The public data buffer: copies, resizes and their failures (left empty), Base64 both ways (and
// against Qt's codec), the engine's hand-over from memory streams, and the client wrapper's
// copy-on-write over the process-wide empty buffer.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/DataBufferImpl.h"

#include "tev/IDataBuffer.h"
#include "tev/StdString.h"

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_base.h"

#include <QByteArray>

#include <cstring>
#include <random>
#include <string>

namespace {

using tevImpl::CDataBuffer;

std::string Bytes(const tev::IDataBuffer& b)
{
    return b.GetSize() ? std::string(reinterpret_cast<const char*>(b.GetConstData()), b.GetSize())
                       : std::string();
}

bool RefuseLarge(zp::uint64 bytes)
{
    return bytes >= 1000;
}

class DataBufferTest : public enginetest::SdkTest
{
protected:
    void TearDown() override
    {
        zp::SetStlAllocFailHook(nullptr);
        enginetest::SdkTest::TearDown();
    }
};

TEST_F(DataBufferTest, SetDataCopiesOrEmpties)
{
    const char bytes[] = "abcdef";
    const struct
    {
        const char* name;
        const void* data;
        uint32_t length;
        std::string expected;
    } cases[] = {
        {"copy", bytes, 6, "abcdef"},
        {"null data", nullptr, 5, ""},
        {"length 0", bytes, 0, ""},
    };
    for (const auto& c : cases) {
        CDataBuffer buffer("xyz", 3);
        EXPECT_EQ(buffer.SetData(c.data, c.length), 0) << c.name;
        EXPECT_EQ(Bytes(buffer), c.expected) << c.name;
        EXPECT_EQ(buffer.GetConstData() == nullptr, c.expected.empty()) << c.name;
    }
    // A copy, not a view: the caller's bytes may change afterwards.
    char mutableBytes[] = "123";
    CDataBuffer buffer;
    ASSERT_EQ(buffer.SetData(mutableBytes, 3), 0);
    mutableBytes[0] = 'X';
    EXPECT_EQ(Bytes(buffer), "123");
}

TEST_F(DataBufferTest, SetDataFromItsOwnBytes)
{
    CDataBuffer buffer("0123456789", 10);
    ASSERT_EQ(buffer.SetData(buffer.GetData() + 2, 3), 0); // shrinks over its own block
    EXPECT_EQ(Bytes(buffer), "234");
    std::string big(4096, 'q');
    CDataBuffer grown(big.data(), 4);
    ASSERT_EQ(grown.SetData(grown.GetData(), 4), 0);
    EXPECT_EQ(Bytes(grown), "qqqq");
}

TEST_F(DataBufferTest, ResizeKeepsTheLeadingBytes)
{
    const struct
    {
        int32_t size;
        int32_t code;
        std::string expected; // the first bytes, or all of them for shrinks
        uint32_t newSize;
    } cases[] = {
        {4, 0, "0123", 4},
        {0, 0, "", 0},
        {10, 0, "0123456789", 10},
        {20, 0, "0123456789", 20},
        {-1, tev::KInvalidInput, "0123456789", 10},
    };
    for (const auto& c : cases) {
        CDataBuffer buffer("0123456789", 10);
        EXPECT_EQ(buffer.Resize(c.size), c.code) << c.size;
        EXPECT_EQ(buffer.GetSize(), c.newSize) << c.size;
        EXPECT_EQ(Bytes(buffer).substr(0, c.expected.size()), c.expected) << c.size;
        EXPECT_EQ(buffer.GetConstData() == nullptr, c.newSize == 0) << c.size;
    }
}

TEST_F(DataBufferTest, MemoryExhaustionLeavesTheBufferEmpty)
{
    std::string big(2000, 'b');
    CDataBuffer buffer("abc", 3);
    zp::SetStlAllocFailHook(RefuseLarge);
    EXPECT_EQ(buffer.SetData(big.data(), 2000), tev::KNoMemory);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetConstData(), nullptr);

    ASSERT_EQ(buffer.SetData("abc", 3), 0);
    EXPECT_EQ(buffer.Resize(5000), tev::KNoMemory);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetConstData(), nullptr);

    CDataBuffer constructed(big.data(), 2000);
    EXPECT_EQ(constructed.GetSize(), 0u);
    EXPECT_EQ(constructed.GetConstData(), nullptr);
}

TEST_F(DataBufferTest, Base64BothWays)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string("\0\xFF\xFE\x01", 4), "AP/+AQ=="},
        {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
    };
    for (const auto& c : cases) {
        CDataBuffer buffer(c.bytes.data(), c.bytes.size());
        tev::StdString text(u"stale", -1);
        ASSERT_EQ(buffer.ToBase64(text), 0);
        EXPECT_EQ(text.ToUtf8(0, -1), c.text) << c.text;

        CDataBuffer back("old", 3);
        ASSERT_EQ(back.FromBase64(text), 0) << c.text;
        EXPECT_EQ(Bytes(back), c.bytes) << c.text;
    }
}

// Random buffers against Qt's own Base64 codec: the same text, and the bytes back.
TEST_F(DataBufferTest, Base64AgreesWithQt)
{
    std::mt19937 random(20261218);
    for (int i = 0; i < 1000; ++i) {
        QByteArray bytes(int(random() % 300), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random());
        CDataBuffer buffer(bytes.constData(), zp::uint64(bytes.size()));
        tev::StdString text;
        ASSERT_EQ(buffer.ToBase64(text), 0);
        const std::string expected = bytes.toBase64().toStdString();
        ASSERT_EQ(text.ToUtf8(0, -1), expected) << i;
        CDataBuffer back;
        ASSERT_EQ(back.FromBase64(text), 0);
        ASSERT_EQ(Bytes(back), bytes.toStdString()) << i;
    }
}

TEST_F(DataBufferTest, TakeOverHandsTheBlockOverWithoutACopy)
{
    CDataBuffer buffer("old", 3);
    {
        zp::BinMem stream;
        ASSERT_EQ(stream.Write("hello", 5), 5u);
        const zp::uint8* block = stream.GetData();
        ASSERT_EQ(buffer.TakeOver(stream), 0);
        EXPECT_EQ(buffer.GetConstData(), block);
        EXPECT_EQ(stream.GetSize(), 0);
        EXPECT_EQ(stream.GetData(), nullptr);
    } // the stream's destruction must not free the bytes (ASan would see it below)
    EXPECT_EQ(Bytes(buffer), "hello");

    // An attached stream never owned its bytes: they are copied and stay the caller's.
    char external[] = "world";
    zp::BinMem attached(external, 5, false);
    ASSERT_EQ(buffer.TakeOver(attached), 0);
    EXPECT_NE(buffer.GetConstData(), reinterpret_cast<zp::uint8*>(external));
    EXPECT_EQ(Bytes(buffer), "world");

    zp::BinMem empty;
    ASSERT_EQ(buffer.TakeOver(empty), 0);
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST_F(DataBufferTest, StreamsReadAndCopyTheBytes)
{
    CDataBuffer buffer;
    zp::BinMem source;
    ASSERT_EQ(source.Write("stream", 6), 6u);
    ASSERT_EQ(buffer.Assign(source), 0);
    EXPECT_EQ(Bytes(buffer), "stream");
    EXPECT_EQ(source.GetSize(), 6); // unchanged
    EXPECT_NE(buffer.GetConstData(), source.GetData());

    zp::BinMem reader;
    buffer.AttachStream(reader);
    EXPECT_EQ(reader.GetData(), buffer.GetConstData());
    EXPECT_EQ(reader.GetSize(), 6);
    EXPECT_EQ(reader.Tell(), 0);
    EXPECT_FALSE(reader.IsOwned());

    zp::BinMem target;
    ASSERT_EQ(target.Write("<", 1), 1u);
    EXPECT_TRUE(buffer.CopyTo(target));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target.GetData()), size_t(target.GetSize())),
              "<stream");

    CDataBuffer copy;
    ASSERT_EQ(copy.CopyFrom(buffer), 0);
    EXPECT_EQ(Bytes(copy), "stream");
}

TEST_F(DataBufferTest, TheSdkMakesEmptyBuffers)
{
    tev::IDataBuffer* out = nullptr;
    ASSERT_EQ(m_sdk->CreateDataBuffer(out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSize(), 0u);
    EXPECT_EQ(out->GetRefCount(), 1);
    out->Release();

    tevImpl::SetFactoryFailHook([](std::size_t) { return true; });
    EXPECT_EQ(m_sdk->CreateDataBuffer(out), tev::KNoMemory);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DataBufferTest, TheClientWrapperCopiesOnWrite)
{
    tev::DataBuffer a;
    ASSERT_NE(a.GetImpl(), nullptr);
    EXPECT_TRUE(a.IsDefault());
    ASSERT_EQ(a.SetData("abc", 3), 0);
    EXPECT_FALSE(a.IsDefault());
    tev::IDataBuffer* empty = tev::GetEmptyDataBuffer();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSize(), 0u); // the default was never written
    empty->Release();

    tev::DataBuffer b = a; // shares
    EXPECT_EQ(b.GetImpl(), a.GetImpl());
    ASSERT_EQ(b.SetData("xy", 2), 0); // detaches first
    EXPECT_NE(b.GetImpl(), a.GetImpl());
    EXPECT_EQ(Bytes(*a.GetImpl()), "abc");
    EXPECT_EQ(Bytes(*b.GetImpl()), "xy");
}

} // namespace
