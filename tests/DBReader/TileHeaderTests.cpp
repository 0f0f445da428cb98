// Tile headers: section offsets in both forms, the stored-id check and the online-form writer.

#include "DBReaderTestSupport.h"
#include "HeaderBuilder.h"

#include "Platform/IO/MemStream.h"

using namespace dbtest;

namespace {

using TileHeaders = zptest::PlatformTest;

constexpr uint32 kId = 0x00012345 | 0x80000000u >> 24; // a level-0 id with some column bits

// The header of flags with sizes 10 (0), 20 (3), extra 7 and 30 (6); section 4 of size 40
// stored at offset 200 in the online form.
Bytes Header(uint32 flags, bool online)
{
    Writer w;
    w.U32(kId).Var(flags);
    if (flags & 1)
        w.Var(10);
    if (flags & 8)
        w.Var(20);
    if (flags & 16) {
        if (online)
            w.U32(200).U32(40);
        else
            w.Var(40);
    }
    if (flags & 64)
        w.U8(7).Var(30);
    return w.b;
}

TEST_F(TileHeaders, SectionOffsetsByForm)
{
    // Offsets relative to the header length h; kStored: section 4's stored online offset.
    constexpr int32 kStored = -1;
    struct Case
    {
        uint32 flags;
        bool online;
        int32 off[7];
        uint32 size4;
    } cases[] = {
        {0x49, false, {0, 10, 10, 10, 30, 30, 30}, 0},
        {0x49, true, {0, 10, 10, 10, kStored, 30, 30}, 0},
        {0x59, false, {0, 10, 10, 10, 30, 70, 70}, 40},
        {0x59, true, {0, 10, 10, 10, kStored, 30, 30}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " online " << c.online);
        Bytes b = Header(c.flags, c.online);
        int32 h = static_cast<int32>(b.size());
        b.resize(128, 0xEE);
        TTileHeader t;
        t.m_uiID = kId;
        ASSERT_TRUE(ReadTileHeader(t, b.data(), 128, c.online));
        EXPECT_EQ(t.m_Flags, c.flags);
        for (int n = 0; n < 7; ++n) {
            int32 want = c.off[n] != kStored ? h + c.off[n] : (c.flags & 16) ? 200 : 0;
            EXPECT_EQ(t.m_Offsets[n], want) << "section " << n;
        }
        EXPECT_EQ(t.m_Sizes[0], 10u);
        EXPECT_EQ(t.m_Sizes[3], 20u);
        EXPECT_EQ(t.m_Sizes[4], c.size4);
        EXPECT_EQ(t.m_Sizes[6], 30u);
        EXPECT_EQ(t.m_Extra, 7);
        if (c.online) {
            // the online writer gives back the same bytes
            uint8 out[128];
            ASSERT_EQ(t.Encode(out, sizeof(out)), static_cast<uint32>(h));
            EXPECT_EQ(Bytes(out, out + h), Bytes(b.begin(), b.begin() + h));
            zp::BinMem mem;
            ASSERT_TRUE(t.Write(mem));
            EXPECT_EQ(mem.GetSize(), h);
        }
    }
}

TEST_F(TileHeaders, FlagsZeroAndFailures)
{
    TTileHeader t;
    t.m_uiID = kId;
    Bytes zero = Header(0, false);
    ASSERT_TRUE(ReadTileHeader(t, zero.data(), static_cast<uint32>(zero.size()), false));
    EXPECT_EQ(t.m_Flags, 0u);
    EXPECT_EQ(t.m_Sizes[6], 0u);

    Bytes full = Header(0x49, false);
    for (uint32 cut = 0; cut < full.size(); ++cut)
        EXPECT_FALSE(ReadTileHeader(t, full.data(), cut, false)) << cut;
    EXPECT_TRUE(zptest::LinesWith("Invalid grid index").empty()); // short reads are silent

    struct Case
    {
        bool online;
        const char* from;
    } cases[] = {{false, "cmap region"}, {true, "online cache"}};
    for (const Case& c : cases) {
        zptest::ClearCapture();
        t.m_uiID = kId + 1;
        EXPECT_FALSE(ReadTileHeader(t, full.data(), static_cast<uint32>(full.size()), c.online));
        auto lines = zptest::LinesWith("Invalid grid index");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("TileData.m_uiID(" + std::to_string(kId + 1) + ") != nTileGridId(" +
                                std::to_string(kId) + ") ( from " + c.from),
                  std::string::npos);
    }
}

TEST_F(TileHeaders, StreamVarints)
{
    zp::BinMem mem;
    const uint32 values[] = {0, 127, 128, 300, 0xFFFFFFFF};
    for (uint32 v : values)
        ASSERT_TRUE(WriteVarint(mem, v));
    EXPECT_EQ(mem.GetSize(), 1 + 1 + 2 + 2 + 5);
    mem.SeekStart();
    uint32 got = 0;
    ASSERT_TRUE(SkipVarint(mem));
    for (uint32 i = 1; i < 5; ++i) {
        ASSERT_TRUE(ReadVarint(mem, got));
        EXPECT_EQ(got, values[i]);
    }
    EXPECT_FALSE(ReadVarint(mem, got));
}

} // namespace
