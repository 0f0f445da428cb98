// Under Xvfb with Mesa's llvmpipe: the symbol renderer's icon atlas (least-recently-used reuse,
// sizes, halving, emptying, white flag, context reset, the atlas pixels read back through a
// framebuffer), custom icon data drawn through it, and a generic shader pair linked by the
// renderer's shader manager.

#include "../../Renderer/GlTargetTest.h"

#include "Ambrel/Labels/GenericShaders.h"
#include "Ambrel/Labels/LabelBase.h"
#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/IO/MemStream.h"
#include "Renderer/ShaderManager.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <map>
#include <memory>
#include <vector>

namespace {

using zp::CSymbolRenderer;
using zp::uint32;
using zp::uint8;

// An icon that paints (x * 16, y * 16, blue, alpha) per pixel, or fails.
class TestIcon : public tev::IIcon
{
public:
    TestIcon(int32_t uid, uint8 blue = 200, bool fail = false) : m_uid(uid), m_blue(blue), m_fail(fail)
    {
    }
    int32_t GetUid() const override { return m_uid; }
    void Assign(const tev::IIcon&) override {}
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override
    {
        ++renders;
        if (m_fail)
            return -4;
        const tev::TBitmapSize size = target.GetSize();
        auto* p = static_cast<unsigned char*>(target.GetPixels());
        const int stride = ((size.m_width * 4) + target.GetRowAlignment() - 1) /
                           target.GetRowAlignment() * target.GetRowAlignment();
        for (int y = 0; y < size.m_height; ++y)
            for (int x = 0; x < size.m_width; ++x) {
                unsigned char* q = p + y * stride + x * 4;
                q[0] = m_blue == 255 ? 255 : (unsigned char)(x * 16);
                q[1] = m_blue == 255 ? 255 : (unsigned char)(y * 16);
                q[2] = m_blue;
                q[3] = (unsigned char)(128 + x);
            }
        return 0;
    }
    tev::TIconSize GetSize() const override { return tev::TIconSize{16, 16}; }
    tev::IIcon* Clone() const override { return nullptr; }

    int renders = 0;

private:
    int32_t m_uid;
    uint8 m_blue;
    bool m_fail;
};

// The blob sources of the icons of a test (the icon subsystem's query in the engine).
std::map<const tev::IIcon*, zp::shared_ptr<zp::IconBlobDataSource>>& Blobs()
{
    static std::map<const tev::IIcon*, zp::shared_ptr<zp::IconBlobDataSource>> blobs;
    return blobs;
}

zp::shared_ptr<zp::IconBlobDataSource> QueryBlob(tev::IIcon& icon)
{
    auto it = Blobs().find(&icon);
    return it == Blobs().end() ? zp::shared_ptr<zp::IconBlobDataSource>() : it->second;
}

int g_substitutes = 0;

// The substitute: opaque red.
bool PaintSubstitute(zp::Offscreen& target)
{
    ++g_substitutes;
    for (int y = 0; y < target.GetHeight(); ++y) {
        unsigned char* row = target.GetImage() + size_t(y) * target.GetRowBytes();
        for (int x = 0; x < target.GetWidth(); ++x) {
            row[x * 4] = 255;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    }
    return true;
}

class SymbolRendererGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        symbols.reset(new CSymbolRenderer);
        ASSERT_TRUE(symbols->Init(rnd.get(), nullptr));
        ASSERT_NE(symbols->GetAtlas(), nullptr);
        g_substitutes = 0;
        Blobs().clear();
    }
    void Release() override
    {
        Blobs().clear();
        symbols.reset();
    }
    uint32 Get(TestIcon& icon, int w, int h, float* rect = nullptr, uint8* white = nullptr)
    {
        float r[4] = {};
        uint8 wf = 0;
        const uint32 t = symbols->GetIconTexture(icon, rect ? rect : r, white ? *white : wf, w, h, 0);
        return t;
    }
    renderer::CTextureAtlas* Atlas()
    {
        return dynamic_cast<renderer::CTextureAtlas*>(symbols->GetAtlas());
    }
    std::unique_ptr<CSymbolRenderer> symbols;
};

TEST_F(SymbolRendererGlTest, LeastRecentlyUsedIconGoesFirst)
{
    ASSERT_EQ(symbols->GetCacheCapacity(), 150u);
    std::vector<std::unique_ptr<TestIcon>> icons;
    for (int i = 0; i <= 150; ++i)
        icons.emplace_back(new TestIcon(1000 + i));
    for (int i = 0; i < 150; ++i)
        ASSERT_NE(Get(*icons[i], 4, 4), CSymbolRenderer::KFailed);
    EXPECT_EQ(symbols->GetCachedCount(), 150u);
    Get(*icons[0], 4, 4); // a hit: icon 0 becomes the most recent, icon 1 the least
    EXPECT_EQ(icons[0]->renders, 1);
    Get(*icons[150], 4, 4); // the 151st takes icon 1's entry
    EXPECT_FALSE(symbols->IsCached(CSymbolRenderer::MakeKey(1001, 4, 4, 0)));
    EXPECT_TRUE(symbols->IsCached(CSymbolRenderer::MakeKey(1000, 4, 4, 0)));
    const int placed = Atlas()->GetImageCount();
    Get(*icons[1], 4, 4); // rasterised again into a new place
    EXPECT_EQ(icons[1]->renders, 2);
    EXPECT_EQ(Atlas()->GetImageCount(), placed + 1);
}

TEST_F(SymbolRendererGlTest, OneUidAtTwoSizesTakesTwoPlaces)
{
    TestIcon icon(7);
    float a[4] = {}, b[4] = {};
    Get(icon, 8, 8, a);
    Get(icon, 16, 16, b);
    Get(icon, 8, 8);
    EXPECT_EQ(icon.renders, 2);
    EXPECT_EQ(symbols->GetCachedCount(), 2u);
    EXPECT_NE(a[0], b[0]);
    EXPECT_FLOAT_EQ(a[2] - a[0], 8.0f / 512.0f);
    EXPECT_FLOAT_EQ(b[3] - b[1], 16.0f / 512.0f);
}

TEST_F(SymbolRendererGlTest, FullAtlasEmptiesItself)
{
    // 200-pixel icons (202 padded): two per row, two rows; the fifth empties the atlas.
    std::vector<std::unique_ptr<TestIcon>> icons;
    for (int i = 0; i < 5; ++i)
        icons.emplace_back(new TestIcon(50 + i));
    for (int i = 0; i < 4; ++i)
        Get(*icons[i], 200, 200);
    EXPECT_EQ(Atlas()->GetImageCount(), 4);
    float rect[4] = {};
    Get(*icons[4], 200, 200, rect);
    EXPECT_EQ(Atlas()->GetImageCount(), 1);
    EXPECT_EQ(symbols->GetCachedCount(), 1u);
    EXPECT_FLOAT_EQ(rect[0], 1.0f / 512.0f); // back at the top-left corner
    Get(*icons[0], 200, 200);
    EXPECT_EQ(icons[0]->renders, 2);
}

TEST_F(SymbolRendererGlTest, OversizedIconsAreHalved)
{
    TestIcon icon(9);
    float rect[4] = {};
    ASSERT_NE(Get(icon, 600, 600, rect), CSymbolRenderer::KFailed);
    EXPECT_TRUE(symbols->IsCached(CSymbolRenderer::MakeKey(9, 300, 300, 0)));
    EXPECT_FLOAT_EQ(rect[2] - rect[0], 300.0f / 512.0f);
    // 511 does not fit with its border either: 255.
    TestIcon narrow(10);
    Get(narrow, 511, 4);
    EXPECT_TRUE(symbols->IsCached(CSymbolRenderer::MakeKey(10, 255, 2, 0)));
    // Never fits (height halves to 0): failed, outputs untouched, no entry kept.
    TestIcon huge(11);
    float out[4] = {-1, -1, -1, -1};
    uint8 white = 7;
    const uint32 cached = symbols->GetCachedCount();
    EXPECT_EQ(Get(huge, 100000, 1, out, &white), CSymbolRenderer::KFailed);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(white, 7);
    EXPECT_EQ(symbols->GetCachedCount(), cached);
}

TEST_F(SymbolRendererGlTest, WhiteFlag)
{
    const struct
    {
        uint8 blue;
        uint8 white;
    } cases[] = {{255, 1}, {254, 0}, {200, 0}};
    int uid = 300;
    for (const auto& c : cases) {
        TestIcon icon(uid++, c.blue);
        uint8 white = 9;
        Get(icon, 6, 6, nullptr, &white);
        EXPECT_EQ(white, c.white) << int(c.blue);
        uint8 again = 9;
        Get(icon, 6, 6, nullptr, &again); // from the cache
        EXPECT_EQ(again, c.white);
    }
}

TEST_F(SymbolRendererGlTest, ContextResetGivesAFreshAtlas)
{
    TestIcon icon(12);
    Get(icon, 8, 8);
    EXPECT_TRUE(symbols->OnContextReset());
    EXPECT_EQ(symbols->GetCachedCount(), 0u);
    ASSERT_NE(Atlas(), nullptr);
    EXPECT_EQ(Atlas()->GetImageCount(), 0);
    EXPECT_EQ(Atlas()->GetWidth(), 512u);
    EXPECT_EQ(Atlas()->GetFormat(), uint32(renderer::EClr_RGBA32_8_8_8_8));
    EXPECT_NE(Get(icon, 8, 8), CSymbolRenderer::KFailed);
    EXPECT_EQ(icon.renders, 2);
    symbols->ClearTextureCaches();
    EXPECT_EQ(symbols->GetCachedCount(), 0u);
}

TEST_F(SymbolRendererGlTest, AtlasHoldsTheIconsPixels)
{
    TestIcon first(20), second(21);
    Get(first, 5, 3);
    float rect[4] = {};
    const uint32 texture = Get(second, 7, 9, rect);
    ASSERT_NE(texture, CSymbolRenderer::KFailed);
    const int left = int(rect[0] * 512 + 0.5f), top = int(rect[1] * 512 + 0.5f);
    const int right = int(rect[2] * 512 + 0.5f), bottom = int(rect[3] * 512 + 0.5f);
    ASSERT_EQ(right - left, 7);
    ASSERT_EQ(bottom - top, 9);
    fb = rnd->CreateFramebuffer(texture, renderer::KNone, renderer::KNone);
    ASSERT_NE(fb, renderer::KNone);
    rnd->SetActiveFramebuffer(fb);
    std::vector<unsigned char> px(7 * 9 * 4);
    ASSERT_TRUE(rnd->ReadPixels(renderer::TRect{left, top, right, bottom},
                                renderer::EClr_RGBA32_8_8_8_8, px.data()));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x) {
            const unsigned char* p = &px[(size_t(y) * 7 + x) * 4];
            EXPECT_EQ(p[0], x * 16) << x << "," << y;
            EXPECT_EQ(p[1], y * 16) << x << "," << y;
            EXPECT_EQ(p[2], 200);
            EXPECT_EQ(p[3], 128 + x);
        }
    // The border repeats the edge: the pixel left of the icon equals its first column.
    std::vector<unsigned char> border(4);
    ASSERT_TRUE(rnd->ReadPixels(renderer::TRect{left - 1, top, left, top + 1},
                                renderer::EClr_RGBA32_8_8_8_8, border.data()));
    EXPECT_EQ(border[0], 0);
    EXPECT_EQ(border[3], 128);
    rnd->ResetActiveFramebuffer();
    rnd->DeleteFramebuffer(fb);
    fb = renderer::KNone;
}

TEST_F(SymbolRendererGlTest, FailedIconsShowTheSubstitute)
{
    TestIcon broken(30, 200, true);
    EXPECT_EQ(Get(broken, 4, 4), CSymbolRenderer::KFailed); // no substitute service
    EXPECT_EQ(symbols->GetCachedCount(), 0u);
    symbols->SetIconServices(&QueryBlob, &PaintSubstitute);
    uint8 white = 9;
    EXPECT_NE(Get(broken, 4, 4, nullptr, &white), CSymbolRenderer::KFailed);
    EXPECT_EQ(g_substitutes, 1);
    EXPECT_EQ(white, 0);
    // The process-wide services reach renderers made afterwards.
    CSymbolRenderer::SetDefaultIconServices(&QueryBlob, &PaintSubstitute);
    CSymbolRenderer other;
    CSymbolRenderer::SetDefaultIconServices(nullptr, nullptr);
    ASSERT_TRUE(other.Init(rnd.get(), nullptr));
    float rect[4] = {};
    EXPECT_NE(other.GetIconTexture(broken, rect, white, 4, 4, 0), CSymbolRenderer::KFailed);
    EXPECT_EQ(g_substitutes, 2);
}

std::vector<zp::uint8> PngBytes()
{
    QImage image(6, 4, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<zp::uint8>(bytes.begin(), bytes.end());
}

zp::shared_ptr<zp::IconBlobDataSource> CustomIcon(zp::uint8 type, zp::uint32 id)
{
    std::vector<zp::uint8> bytes = {type};
    const std::vector<zp::uint8> png = PngBytes();
    bytes.insert(bytes.end(), png.begin(), png.end());
    zp::shared_ptr<zp::BinMem> stream = zp::make_shared<zp::BinMem>();
    stream->Write(bytes.data(), bytes.size());
    return zp::shared_ptr<zp::IconBlobDataSource>(
        zp::make_shared<zp::CustomIconData>(zp::shared_ptr<zp::Stream>(stream), id));
}

TEST_F(SymbolRendererGlTest, CustomIconsShareTheirEntry)
{
    symbols->SetIconServices(&QueryBlob, &PaintSubstitute);
    TestIcon a(1), b(2), bad(3);
    Blobs()[&a] = CustomIcon(2, 4242);
    Blobs()[&b] = CustomIcon(2, 4242);
    Blobs()[&bad] = CustomIcon(3, 4243);
    float ra[4] = {}, rb[4] = {};
    ASSERT_NE(Get(a, 6, 4, ra), CSymbolRenderer::KFailed);
    ASSERT_NE(Get(b, 6, 4, rb), CSymbolRenderer::KFailed);
    EXPECT_EQ(symbols->GetCachedCount(), 1u);
    EXPECT_EQ(ra[0], rb[0]);
    EXPECT_TRUE(symbols->IsCached((zp::uint64(30) << 56) | CSymbolRenderer::MakeKey(4242, 6, 4, 0)));
    EXPECT_EQ(g_substitutes, 0);
    EXPECT_EQ(a.renders + b.renders, 0); // blob icons are drawn from their image
    // Type 3: no tag, the image does not render, the substitute is drawn.
    EXPECT_NE(Get(bad, 6, 4), CSymbolRenderer::KFailed);
    EXPECT_EQ(g_substitutes, 1);
}

TEST_F(SymbolRendererGlTest, GenericShaderPairLinks)
{
    const zp::CGenericVertexShader vertex(
        "attribute vec4 avPosition;\nuniform mat4 umTransfMatrix;\n"
        "void main() { gl_Position = umTransfMatrix * avPosition; }\n");
    const zp::CGenericFragmentShader fragment(
        "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
        "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    renderer::TProgramDesc desc;
    desc.name = "generic";
    desc.vertexShader = &vertex;
    desc.fragmentShader = &fragment;
    renderer::IShaderProgram* program = rnd->GetShaderManager()->CreateProgram(desc);
    ASSERT_NE(program, nullptr);
    EXPECT_GT(program->GetHandle(), 0);
}

} // namespace
