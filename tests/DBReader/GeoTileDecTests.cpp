// Geo tile messages: features encoded with the platform's StructEncoder (one group per feature)
// and decoded into a TGeoTileDec; the overlay tile buffer's parts by format version.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBReader/GeoTileDec.h"
#include "Platform/Internet/StructEncoder.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using tb::TGeoTileDec;
using zp::BinMem;
using zp::int64;
using zp::StructEncoder;
using zp::uint64;

class GeoTileDecTest : public zptest::PlatformTest
{
};

// One group written by fill onto a root encoder.
void Group(BinMem& out, const std::function<void(StructEncoder&)>& fill)
{
    StructEncoder root(&out);
    ASSERT_TRUE(root.Begin());
    fill(root);
    ASSERT_TRUE(root.Finish());
}

// A nested message as field `field` of parent.
void Nested(StructEncoder& parent, zp::uint32 field,
            const std::function<void(StructEncoder&)>& fill)
{
    StructEncoder nested;
    nested.SetParent(&parent, field);
    fill(nested);
    ASSERT_TRUE(nested.Finish());
}

zp::vector<uint64> U(std::initializer_list<uint64> values)
{
    zp::vector<uint64> v;
    for (uint64 x : values)
        v.push_back(x);
    return v;
}

int Decode(BinMem& message, TGeoTileDec& list)
{
    tb::GeoTileDecoder decoder(list);
    message.SeekStart();
    return zp::StructDecoder::DecodeAll(decoder, message);
}

TEST_F(GeoTileDecTest, EmptyMessageIsNotComplete)
{
    BinMem message;
    TGeoTileDec list;
    EXPECT_NE(Decode(message, list), zp::CBDone);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(GeoTileDecTest, IdOnlyFeatureKeepsItsStartValues)
{
    BinMem message;
    Group(message, [](StructEncoder& e) { e.WriteUnsignedField(1, 0x123456789ABCull); });
    TGeoTileDec list;
    ASSERT_EQ(Decode(message, list), zp::CBDone);
    ASSERT_EQ(list.size(), 1u);
    const tb::TGeoTileFeature& f = list[0];
    EXPECT_EQ(f.id, 0x123456789ABCull);
    EXPECT_EQ(f.code, 0);
    EXPECT_TRUE(f.points.empty());
    EXPECT_TRUE(f.shortValues.empty());
    EXPECT_EQ(f.box.m_left, 2147483647);
    EXPECT_EQ(f.box.m_top, -2147483648LL);
    EXPECT_EQ(f.box.m_right, -2147483648LL);
    EXPECT_EQ(f.box.m_bottom, 2147483647);
    EXPECT_EQ(f.position.x, 0.0);
    EXPECT_EQ(f.position.y, 0.0);
}

TEST_F(GeoTileDecTest, FullFeaturesInMessageOrder)
{
    BinMem message;
    Group(message, [](StructEncoder& e) {
        e.WriteUnsignedField(1, 5);
        e.WriteUnsignedField(1, 7); // a repeated id replaces the first
        e.WriteSignedField(2, -3);
        Nested(e, 3, [](StructEncoder& b) {
            b.WriteSignedField(1, -100);
            b.WriteSignedField(2, 200);
            b.WriteSignedField(3, -2147483648LL);
            b.WriteSignedField(4, 2147483647);
        });
        const int64 pts[][3] = {{10, -20, 1}, {-5, 6, -1}, {0, 1, 255}};
        for (const auto& p : pts)
            Nested(e, 4, [&](StructEncoder& s) {
                s.WriteSignedField(3, p[0]);
                s.WriteSignedField(4, p[1]);
                if (p[2] >= 0)
                    s.WriteUnsignedField(5, static_cast<uint64>(p[2]));
            });
        e.WritePackedUnsigned(5, U({1, 65535, 70000}));
        e.WritePackedUnsigned(6, U({3, 4}));
        e.WritePackedUnsigned(7, U({9, 4000000000u}));
        Nested(e, 8, [](StructEncoder& s) {
            s.WriteSignedField(1, -77);
            s.WriteSignedField(2, 88);
        });
        e.WriteUnsignedField(9, 1234);  // unregistered: skipped
        e.WriteTextField(15, "abc", 3); // unregistered: skipped
    });
    Group(message, [](StructEncoder& e) { e.WriteUnsignedField(1, 8); });
    TGeoTileDec list;
    ASSERT_EQ(Decode(message, list), zp::CBDone);
    ASSERT_EQ(list.size(), 2u);
    const tb::TGeoTileFeature& f = list[0];
    EXPECT_EQ(f.id, 7u);
    EXPECT_EQ(f.code, -3);
    EXPECT_EQ(f.box.m_left, -100);
    EXPECT_EQ(f.box.m_top, 200);
    EXPECT_EQ(f.box.m_right, -2147483648LL);
    EXPECT_EQ(f.box.m_bottom, 2147483647);
    ASSERT_EQ(f.points.size(), 3u);
    const double expected[][3] = {{10, -20, 1}, {-5, 6, 0}, {0, 1, 255}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.points[i].x, expected[i][0]);
        EXPECT_EQ(f.points[i].y, expected[i][1]);
        EXPECT_EQ(f.points[i].flag, expected[i][2]);
    }
    ASSERT_EQ(f.shortValues.size(), 3u);
    EXPECT_EQ(f.shortValues[0], 1);
    EXPECT_EQ(f.shortValues[1], 65535);
    EXPECT_EQ(f.shortValues[2], static_cast<zp::uint16>(70000)); // stored in 16 bits
    ASSERT_EQ(f.keys.size(), 2u);
    EXPECT_EQ(f.keys[1], 4u);
    ASSERT_EQ(f.values.size(), 2u);
    EXPECT_EQ(f.values[1], 4000000000u);
    EXPECT_EQ(f.position.x, -77.0);
    EXPECT_EQ(f.position.y, 88.0);
    EXPECT_EQ(list[1].id, 8u);
    EXPECT_TRUE(list[1].points.empty());

    // Clear keeps the storage, Release frees it.
    list.Clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_GT(list.capacity(), 0u);
    list.Release();
    EXPECT_EQ(list.capacity(), 0u);
}

TEST_F(GeoTileDecTest, BrokenMessagesKeepTheFeaturesDecodedSoFar)
{
    struct Case
    {
        const char* name;
        std::function<void(StructEncoder&)> second;
        int result;
    } cases[] = {
        // Field 5 as a single varint instead of a packed block.
        {"unpacked short value", [](StructEncoder& e) { e.WriteUnsignedField(5, 3); }, zp::CBFail},
        {"id as a length", [](StructEncoder& e) { e.WriteTextField(1, "x", 1); }, zp::CBFail},
        {"box as a varint", [](StructEncoder& e) { e.WriteUnsignedField(3, 1); }, zp::CBFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinMem message;
        Group(message, [](StructEncoder& e) { e.WriteUnsignedField(1, 1); });
        Group(message, [&](StructEncoder& e) {
            e.WriteUnsignedField(1, 2);
            c.second(e);
        });
        TGeoTileDec list;
        EXPECT_EQ(Decode(message, list), c.result);
        ASSERT_EQ(list.size(), 2u); // the second one partly filled
        EXPECT_EQ(list[0].id, 1u);
        EXPECT_EQ(list[1].id, 2u);
    }
    // A group that does not begin with the varint 3, and data ending inside a group.
    {
        const zp::uint8 bytes[] = {0x08, 0x01, 0x04};
        BinMem message(bytes, sizeof bytes, false);
        TGeoTileDec list;
        EXPECT_EQ(Decode(message, list), zp::CBFail);
    }
    {
        const zp::uint8 bytes[] = {0x03, 0x08, 0x01};
        BinMem message(bytes, sizeof bytes, false);
        TGeoTileDec list;
        EXPECT_EQ(Decode(message, list), zp::CBNeedData);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].id, 1u);
    }
}

// The overlay tile buffer: [A][extra][B][message] from format version 2.0 on.
TEST_F(GeoTileDecTest, TilePartsByFormatVersion)
{
    BinMem tile;
    const uint64 a = 10, b = 3;
    tile.Write(&a, 8);
    const char extra[10] = "extrapart";
    tile.Write(extra, 10);
    tile.Write(&b, 8);
    tile.Write("\x03\x04\x00", 3);
    const int64 size = tile.GetSize();

    struct Case
    {
        float version;
        bool ok;
        int64 extraPos, messagePos, at;
        uint64 extraLen, messageLen;
    } cases[] = {
        {1.9f, true, 0, 0, 0, 0, static_cast<uint64>(size)},
        {0.0f, true, 0, 0, 0, 0, static_cast<uint64>(size)},
        {2.0f, true, 0, 26, 26, 10, 3},
        {2.5f, true, 0, 26, 26, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        tile.SeekStart();
        tile.Skip(5); // LocateTileParts starts from the stream's start whatever its position
        int64 extraPos = -1, messagePos = -1;
        uint64 extraLen = 1, messageLen = 1;
        ASSERT_EQ(tb::LocateTileParts(tile, c.version, extraPos, extraLen, messagePos, messageLen),
                  c.ok);
        EXPECT_EQ(extraPos, c.extraPos);
        EXPECT_EQ(extraLen, c.extraLen);
        EXPECT_EQ(messagePos, c.messagePos);
        EXPECT_EQ(messageLen, c.messageLen);
        EXPECT_EQ(tile.Tell(), c.at);
    }

    // Lengths that claim more than the buffer holds are refused.
    struct Bad
    {
        uint64 a, b;
        size_t bytes;
    } bad[] = {{1000, 0, 40}, {10, 1000, 40}, {uint64(-1), 0, 40}, {10, 3, 12}};
    for (const Bad& x : bad) {
        BinMem t;
        t.Write(&x.a, 8);
        t.Write(extra, 10);
        t.Write(&x.b, 8);
        t.Write("\x03\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14);
        BinMem cut(t.GetData(), x.bytes, false);
        int64 extraPos, messagePos;
        uint64 extraLen, messageLen;
        EXPECT_FALSE(tb::LocateTileParts(cut, 2.0f, extraPos, extraLen, messagePos, messageLen))
            << x.a << " " << x.b;
    }
}

} // namespace
