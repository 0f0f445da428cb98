// The TGA reader: row direction, run-length packets (and the run that overflows its row),
// colour maps of every entry size into 32 bits, the refusals with error 33, and the loading by
// file name that reaches it; memory streams read as files do.

#include "ImageIOTestSupport.h"

#include "Platform/IO/MemStream.h"

#include <cstring>

namespace {

using namespace zp;
using namespace zptest;

class TgaTest : public OffscreenTest
{
protected:
    bool Load(Offscreen& image, const Bytes& file, int32 depth = 32, uint16 colorType = clrTypeRGB)
    {
        const QString path = m_folder.Write("t.tga", file);
        return image.LoadTGA(Wide(path).c_str(), true, depth, colorType, 4);
    }
    TempFolder m_folder;
};

Bytes Append(Bytes head, std::initializer_list<int> tail)
{
    for (int v : tail)
        head.push_back(static_cast<uint8>(v));
    return head;
}

TEST_F(TgaTest, DescriptorBitFiveChoosesTheRowOrder)
{
    for (uint8 descriptor : {0x00, 0x20}) {
        SCOPED_TRACE(descriptor);
        TgaSpec s;
        s.width = 2;
        s.height = 2;
        s.descriptor = descriptor;
        // file row 0: blue, green; file row 1: red, white (B, G, R bytes)
        const Bytes file = Append(TgaHeader(s), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
        Offscreen image;
        ASSERT_TRUE(Load(image, file, 24));
        const int32 first = descriptor ? 0 : 1;
        EXPECT_EQ(ColourAt(image, 0, first), 0xFF0000u);
        EXPECT_EQ(ColourAt(image, 1, first), 0x00FF00u);
        EXPECT_EQ(ColourAt(image, 0, 1 - first), 0x0000FFu);
        EXPECT_EQ(ColourAt(image, 1, 1 - first), 0xFFFFFFu);
    }
}

TEST_F(TgaTest, RunAndRawPacketsFillTheirRowsExactly)
{
    TgaSpec s;
    s.type = 10;
    s.width = 4;
    s.height = 2;
    s.descriptor = 0x20;
    // row 0: run 0x83 of one pixel; row 1: raw 0x01 (two pixels) then run 0x81 (two)
    const Bytes file =
        Append(TgaHeader(s), {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x81, 10, 11, 12});
    Offscreen image;
    ASSERT_TRUE(Load(image, file, 24, clrTypeBGR));
    image.Lock();
    const uint8* p = image.GetImage();
    EXPECT_EQ(Bytes(p, p + 12), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    p += image.GetRowBytes();
    EXPECT_EQ(Bytes(p, p + 12), (Bytes{4, 5, 6, 7, 8, 9, 10, 11, 12, 10, 11, 12}));
    image.Unlock();
}

TEST_F(TgaTest, PacketsThatOverflowTheRowOrTheFileFailWithTheirLine)
{
    struct Case
    {
        const char* what;
        std::vector<int> data;
        const char* line;
    } cases[] = {
        {"run of 5 into width 4", {0x84, 1, 2, 3, 0x84, 1, 2, 3}, "Too many pixels read"},
        {"raw of 5 into width 4",
         {0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3},
         "Too many pixels read"},
        {"no packet header", {0x83, 1, 2, 3}, "Could not read RLE header"},
        {"run without its pixel", {0x83, 1, 2, 3, 0x83, 1}, "Could not read from file"},
        {"raw cut short", {0x83, 1, 2, 3, 0x03, 1, 2, 3}, "Could not open the image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaSpec s;
        s.type = 10;
        s.width = 4;
        s.height = 2;
        Bytes file = TgaHeader(s);
        for (int v : c.data)
            file.push_back(static_cast<uint8>(v));
        ClearError();
        const size_t before = LinesWith(c.line).size();
        Offscreen image;
        EXPECT_FALSE(Load(image, file));
        EXPECT_EQ(LastError(), KErrTga);
        EXPECT_EQ(LinesWith(c.line).size(), before + 1);
    }
}

TEST_F(TgaTest, ColourMapsOfEveryEntrySizeGiveTableColours)
{
    struct Case
    {
        uint8 entryBits;
        std::vector<int> entry7; // map entry 7 as stored
        uint32 colour;           // red low
    } cases[] = {
        {24, {0x10, 0x20, 0x30}, 0x102030},
        {32, {0x10, 0x20, 0x30, 0x80}, 0x102030},
        // 5-5-5, blue low: r = 31, g = 16, b = 1 -> widened to 8 bits
        {16,
         {0x01 | (16 << 5 & 0xFF), (16 >> 3) | (31 << 2) | 0x80},
         0xFF | (0x84 << 8) | (0x08 << 16)},
        {15, {0x01 | (16 << 5 & 0xFF), (16 >> 3) | (31 << 2)}, 0xFF | (0x84 << 8) | (0x08 << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.entryBits));
        TgaSpec s;
        s.type = 1;
        s.mapLength = 256;
        s.mapBits = c.entryBits;
        s.width = 3;
        s.height = 1;
        s.bits = 8;
        s.idLength = 2;
        Bytes file = Append(TgaHeader(s), {'i', 'd'});
        const size_t entry = (c.entryBits + 7) / 8;
        for (int i = 0; i < 256; ++i)
            for (size_t k = 0; k < entry; ++k)
                file.push_back(i == 7 ? static_cast<uint8>(c.entry7[k]) : 0);
        file.insert(file.end(), {7, 0, 7});
        Offscreen image;
        ASSERT_TRUE(Load(image, file, 32));
        EXPECT_EQ(ColourAt(image, 0, 0), c.colour);
        EXPECT_EQ(ColourAt(image, 1, 0), 0u);
        EXPECT_EQ(ColourAt(image, 2, 0), c.colour);
    }
}

TEST_F(TgaTest, IndicesBeyondAShortMapReadZero)
{
    TgaSpec s;
    s.type = 9;
    s.mapLength = 16;
    s.mapBits = 24;
    s.width = 2;
    s.height = 1;
    s.bits = 8;
    Bytes file = TgaHeader(s);
    for (int i = 0; i < 16; ++i)
        file.insert(file.end(), {255, 255, 255});
    file.insert(file.end(), {0x01, 200, 3});
    Offscreen image;
    ASSERT_TRUE(Load(image, file, 32));
    EXPECT_EQ(ColourAt(image, 0, 0), 0u);
    EXPECT_EQ(ColourAt(image, 1, 0), 0xFFFFFFu);
}

TEST_F(TgaTest, SixteenBitTrueColourIsWidened)
{
    TgaSpec s;
    s.width = 1;
    s.height = 1;
    s.bits = 16;
    const Bytes file = Append(TgaHeader(s), {0x1F, 0x7C}); // r = 31, g = 0, b = 31
    Offscreen image;
    ASSERT_TRUE(Load(image, file, 24));
    EXPECT_EQ(ColourAt(image, 0, 0), 0xFF00FFu);
}

TEST_F(TgaTest, UnsupportedTypesDepthsAndSizesAreRefusedWithThirtyThree)
{
    struct Case
    {
        const char* what;
        TgaSpec spec;
        size_t dataBytes;
    } cases[] = {
        {"grey-scale", {0, 3, 0, 0, 2, 2, 8, 0}, 4},
        {"grey-scale RLE", {0, 11, 0, 0, 2, 2, 8, 0}, 4},
        {"mapped with 16-bit pixels", {0, 1, 4, 24, 2, 2, 16, 0}, 12 + 8},
        {"mapped with 12-bit entries", {0, 1, 4, 12, 2, 2, 8, 0}, 8 + 4},
        {"true colour of 8 bits", {0, 2, 0, 0, 2, 2, 8, 0}, 4},
        {"true colour of 12 bits", {0, 10, 0, 0, 2, 2, 12, 0}, 8},
        {"wider than the bound", {0, 2, 0, 0, 20000, 1, 24, 0}, 60000},
        {"raw data cut short", {0, 2, 0, 0, 2, 2, 24, 0}, 11},
        {"60000 x 60000 run-length in a small file", {0, 10, 0, 0, 60000, 60000, 24, 0}, 64},
        {"no pixels", {0, 2, 0, 0, 0, 5, 24, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = TgaHeader(c.spec);
        file.resize(file.size() + c.dataBytes, 0x11);
        ClearError();
        Offscreen image;
        EXPECT_FALSE(Load(image, file));
        EXPECT_EQ(LastError(), KErrTga);
        EXPECT_EQ(image.GetImage(), nullptr);
    }
}

TEST_F(TgaTest, MissingAndShortFilesLogTheirLines)
{
    Offscreen image;
    const std::u16string missing = m_folder.WidePath("none.tga");
    EXPECT_FALSE(image.LoadTGA(missing.c_str(), true, 0, clrTypeRGB, 4));
    EXPECT_EQ(LinesWith("Could not open the image file").size(), 1u);
    EXPECT_FALSE(Load(image, Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(LinesWith("Could not read file header").size(), 1u);
}

TEST_F(TgaTest, LoadFromFileDispatchesByExtension)
{
    TgaSpec s;
    s.width = 1;
    s.height = 1;
    const Bytes tga = Append(TgaHeader(s), {1, 2, 3});
    struct Case
    {
        const char* name;
        int32 type;
    } cases[] = {
        {"a.tga", Offscreen::KImageTGA},
        {"b.TGA", Offscreen::KImageTGA},
        {"c.tga.bak", 0},
        {"d.tgax", 0},
        {"e.unknown", 0},
        {"noextension", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(c.name, tga);
        Offscreen image;
        EXPECT_EQ(image.LoadFromFile(m_folder.WidePath(c.name).c_str(), true, 0, clrTypeBGR, 4),
                  c.type);
        if (c.type) {
            EXPECT_EQ(image.GetColorDepth(), 24); // depth 0 becomes 24 for TGA
        }
    }
}

} // namespace

namespace {

// Bytes in memory (an icon handed over as data) decode exactly as the same file does.
TEST_F(TgaTest, AMemoryStreamLoadsAsTheFileDoes)
{
    TgaSpec s;
    s.width = 2;
    s.height = 2;
    const Bytes tga = Append(TgaHeader(s), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (int32 depth : {24, 32}) {
        SCOPED_TRACE(depth);
        Offscreen fromFile, fromMemory;
        ASSERT_TRUE(Load(fromFile, tga, depth, clrTypeBGR));
        BinMem stream(tga.data(), tga.size(), false);
        ASSERT_TRUE(stream.Skip(5)); // the loader starts from the first byte wherever it is
        ASSERT_TRUE(
            fromMemory.LoadImageAs(stream, Offscreen::KImageTGA, true, depth, clrTypeBGR, 4));
        ASSERT_EQ(fromMemory.GetWidth(), 2);
        ASSERT_EQ(fromMemory.GetHeight(), 2);
        ASSERT_EQ(fromMemory.GetRowBytes(), fromFile.GetRowBytes());
        fromFile.Lock();
        fromMemory.Lock();
        EXPECT_EQ(std::memcmp(fromMemory.GetImage(), fromFile.GetImage(),
                              size_t(fromFile.GetRowBytes()) * 2),
                  0);
    }
    const Bytes cut(tga.begin(), tga.begin() + 20);
    BinMem shortStream(cut.data(), cut.size(), false);
    Offscreen none;
    EXPECT_FALSE(none.LoadImageAs(shortStream, Offscreen::KImageTGA, true, 32, clrTypeBGR, 4));
}

} // namespace
