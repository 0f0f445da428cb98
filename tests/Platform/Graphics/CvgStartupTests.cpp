// The platform's start-up and shut-down of the vector graphics state: the renderer is installed
// between the two, a failing step ends the start-up, and nothing is left allocated either way.

#include "LogCapture.h"

#include "Graphics/CVG/CVGRenderer.h"
#include "Graphics/CVG/CVGStartup.h"
#include "Platform/Graphics/ThickLineEngine.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

using namespace zp;

namespace {

TEST(CvgStartup, TheRendererLivesFromStartToShutdownWithoutLeaks)
{
    ASSERT_TRUE(Platform::Init(false));
    zptest::InstallCapture();
    EXPECT_NE(CCVGRenderer::GetProcessInstance(), nullptr);
    EXPECT_EQ(VectorImageRenderer::GetCurrent(), CCVGRenderer::GetProcessInstance());
    ASSERT_NE(TThickLineData::GetProcessInstance(), nullptr);
    EXPECT_TRUE(TThickLineData::GetProcessInstance()->IsReady());
    Platform::Shutdown(false);
    EXPECT_EQ(VectorImageRenderer::GetCurrent(), nullptr);
    EXPECT_EQ(CCVGRenderer::GetProcessInstance(), nullptr);
    EXPECT_EQ(TThickLineData::GetProcessInstance(), nullptr);
    EXPECT_EQ(zptest::LinesWith("<MEMORY REPORT> TOTAL leaks : 0 bytes").size(), 1u);
}

#ifdef TARVUNE_TEST_SWITCHES
TEST(CvgStartup, AFailingStepEndsTheStartUpAndLeavesNothing)
{
    for (int32 step : {1, 2}) {
        SCOPED_TRACE(step);
        SetVectorGraphicsStartFailure(step);
        EXPECT_FALSE(Platform::Init(false));
        SetVectorGraphicsStartFailure(0);
        // The half-built platform still has its log: the shut-down's report is captured.
        ASSERT_NE(Platform::GetInstance(), nullptr);
        zptest::InstallCapture();
        EXPECT_EQ(VectorImageRenderer::GetCurrent(), nullptr);
        Platform::Shutdown(false);
        EXPECT_EQ(Platform::GetInstance(), nullptr);
        EXPECT_EQ(VectorImageRenderer::GetCurrent(), nullptr);
        EXPECT_EQ(TThickLineData::GetProcessInstance(), nullptr);
        EXPECT_EQ(zptest::LinesWith("<MEMORY REPORT> TOTAL leaks : 0 bytes").size(), 1u);
    }
    ASSERT_TRUE(Platform::Init(false)); // the switches are off again
    EXPECT_NE(VectorImageRenderer::GetCurrent(), nullptr);
    Platform::Shutdown(false);
}
#endif

} // namespace
