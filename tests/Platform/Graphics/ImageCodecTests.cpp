// Encoded images: detection by signature, loading by format code, the Qt codecs (depths, colour
// orders, bounds, WebP refusal), the savers and their buffers, PNG info, and blobs.

#include "ImageIOTestSupport.h"

#include "Platform/Graphics/BlobData.h"
#include "Platform/IO/MemStream.h"

#include <QBuffer>
#include <QImage>

#include <zlib.h>

namespace {

using namespace zp;
using namespace zptest;

class CodecTest : public OffscreenTest
{
};

Bytes Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(bytes.begin(), bytes.end());
}

// A w x h image of distinct colours (alpha varying when withAlpha).
QImage Pattern(int w, int h, bool withAlpha)
{
    QImage image(w, h, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 200 - x * 10, withAlpha ? 100 + x : 255));
    return image;
}

// The smallest GIF: one red pixel.
const Bytes KGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0,  0,
                    0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D', 1, 0, ';'};

// A PNG that declares its size in the header and has no image data.
Bytes PngHeaderOnly(uint32 width, uint32 height)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&b](const char* type, const Bytes& data) {
        for (int k = 3; k >= 0; --k)
            b.push_back(static_cast<uint8>(data.size() >> (8 * k)));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        b.insert(b.end(), body.begin(), body.end());
        const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
        for (int k = 3; k >= 0; --k)
            b.push_back(static_cast<uint8>(crc >> (8 * k)));
    };
    Bytes ihdr;
    for (uint32 v : {width, height})
        for (int k = 3; k >= 0; --k)
            ihdr.push_back(static_cast<uint8>(v >> (8 * k)));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IEND", {});
    return b;
}

TEST_F(CodecTest, SignaturesDecideTheTypeAndTheLoad)
{
    const Bytes png = Encode(Pattern(3, 2, false), "PNG");
    const Bytes jpeg = Encode(Pattern(8, 8, false), "JPG");
    BmpSpec bmpSpec;
    bmpSpec.width = 1;
    bmpSpec.height = 1;
    bmpSpec.rows = {{1, 2, 3}};
    struct Case
    {
        const char* what;
        Bytes bytes;
        int32 type;
        bool loads;
    } cases[] = {
        {"JPEG", jpeg, Offscreen::KImageJPEG, true},
        {"FF D8 alone", {0xFF, 0xD8}, Offscreen::KImageJPEG, false},
        {"JPEG 2000",
         {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 1},
         Offscreen::KImageJPEG,
         false},
        {"PNG", png, Offscreen::KImagePNG, true},
        {"bitmap file", MakeBmp(bmpSpec), Offscreen::KImageBMP, true},
        {"BM alone", {'B', 'M'}, Offscreen::KImageBMP, false},
        {"GIF89a", KGif, Offscreen::KImageGIF, true},
        {"GIF87 short", {'G', 'I', 'F', '8', '7'}, 0, false},
        {"RIFF",
         {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'},
         Offscreen::KImageWebP,
         false},
        {"zero byte (a TGA)", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, false},
        {"empty", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = {0xAA, 0xBB}; // read from position 2
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        BinMem stream(bytes.data(), bytes.size(), false);
        stream.Seek(2, SeekFromStart);
        EXPECT_EQ(Offscreen::DetectImageType(stream), c.type);
        EXPECT_EQ(stream.Tell(), 2);
        BinMem whole(c.bytes.data(), c.bytes.size(), false);
        Offscreen image;
        EXPECT_EQ(image.LoadImage(whole, true, 24, clrTypeRGB, 4), c.loads);
        if (c.loads) {
            EXPECT_EQ(image.GetColorDepth(), 24);
        }
    }
    EXPECT_EQ(LinesWith("The Platform was compiled without WebP support.").size(), 1u);
}

TEST_F(CodecTest, WebPIsRefusedEvenWhereQtCouldReadIt)
{
    QImage image = Pattern(2, 2, false);
    const Bytes webp = Encode(image, "WEBP"); // empty when Qt has no WebP writer
    const Bytes riff = webp.empty() ? Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0} : webp;
    Offscreen target;
    EXPECT_FALSE(ImageCodec::LoadData(riff.data(), uint32(riff.size()), nullptr, target, true, 0,
                                      clrTypeRGB, 4));
    EXPECT_FALSE(target.LoadWebP(riff.data(), uint32(riff.size()), true, 0, clrTypeRGB, 4));
    uint32 size = 10;
    EXPECT_FALSE(target.SaveWebP(nullptr, size, 50));
    EXPECT_EQ(LinesWith("<Platform><zp::Offscreen::LoadWebP> The Platform was compiled without "
                        "WebP support.")
                  .size(),
              2u);
    EXPECT_EQ(LinesWith("<Platform><zp::Offscreen::SaveWebP> The Platform").size(), 1u);
}

TEST_F(CodecTest, DecodedDepthsAndOrdersKeepTheColours)
{
    const QImage source = Pattern(5, 3, true);
    const Bytes png = Encode(source, "PNG");
    struct Case
    {
        int32 depth;
        uint16 order;
        int32 gotDepth;
    } cases[] = {
        {0, clrTypeBGR, 32},  {32, clrTypeRGB, 32}, {32, clrTypeBGR, 32}, {24, clrTypeRGB, 24},
        {24, clrTypeBGR, 24}, {16, clrTypeRGB, 16}, {16, clrTypeBGR, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth * 10 + c.order);
        Offscreen image;
        ASSERT_TRUE(image.LoadPNG(png.data(), uint32(png.size()), true, c.depth, c.order, 4));
        EXPECT_EQ(image.GetColorDepth(), c.gotDepth);
        // depth 0: the decoder's choice (32 bits for a PNG with alpha) in R, G, B order
        EXPECT_EQ(image.GetColorType(), c.depth ? c.order : uint16(clrTypeRGB));
        // Qt's own conversion of the decoded image is the expectation for the opaque depths.
        const QImage expected = source.convertToFormat(c.gotDepth == 32 ? QImage::Format_ARGB32
                                                                        : QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const QRgb q = expected.pixel(x, y);
                if (c.gotDepth == 16) {
                    const uint16 v = Get16(image, x, y);
                    const uint32 hi = v >> 11, lo = v & 31;
                    EXPECT_EQ(c.order == clrTypeBGR ? hi : lo, uint32(qRed(q)) >> 3);
                    EXPECT_EQ(c.order == clrTypeBGR ? lo : hi, uint32(qBlue(q)) >> 3);
                } else {
                    EXPECT_EQ(ColourAt(image, x, y),
                              uint32(qRed(q)) | (qGreen(q) << 8) | (qBlue(q) << 16));
                    if (c.gotDepth == 32) {
                        EXPECT_EQ(At(image, x, y)[3], qAlpha(q));
                    }
                }
            }
    }
}

TEST_F(CodecTest, SystemImagesAreBgrWhateverIsAsked)
{
    const QImage source = Pattern(6, 2, false);
    const Bytes png = Encode(source, "PNG");
    for (int32 depth : {32, 24}) {
        SCOPED_TRACE(depth);
        Offscreen image;
        ASSERT_TRUE(image.LoadPNG(png.data(), uint32(png.size()), false, depth, clrTypeRGB, 1));
        EXPECT_TRUE(image.IsSysOffscreen());
        EXPECT_EQ(image.GetColorType(), clrTypeBGR);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x) {
                const QRgb q = source.pixel(x, y);
                EXPECT_EQ(ColourAt(image, x, y),
                          uint32(qRed(q)) | (qGreen(q) << 8) | (qBlue(q) << 16));
            }
    }
}

TEST_F(CodecTest, DeclaredSizesBeyondTheBoundFailBeforeDecoding)
{
    const Bytes huge = PngHeaderOnly(60000, 60000);
    Offscreen image;
    EXPECT_FALSE(image.LoadPNG(huge.data(), uint32(huge.size()), true, 32, clrTypeRGB, 4));
    EXPECT_EQ(LastError(), 9);
    EXPECT_EQ(image.GetImage(), nullptr);
    ImageInfo info;
    EXPECT_FALSE(Offscreen::GetPNGInfo(huge.data(), uint32(huge.size()), info));
    BinMem stream(huge.data(), huge.size(), false);
    EXPECT_FALSE(image.LoadImage(stream, true, 0, clrTypeRGB, 4));

    // A GIF decodes onto its logical screen (here 1 x 47873), whatever its frame's size.
    Bytes tallGif = KGif;
    tallGif[9] = 0xBB;
    ClearError();
    EXPECT_FALSE(ImageCodec::LoadData(tallGif.data(), uint32(tallGif.size()), nullptr, image,
                                      true, 32, clrTypeRGB, 4));
    EXPECT_EQ(LastError(), 9);
    EXPECT_TRUE(ImageCodec::LoadData(KGif.data(), uint32(KGif.size()), nullptr, image, true, 32,
                                     clrTypeRGB, 4));
    EXPECT_EQ(ColourAt(image, 0, 0), 0x0000FFu);
}

TEST_F(CodecTest, PngInfoAndJpegInfo)
{
    const Bytes png = Encode(Pattern(7, 4, false), "PNG");
    ImageInfo info;
    ASSERT_TRUE(Offscreen::GetPNGInfo(png.data(), uint32(png.size()), info));
    EXPECT_EQ(info.nWidth, 7);
    EXPECT_EQ(info.nHeight, 4);
    EXPECT_EQ(info.ColorDepth, 32);
    EXPECT_EQ(info.GetColorType(), clrTypeBGR);
    const Bytes garbage = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(Offscreen::GetPNGInfo(garbage.data(), uint32(garbage.size()), info));
    const Bytes jpeg = Encode(Pattern(8, 8, false), "JPG");
    EXPECT_FALSE(Offscreen::GetJPEGInfo(jpeg.data(), uint32(jpeg.size()), info));
}

TEST_F(CodecTest, JpegFromStreamsAndFilesDefaultsToTwentyFourBits)
{
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(qRgb(200, 100, 50));
    const Bytes jpeg = Encode(flat, "JPG");
    TempFolder folder;
    folder.Write("f.jpeg", jpeg);
    BinMem stream(jpeg.data(), jpeg.size(), false);
    Offscreen fromStream, fromFile, byName;
    ASSERT_TRUE(fromStream.LoadJPEG(stream, true, 0, clrTypeRGB, 4));
    ASSERT_TRUE(fromFile.LoadJPEG(folder.WidePath("f.jpeg").c_str(), true, 0, clrTypeRGB, 4));
    ASSERT_EQ(byName.LoadFromFile(folder.WidePath("f.jpeg").c_str(), true, 24, clrTypeRGB, 4),
              Offscreen::KImageJPEG);
    for (Offscreen* image : {&fromStream, &fromFile, &byName}) {
        EXPECT_EQ(image->GetColorDepth(), 24);
        const uint8* p = At(*image, 8, 8);
        EXPECT_NEAR(p[0], 200, 4);
        EXPECT_NEAR(p[1], 100, 4);
        EXPECT_NEAR(p[2], 50, 4);
    }
}

TEST_F(CodecTest, LoadFromFileExtensionRules)
{
    TempFolder folder;
    const Bytes png = Encode(Pattern(2, 2, false), "PNG");
    struct Case
    {
        const char* name;
        int32 type;
    } cases[] = {
        {"a.png", Offscreen::KImagePNG},
        {"b.PNG", Offscreen::KImagePNG},
        {"c.png.bak", 0},
        {"d.longextension", 0},
        // a PNG named .gif: the file decoder recognises the contents, the name gives the type
        {"e.gif", Offscreen::KImageGIF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, png);
        Offscreen image;
        EXPECT_EQ(image.LoadFromFile(folder.WidePath(c.name).c_str(), true, 0, clrTypeRGB, 4),
                  c.type);
    }
    // A path whose first character is the dot.
    const std::u16string dotFirst = u".png";
    Offscreen image;
    EXPECT_EQ(image.LoadFromFile(dotFirst.c_str(), true, 0, clrTypeRGB, 4), 0);
}

TEST_F(CodecTest, SaversFillBuffersStreamsAndFiles)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(40, 30, 24, clrTypeBGR, 4));
    std::mt19937 rng(3);
    FillRandom(image, rng);

    uint32 full = 1 << 20;
    Bytes big(full);
    ASSERT_TRUE(image.SavePNG(big.data(), full));
    ASSERT_GT(full, 100u);
    Bytes small(101, 0xEE);
    uint32 size = 100;
    EXPECT_TRUE(image.SavePNG(small.data(), size));
    EXPECT_EQ(size, full); // the full length: more than was stored
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 100), Bytes(big.begin(), big.begin() + 100));
    EXPECT_EQ(small[100], 0xEE);

    BinMem stream;
    ASSERT_TRUE(image.SavePNG(stream));
    Offscreen back;
    ASSERT_TRUE(back.LoadPNG(stream.GetData(), uint32(stream.GetSize()), true, 24, clrTypeBGR, 4));
    image.Lock();
    back.Lock();
    EXPECT_EQ(std::memcmp(image.GetImage(), back.GetImage(), image.GetImageSize()), 0);
    back.Unlock();
    image.Unlock();

    BinMem jpeg;
    EXPECT_TRUE(image.SaveJPEG(jpeg, 90));
    EXPECT_EQ(Offscreen::DetectImageType(jpeg), 0); // the position is at the end
    jpeg.SeekStart();
    EXPECT_EQ(Offscreen::DetectImageType(jpeg), Offscreen::KImageJPEG);
    TempFolder folder;
    EXPECT_TRUE(image.SaveJPEG(folder.WidePath("x.jpg").c_str(), 80));
    EXPECT_TRUE(image.SavePNG(folder.WidePath("x.png").c_str()));
    EXPECT_EQ(folder.Read("x.png")[1], 'P');

    Offscreen palette, empty;
    ASSERT_TRUE(palette.AllocImage(4, 4, 8, clrTypeBGR, 4));
    EXPECT_FALSE(palette.SavePNG(folder.WidePath("p.png").c_str())); // no 8-bit encoding
    ClearError();
    EXPECT_FALSE(empty.SavePNG(stream));
    EXPECT_EQ(LastError(), 11);
    ClearError();
    EXPECT_FALSE(empty.SaveJPEG(big.data(), size, 50));
    EXPECT_EQ(LastError(), 11);
}

TEST_F(CodecTest, BlobsHoldAdoptAndReplaceTheirBytes)
{
    const uint8 bytes[] = {1, 2, 3, 4};
    BlobData copy(bytes, 4, BlobData::KKindPng, false);
    EXPECT_NE(copy.GetData(), bytes);
    EXPECT_EQ(copy.GetSize(), 4u);
    EXPECT_EQ(copy.GetTag(), uint32(BlobData::KKindPng));
    EXPECT_TRUE(copy.SetData(bytes + 1, 2)); // a filled blob: reported, then replaced
    EXPECT_EQ(LinesWith("m_Data.empty()").size(), 1u);
    EXPECT_EQ(copy.GetSize(), 2u);
    EXPECT_EQ(copy.GetData()[0], 2);

    uint8* block = static_cast<uint8*>(CoreAlloc(3));
    BlobData adopted(block, 3, 7, true);
    EXPECT_EQ(adopted.GetData(), block);
    uint8* other = static_cast<uint8*>(CoreAlloc(5));
    adopted.Attach(other, 5);
    EXPECT_EQ(adopted.GetData(), other);
    EXPECT_EQ(adopted.GetSize(), 5u);
    adopted.SetTag(9);
    EXPECT_EQ(adopted.GetTag(), 9u);

    BlobData none(nullptr, 0, 0, false);
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_EQ(LinesWith("data && size != 0").size(), 1u);
    BinMem shortStream(bytes, 2, false);
    BlobData fromStream;
    EXPECT_FALSE(fromStream.SetData(shortStream, 4)); // fewer bytes than asked
}

} // namespace
