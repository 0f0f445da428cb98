// Applying the state groups over the recording GL table: a full re-send only when forced, then
// only what changed, and values of a disabled feature wait until it is enabled.

#include "RendererTestSupport.h"

#include <functional>

using namespace renderer;

namespace {

class GlStateTest : public rtest::RendererTest
{
protected:
    std::vector<std::string> ApplyAll()
    {
        gl.calls.clear();
        rnd->ApplyRasterState(false);
        rnd->ApplyDepthStencilState(false);
        rnd->ApplyBlendState(false);
        rnd->ApplyClearState(false);
        return gl.calls;
    }
};

TEST_F(GlStateTest, ForcedFrameStartSendsEverythingThenNothingRepeats)
{
    rnd->BeginFrame(false);
    for (const char* call :
         {"Enable(2884)", "CullFace(1029)", "FrontFace(2305)", "Disable(32823)", "Disable(3089)",
          "Disable(2929)", "DepthMask(1)", "DepthFunc(513)", "Disable(2960)",
          "StencilFunc(519,0,255)", "Disable(3042)", "BlendFuncSeparate(770,771,0,1)",
          "ClearColor(0,0,0,0)", "ClearDepthf(1)", "ClearStencil(0)"})
        EXPECT_EQ(gl.Count(call), 1u) << call;
    EXPECT_TRUE(ApplyAll().empty());
}

TEST_F(GlStateTest, OnlyChangedValuesReachGl)
{
    rnd->BeginFrame(false);
    struct Step
    {
        std::function<void(IRenderer&)> change;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {[](IRenderer& r) { r.SetBlendFunc(1, 0, 1, 0); }, {}}, // blending is off: waits
        {[](IRenderer& r) { r.Enable(EPF_Blend); }, {"Enable(3042)", "BlendFuncSeparate(1,0,1,0)"}},
        {[](IRenderer& r) { r.SetDepthFunc(3); }, {}},
        {[](IRenderer& r) { r.Enable(EPF_DepthTest); }, {"Enable(2929)", "DepthFunc(516)"}},
        {[](IRenderer& r) { r.SetScissor(1, 2, 3, 4); }, {"Enable(3089)", "Scissor(1,2,3,4)"}},
        {[](IRenderer& r) { r.SetCullFace(0); }, {"CullFace(1028)"}},
        {[](IRenderer& r) { r.SetPolygonOffset(1, 2); }, {"PolygonOffset(1,2)", "Enable(32823)"}},
        {[](IRenderer& r) { r.SetClearColor(0xFF0000FFu); }, {"ClearColor(1,0,0,1)"}},
        {[](IRenderer& r) { r.SetColorMask(5); }, {"ColorMask(1,0,1,0)"}},
        {[](IRenderer& r) { r.SetStencilOp(1, 2, 99); }, {}},
        {[](IRenderer& r) { r.Enable(EPF_StencilTest); },
         {"Enable(2960)", "StencilOp(0,7681,7680)"}},
        {[](IRenderer& r) { r.SetBlendEquation(2, 7); }, {"BlendEquationSeparate(32779,32774)"}},
        {[](IRenderer& r) { r.SetBlendColor(0.5f, 0, 0, 1); }, {"BlendColor(0.5,0,0,1)"}},
        {[](IRenderer&) {}, {}},
    };
    for (const Step& s : steps) {
        s.change(*rnd);
        EXPECT_EQ(ApplyAll(), s.calls);
    }
}

TEST(GlStateCodesTest, UnknownCodesFallBack)
{
    EXPECT_EQ(GlCompareFunc(0), GLenum(GL_NEVER));
    EXPECT_EQ(GlCompareFunc(42), GLenum(GL_ALWAYS));
    EXPECT_EQ(GlStencilOp(7), GLenum(GL_INVERT));
    EXPECT_EQ(GlStencilOp(8), GLenum(GL_KEEP));
    EXPECT_EQ(GlBlendFactor(12), GLenum(GL_ONE_MINUS_CONSTANT_COLOR));
    EXPECT_EQ(GlBlendFactor(13), GLenum(GL_ZERO));
    EXPECT_EQ(GlBlendEquation(1), GLenum(GL_FUNC_SUBTRACT));
    EXPECT_EQ(GlBlendEquation(9), GLenum(GL_FUNC_ADD));
}

} // namespace
