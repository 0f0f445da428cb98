// Under Xvfb with Mesa's llvmpipe: every basic program pair the renderer selects compiles, links
// and draws a full-viewport quad into a framebuffer with the colour its formula gives (flat
// colours exactly, textured and modulated within 2 per channel). The transform uploaded is 1/8
// of the identity: the shaders' factor 8 cancels after the perspective division.

#include "GlTargetTest.h"
#include "RendererTestSupport.h"

#include "Platform/Graphics/Offscreen.h"
#include "Renderer/ShaderManager.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace renderer;

namespace {

struct Rgba
{
    float r, g, b, a;
};

class BasicProgramGlTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(rtest::MakeGlContext(surface, context));
        ASSERT_TRUE(gl.FromCurrentContext());
        rnd.reset(new rtest::TestRenderer(gl));
        ASSERT_TRUE(rnd->Init(TContextPredicate()));
        shaders.reset(new CShaderManager(gl, nullptr));
    }
    void TearDown() override
    {
        if (shaders)
            shaders->ReleaseAll(true);
        shaders.reset();
        rnd.reset();
        rtest::ReleaseGlContext(surface, context);
        zptest::PlatformTest::TearDown();
    }

    // Draws the quad with program (vertex, fragment) into an 8x8 target cleared to zero and
    // returns the centre pixel.
    std::vector<unsigned char> Draw(uint32 vertex, uint32 fragment, const Rgba& env,
                                    const Rgba& color, uint32 texture)
    {
        IShaderProgram* program = shaders->GetBasicProgram(nullptr, vertex, fragment);
        EXPECT_NE(program, nullptr) << vertex << "," << fragment;
        if (!program)
            return {};
        std::vector<unsigned char> zero(8 * 8 * 4, 0);
        TTextureParams p;
        p.width = p.height = 8;
        const void* faces[1] = {zero.data()};
        const uint32 target = rnd->CreateTextureFromPixels(p, faces);
        const uint32 fb = rnd->CreateFramebuffer(target, KNone, KNone);
        rnd->SetActiveFramebuffer(fb);
        gl.Viewport(0, 0, 8, 8);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);

        shaders->UseProgram(program->GetHandle());
        const int32 h = program->GetHandle();
        const float eighth[16] = {0.125f, 0, 0,      0, 0, 0.125f, 0, 0,
                                  0,      0, 0.125f, 0, 0, 0,      0, 0.125f};
        shaders->SetUniformMatrix4fv(GetUniformLocation(h, "umTransfMatrix"), 1, false, eighth);
        shaders->SetUniform4f(GetUniformLocation(h, "uvEnvColor"), env.r, env.g, env.b, env.a);
        shaders->SetUniform1i(GetUniformLocation(h, "usTexSampler"), 0);
        shaders->SetUniform1f(GetUniformLocation(h, "pointsize"), 1.0f);

        static const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        static const float texCoords[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        static const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float colors[] = {color.r, color.g, color.b, color.a, color.r, color.g,
                                color.b, color.a, color.r, color.g, color.b, color.a,
                                color.r, color.g, color.b, color.a};
        for (uint32 i = 0; i < program->GetAttributeCount(); ++i) {
            const TShaderAttribute& a = program->GetAttribute(i);
            if (a.location < 0)
                continue; // dropped by the compiler
            const float* data = a.semantic == ESS_Position   ? positions
                                : a.semantic == ESS_TexCoord ? texCoords
                                : a.semantic == ESS_Color    ? colors
                                                             : normals;
            const GLint size = a.semantic == ESS_TexCoord ? 2 : a.semantic == ESS_Normal ? 3 : 4;
            gl.VertexAttribPointer(GLuint(a.location), size, GL_FLOAT, GL_FALSE, 0, data);
        }
        shaders->PrepareDraw(0);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<unsigned char> out(8 * 8 * 4);
        EXPECT_TRUE(rnd->ReadPixels(TRect{0, 0, 8, 8}, EClr_RGBA32_8_8_8_8, out.data()));
        rnd->ResetActiveFramebuffer();
        rnd->DeleteFramebuffer(fb);
        rnd->DeleteTexture(target);
        // Every pixel of the quad carries the same colour.
        for (size_t i = 4; i < out.size(); ++i)
            EXPECT_EQ(out[i], out[i % 4]) << vertex << "," << fragment << " byte " << i;
        return std::vector<unsigned char>(out.begin(), out.begin() + 4);
    }

    uint32 Texel(const unsigned char rgba[4])
    {
        TTextureParams p;
        p.width = p.height = 1;
        p.linearMin = p.linearMag = 0;
        const void* faces[1] = {rgba};
        return rnd->CreateTextureFromPixels(p, faces);
    }

    GlApi gl;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<rtest::TestRenderer> rnd;
    std::unique_ptr<CShaderManager> shaders;
};

unsigned char Byte(float v)
{
    return static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
}

TEST_F(BasicProgramGlTest, EveryUsedPairDrawsItsFormula)
{
    const Rgba env{1.0f, 0.5f, 0.25f, 0.5f};
    const Rgba vc{0.25f, 1.0f, 0.5f, 0.75f};
    const unsigned char opaque[4] = {128, 64, 255, 255};
    const unsigned char nearly[4] = {128, 64, 255, 254}; // alpha 0.996: below 1.0
    const uint32 texOpaque = Texel(opaque);
    const uint32 texNearly = Texel(nearly);
    ASSERT_NE(texOpaque, KNone);
    const Rgba t{128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f};
    const Rgba tn{128 / 255.0f, 64 / 255.0f, 1.0f, 254 / 255.0f};
    auto mul = [](const Rgba& a, const Rgba& b) {
        return Rgba{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    };
    auto alphaOnly = [](const Rgba& a, const Rgba& b) { return Rgba{a.r, a.g, a.b, a.a * b.a}; };
    struct Case
    {
        uint32 fragment;
        std::vector<uint32> vertices; // the vertex shaders whose attributes suit the fragment
        uint32 texture;
        bool drawn;
        Rgba expected;
        int tolerance;
    };
    const Case cases[] = {
        {0, {0, 1, 3, 5}, texOpaque, true, env, 0},
        {1, {2, 4, 6, 7}, texOpaque, true, vc, 0},
        {2, {1, 5}, texOpaque, true, mul(env, t), 2},
        {2, {1}, texNearly, true, mul(env, tn), 2},
        {3, {1, 5}, texOpaque, true, mul(env, t), 2},
        {3, {1}, texNearly, false, {}, 0},
        {4, {4, 7}, texOpaque, true, mul(vc, t), 2},
        {5, {4, 7}, texOpaque, true, mul(vc, t), 2},
        {5, {4}, texNearly, false, {}, 0},
        {6, {1, 5}, texNearly, true, alphaOnly(env, tn), 2},
        {7, {4, 7}, texNearly, true, alphaOnly(vc, tn), 2},
    };
    for (const Case& c : cases)
        for (uint32 v : c.vertices) {
            const std::vector<unsigned char> got = Draw(v, c.fragment, env, vc, c.texture);
            ASSERT_EQ(got.size(), 4u);
            const float want[4] = {c.expected.r, c.expected.g, c.expected.b, c.expected.a};
            for (int k = 0; k < 4; ++k) {
                const int expected = c.drawn ? Byte(want[k]) : 0;
                EXPECT_NEAR(got[k], expected, c.tolerance)
                    << GetBasicVertexShaderName(v) << GetBasicFragmentShaderName(c.fragment)
                    << " channel " << k;
            }
        }
}

TEST_F(BasicProgramGlTest, AlphaTextureGivesEnvironmentColourWithCoverage)
{
    // Environment (0, 0, 1, 0.5) over a texel of alpha 0.5: (0, 0, 1, 0.25) whatever its colour.
    const unsigned char texel[4] = {200, 10, 90, 128};
    const uint32 texture = Texel(texel);
    const std::vector<unsigned char> got =
        Draw(1, 6, Rgba{0, 0, 1, 0.5f}, Rgba{0, 0, 0, 0}, texture);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 255);
    EXPECT_NEAR(got[3], 64, 1);
}

TEST_F(BasicProgramGlTest, ClearThenTexturedQuadReadsBackAsTheOffscreen)
{
    // The renderer's own draw path (not the recording one of the fixture's renderer).
    COpenGLRenderer real(gl);
    ASSERT_TRUE(real.Init(TContextPredicate()));
    const int32 n = 8;
    zp::Offscreen image(n, n, 32, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 4);
    uint8_t* bits = image.GetImage();
    ASSERT_NE(bits, nullptr);
    for (uint32 i = 0; i < image.GetImageSize(); ++i)
        bits[i] = (i % 4 == 3) ? 255 : uint8_t(i * 29 + 7);
    zp::Offscreen* images[1] = {&image};
    TTextureParams p;
    p.linearMin = p.linearMag = 0;
    const uint32 texture = real.CreateTextureFromOffscreens(p, images);
    ASSERT_NE(texture, KNone);
    std::vector<unsigned char> zero(size_t(n) * n * 4, 0);
    TTextureParams tp;
    tp.width = tp.height = n;
    const void* faces[1] = {zero.data()};
    const uint32 target = real.CreateTextureFromPixels(tp, faces);
    const uint32 fb = real.CreateFramebuffer(target, KNone, KNone);
    ASSERT_NE(fb, KNone);
    real.SetActiveFramebuffer(fb);
    real.SetViewport(0, 0, n, n);

    real.SetClearColor(0xFF204080); // bytes red 0x80, green 0x40, blue 0x20, alpha 0xFF
    real.ClearBuffers();
    std::vector<unsigned char> out(size_t(n) * n * 4);
    ASSERT_TRUE(real.ReadPixels(TRect{0, 0, n, n}, EClr_RGBA32_8_8_8_8, out.data()));
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 4),
              (std::vector<unsigned char>{0x80, 0x40, 0x20, 0xFF}));

    real.Disable(EPF_CullFace | EPF_Blend);
    real.Enable(EPF_Texture);
    real.SetActiveTexture(texture);
    real.SetEnvColor(0xFFFFFFFF);
    const float eighth[16] = {0.125f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 0.125f};
    real.LoadMatrix(0, eighth);
    static const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    TDrawCall call;
    call.primitive = KPrimTriangleStrip;
    call.vertexCount = 4;
    TVertexStream s;
    s.semantic = KSemPosition;
    s.components = 2;
    s.type = 4;
    s.stride = 8;
    s.pointer = uint64(uintptr_t(positions));
    call.SetStream(0, s);
    s.semantic = KSemTexCoord;
    s.pointer = uint64(uintptr_t(texCoords));
    call.SetStream(1, s);
    real.Draw(call);
    ASSERT_TRUE(real.ReadPixels(TRect{0, 0, n, n}, EClr_RGBA32_8_8_8_8, out.data()));
    real.ResetActiveFramebuffer();
    const uint32 stride = image.GetImageSize() / uint32(n);
    for (int32 y = 0; y < n; ++y)
        for (int32 x = 0; x < n; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(out[(size_t(y) * n + x) * 4 + k], bits[size_t(y) * stride + x * 4 + k])
                    << x << "," << y << " channel " << k;
}

} // namespace
