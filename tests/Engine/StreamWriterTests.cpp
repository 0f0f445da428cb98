// The stream writer's bytes over three streams (ordinary memory, one that hands out one-byte
// windows, one that refuses after a budget), and message framing of TStreamContext.

#include "../Platform/Utils/PlatformFixture.h"

#include "Engine/ApiImpl/StreamWriter.h"

#include <climits>
#include <functional>
#include <vector>

using namespace zp;

namespace {

class StreamWriterTest : public zptest::PlatformTest
{
};

// Hands out windows of one byte only.
class TinyWindows : public BinMem
{
public:
    uint64 GetWriteBuffer(void** window, uint64) override
    {
        return BinMem::GetWriteBuffer(window, 1);
    }
};

// Gives one-byte windows until its budget is spent, then refuses.
class Refusing : public BinMem
{
public:
    explicit Refusing(int budget) : m_budget(budget) {}
    uint64 GetWriteBuffer(void** window, uint64) override
    {
        if (m_budget-- <= 0)
            return 0;
        return BinMem::GetWriteBuffer(window, 1);
    }

private:
    int m_budget;
};

std::vector<uint8> Bytes(BinMem& m)
{
    std::vector<uint8> out(size_t(m.GetSize()));
    m.SeekStart();
    m.Read(out.data(), out.size());
    return out;
}

TEST_F(StreamWriterTest, ByteVectors)
{
    struct Case
    {
        const char* what;
        std::function<bool(StreamWriter&)> write;
        std::vector<uint8> bytes;
    };
    const Case cases[] = {
        {"0", [](StreamWriter& w) { return w.WriteVarUInt32(0); }, {0x00}},
        {"300", [](StreamWriter& w) { return w.WriteVarUInt32(300); }, {0xAC, 0x02}},
        {"max 64",
         [](StreamWriter& w) { return w.WriteVarUInt64(UINT64_MAX); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"8-bit 200", [](StreamWriter& w) { return w.WriteVarUInt8(200); }, {0xC8, 0x01}},
        {"zigzag INT_MIN",
         [](StreamWriter& w) { return w.WriteVarUInt32(ZigZag32(INT_MIN)); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"zigzag -1", [](StreamWriter& w) { return w.WriteVarUInt32(ZigZag32(-1)); }, {0x01}},
        {"empty text", [](StreamWriter& w) { return w.WriteStringA(""); }, {0x00}},
        {"text", [](StreamWriter& w) { return w.WriteStringA("ab"); }, {0x02, 'a', 'b'}},
    };
    EXPECT_EQ(ZigZag32(INT_MIN), 4294967295u);
    for (const Case& c : cases) {
        BinMem plain;
        TinyWindows tiny;
        for (BinMem* stream : {static_cast<BinMem*>(&plain), static_cast<BinMem*>(&tiny)}) {
            {
                StreamWriter writer(stream);
                EXPECT_TRUE(c.write(writer)) << c.what;
            } // the destructor commits: the unfilled window goes back
            EXPECT_EQ(Bytes(*stream), c.bytes) << c.what;
        }
    }
}

TEST_F(StreamWriterTest, RefusalInTheMiddleOfAVarint)
{
    Refusing stream(1);
    {
        StreamWriter writer(&stream);
        EXPECT_FALSE(writer.WriteVarUInt32(300));
    }
    EXPECT_EQ(Bytes(stream), std::vector<uint8>{0xAC}); // what was placed stays
    StreamWriter none;
    EXPECT_FALSE(none.WriteVarUInt32(1));
}

TEST_F(StreamWriterTest, CopyStream)
{
    BinMem source;
    source.Write("abcdef", 6);
    BinMem target;
    StreamWriter writer(&target);
    EXPECT_TRUE(writer.WriteStream(source));
    EXPECT_TRUE(writer.CopyStream(source, 0));
    EXPECT_FALSE(writer.CopyStream(source, 7)); // the source runs short
    writer.Commit();
    const std::vector<uint8> expected{6,   'a', 'b', 'c', 'd', 'e', 'f',
                                      'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(Bytes(target), expected);
}

TEST_F(StreamWriterTest, MessageFraming)
{
    shared_ptr<Stream> empty(new BinMem());
    {
        TStreamContext top(empty);
        TStreamContext nested(top, 5);
        EXPECT_TRUE(nested.Finish()); // an empty nested message leaves no trace
        EXPECT_TRUE(top.Finish());
    }
    EXPECT_EQ(Bytes(static_cast<BinMem&>(*empty)), (std::vector<uint8>{0x03, 0x04}));

    shared_ptr<Stream> out(new TinyWindows());
    {
        TStreamContext top(out);
        EXPECT_TRUE(top.WriteVarintField(1, 150));
        {
            TStreamContext nested(top, 2);
            EXPECT_TRUE(nested.WriteSignedField(1, -2));
            EXPECT_TRUE(nested.WriteTextField(3, "hi"));
        } // finished by its destructor
        EXPECT_TRUE(top.WriteFixed64Field(4, 0x0102030405060708ull));
        EXPECT_TRUE(top.Finish());
    }
    const std::vector<uint8> expected{0x03, 0x08, 0x96, 0x01, 0x12, 0x06, 0x08, 0x03,
                                      0x1A, 0x02, 'h',  'i',  0x21, 0x08, 0x07, 0x06,
                                      0x05, 0x04, 0x03, 0x02, 0x01, 0x04};
    EXPECT_EQ(Bytes(static_cast<BinMem&>(*out)), expected);
}

TEST_F(StreamWriterTest, FailedMessageReportsFalse)
{
    shared_ptr<Stream> out(new Refusing(2));
    TStreamContext top(out);
    EXPECT_FALSE(top.WriteVarintField(1, 300)); // 3 bytes, 2 windows
    EXPECT_FALSE(top.Finish());
}

} // namespace
