// Interop with python3-pil (run by Debian's own interpreter): bitmap, TGA (types 1, 2, 9, 10)
// and PNG files that it writes load here with its pixels, and the files saved here read back
// there with ours.

#include "ImageIOTestSupport.h"

#include <QProcess>
#include <QStringList>

namespace {

using namespace zp;
using namespace zptest;

class InteropTest : public OffscreenTest
{
protected:
    static bool Pil(const QStringList& args)
    {
        QProcess process;
        process.start(TARVUNE_PIL_PYTHON, QStringList{TARVUNE_PIL_SCRIPT} + args);
        const bool ok = process.waitForFinished(60000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << process.readAllStandardError().toStdString();
        return ok;
    }

    struct Dump
    {
        uint32 width = 0, height = 0;
        Bytes rgba;
    };
    Dump ReadDump(const QString& name) const
    {
        const Bytes b = m_folder.Read(name);
        Dump d;
        if (b.size() >= 8) {
            d.width = Get32LE(b, 0);
            d.height = Get32LE(b, 4);
            d.rgba.assign(b.begin() + 8, b.end());
        }
        return d;
    }

    // Every pixel of a 24- or 32-bit image against a dump, channels within tolerance; alpha
    // too when the image has it and withAlpha.
    static void ExpectPixels(const Offscreen& image, const Dump& d, int tolerance, bool withAlpha)
    {
        ASSERT_EQ(uint32(image.GetWidth()), d.width);
        ASSERT_EQ(uint32(image.GetHeight()), d.height);
        ASSERT_EQ(d.rgba.size(), size_t(d.width) * d.height * 4);
        for (int32 y = 0; y < image.GetHeight(); ++y)
            for (int32 x = 0; x < image.GetWidth(); ++x) {
                const uint8* e = &d.rgba[(size_t(y) * d.width + x) * 4];
                const uint32 c = ColourAt(image, x, y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(int((c >> (8 * k)) & 0xFF), e[k], tolerance) << x << "," << y;
                if (withAlpha && image.GetColorDepth() == 32) {
                    ASSERT_EQ(At(image, x, y)[3], e[3]) << x << "," << y;
                }
            }
    }

    TempFolder m_folder;
};

TEST_F(InteropTest, FilesWrittenByPilLoadWithItsPixels)
{
    ASSERT_TRUE(Pil({"write", m_folder.Path("")}));
    struct Case
    {
        const char* name;
        int32 type;
    } cases[] = {
        {"bmp24.bmp", Offscreen::KImageBMP}, {"bmp8.bmp", Offscreen::KImageBMP},
        {"tga1.tga", Offscreen::KImageTGA},  {"tga9.tga", Offscreen::KImageTGA},
        {"tga2.tga", Offscreen::KImageTGA},  {"tga2top.tga", Offscreen::KImageTGA},
        {"tga10.tga", Offscreen::KImageTGA}, {"tga10rgba.tga", Offscreen::KImageTGA},
        {"png.png", Offscreen::KImagePNG},
    };
    for (const Case& c : cases)
        for (uint16 order : {clrTypeRGB, clrTypeBGR}) {
            SCOPED_TRACE(std::string(c.name) + (order ? " BGR" : " RGB"));
            Offscreen image;
            ASSERT_EQ(image.LoadFromFile(m_folder.WidePath(c.name).c_str(), true, 32, order, 4),
                      c.type);
            ExpectPixels(image, ReadDump(QString(c.name) + ".rgba"), 0, true);
        }
}

TEST_F(InteropTest, FilesSavedHereReadBackInPil)
{
    struct Case
    {
        const char* name;
        int32 depth;
        uint16 order;
        uint16 align;
        int tolerance; // 5-bit channels are widened differently by each side
    } cases[] = {
        {"s24bgr.bmp", 24, clrTypeBGR, 4, 0}, {"s24rgb.bmp", 24, clrTypeRGB, 1, 0},
        {"s32bgr.bmp", 32, clrTypeBGR, 4, 0}, {"s16rgb.bmp", 16, clrTypeRGB, 2, 7},
        {"s16bgr.bmp", 16, clrTypeBGR, 4, 7}, {"s8.bmp", 8, clrTypeRGB, 1, 0},
        {"s24bgr.png", 24, clrTypeBGR, 4, 0}, {"s32rgb.png", 32, clrTypeRGB, 4, 0},
        {"s32bgr.png", 32, clrTypeBGR, 1, 0}, {"s16rgb.png", 16, clrTypeRGB, 4, 7},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(11, 6, c.depth, c.order, c.align));
        FillRandom(image, rng);
        if (c.depth == 8)
            for (int32 i = 0; i < 256; ++i)
                image.m_Info.pColorTable[i] = static_cast<uint32>(rng()) & 0xFFFFFF;
        const std::u16string path = m_folder.WidePath(c.name);
        const bool png = QString(c.name).endsWith(".png");
        ASSERT_TRUE(png ? image.SavePNG(path.c_str()) : image.SaveBMP(path.c_str()));
        ASSERT_TRUE(Pil({"read", m_folder.Path(c.name), m_folder.Path("back.rgba")}));
        // Our own view of the pixels: the image at 32 bits in R, G, B order (alpha kept only
        // from 32-bit images; bitmap files of 32 bits carry none for PIL).
        Offscreen view;
        ASSERT_TRUE(view.ConvertFrom(image, true, 32, false, nullptr, clrTypeRGB, 4));
        ExpectPixels(view, ReadDump("back.rgba"), c.tolerance, png && c.depth == 32);
    }
}

} // namespace
