// The wide-line mesher over the recording renderer: capsule layout and cap steps per width,
// degenerate joins between separate segments, back-to-back strips, indices and texture
// coordinates.

#include "Renderer/ThickLineMesher.h"
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace renderer;

namespace {

class ThickLineMesherTest : public rtest::RendererTest
{
protected:
    // Positions of the last draw (two floats per vertex).
    std::vector<float> Positions() const
    {
        const rtest::DrawRecord& d = rnd->draws.back();
        EXPECT_EQ(d.call.primitive, uint32(KPrimTriangleStrip));
        const float* f = reinterpret_cast<const float*>(d.vertices.data());
        return std::vector<float>(f, f + d.vertices.size() / sizeof(float));
    }
};

TEST_F(ThickLineMesherTest, VerticesPerCapsuleFollowTheWidth)
{
    const std::pair<float, int32> cases[] = {{0.1f, 6},   {0.5f, 6},   {1.0f, 6},   {3.7f, 6},
                                             {3.8f, 10},  {4.0f, 10},  {10.2f, 10}, {10.3f, 14},
                                             {16.0f, 14}, {19.9f, 14}, {20.0f, 18}, {32.0f, 18}};
    CThickLineMesher mesher(rnd);
    for (const auto& c : cases) {
        mesher.SetWidth(c.first);
        EXPECT_EQ(mesher.GetVertsPerSegment(), c.second) << c.first;
    }
}

TEST_F(ThickLineMesherTest, TwoSegmentsOfWidthOneAreJoinedByDuplicates)
{
    CThickLineMesher mesher(rnd);
    mesher.SetWidth(1.0f);
    const float pts[] = {0, 0, 10, 0, 0, 5, 10, 5};
    T2DPolygon poly;
    poly.vertexCount = 4;
    poly.positions = pts;
    mesher.DrawLines(poly);
    ASSERT_EQ(rnd->draws.size(), 1u);
    EXPECT_EQ(rnd->draws[0].call.vertexCount, 14u);
    const std::vector<float> p = Positions();
    ASSERT_EQ(p.size(), 28u);
    // Vertex 6 repeats vertex 5 (B + d of the first capsule), vertex 7 repeats vertex 8.
    EXPECT_EQ(p[12], p[10]);
    EXPECT_EQ(p[13], p[11]);
    EXPECT_NEAR(p[10], 10.5f, 1e-4);
    EXPECT_EQ(p[14], p[16]);
    EXPECT_EQ(p[15], p[17]);
    EXPECT_NEAR(p[16], -0.5f, 1e-4);
    EXPECT_NEAR(p[17], 5.0f, 1e-4);
}

TEST_F(ThickLineMesherTest, WidthFourCapsuleHasOneCapStepAtFortyFiveDegrees)
{
    CThickLineMesher mesher(rnd);
    mesher.SetWidth(4.0f);
    const float pts[] = {0, 0, 10, 0};
    T2DPolygon poly;
    poly.vertexCount = 2;
    poly.positions = pts;
    mesher.DrawLines(poly);
    const float want[] = {-2, 0, -1.414f, 1.414f, -1.414f, -1.414f, 0,       2,       0,  -2,
                          10, 2, 10,      -2,     11.414f, 1.414f,  11.414f, -1.414f, 12, 0};
    const std::vector<float> p = Positions();
    ASSERT_EQ(p.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(p[i], want[i], 2e-3) << i;
    EXPECT_EQ(mesher.GetCapStepCount(), 1);
}

TEST_F(ThickLineMesherTest, StripsAreBackToBackAndFollowTheIndices)
{
    CThickLineMesher mesher(rnd);
    mesher.SetWidth(4.0f);
    const float pts[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 20};
    T2DPolygon poly;
    poly.vertexCount = 5;
    poly.positions = pts;
    mesher.DrawLineStrip(poly);
    EXPECT_EQ(rnd->draws.back().call.vertexCount, 40u);
    std::vector<float> p = Positions();
    // The second capsule starts at its tip behind (10, 0), going up: (10, -2).
    EXPECT_NEAR(p[20], 10.0f, 1e-3);
    EXPECT_NEAR(p[21], -2.0f, 1e-3);

    // Indices 4, 0: one capsule from (0, 20) to (0, 0); the vertex count is not used.
    const uint16 indices[] = {4, 0};
    poly.indexCount = 2;
    poly.indices = indices;
    poly.vertexCount = 1;
    mesher.DrawLineStrip(poly);
    EXPECT_EQ(rnd->draws.back().call.vertexCount, 10u);
    p = Positions();
    EXPECT_NEAR(p[1], 22.0f, 1e-3);
    EXPECT_NEAR(p[19], -2.0f, 1e-3);
}

TEST_F(ThickLineMesherTest, SameWidthKeepsTheTableAndTexCoordsFollowTheEnds)
{
    CThickLineMesher mesher(rnd);
    mesher.SetWidth(16.0f);
    const float pts[] = {0, 0, 10, 0};
    const float tcs[] = {0.25f, 0.5f, 0.75f, 1.0f};
    T2DPolygon poly;
    poly.vertexCount = 2;
    poly.positions = pts;
    poly.texCoords = tcs;
    mesher.DrawLines(poly);
    const float* table = mesher.GetCapTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(mesher.GetCapStepCount(), 2);
    EXPECT_NEAR(table[0], std::cos(0.5235988f), 1e-4);
    EXPECT_NEAR(table[3], -std::sin(1.0471976f), 1e-4);
    mesher.SetWidth(16.0f);
    mesher.DrawLines(poly);
    EXPECT_EQ(mesher.GetCapTable(), table);
    EXPECT_EQ(mesher.GetCapStepCount(), 2);

    const TDrawCall& call = rnd->draws.back().call;
    ASSERT_EQ(call.streamCount, 2);
    const float* t = reinterpret_cast<const float*>(uintptr_t(call.streams[1].pointer));
    for (uint32 v = 0; v < 14; ++v) {
        EXPECT_EQ(t[2 * v], v < 7 ? 0.25f : 0.75f) << v;
        EXPECT_EQ(t[2 * v + 1], v < 7 ? 0.5f : 1.0f) << v;
    }
    mesher.Release();
    EXPECT_EQ(mesher.GetCapTable(), nullptr);
}

TEST_F(ThickLineMesherTest, TooFewPointsDrawNothing)
{
    CThickLineMesher mesher(rnd);
    const float pts[] = {0, 0};
    T2DPolygon poly;
    poly.vertexCount = 1;
    poly.positions = pts;
    mesher.DrawLines(poly);
    mesher.DrawLineStrip(poly);
    poly.vertexCount = 0;
    mesher.DrawLines(poly);
    EXPECT_TRUE(rnd->draws.empty());
}

} // namespace
