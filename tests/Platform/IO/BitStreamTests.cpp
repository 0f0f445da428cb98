// Bit streams, compact integers and varints at their boundaries.

#include "IOTestSupport.h"

#include "Platform/IO/BitStream.h"

using namespace zp;
using namespace zptest;

namespace {

class BitStreamTest : public PlatformTest
{
};

struct CompactCase
{
    int32 value;
    bool isSigned;
    Bytes stored; // empty: refused
};

TEST_F(BitStreamTest, CompactInt32)
{
    const CompactCase cases[] = {
        {0, false, B({0x00})},
        {63, false, B({0xFC})},
        {64, false, B({0x01, 0x01})},
        {16383, false, B({0xFD, 0xFF})},
        {16384, false, B({0x02, 0x00, 0x01})},
        {(1 << 30) - 1, false, B({0xFF, 0xFF, 0xFF, 0xFF})},
        {1 << 30, false, Bytes()},
        {-1, true, B({0xFC})},
        {-32, true, B({0x80})},
        {31, true, B({0x7C})},
        {-33, true, B({0x7D, 0xFF})},
        {32, true, B({0x81, 0x00})},
        {(1 << 29) - 1, true, B({0xFF, 0xFF, 0xFF, 0x7F})},
        {-(1 << 29), true, B({0x03, 0x00, 0x00, 0x80})},
        {1 << 29, true, Bytes()},
    };
    for (const CompactCase& c : cases) {
        SCOPED_TRACE(c.value);
        BinMem direct;
        EXPECT_EQ(WriteCompactInt32(direct, c.value, c.isSigned), !c.stored.empty());
        EXPECT_EQ(Content(direct), c.stored);

        BinMem viaBits;
        {
            BitStream w(viaBits, false);
            EXPECT_EQ(w.WriteCompactInt32(c.value, c.isSigned), !c.stored.empty());
        }
        EXPECT_EQ(Content(viaBits), c.stored);
        if (c.stored.empty())
            continue;

        direct.SeekStart();
        int32 back = 12345;
        EXPECT_TRUE(ReadCompactInt32(direct, &back, c.isSigned));
        EXPECT_EQ(back, c.value);
        viaBits.SeekStart();
        BitStream r(viaBits, true);
        back = 12345;
        EXPECT_TRUE(r.ReadCompactInt32(&back, c.isSigned));
        EXPECT_EQ(back, c.value);
        direct.SeekStart();
        EXPECT_TRUE(SkipCompactInt32(direct));
        EXPECT_TRUE(direct.IsEOF());
    }
}

TEST_F(BitStreamTest, CompactInt16)
{
    const CompactCase cases[] = {
        {127, false, B({0xFE})},         {128, false, B({0x01, 0x01})},
        {32767, false, B({0xFF, 0xFF})}, {32768, false, Bytes()},
        {-1, true, B({0xFE})},           {-64, true, B({0x80})},
        {-65, true, B({0x7F, 0xFF})},    {16383, true, B({0xFF, 0x7F})},
        {16384, true, Bytes()},
    };
    for (const CompactCase& c : cases) {
        SCOPED_TRACE(c.value);
        BinMem direct;
        EXPECT_EQ(WriteCompactInt16(direct, c.value, c.isSigned), !c.stored.empty());
        EXPECT_EQ(Content(direct), c.stored);
        BinMem viaBits;
        {
            BitStream w(viaBits, false);
            EXPECT_EQ(w.WriteCompactInt16(c.value, c.isSigned), !c.stored.empty());
        }
        EXPECT_EQ(Content(viaBits), c.stored);
        if (c.stored.empty())
            continue;
        direct.SeekStart();
        int16 back = 0;
        EXPECT_TRUE(ReadCompactInt16(direct, &back, c.isSigned));
        EXPECT_EQ(back, c.value);
        BitStream r(viaBits, true);
        viaBits.SeekStart();
        EXPECT_TRUE(r.ReadCompactInt16(&back, c.isSigned));
        EXPECT_EQ(back, c.value);
        direct.SeekStart();
        EXPECT_TRUE(SkipCompactInt16(direct));
        EXPECT_TRUE(direct.IsEOF());
    }
    BinMem truncated;
    truncated.Write(uint8(0x01));
    truncated.SeekStart();
    int16 v;
    EXPECT_FALSE(ReadCompactInt16(truncated, &v, false));
}

TEST_F(BitStreamTest, CompactSizeClasses)
{
    EXPECT_EQ(CompactSize(63, 2, false), 0);
    EXPECT_EQ(CompactSize(64, 2, false), 1);
    EXPECT_EQ(CompactSize((1 << 22) - 1, 2, false), 2);
    EXPECT_EQ(CompactSize(1 << 22, 2, false), 3);
    EXPECT_EQ(CompactSize(-1, 2, false), -1); // compared as unsigned
    EXPECT_EQ(CompactSize(-32, 2, true), 0);
    EXPECT_EQ(CompactSize(-(1 << 21) - 1, 2, true), 3);
}

TEST_F(BitStreamTest, VarintsAndZigZag)
{
    uint8 v300[] = {0xAC, 0x02};
    uint32 out = 0;
    EXPECT_EQ(DecodeVarUInt32(v300, &out), 2u);
    EXPECT_EQ(out, 300u);
    EXPECT_EQ(ZigZagEncode32(-1), 1u);
    EXPECT_EQ(ZigZagEncode32(1), 2u);
    EXPECT_EQ(ZigZagDecode32(0xFFFFFFFFu), INT32_MIN);
    EXPECT_EQ(ZigZagEncode16(-32768), 0xFFFFu);
    EXPECT_EQ(ZigZagDecode64(3), -2);

    uint8 max32[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_EQ(DecodeVarUInt32(max32, &out), 5u);
    EXPECT_EQ(out, 0xFFFFFFFFu);
    uint8 overlong[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    EXPECT_EQ(DecodeVarUInt32(overlong, &out), 0u);
    uint8 max64[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    uint64 out64 = 0;
    EXPECT_EQ(DecodeVarUInt64(max64, &out64), 10u);
    EXPECT_EQ(out64, ~uint64(0));
    uint8 overlong64[11] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    EXPECT_EQ(DecodeVarUInt64(overlong64, &out64), 0u);
    EXPECT_EQ(DecodeVarUInt32(v300, &out, v300 + 1), 0u); // runs past the end given
}

TEST_F(BitStreamTest, BitVarintsRoundTripAtAnyBitPosition)
{
    const uint32 values[] = {0, 1, 127, 128, 300, 16383, 16384, 0xFFFFFFFFu};
    for (uint32 v : values) {
        SCOPED_TRACE(v);
        BinMem m;
        {
            BitStream w(m, false);
            w.WriteBit(true);
            w.WriteBit(false);
            w.WriteBit(true);
            EXPECT_TRUE(w.WriteBitVarUInt32(v));
            EXPECT_TRUE(w.WriteBitVarSInt32(-static_cast<int32>(v & 0x7FFFFFFF)));
            EXPECT_TRUE(w.WriteBitVarUInt16(static_cast<uint16>(v)));
            EXPECT_TRUE(w.WriteBitVarSInt16(static_cast<int16>(v)));
        }
        m.SeekStart();
        BitStream r(m, true);
        uint8 bits[1];
        EXPECT_TRUE(r.ReadBits(bits, 3));
        EXPECT_EQ(bits[0], 5);
        uint32 u = 0;
        int32 s = 0;
        uint16 u16 = 0;
        int16 s16 = 0;
        EXPECT_TRUE(r.ReadBitVarUInt32(&u));
        EXPECT_TRUE(r.ReadBitVarSInt32(&s));
        EXPECT_TRUE(r.ReadBitVarUInt16(&u16));
        EXPECT_TRUE(r.ReadBitVarSInt16(&s16));
        EXPECT_EQ(u, v);
        EXPECT_EQ(s, -static_cast<int32>(v & 0x7FFFFFFF));
        EXPECT_EQ(u16, static_cast<uint16>(v));
        EXPECT_EQ(s16, static_cast<int16>(v));
    }
}

TEST_F(BitStreamTest, ByteAlignedVarintsAndOverlongInput)
{
    BinMem m;
    m.Write(B({0xAC, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).data(), 9);
    m.SeekStart();
    BitStream r(m, true);
    uint32 u;
    int32 s;
    EXPECT_TRUE(r.ReadVarUInt32(&u));
    EXPECT_EQ(u, 300u);
    EXPECT_TRUE(r.ReadVarSInt32(&s));
    EXPECT_EQ(s, -2);
    EXPECT_FALSE(r.ReadVarUInt32(&u)); // six bytes for a 32-bit value

    BinMem m16;
    m16.Write(B({0xFF, 0xFF, 0xFF, 0x01}).data(), 4);
    m16.SeekStart();
    BitStream r16(m16, true);
    uint16 v16;
    EXPECT_FALSE(r16.ReadVarUInt16(&v16));
}

TEST_F(BitStreamTest, BitsThenBytes)
{
    BinMem m;
    {
        BitStream w(m, false);
        EXPECT_TRUE(w.WriteBit(true));
        EXPECT_TRUE(w.WriteBit(false));
        EXPECT_TRUE(w.WriteBit(true));
        uint8 dummy;
        EXPECT_FALSE(w.ReadBit(&dummy)); // wrong mode
    }
    EXPECT_EQ(Content(m), B({0x05}));

    BinMem in;
    in.Write(B({0xFF, 0x42}).data(), 2);
    in.SeekStart();
    BitStream r(in, true);
    uint8 bit;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(r.ReadBit(&bit));
    EXPECT_NE(bit, 0);
    uint8 byte;
    EXPECT_TRUE(r.ReadByte(&byte));
    EXPECT_EQ(byte, 0x42);
    EXPECT_FALSE(r.ReadByte(&byte));
    EXPECT_FALSE(r.WriteBit(true));
}

TEST_F(BitStreamTest, WriteBitsPacksFromBitZero)
{
    BinMem m;
    {
        BitStream w(m, false);
        const uint8 data[] = {0xA5, 0x01};
        EXPECT_TRUE(w.WriteBits(data, 9));
        EXPECT_TRUE(w.WriteBytes("Z", 1)); // the partial byte goes first
    }
    EXPECT_EQ(Content(m), B({0xA5, 0x01, 'Z'}));
}

TEST_F(BitStreamTest, BufferedWriterAndReader)
{
    BinMem m;
    m.Write(uint8(7));
    uint8 buffer[16];
    {
        BitStream w(m, false, buffer, sizeof(buffer));
        Bytes ten(10, 0x11);
        EXPECT_TRUE(w.WriteBytes(ten.data(), ten.size()));
        EXPECT_EQ(w.Tell(), m.Tell() + 10);
        EXPECT_EQ(m.GetSize(), 1); // nothing written yet
        Bytes more(20, 0x22);
        EXPECT_TRUE(w.WriteBytes(more.data(), more.size()));
        EXPECT_EQ(w.Tell(), 31);
    }
    EXPECT_EQ(m.GetSize(), 31);

    m.Seek(1, SeekFromStart);
    BitStream r(m, true, buffer, 8);
    uint8 out[12];
    EXPECT_TRUE(r.ReadBytes(out, 12));
    EXPECT_EQ(out[9], 0x11);
    EXPECT_EQ(out[10], 0x22);
    EXPECT_EQ(r.Tell(), 13);
    EXPECT_TRUE(r.SkipBytes(5));
    EXPECT_EQ(r.Tell(), 18);
    EXPECT_TRUE(r.ReturnUnread());
    EXPECT_EQ(m.Tell(), 18);
}

TEST_F(BitStreamTest, WriterFailsOnAFullStream)
{
    PlainStream full;
    full.m_writeLimit = 1;
    BitStream w(full, false);
    EXPECT_TRUE(w.WriteBytes("a", 1));
    EXPECT_FALSE(w.WriteCompactInt32(0, false));
}

} // namespace
