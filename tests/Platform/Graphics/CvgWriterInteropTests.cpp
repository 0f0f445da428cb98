// Images and containers from the vector image writer (tools/cvgwriter, written from the stored
// format) load in the reader: every kind, the version-1 form and both container versions.

#include "PlatformFixture.h"

#include "Graphics/CVG/CVGMgr.h"
#include "Graphics/CVG/CVGRenderer.h"
#include "Platform/Graphics/Offscreen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zp;

namespace {

using Bytes = std::vector<uint8_t>;

class CvgWriterInteropTest : public zptest::PlatformTest
{
protected:
    // Runs the writer with the arguments; the output file's bytes (empty on failure).
    static Bytes Write(const std::string& args, const std::string& out)
    {
        const std::string command = std::string("cd '") + TARVUNE_CVGWRITER_DIR + "' && " +
                                    TARVUNE_CVGWRITER_PYTHON + " -B -m cvgwriter " + args +
                                    " --out '" + out + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(out, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string Scene(const std::string& name, const std::string& json)
    {
        const std::string path = testing::TempDir() + name;
        std::ofstream(path) << json;
        return path;
    }
    CCVGRenderer& Renderer() { return *CCVGRenderer::GetProcessInstance(); }

    // The image drawn fitted to width x height against the reference PNG: the largest
    // difference of a premultiplied channel (256 when either cannot be had).
    // With recolour set, the image's colour from is drawn as to.
    int32 MaxDifference(const Bytes& image, const std::string& png, int32 width, int32 height,
                        const uint32* recolour = nullptr)
    {
        BinMem s(image.data(), image.size(), false);
        Offscreen target;
        if (!target.AllocImage(1, 1, clrDepthRGBA, clrTypeBGR, 4))
            return 256;
        if (recolour) {
            ScopedLock lock(Renderer().GetLock());
            Renderer().SetColorMode(1, recolour[0], recolour[1]);
            Renderer().SetSystemTarget(false);
            const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
            const bool drawn =
                CCVGMgr::LoadCVGStream(Renderer(), s) && Renderer().RenderToSize(target, size, 0);
            Renderer().SetColorMode(0, 0, 0);
            if (!drawn)
                return 256;
        } else if (!Renderer().DrawFitted(s, target, width, height, false)) {
            return 256;
        }
        cairo_surface_t* ref = cairo_image_surface_create_from_png(png.c_str());
        if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS ||
            cairo_image_surface_get_width(ref) != width ||
            cairo_image_surface_get_height(ref) != height) {
            cairo_surface_destroy(ref);
            return 256;
        }
        cairo_surface_flush(ref);
        int32 worst = 0;
        target.Lock();
        for (int32 y = 0; y < height; ++y) {
            const uint8* got = target.GetImage() + static_cast<uint64>(y) * target.GetRowBytes();
            const uint8* want = cairo_image_surface_get_data(ref) +
                                static_cast<int64>(y) * cairo_image_surface_get_stride(ref);
            for (int32 x = 0; x < width * 4; x += 4) {
                // Ours is straight alpha (post-processed); cairo's PNG load is premultiplied.
                const int32 a = got[x + 3];
                for (int32 c = 0; c < 4; ++c) {
                    const int32 v = c == 3 ? a : (got[x + c] * a + 127) / 255;
                    const int32 d = std::abs(v - want[x + c]);
                    worst = d > worst ? d : worst;
                }
            }
        }
        target.Unlock();
        cairo_surface_destroy(ref);
        return worst;
    }
};

TEST_F(CvgWriterInteropTest, EveryKindAndContainerLoadsAndRenders)
{
    const std::string scene = Scene("interop_empty.json", R"({"width": 24.5, "height": 12})");
    const std::string kinds[] = {"0", "1", "2", "v1"};
    std::string files;
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string out = testing::TempDir() + "interop_" + kind + ".cvg";
        Bytes image = Write("image --scene '" + scene + "' --kind " + kind, out);
        ASSERT_FALSE(image.empty());
        files += " '" + out + "'";
        BinMem s(image.data(), image.size(), false);
        float w = 0, h = 0;
        ASSERT_TRUE(CCVGMgr::GetImageSize(s, w, h));
        EXPECT_EQ(w, 24.5f);
        EXPECT_EQ(h, 12.0f);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(1, 1, clrDepthRGBA, clrTypeBGR, 4));
        const float size[2] = {49.0f, 24.0f};
        s.SeekStart();
        EXPECT_TRUE(CCVGMgr::RenderCVGStreamToSize(nullptr, target, s, size, false));
        EXPECT_EQ(target.GetWidth(), 49);
    }
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(version);
        const std::string out = testing::TempDir() + "interop_" + version + ".mvg";
        Bytes container = Write(std::string("container --version ") + version + files, out);
        ASSERT_FALSE(container.empty());
        BinMem c(container.data(), container.size(), false);
        uint16 count = 0;
        ASSERT_TRUE(CCVGMgr::GetMVGImageCount(c, count));
        EXPECT_EQ(count, 4);
        ScopedLock lock(Renderer().GetLock());
        for (uint16 i = 0; i < count; ++i) {
            ASSERT_TRUE(CCVGMgr::OpenMVGImage(i, c)) << i;
            float w = 0, h = 0;
            ASSERT_TRUE(Renderer().ReadImageSize(w, h));
            EXPECT_EQ(w, 24.5f);
        }
        EXPECT_FALSE(CCVGMgr::OpenMVGImage(count, c));
    }
}

TEST_F(CvgWriterInteropTest, RectangleFillsMatchTheWritersReference)
{
    const std::string scene =
        Scene("interop_rect.json",
              R"({"width": 16, "height": 16, "shapes": [{"type": "rect", "x": 1.5, "y": 1, "w": 8,
            "h": 8.25, "fill": "#FF0000"}, {"type": "rect", "x": 6, "y": 6, "w": 9,
            "h": 9, "fill": "#0000FF", "opacity": 0.5}]})");
    for (int32 k : {1, 3}) {
        SCOPED_TRACE(k);
        const std::string png = testing::TempDir() + "interop_rect.png";
        const std::string size = std::to_string(16 * k) + "," + std::to_string(16 * k);
        const Bytes image =
            Write("image --scene '" + scene + "' --kind 1 --reference '" + png + "' --size " + size,
                  testing::TempDir() + "interop_rect.cvg");
        ASSERT_FALSE(image.empty());
        EXPECT_LE(MaxDifference(image, png, 16 * k, 16 * k), 2);
    }
}

TEST_F(CvgWriterInteropTest, TheSceneSetMatchesItsReferencesAtOneAndThreeTimes)
{
    // 60 scenes (shapes, caps and joins, every path command, gradients in both unit systems,
    // transforms), drawn by the renderer and by the writer's independent cairo drawing.
    const std::string dir = testing::TempDir() + "cvg_scenes";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    const std::string command = std::string("cd '") + TARVUNE_CVGWRITER_DIR + "' && " +
                                TARVUNE_CVGWRITER_PYTHON + " -B -m cvgwriter scenes --out '" + dir +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream list(dir + "/list.txt");
    std::string name;
    int32 width = 0, height = 0, count = 0;
    while (list >> name >> width >> height) {
        SCOPED_TRACE(name);
        ++count;
        std::ifstream in(dir + "/" + name + ".cvg", std::ios::binary);
        const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty());
        for (int32 k : {1, 3}) {
            SCOPED_TRACE(k);
            EXPECT_LE(MaxDifference(image, dir + "/" + name + "_" + std::to_string(k) + ".png",
                                    width * k, height * k),
                      2);
        }
    }
    EXPECT_EQ(count, 60);
}

TEST_F(CvgWriterInteropTest, RecolouredImagesMatchTheSceneDrawnInTheNewColour)
{
    // Recolouring replaces one stored colour of fills and strokes; gradient stops keep theirs.
    const std::string shapes =
        R"([{"type": "circle", "cx": 8, "cy": 8, "r": 6, "fill": "#102030", "stroke": "#102030",
            "width": 2}, {"type": "rect", "x": 1, "y": 10, "w": 14, "h": 5, "fill": "#00FF00"},
            {"type": "rect", "x": 2, "y": 1, "w": 4, "h": 4, "fill": {"url": "g"}}])";
    const std::string gradient =
        R"({"g": {"type": "linear", "units": 0, "x1": 0, "y1": 0, "x2": 1, "y2": 0,
            "stops": [[0, "#102030", 1], [1, "#FF00FF", 1]]}})";
    const std::string stored =
        Scene("interop_recolour.json", R"({"width": 16, "height": 16, "gradients": )" + gradient +
                                           R"(, "shapes": )" + shapes + "}");
    std::string drawn = shapes;
    for (size_t at = drawn.find("\"#102030\""); at != std::string::npos;
         at = drawn.find("\"#102030\"", at))
        drawn.replace(at, 9, "\"#C08000\"");
    const std::string expected =
        Scene("interop_recoloured.json", R"({"width": 16, "height": 16, "gradients": )" + gradient +
                                             R"(, "shapes": )" + drawn + "}");
    const std::string png = testing::TempDir() + "interop_recoloured.png";
    const Bytes image = Write("image --scene '" + stored + "' --kind 0",
                              testing::TempDir() + "interop_recolour.cvg");
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(
        Write("image --scene '" + expected + "' --kind 0 --reference '" + png + "' --size 48,48",
              testing::TempDir() + "interop_recoloured.cvg")
            .empty());
    const uint32 recolour[2] = {0x102030, 0xC08000};
    EXPECT_LE(MaxDifference(image, png, 48, 48, recolour), 2);
    EXPECT_GT(MaxDifference(image, png, 48, 48), 2); // unrecoloured, it differs
}

} // namespace
