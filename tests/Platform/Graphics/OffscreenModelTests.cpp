// The bitmap model: row layout, allocation and reuse, ownership (detach, free), system
// offscreens (locking, live bytes, drawing to and reading from a QImage), colour tables and
// nearest-colour look-ups, the transparent colour and the colour helpers.

#include "OffscreenTestSupport.h"

#include "Platform/Alloc/MemMgr.h"

#include <QImage>

namespace {

using namespace zp;
using zptest::At;

using ModelTest = zptest::OffscreenTest;

TEST_F(ModelTest, RowLayout)
{
    struct Case
    {
        int32 width, depth;
        uint16 align;
        uint32 stride;
    };
    const Case cases[] = {
        {3, 24, 4, 12}, {3, 24, 0, 9},  {5, 1, 4, 4}, {9, 1, 0, 2},  {3, 4, 0, 2},  {3, 4, 4, 4},
        {7, 16, 4, 16}, {7, 16, 0, 14}, {5, 8, 8, 8}, {2, 32, 4, 8}, {1, 24, 2, 4},
    };
    for (const Case& c : cases) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(c.width, 3, c.depth, clrTypeRGB, c.align));
        EXPECT_EQ(image.GetRowBytes(), c.stride) << c.width << "x" << c.depth << "/" << c.align;
        EXPECT_EQ(image.GetImageSize(), 3 * c.stride);
    }
    const ImageInfo info(3, 1, 24, clrTypeBGR, 4, false);
    EXPECT_EQ(info.GetRowPadding(), 3u);
    EXPECT_EQ(info.GetRowPadding(0), 0u);
    EXPECT_EQ(info.GetColorType(), clrTypeBGR);
    EXPECT_EQ(info.nData, (1u << 16) | 4u);
}

TEST_F(ModelTest, DefaultTablesByDepth)
{
    struct Case
    {
        int32 depth, size;
        uint32 first, second, last;
    };
    const Case cases[] = {
        {1, 2, 0, 0x00FFFFFF, 0x00FFFFFF},
        {4, 16, 0, 0x00404040, 0x00FFFFFF},
        {8, 256, 0, 0x00010101, 0x00FFFFFF},
        {16, 3, 0xF800, 0x07E0, 0x001F},
        {24, 0, 0, 0, 0},
        {32, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(2, 2, c.depth, clrTypeRGB, 4));
        const ImageInfo& info = image.GetInfo();
        ASSERT_EQ(info.nColorTableSize, c.size) << c.depth;
        if (c.size == 0) {
            EXPECT_EQ(info.pColorTable, nullptr);
            continue;
        }
        EXPECT_EQ(info.pColorTable[0], c.first) << c.depth;
        EXPECT_EQ(info.pColorTable[1], c.second) << c.depth;
        EXPECT_EQ(info.pColorTable[c.size - 1], c.last) << c.depth;
    }
    // Copies of a description get a fresh default table, not the source's entries.
    ImageInfo info(4, 4, 8, clrTypeRGB, 4, true);
    info.pColorTable[5] = 0x123456;
    const ImageInfo copy(info);
    EXPECT_NE(copy.pColorTable, info.pColorTable);
    EXPECT_EQ(copy.pColorTable[5], 0x050505u);
    EXPECT_EQ(copy.nLockCount, 0u);
}

TEST_F(ModelTest, AllocImageReusesTheSameGeometry)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(6, 4, 24, clrTypeRGB, 4));
    uint8* pixels = At(image, 0, 0);
    pixels[0] = 77;
    ASSERT_TRUE(image.AllocImage(6, 4, 24, clrTypeRGB, 4));
    EXPECT_EQ(At(image, 0, 0), pixels);
    EXPECT_EQ(At(image, 0, 0)[0], 77);
    // Another colour type or alignment allocates anew.
    ASSERT_TRUE(image.AllocImage(6, 4, 24, clrTypeBGR, 4));
    EXPECT_EQ(image.GetColorType(), clrTypeBGR);
    ASSERT_TRUE(image.AllocImage(6, 4, 24, clrTypeBGR, 0));
    EXPECT_EQ(image.GetRowBytes(), 18u);
    // Resize keeps the kind and description.
    ASSERT_TRUE(image.Resize(3, 2));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetAlign(), 0);
    Offscreen empty;
    EXPECT_FALSE(empty.Resize(3, 3));
}

TEST_F(ModelTest, SystemOffscreensAreCountedLockedAndReported)
{
    MemMgr* mgr = MemMgr::GetInstance();
    const int64 before = mgr->GetAllocated();
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(10, 10, 24, clrTypeRGB, 0));
    // A memory offscreen of the same size becomes a system one: BGR, alignment 4.
    ASSERT_TRUE(image.AllocSysImage(10, 10, 24));
    EXPECT_TRUE(image.IsSysOffscreen());
    EXPECT_EQ(image.GetColorType(), clrTypeBGR);
    EXPECT_EQ(image.GetAlign(), 4);
    EXPECT_EQ(mgr->GetAllocated() - before,
              static_cast<int64>(image.GetImageSize()) + 0); // the bitmap's bytes
    // Unlocked pixel access is reported and still answered.
    EXPECT_NE(image.GetImage(), nullptr);
    EXPECT_EQ(Asserts("!IsSysOffscreen() || IsLocked()"), 1u);
    image.Lock();
    image.Lock();
    EXPECT_TRUE(image.IsLocked());
    image.GetImage();
    EXPECT_EQ(Asserts("!IsSysOffscreen() || IsLocked()"), 1u);
    image.Unlock();
    image.Unlock();
    image.Unlock(); // at zero it stays zero
    EXPECT_EQ(image.GetInfo().nLockCount, 0u);
    // The same size is kept; a copy is a system copy.
    uint8* bits = At(image, 0, 0);
    ASSERT_TRUE(image.AllocSysImage(10, 10, 24));
    EXPECT_EQ(At(image, 0, 0), bits);
    {
        Offscreen copy(image);
        EXPECT_TRUE(copy.IsSysOffscreen());
        EXPECT_EQ(copy.GetWidth(), 10);
        EXPECT_EQ(copy.GetColorDepth(), 24);
    }
    image.Free();
    EXPECT_EQ(mgr->GetAllocated(), before);
    // Memory images never report and never count a lock.
    Offscreen memory(4, 4, 32, Offscreen::KKindMemory, clrTypeRGB, 4);
    memory.Lock();
    EXPECT_FALSE(memory.IsLocked());
    memory.GetImage();
    EXPECT_EQ(Asserts("!IsSysOffscreen() || IsLocked()"), 1u);
    // Copies of every depth keep pixels, colour type, alignment and table.
    std::mt19937 rng(3);
    for (int32 depth : {1, 4, 8, 16, 24, 32}) {
        Offscreen source;
        ASSERT_TRUE(source.AllocImage(9, 3, depth, clrTypeRGB, 2));
        zptest::FillRandom(source, rng);
        if (depth <= 8)
            source.m_Info.pColorTable[1] = 0x00123456;
        const Offscreen copy(source);
        ASSERT_EQ(copy.GetColorDepth(), depth);
        EXPECT_EQ(copy.GetAlign(), 2);
        EXPECT_FALSE(copy.IsSysOffscreen());
        const uint32 row = copy.GetInfo().GetRowDataBytes();
        for (int32 y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(At(copy, 0, y), At(source, 0, y), row), 0) << depth;
        if (depth <= 8) {
            EXPECT_EQ(copy.GetColorTableEntry(1), 0x00123456u);
        }
    }
    Offscreen empty;
    Offscreen emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetImage(), nullptr);
}

TEST_F(ModelTest, DetachAndLentBuffers)
{
    void* buffer = CoreAlloc(64);
    Offscreen image;
    ASSERT_TRUE(image.SetInfoAndBuffer(buffer, 4, 4, 32, clrTypeBGR, 0));
    EXPECT_EQ(image.GetImage(), buffer);
    const std::pair<void*, uint32> taken = image.Detach(false);
    EXPECT_EQ(taken.first, buffer);
    EXPECT_EQ(taken.second, 64u);
    EXPECT_EQ(image.GetImage(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    // With keepTables the caller owns the tables it took.
    ASSERT_TRUE(image.SetInfoAndBuffer(buffer, 8, 2, 8, clrTypeBGR, 0));
    uint32* table = image.m_Info.pColorTable;
    ASSERT_NE(table, nullptr);
    image.Detach(true);
    EXPECT_EQ(image.m_Info.pColorTable, nullptr);
    CoreFree(table);
    // An adopted buffer is released by Free.
    ASSERT_TRUE(image.SetInfoAndBuffer(buffer, 4, 4, 32, clrTypeBGR, 0));
    image.Free();
}

TEST_F(ModelTest, CopiesSwapsAndAttachedBitmaps)
{
    Offscreen source;
    ASSERT_TRUE(source.AllocImage(4, 3, 8, clrTypeRGB, 0));
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 4; ++x)
            At(source, x, y)[0] = static_cast<uint8>(10 * y + x);
    source.m_Info.pColorTable[21] = 0x00ABCDEF;
    // With pixels over a rectangle: a system copy of that part, table included.
    const int32 rect[4] = {1, 1, 3, 3};
    Offscreen part;
    ASSERT_TRUE(part.CreateCopy(source, rect, true));
    EXPECT_TRUE(part.IsSysOffscreen());
    EXPECT_EQ(part.GetWidth(), 2);
    part.Lock();
    EXPECT_EQ(At(part, 0, 0)[0], 11);
    EXPECT_EQ(At(part, 1, 1)[0], 22);
    part.Unlock();
    EXPECT_EQ(part.GetColorTableEntry(21), 0x00ABCDEFu);
    // Without pixels: the full size and the table, the rectangle ignored.
    Offscreen shape;
    ASSERT_TRUE(shape.CreateCopy(source, rect, false, clrTypeBGR, 4));
    EXPECT_FALSE(shape.IsSysOffscreen());
    EXPECT_EQ(shape.GetWidth(), 4);
    EXPECT_EQ(shape.GetRowBytes(), 4u);
    EXPECT_EQ(shape.GetColorTableEntry(21), 0x00ABCDEFu);
    // A reused destination of another colour type takes the requested one.
    Offscreen rgb, reused;
    ASSERT_TRUE(rgb.AllocImage(1, 1, 24, clrTypeRGB, 4));
    zptest::SetBytes(rgb, 0, 0, {1, 2, 3});
    ASSERT_TRUE(reused.AllocImage(1, 1, 24, clrTypeRGB, 0));
    ASSERT_TRUE(reused.ConvertFrom(rgb, true, 24, false, nullptr, clrTypeBGR, 4));
    EXPECT_EQ(reused.GetColorType(), clrTypeBGR);
    EXPECT_EQ(reused.GetAlign(), 0); // its own alignment stays
    EXPECT_EQ(At(reused, 0, 0)[0], 3);

    // Swap exchanges everything, lock count and transparent colour included.
    Offscreen a, b;
    ASSERT_TRUE(a.AllocSysImage(2, 2, 16));
    a.Lock();
    a.SetTransparentColor(0x1234, false);
    a.Swap(b);
    EXPECT_EQ(a.GetImage(), nullptr);
    EXPECT_TRUE(b.IsSysOffscreen());
    EXPECT_TRUE(b.IsLocked());
    EXPECT_EQ(b.GetTransparentColor(), 0x1234u);
    b.Unlock();

    // Attach takes a bitmap's description and bits; Free deletes it and its count.
    MemMgr* mgr = MemMgr::GetInstance();
    const int64 before = mgr->GetAllocated();
    HBitmap handle = PlatformBitmap::Create(5, 2, 24);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mgr->GetAllocated() - before, 2 * 16);
    Offscreen attached;
    ASSERT_TRUE(attached.Attach(handle));
    EXPECT_EQ(attached.GetWidth(), 5);
    EXPECT_EQ(attached.GetRowBytes(), 16u);
    EXPECT_EQ(attached.GetColorType(), clrTypeBGR);
    EXPECT_EQ(attached.GetRowSkip(3), 2u * 3u + 1u);
    attached.Free();
    EXPECT_EQ(mgr->GetAllocated(), before);
    EXPECT_FALSE(attached.Attach(nullptr));
}

TEST_F(ModelTest, ColourTableLookups)
{
    Offscreen grey;
    ASSERT_TRUE(grey.AllocImage(2, 2, 8, clrTypeBGR, 4));
    EXPECT_EQ(grey.GetColorIdx(130, 130, 130), 132u);
    EXPECT_EQ(grey.GetColorIdx(255, 255, 255), 255u);
    EXPECT_EQ(grey.GetColor(130, 130, 130), 0x00848484u);
    // Out-of-range entries are refused, not read.
    EXPECT_EQ(grey.GetColorTableEntry(256), 0xFFFFFFFFu);
    EXPECT_EQ(grey.GetColorTableEntry(-1), 0xFFFFFFFFu);
    EXPECT_EQ(Asserts("zp::Offscreen::GetColorTableEntry"), 2u);

    // Exact matches: entry 0 first, then the last entry, then the others in order.
    grey.m_Info.pColorTable[7] = 0;
    EXPECT_EQ(grey.FindColor(0, true), 0u);
    grey.m_Info.pColorTable[9] = 0x00FFFFFF;
    EXPECT_EQ(grey.FindColor(0x00FFFFFF, true), 255u);
    grey.m_Info.pColorTable[20] = 0x00332211; // BGR entry: blue 0x11, red 0x33
    EXPECT_EQ(grey.FindColor(0x00112233, true), 20u);
    EXPECT_EQ(grey.GetColorTableEntry(20), 0x00112233u);

    // The byte weights belong to positions: the nearest of two entries by 587/114/299.
    Offscreen two;
    ASSERT_TRUE(two.AllocImage(1, 1, 8, clrTypeRGB, 0));
    EXPECT_EQ(two.FindColorIdx(0x00808080), 128u);
    // Another table size is reported.
    Offscreen small;
    ASSERT_TRUE(small.AllocImage(1, 1, 4, clrTypeRGB, 0));
    small.FindColorIdx(0);
    EXPECT_EQ(Asserts("zp::Offscreen::FindColorIdx"), 1u);

    // CopyColorTable between colour types exchanges bytes 0 and 2 and drops the search table.
    Offscreen rgb, bgr;
    ASSERT_TRUE(rgb.AllocImage(1, 1, 8, clrTypeRGB, 0));
    ASSERT_TRUE(bgr.AllocImage(1, 1, 8, clrTypeBGR, 0));
    bgr.GetColorIdx(0, 0, 0);
    ASSERT_NE(bgr.m_Info.pSearchTable, nullptr);
    rgb.m_Info.pColorTable[3] = 0x00030201;
    bgr.CopyColorTable(rgb);
    EXPECT_EQ(bgr.m_Info.pColorTable[3], 0x00010203u);
    EXPECT_EQ(bgr.m_Info.pSearchTable, nullptr);
    EXPECT_EQ(bgr.GetColorTableEntry(3), 0x00030201u);
}

TEST_F(ModelTest, ColourHelpers)
{
    EXPECT_EQ(MixColors(0x000000FF, 0x0000FF00, 50), 0x00007F80u);
    EXPECT_EQ(MixColors(0xAA0000FF, 0x0000FF00, 0), 0xAA0000FFu);
    EXPECT_EQ(MixColors(0xAA0000FF, 0x0000FF00, 100), 0xAA00FF00u);

    struct HsvCase
    {
        float h, s, v;
        uint32 colour;
    };
    const HsvCase hsv[] = {
        {0, 1, 255, 0xFF0000FF},   {120, 1, 255, 0xFF00FF00},   {240, 1, 255, 0xFFFF0000},
        {360, 1, 255, 0xFF0000FF}, {60, 0.5f, 200, 0xFF64C8C8}, {0, 0, 77, 0xFF4D4D4D},
    };
    for (const HsvCase& c : hsv)
        EXPECT_EQ(HSVToColor(c.h, c.s, c.v), c.colour) << c.h;
    float h = -1, s = -1, v = -1;
    ColorToHSV(0x0000FF00, h, s, v);
    EXPECT_FLOAT_EQ(h, 120.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 255.0f);
    ColorToHSV(0x00FF00FF, h, s, v); // magenta: red ties blue, red wins
    EXPECT_FLOAT_EQ(h, 300.0f);
    ColorToHSV(0x00404040, h, s, v);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 0.0f);
    // Round trip over a few colours.
    for (uint32 c : {0x00123456u, 0x00FEDCBAu, 0x0000FF80u, 0x00808000u}) {
        ColorToHSV(c, h, s, v);
        EXPECT_EQ(HSVToColor(h, s, v), c | 0xFF000000u) << std::hex << c;
    }
}

TEST_F(ModelTest, TransparentColourByDepthAndType)
{
    // 32 bits: alpha 0 exactly where the three colour bytes hold the colour in the image's order.
    struct Case
    {
        uint16 type;
        int b0, b2;
    };
    for (const Case& c : {Case{clrTypeBGR, 0, 255}, Case{clrTypeRGB, 255, 0}}) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(3, 1, 32, c.type, 4));
        zptest::SetBytes(image, 0, 0, {c.b0, 0, c.b2, 200});
        zptest::SetBytes(image, 1, 0, {c.b2, 0, c.b0, 200});
        zptest::SetBytes(image, 2, 0, {c.b0, 1, c.b2, 200});
        image.SetTransparentColor(0x000000FF, true);
        EXPECT_EQ(At(image, 0, 0)[3], 0) << c.type;
        EXPECT_EQ(At(image, 1, 0)[3], 200);
        EXPECT_EQ(At(image, 2, 0)[3], 200);
        EXPECT_EQ(image.GetTransparentColor(), 0x000000FFu);
    }
    struct Packed
    {
        int32 depth;
        bool convert;
        uint32 colour, stored;
    };
    const Packed packed[] = {
        {16, true, 0x7F0000F8, 0x7F00001F},
        {16, true, 0x00F80000, 0xF800},
        {16, false, 0x1234, 0x1234},
        {24, true, 0xFF112233, 0x112233},
        {24, false, 0xFF112233, 0x112233},
        {8, true, 0x00808080, 128},
        {8, false, 7, 7},
    };
    for (const Packed& p : packed) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(2, 2, p.depth, clrTypeRGB, 4));
        image.SetTransparentColor(p.colour, p.convert);
        EXPECT_EQ(image.GetTransparentColor(), p.stored) << p.depth << " " << std::hex << p.colour;
    }
    Offscreen source;
    ASSERT_TRUE(source.AllocImage(2, 1, 24, clrTypeRGB, 0));
    zptest::SetBytes(source, 0, 0, {1, 2, 3});
    zptest::SetBytes(source, 1, 0, {4, 5, 6});
    Offscreen transparent;
    ASSERT_TRUE(transparent.CreateTransparent(source, 0x00030201, Offscreen::KKindMemory));
    EXPECT_EQ(transparent.GetColorDepth(), 32);
    EXPECT_EQ(At(transparent, 0, 0)[3], 0);
    EXPECT_EQ(At(transparent, 1, 0)[3], 255);
}

TEST_F(ModelTest, PlatformBitmapsThroughQImages)
{
    // A QImage stands in for a device context and for a foreign bitmap.
    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(10 * x, 20 * y, 99));
    HBitmap wrapped = PlatformBitmap::Wrap(&picture);
    ASSERT_NE(wrapped, nullptr);
    Offscreen read;
    ASSERT_TRUE(read.CreateFromBitmap(wrapped, 24, true));
    EXPECT_FALSE(read.IsSysOffscreen());
    EXPECT_EQ(read.GetColorType(), clrTypeBGR);
    const uint8* p = At(read, 5, 3);
    EXPECT_EQ(p[0], 99); // blue
    EXPECT_EQ(p[1], 60);
    EXPECT_EQ(p[2], 50);
    {
        // An offscreen made from a handle owns it and reads its bits in place.
        Offscreen attached(wrapped);
        EXPECT_TRUE(attached.IsSysOffscreen());
        EXPECT_EQ(attached.GetColorDepth(), 32);
        EXPECT_EQ(At(attached, 1, 1)[2], 10);
    }
    Offscreen none(static_cast<HBitmap>(nullptr));
    EXPECT_EQ(Asserts("zp::Offscreen::Offscreen"), 1u);
    EXPECT_EQ(none.GetImage(), nullptr);

    // A system image drawn into a QImage, scaled twice, from a 16-bit RGB source.
    Offscreen system;
    ASSERT_TRUE(system.AllocImage(2, 2, 16, clrTypeRGB, 0));
    zptest::Set16(system, 0, 0, 0x001F); // red in the low field for RGB
    zptest::Set16(system, 1, 0, 0xF800); // blue
    zptest::Set16(system, 0, 1, 0x07E0);
    zptest::Set16(system, 1, 1, 0xFFFF);
    QImage screen(4, 4, QImage::Format_RGB32);
    screen.fill(Qt::black);
    DeviceContext context{&screen};
    ASSERT_TRUE(system.DrawTo(context, 0, 0, 4, 4, 0, 0, 2, 2));
    // (the device widens 5-6-5 fields by bit replication)
    EXPECT_EQ(screen.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(screen.pixel(3, 0), qRgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(0, 3), qRgb(0, 255, 0));
    EXPECT_EQ(screen.pixel(3, 3), qRgb(255, 255, 255));
    // Sizes of 0 run to the far edge; a system image draws directly.
    Offscreen direct;
    ASSERT_TRUE(direct.AllocSysImage(2, 1, 32));
    zptest::SetBytes(direct, 0, 0, {1, 2, 3, 0});
    zptest::SetBytes(direct, 1, 0, {4, 5, 6, 0});
    ASSERT_TRUE(direct.DrawTo(context, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(screen.pixel(0, 0) & 0xFFFFFF, 0x030201u);
    EXPECT_EQ(screen.pixel(1, 0) & 0xFFFFFF, 0x060504u);
    EXPECT_EQ(screen.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(0, 1), qRgb(255, 0, 0));
    // Nothing left of the image after the origin: nothing drawn.
    ASSERT_TRUE(direct.DrawTo(context, 2, 3, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(screen.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_FALSE(direct.DrawTo(DeviceContext{}, 0, 0, 1, 1, 0, 0, 1, 1));
}

} // namespace
