// Bitmap files: the direct and converted reads, colour tables after headers of any size, the
// refusals before anything is allocated, chunked rows, and the writer's layout.

#include "ImageIOTestSupport.h"

#include "Platform/IO/MemStream.h"

#include <thread>

namespace {

using namespace zp;
using namespace zptest;

class BmpTest : public OffscreenTest
{
};

// Rows of a 24-bit image whose pixel (x, y) is B = x, G = y, R = x + y (bytes B, G, R).
std::vector<Bytes> Gradient24(int32 w, int32 h)
{
    std::vector<Bytes> rows(static_cast<size_t>(h));
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            rows[y].insert(rows[y].end(), {uint8(x), uint8(y), uint8(x + y)});
    return rows;
}

bool Load(Offscreen& image, const Bytes& file, int32 depth, uint16 colorType, uint16 align,
          bool memory = true)
{
    BinMem stream(file.data(), file.size(), false);
    return image.LoadBMP(stream, memory, depth, colorType, align);
}

TEST_F(BmpTest, TwentyFourBitFilesLoadInEitherOrderAndRowDirection)
{
    struct Case
    {
        int32 height;
        uint16 colorType;
        uint16 align;
        bool memory;
    } cases[] = {
        {5, clrTypeBGR, 4, true},  // one read, flipped
        {5, clrTypeRGB, 4, true},  // through the converter
        {-5, clrTypeBGR, 4, true}, // top-down, one read
        {-5, clrTypeRGB, 1, true}, // top-down, converter
        {5, clrTypeRGB, 4, false}, // system image: B, G, R whatever is asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height * 100 + c.colorType * 10 + c.align);
        BmpSpec spec;
        spec.width = 7;
        spec.height = c.height;
        spec.rows = Gradient24(7, 5);
        Offscreen image;
        ASSERT_TRUE(Load(image, MakeBmp(spec), 0, c.colorType, c.align, c.memory));
        EXPECT_EQ(image.GetColorDepth(), 24);
        EXPECT_EQ(image.GetColorType(), c.memory ? c.colorType : uint16(clrTypeBGR));
        for (int32 y = 0; y < 5; ++y)
            for (int32 x = 0; x < 7; ++x)
                ASSERT_EQ(ColourAt(image, x, y), uint32(x + y) | (y << 8) | (x << 16)) << x << y;
    }
}

TEST_F(BmpTest, PaletteFilesBringTheirEntriesFromAfterTheirOwnHeader)
{
    // colours used 0 with 256 entries; a 108-byte header puts the table at byte 122.
    for (uint32 headerSize : {40u, 108u}) {
        SCOPED_TRACE(headerSize);
        BmpSpec spec;
        spec.width = 3;
        spec.height = 2;
        spec.bits = 8;
        spec.headerSize = headerSize;
        for (uint32 i = 0; i < 256; ++i)
            spec.table.push_back((255 - i) | (i << 8) | ((i / 2) << 16)); // B, G, R
        spec.rows = {{0, 1, 255}, {128, 7, 9}};
        const Bytes file = MakeBmp(spec);
        Offscreen palette;
        ASSERT_TRUE(Load(palette, file, 0, clrTypeBGR, 4));
        EXPECT_EQ(palette.GetColorDepth(), 8);
        for (uint32 i = 0; i < 256; ++i)
            ASSERT_EQ(palette.m_Info.pColorTable[i], spec.table[i]) << i;
        EXPECT_EQ(*At(palette, 2, 0), 255);
        Offscreen rgb;
        ASSERT_TRUE(Load(rgb, file, 24, clrTypeRGB, 4));
        // pixel (0, 1) is index 128: B = 127, G = 128, R = 64
        EXPECT_EQ(ColourAt(rgb, 0, 1), 64u | (128u << 8) | (127u << 16));
    }
}

TEST_F(BmpTest, ShortTablesAndSmallDepthsReadDefinedEntries)
{
    // 4 entries present, colours used 0 (16 expected): indices past them read zeros.
    BmpSpec spec;
    spec.width = 4;
    spec.height = 1;
    spec.bits = 4;
    spec.table = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    spec.rows = {{0x01, 0x3F}};
    Offscreen image;
    ASSERT_TRUE(Load(image, MakeBmp(spec), 32, clrTypeRGB, 4));
    EXPECT_EQ(ColourAt(image, 0, 0), 0xFF0000u); // entry 0: blue
    EXPECT_EQ(ColourAt(image, 1, 0), 0x00FF00u);
    EXPECT_EQ(ColourAt(image, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(image, 3, 0), 0u); // index 15: past the entries present
}

TEST_F(BmpTest, ThirtyTwoBitFilesLoadedAtTwentyFourDropAlpha)
{
    BmpSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.bits = 32;
    spec.rows = {{1, 2, 3, 200, 4, 5, 6, 100}};
    Offscreen image;
    ASSERT_TRUE(Load(image, MakeBmp(spec), 24, clrTypeBGR, 1));
    image.Lock();
    EXPECT_EQ(Bytes(image.GetImage(), image.GetImage() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    image.Unlock();
}

TEST_F(BmpTest, MalformedFilesAreRefusedBeforeAllocation)
{
    struct Case
    {
        const char* what;
        int at; // byte to patch (-1: truncate to `value` bytes)
        uint32 value;
        int32 error;
    } cases[] = {
        {"not BM", 1, 'N', 9},
        {"compression 1", 30, 1, 9},
        {"header size 12", 14, 12, 9},
        {"depth 7", 28, 7, 9},
        {"width 20000", 18, 20000, 9},
        {"height 0", 22, 0, 9},
        {"width -3", 18, 0xFFFFFFFD, 9},
        {"offset past the end", 10, 100000, 0},
        {"offset inside the header", 10, 20, 9},
        {"pixels cut short", -1, 60, 0},
        {"header cut short", -1, 10, 0},
    };
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.rows = Gradient24(3, 2);
    const Bytes good = MakeBmp(spec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        if (c.at < 0) {
            file.resize(c.value);
        } else if (c.at == 1 || c.at == 28) {
            file[c.at] = static_cast<uint8>(c.value);
        } else {
            for (int k = 0; k < 4; ++k)
                file[c.at + k] = static_cast<uint8>(c.value >> (8 * k));
        }
        ClearError();
        Offscreen image;
        EXPECT_FALSE(Load(image, file, 0, clrTypeBGR, 4));
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(BmpTest, RowsAsLongAsTheScratchHalfAreConvertedOneAtATime)
{
    // A 16384-pixel 32-bit row is 64 KiB, half of a new thread's scratch area: one row per
    // chunk. On this thread (a larger area) the 24-bit rows go several per chunk, the last
    // chunk short.
    struct Case
    {
        uint32 bits;
        int32 height;
        bool ownThread;
    } cases[] = {{32, 3, true}, {24, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        BmpSpec spec;
        spec.width = KMaxImageSide;
        spec.height = c.height;
        spec.bits = c.bits;
        for (int32 y = 0; y < c.height; ++y) {
            Bytes row;
            for (int32 x = 0; x < spec.width; ++x) {
                row.insert(row.end(), {uint8(x), uint8(x >> 8), uint8(y)});
                if (c.bits == 32)
                    row.push_back(9);
            }
            spec.rows.push_back(row);
        }
        const Bytes file = MakeBmp(spec);
        Offscreen image;
        bool ok = false;
        auto load = [&] { ok = Load(image, file, 24, clrTypeRGB, 4); };
        if (c.ownThread)
            std::thread(load).join();
        else
            load();
        ASSERT_TRUE(ok);
        for (int32 y = 0; y < c.height; ++y)
            for (int32 x : {0, 1, 4095, 16383})
                ASSERT_EQ(ColourAt(image, x, y),
                          uint32(y) | ((x >> 8 & 0xFF) << 8) | (uint32(x & 0xFF) << 16));
    }
}

TEST_F(BmpTest, SavedFilesAreTopDownBgrWithTheirRealMasks)
{
    Offscreen rgb;
    ASSERT_TRUE(rgb.AllocImage(3, 2, 24, clrTypeRGB, 1));
    SetBytes(rgb, 0, 0, {10, 20, 30});
    SetBytes(rgb, 2, 1, {40, 50, 60});
    BinMem out;
    ASSERT_TRUE(rgb.SaveBMP(out));
    const Bytes file(out.GetData(), out.GetEnd());
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(Get32LE(file, 2), 54u + 24);
    EXPECT_EQ(Get32LE(file, 10), 54u);
    EXPECT_EQ(Get32LE(file, 14), 40u);
    EXPECT_EQ(static_cast<int32>(Get32LE(file, 22)), -2);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), (Bytes{30, 20, 10}));
    EXPECT_EQ(Bytes(file.begin() + 66 + 6, file.begin() + 66 + 9), (Bytes{60, 50, 40}));

    // 16 bits of either order: masks describe the pixels written, which read back unchanged.
    for (uint16 order : {clrTypeRGB, clrTypeBGR}) {
        SCOPED_TRACE(order);
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(2, 1, 16, order, 2));
        Set16(image, 0, 0, 0x001F); // RGB: red; BGR: blue
        Set16(image, 1, 0, 0x07E0);
        BinMem saved;
        ASSERT_TRUE(image.SaveBMP(saved));
        const Bytes bits(saved.GetData(), saved.GetEnd());
        EXPECT_EQ(Get32LE(bits, 30), 3u);
        EXPECT_EQ(Get32LE(bits, 54), 0xF800u); // red
        EXPECT_EQ(Get32LE(bits, 58), 0x07E0u);
        EXPECT_EQ(Get32LE(bits, 62), 0x001Fu); // blue
        Offscreen back;
        saved.SeekStart();
        ASSERT_TRUE(back.LoadBMP(saved, true, 0, order, 2));
        EXPECT_EQ(Get16(back, 0, 0), 0x001F);
        EXPECT_EQ(Get16(back, 1, 0), 0x07E0);
    }
}

TEST_F(BmpTest, SaversWithoutPixelsRecordElevenAndFilesRoundTrip)
{
    Offscreen empty;
    BinMem out;
    EXPECT_FALSE(empty.SaveBMP(out));
    EXPECT_EQ(LastError(), 11);

    TempFolder folder;
    Offscreen palette;
    ASSERT_TRUE(palette.AllocImage(5, 3, 8, clrTypeRGB, 1));
    std::mt19937 rng(5);
    FillRandom(palette, rng);
    for (int32 i = 0; i < 256; ++i)
        palette.m_Info.pColorTable[i] = static_cast<uint32>(rng()) & 0xFFFFFF;
    const std::u16string path = folder.WidePath("p.bmp");
    ASSERT_TRUE(palette.SaveBMP(path.c_str()));
    Offscreen back;
    ASSERT_EQ(back.LoadFromFile(path.c_str(), true, 0, clrTypeRGB, 1), Offscreen::KImageBMP);
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 5; ++x)
            ASSERT_EQ(*At(back, x, y), *At(palette, x, y));
    for (int32 i = 0; i < 256; ++i)
        ASSERT_EQ(back.m_Info.pColorTable[i], palette.m_Info.pColorTable[i]);
}

} // namespace
