// The camera input handler's diagnostics overlay on the GL renderer: the text is drawn only
// inside the orthographic bracket, and the three matrix stacks and the font style are what they
// were afterwards.

#include "../../Renderer/GlTargetTest.h"

#include "../CameraViewTestSupport.h"

#include "Ambrel/Labels/CameraInputHandler.h"
#include "Renderer/TextRenderer.h"

#include <string>
#include <vector>

namespace {

using renderer::TTextStyle;

// Records each line with the projection it was drawn under and the style it was drawn with.
class RecordingFont : public renderer::IFontRenderer
{
public:
    explicit RecordingFont(renderer::IRenderer* r) : m_renderer(r) {}
    bool Init(renderer::IRenderer*) override { return true; }
    void UnloadFonts() override {}
    void SetPositionLimits(float, float, float) override {}
    void GetPositionLimits(float& a, float& b, float& c) const override { a = b = c = 0; }
    void SetScale(float) override {}
    float GetScale() const override { return 1.0f; }
    bool SetGlyphRenderMode(zp::int32, double, bool) override { return true; }
    zp::int32 GetRenderMode() const override { return 0; }
    void GetRenderModeParams(double& p, bool& f) const override
    {
        p = 0;
        f = false;
    }
    zp::int32 SetStyle(const TTextStyle& s) override
    {
        style = s;
        return 0;
    }
    const TTextStyle& GetStyle() const override { return style; }
    zp::int32 GetAscent() override { return 15; }
    zp::int32 GetDescent() override { return 5; }
    zp::int32 GetLineHeight() override { return 20; }
    zp::int32 MeasureText(const zp::wchar16*, zp::int32, zp::int32*) override { return 0; }
    zp::int32 MeasureTextToWidth(const zp::wchar16*, zp::int32, zp::int32& c) override
    {
        c = 0;
        return 0;
    }
    void DisplayTextInRect(const zp::wchar16*, const float*, const float*) override {}
    bool DisplayText(const zp::wchar16*, const renderer::TTextTransform&, zp::int32) override
    {
        return false;
    }
    bool DisplayTextAt(const zp::wchar16* text, const float* position, const float*, zp::int32,
                       float) override
    {
        Line line;
        for (const zp::wchar16* t = text; *t; ++t)
            line.text.push_back(char(*t));
        line.x = position[0];
        line.y = position[1];
        line.style = style;
        const float* p = m_renderer->GetMatrix(2);
        line.projection.assign(p, p + 16);
        const float* v = m_renderer->GetMatrix(1);
        line.view.assign(v, v + 16);
        lines.push_back(line);
        return true;
    }

    struct Line
    {
        std::string text;
        float x = 0, y = 0;
        TTextStyle style;
        std::vector<float> projection, view;
    };
    std::vector<Line> lines;
    TTextStyle style;

private:
    renderer::IRenderer* m_renderer;
};

class CameraOverlayGlTest : public rtest::GlTargetTest
{
};

TEST_F(CameraOverlayGlTest, DiagnosticsDrawOnlyInsideTheBracketAndRestore)
{
    MakeTarget(64, 48);
    zptest::ManualClock clock;
    zptest::TestGlobe globe;
    zptest::UnitBallScene scene;
    auto camera = zp::make_shared<zp::Camera>(&clock);
    camera->SetParent(&globe);
    camera->SetPosition(zp::Vec3<double>(1.6, 0, 0), false);
    camera->SetHeadingTilt(0.0, 0.0, false);
    auto view = zp::make_shared<zp::C3DCameraView>(camera);
    ASSERT_TRUE(view->SetViewportSize(400, 300));
    view->AttachScene(&scene);
    view->UpdateViewMatrices();

    // Distinct matrices on the three stacks before the overlay.
    float marks[3][16];
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < 16; ++i)
            marks[s][i] = float(s * 100 + i);
        rnd->LoadMatrix(zp::uint32(s), marks[s]);
    }
    RecordingFont font(rnd.get());
    TTextStyle before;
    before.pixelSize = 11;
    before.fillColor = 0x12345678u;
    font.SetStyle(before);
    {
        zp::CCameraInputHandler handler;
        handler.Init(400.0f, 300.0f, rnd.get(), camera.get(), view,
                     zp::shared_ptr<zp::CTouchController>(), &font,
                     zp::shared_ptr<zp::NCLabeller>());
        handler.DrawDiagnostics();
    }
    ASSERT_EQ(font.lines.size(), 5u);
    const char* prefixes[5] = {"time msec ", "lon360,lat( ", "topometers,camalt meters( ",
                               "viewed pitchdeg ", "active camera ID "};
    for (size_t i = 0; i < 5; ++i) {
        const auto& l = font.lines[i];
        EXPECT_EQ(l.text.rfind(prefixes[i], 0), 0u) << l.text;
        EXPECT_EQ(l.x, 2.0f);
        EXPECT_EQ(l.y, 30.0f * 20 + 4 + 20 + 20.0f * float(i));
        EXPECT_EQ(l.style.GetPixelSize(), 16u);
        EXPECT_EQ(l.style.outlineColor, 0xFF000000u);
        // The viewport's orthographic projection: x 0..400 to -1..1, y 0..300 to 1..-1.
        EXPECT_FLOAT_EQ(l.projection[0], 2.0f / 400.0f);
        EXPECT_FLOAT_EQ(l.projection[5], -2.0f / 300.0f);
        EXPECT_FLOAT_EQ(l.projection[12], -1.0f);
        EXPECT_FLOAT_EQ(l.projection[13], 1.0f);
        EXPECT_FLOAT_EQ(l.view[0], 1.0f);
        EXPECT_FLOAT_EQ(l.view[12], 0.0f);
    }
    EXPECT_EQ(font.lines[0].style.fillColor, 0xFFFFFFFFu);
    // Everything the overlay changed is back.
    for (int s = 0; s < 3; ++s) {
        const float* m = rnd->GetMatrix(zp::uint32(s));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], marks[s][i]) << s << "," << i;
    }
    EXPECT_EQ(font.GetStyle().pixelSize, 11u);
    EXPECT_EQ(font.GetStyle().fillColor, 0x12345678u);
}

} // namespace
