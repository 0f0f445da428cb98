// The OpenGL renderer's draw path over the recording GL table: hardware limits, line widths,
// program selection and the built-in uniforms, redundancy filtering, buffers and indices,
// clears and the viewport.

#include "../Platform/Utils/PlatformFixture.h"
#include "RecordingGl.h"
#include "Renderer/OpenGLRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace renderer;

namespace {

class GlDrawTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 4;
        gl.floats[GL_ALIASED_LINE_WIDTH_RANGE] = {1.0f, 10.0f};
        gl.attribLocations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
        gl.uniformLocations = {
            {"umTransfMatrix", 5}, {"uvEnvColor", 6}, {"usTexSampler", 7}, {"pointsize", 8}};
        rnd.reset(new COpenGLRenderer(gl.Table()));
        ASSERT_TRUE(rnd->Init(TContextPredicate()));
        rnd->Disable(EPF_CullFace);
        gl.calls.clear();
    }
    void TearDown() override
    {
        rnd.reset();
        zptest::PlatformTest::TearDown();
    }
    // A draw of four client-side vertices with the given semantics, one stream each.
    TDrawCall Call(uint32 primitive, std::initializer_list<uint32> semantics)
    {
        TDrawCall call;
        call.primitive = primitive;
        call.vertexCount = 4;
        uint32 i = 0;
        for (uint32 semantic : semantics) {
            TVertexStream s;
            s.semantic = semantic;
            s.components = semantic == KSemColor ? 4 : 2;
            s.type = semantic == KSemColor ? 1 : 4;
            s.normalized = semantic == KSemColor ? 1 : 0;
            s.stride = semantic == KSemColor ? 4 : 8;
            s.pointer = uint64(uintptr_t(data));
            call.SetStream(i++, s);
        }
        return call;
    }
    // Calls other than the vertex attribute pointers and the draw itself.
    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& c : gl.calls)
            if (c.rfind("VertexAttribPointer", 0) != 0 && c.rfind("Draw", 0) != 0)
                out.push_back(c);
        return out;
    }

    rtest::RecordingGl gl;
    std::unique_ptr<COpenGLRenderer> rnd;
    float data[32] = {};
};

TEST_F(GlDrawTest, HardwareLimitsAndTextureUnits)
{
    EXPECT_EQ(rnd->GetTextureUnitCount(), 8);
    rnd->SetActiveTextureUnit(8);
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_NE(rnd->GetShaderManager(), nullptr);
    EXPECT_EQ(rnd->GetNativeHandle(), nullptr);
}

TEST_F(GlDrawTest, LineWidthsClampAndSwitchToWideLines)
{
    struct Case
    {
        float requested, current;
        const char* call; // null: no GL call
        bool wide;
    };
    const Case cases[] = {{0.5f, 1.0f, "LineWidth(1)", false},
                          {10.005f, 10.005f, "LineWidth(10.005)", false},
                          {10.02f, 10.02f, nullptr, true},
                          {3.0f, 3.0f, "LineWidth(3)", false}};
    for (const Case& c : cases) {
        gl.calls.clear();
        rnd->SetLineWidth(c.requested);
        EXPECT_FLOAT_EQ(rnd->GetLineWidth(), c.current);
        EXPECT_EQ(gl.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(rnd->IsWideLineMode(), c.wide) << c.requested;
    }
}

TEST_F(GlDrawTest, ProgramFollowsTheDrawAndUniformsUploadOnChangeOnly)
{
    rnd->SetLineWidth(4.0f);
    rnd->SetEnvColor(0x80FF0000); // blue, alpha 0x80
    rnd->Draw(Call(KPrimPoints, {KSemPosition}));
    EXPECT_STREQ(rnd->GetShaders()->GetCurrentProgram()->GetName(), "CVSBasic_PCFSBasic_EnvColor");
    EXPECT_EQ(gl.Count("Uniform1f(8,4)"), 1u);
    EXPECT_EQ(gl.Count("Uniform4f(6,0,0,1,0.501961)"), 1u);
    EXPECT_EQ(gl.Count("UniformMatrix4fv(5,1,0,ptr)"), 1u);
    EXPECT_EQ(gl.Count("Uniform1i(7,0)"), 1u);
    EXPECT_EQ(gl.Count("DrawArrays(0,0,4)"), 1u);

    // The same draw again: no state, program or uniform call.
    gl.calls.clear();
    rnd->Draw(Call(KPrimPoints, {KSemPosition}));
    EXPECT_EQ(StateCalls(), std::vector<std::string>{});
    EXPECT_EQ(gl.Calls("VertexAttribPointer"),
              std::vector<std::string>{"VertexAttribPointer(0,2,5126,0,8,ptr)"});

    // Another program, then points again at the same width: the point size is sent anew.
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemColor}));
    EXPECT_STREQ(rnd->GetShaders()->GetCurrentProgram()->GetName(), "CVSBasic_PCCFSBasic_C");
    gl.calls.clear();
    rnd->Draw(Call(KPrimPoints, {KSemPosition}));
    EXPECT_EQ(gl.Count("Uniform1f(8,4)"), 1u);

    // A matrix change reaches the next draw once.
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    rnd->LoadMatrix(0, m);
    gl.calls.clear();
    rnd->Draw(Call(KPrimPoints, {KSemPosition}));
    rnd->Draw(Call(KPrimPoints, {KSemPosition}));
    EXPECT_EQ(gl.Count("UniformMatrix4fv"), 1u);
}

TEST_F(GlDrawTest, FragmentShaderFollowsTheColourMode)
{
    const uint32 tex = rnd->CreateTextureFromPixels(TTextureParams(), nullptr);
    rnd->Enable(EPF_Texture | EPF_AlphaDiscard);
    rnd->SetActiveTexture(tex);
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemTexCoord}));
    EXPECT_STREQ(rnd->GetShaders()->GetCurrentProgram()->GetName(),
                 "CVSBasic_PTCFSBasic_T_EnvColorA");
    rnd->Enable(EPF_AlphaTexture);
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemTexCoord, KSemColor}));
    EXPECT_STREQ(rnd->GetShaders()->GetCurrentProgram()->GetName(), "CVSBasic_PTCCFSBasic_TaC");
}

TEST_F(GlDrawTest, EnvironmentColourChangeWithVertexColoursKeepsTheBatch)
{
    gl.uniformLocations.erase("uvEnvColor"); // as GL answers for CFSBasic_C
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemColor}));
    rnd->BeginBatching();
    const float positions[] = {0, 0, 1, 0, 0, 1};
    const uint32 colors[] = {1, 2, 3};
    T2DPolygon poly;
    poly.vertexCount = 3;
    poly.positions = positions;
    poly.colors = colors;
    ASSERT_TRUE(rnd->GetDefaultBatch()->Add2DPolygon(poly, KPrimTriangles));
    rnd->SetEnvColor(0xFF00FF00);
    gl.calls.clear();
    EXPECT_TRUE(rnd->SetupDraw(KSemPosition | KSemColor, 0));
    EXPECT_EQ(rnd->GetDefaultBatch()->GetVertexCount(), 3u);
    EXPECT_EQ(StateCalls(), std::vector<std::string>{});
    // Without vertex colours the environment colour is read: the batch is drawn first.
    gl.uniformLocations["uvEnvColor"] = 6;
    EXPECT_TRUE(rnd->SetupDraw(KSemPosition, 0));
    EXPECT_EQ(rnd->GetDefaultBatch()->GetVertexCount(), 0u);
    EXPECT_EQ(gl.Count("Uniform4f(6,0,1,0,1)"), 1u);
    rnd->EndBatching();
}

TEST_F(GlDrawTest, ValuesOfDisabledFeaturesDoNotFlushTheBatch)
{
    rnd->Draw(Call(KPrimTriangles, {KSemPosition}));
    rnd->BeginBatching();
    const float positions[] = {0, 0, 1, 0, 0, 1};
    T2DPolygon poly;
    poly.vertexCount = 3;
    poly.positions = positions;
    ASSERT_TRUE(rnd->GetDefaultBatch()->Add2DPolygon(poly, KPrimTriangles));
    rnd->SetCullFace(0);           // culling is off
    rnd->SetBlendFunc(1, 1, 1, 1); // blending is off
    rnd->SetDepthFunc(3);          // the depth test is off
    rnd->SetScissor(1, 2, 3, 4);   // enables the scissor: this one counts
    rnd->DisableScissor();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(rnd->SetupDraw(KSemPosition, 0));
        EXPECT_EQ(rnd->GetDefaultBatch()->GetVertexCount(), 3u) << i;
    }
    rnd->Enable(EPF_CullFace); // now the cull mode is read: drawn first, then sent
    gl.calls.clear();
    EXPECT_TRUE(rnd->SetupDraw(KSemPosition, 0));
    EXPECT_EQ(rnd->GetDefaultBatch()->GetVertexCount(), 0u);
    EXPECT_EQ(gl.Count("CullFace(1028)"), 1u);
    rnd->EndBatching();
}

TEST_F(GlDrawTest, BuffersAndIndicesReachTheDraw)
{
    const uint32 vb = rnd->CreateVertexBuffer(data, sizeof data);
    const uint32 ib = rnd->CreateIndexBuffer(data, 12);
    TDrawCall call = Call(KPrimTriangleStrip, {KSemPosition});
    call.streams[0].buffer = vb;
    call.streams[0].pointer = 0;
    call.indexBuffer = ib;
    call.indexCount = 6;
    gl.calls.clear();
    rnd->Draw(call);
    const std::string v = std::to_string(vb), i = std::to_string(ib);
    EXPECT_EQ(
        gl.Calls("BindBuffer"),
        (std::vector<std::string>{"BindBuffer(34962," + v + ")", "BindBuffer(34963," + i + ")",
                                  "BindBuffer(34962,0)", "BindBuffer(34963,0)"}));
    EXPECT_EQ(gl.Calls("VertexAttribPointer"),
              std::vector<std::string>{"VertexAttribPointer(0,2,5126,0,8,null)"});
    EXPECT_EQ(gl.Calls("Draw"), std::vector<std::string>{"DrawElements(5,6,5123,null)"});
}

TEST_F(GlDrawTest, MissingDefaultProgramSkipsTheDraw)
{
    gl.linkStatus = 0;
    rnd->Draw(Call(KPrimTriangles, {KSemPosition}));
    EXPECT_EQ(gl.Count("Draw"), 0u);
    EXPECT_EQ(gl.Count("DeleteProgram"), 1u);
}

TEST_F(GlDrawTest, ClearsApplyClearStateAndViewportAlwaysReachesGl)
{
    rnd->SetClearColor(0xFF0000FF);
    rnd->ClearBuffers();
    EXPECT_EQ(gl.Count("ClearColor(1,0,0,1)"), 1u);
    EXPECT_EQ(gl.calls.back(), "Clear(17664)");
    gl.calls.clear();
    rnd->ClearColorBuffer();
    EXPECT_EQ(gl.calls, std::vector<std::string>{"Clear(16384)"});
    gl.calls.clear();
    rnd->SetViewport(0, 0, 64, 32);
    rnd->SetViewport(0, 0, 64, 32);
    EXPECT_EQ(gl.calls, (std::vector<std::string>{"Viewport(0,0,64,32)", "Viewport(0,0,64,32)"}));
}

TEST_F(GlDrawTest, FrameStartDisablesArraysAndReleaseDropsPrograms)
{
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemColor}));
    gl.calls.clear();
    rnd->BeginFrame(false);
    EXPECT_EQ(gl.Count("DisableVertexAttribArray"), 2u);
    rnd->ReleaseResources(true);
    EXPECT_EQ(gl.Count("DeleteProgram"), 1u);
    EXPECT_EQ(rnd->GetShaders()->GetProgramCount(), 0u);
    gl.calls.clear();
    rnd->Draw(Call(KPrimTriangles, {KSemPosition, KSemColor}));
    EXPECT_EQ(gl.Count("LinkProgram"), 1u); // linked again after the release
}

TEST_F(GlDrawTest, WideLinesOf2DPolygonsGoThroughTheMesher)
{
    const float p2[] = {0, 0, 10, 0};
    const float p3[] = {0, 0, 0, 10, 0, 0};
    T2DPolygon flat;
    flat.vertexCount = 2;
    flat.positions = p2;
    T3DPolygon deep;
    deep.vertexCount = 2;
    deep.positions = p3;
    rnd->SetLineWidth(10.005f);
    gl.calls.clear();
    rnd->DrawLines(flat);
    EXPECT_EQ(gl.Calls("Draw"), std::vector<std::string>{"DrawArrays(1,0,2)"});
    EXPECT_EQ(rnd->GetThickLineMesher(), nullptr);

    rnd->SetLineWidth(10.02f);
    gl.calls.clear();
    rnd->DrawLines(flat);
    ASSERT_NE(rnd->GetThickLineMesher(), nullptr);
    EXPECT_FLOAT_EQ(rnd->GetThickLineMesher()->GetWidth(), 10.02f);
    EXPECT_EQ(gl.Calls("Draw"), std::vector<std::string>{"DrawArrays(5,0,10)"});
    gl.calls.clear();
    rnd->DrawLines(deep); // GL lines of the last width sent
    EXPECT_EQ(gl.Calls("Draw"), std::vector<std::string>{"DrawArrays(1,0,2)"});
    EXPECT_EQ(gl.Count("LineWidth"), 0u);
}

TEST_F(GlDrawTest, PolygonRefusedByAKeyedBatchIsDrawnUnderItsOwnState)
{
    const float pts[] = {0, 0, 10, 0, 10, 10};
    T2DPolygon poly;
    poly.vertexCount = 3;
    poly.positions = pts;
    rnd->Enable(EPF_Blend);
    rnd->OpenKeyedBatch(1, KSemPosition);
    gl.calls.clear();
    rnd->DrawLineStrip(poly); // batches never take strips of lines
    const std::vector<std::string> calls = gl.calls;
    const auto use = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("UseProgram", 0) == 0;
    });
    const auto blend = std::find(calls.begin(), calls.end(), "Enable(3042)");
    const auto draw = std::find(calls.begin(), calls.end(), "DrawArrays(3,0,3)");
    ASSERT_NE(draw, calls.end());
    EXPECT_LT(use, draw);
    EXPECT_LT(blend, draw);

    gl.calls.clear();
    rnd->DrawTriangles(poly); // taken by the keyed batch
    EXPECT_EQ(gl.Count("Draw"), 0u);
    rnd->FlushAllBatches();
    EXPECT_EQ(gl.Count("Draw"), 1u);
}

} // namespace
