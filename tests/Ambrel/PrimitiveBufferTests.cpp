// The primitive buffers over the recording GL table: band layout in both sets, batches, split
// lines, uninitialised buffers, polygon rings and outlines, segment-quad widths, upload.

#include "SceneCoreTestSupport.h"

#include "Ambrel/PrimitiveBuffer.h"

#include <cstring>

namespace {

using zp::PrimitiveBufferPolygon;
using zp::PrimitiveBufferPolyLine;
using zp::TPrimitiveDesc;
using P = zp::CMarginPointsCreator::TPoint;

TPrimitiveDesc Line(std::vector<P> points, float w1, float w2)
{
    TPrimitiveDesc d;
    for (const P& p : points)
        d.points.push_back(p);
    d.width1 = w1;
    d.width2 = w2;
    d.color1 = 0xFF0000FFu;
    d.color2 = 0xFF00FF00u;
    for (int i = 0; i < 16; ++i)
        d.texCoords[i] = float(i);
    return d;
}

zp::uint32 ColorOf(const zp::vector<float>& v, size_t vertex, size_t stride)
{
    zp::uint32 c;
    std::memcpy(&c, &v[vertex * stride + 2], 4);
    return c;
}

class PrimitiveBufferTest : public zptest::CountingRendererTest
{
protected:
    void SetUp() override
    {
        CountingRendererTest::SetUp();
        mpc.SetHorizontalScale(1.0f);
        line.SetMarginPointsCreator(&mpc);
        polygon.SetMarginPointsCreator(&mpc);
    }
    void Release() override
    {
        line.ReleaseBuffers(rnd, true);
        polygon.ReleaseBuffers(rnd, true);
    }
    zp::CMarginPointsCreator mpc;
    PrimitiveBufferPolyLine line;
    PrimitiveBufferPolygon polygon;
};

TEST_F(PrimitiveBufferTest, StraightLineInOneOrTwoSets)
{
    const struct
    {
        float w2;
        zp::uint32 set1Indices;
    } cases[] = {{0.0f, 0}, {1.0f, 18}};
    for (const auto& c : cases) {
        line.Init(-1, -1, nullptr);
        const int origin[2] = {100, 200};
        line.AddPolyLineToBuffer(Line({{100, 200}, {1100, 200}}, 2.0f, c.w2), false, origin,
                                 PrimitiveBufferPolyLine::KBand, nullptr);
        EXPECT_EQ(line.GetIndexCount(0), 18u);
        EXPECT_EQ(line.GetVertexFloatCount(0), 8u * 7u);
        EXPECT_EQ(line.GetIndexCount(1), c.set1Indices);
        const auto& v0 = line.GetVertices(0);
        // Positions relative to the origin; set 0 in the second colour with the pass-0 pairs.
        EXPECT_FLOAT_EQ(v0[2 * 7 + 0], -6.0f);
        EXPECT_FLOAT_EQ(v0[2 * 7 + 1], 64.0f);
        EXPECT_EQ(ColorOf(v0, 0, 7), 0xFF00FF00u);
        // Cap point: left cap pair (pairs 4-7: floats 8-15 -> left cap = 12, 13), blur coord 10.
        EXPECT_FLOAT_EQ(v0[3], 12.0f);
        EXPECT_FLOAT_EQ(v0[6], 10.0f);
        // Side points: left pair (8, 9) with blur coordinate 0, right pair (10, 11) with 1.
        EXPECT_FLOAT_EQ(v0[2 * 7 + 3], 8.0f);
        EXPECT_FLOAT_EQ(v0[2 * 7 + 6], 0.0f);
        EXPECT_FLOAT_EQ(v0[3 * 7 + 3], 10.0f);
        EXPECT_FLOAT_EQ(v0[3 * 7 + 6], 1.0f);
        const auto& i0 = line.GetIndices(0);
        const zp::uint16 first[6] = {0, 1, 2, 1, 3, 2};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(i0[size_t(k)], first[k]) << k;
        if (c.w2 > 0.0f) {
            EXPECT_EQ(ColorOf(line.GetVertices(1), 0, 7), 0xFF0000FFu);
            EXPECT_FLOAT_EQ(line.GetVertices(1)[2 * 7 + 1], 32.0f);
        }
        line.ReleaseBuffers(rnd, true);
    }
}

TEST_F(PrimitiveBufferTest, SecondBatchPast65534Points)
{
    line.Init(-1, -1, nullptr);
    const auto d = Line({{0, 0}, {1000, 0}}, 1.0f, 0.0f);
    for (int k = 0; k < 8192; ++k)
        line.AddPolyLineToBuffer(d, false, nullptr, PrimitiveBufferPolyLine::KBand, nullptr);
    const auto& batches = line.GetBatchList(0);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].firstVertex, 8191u * 8u * 7u);
    EXPECT_EQ(batches[1].firstIndex, 8191u * 18u);
    EXPECT_EQ(line.GetIndices(0)[8191 * 18], 0u);
}

TEST_F(PrimitiveBufferTest, OneLongLineIsSplitNotWrapped)
{
    line.Init(-1, -1, nullptr);
    std::vector<P> points;
    for (int k = 0; k < 40000; ++k)
        points.push_back({k * 100, 0});
    line.AddPolyLineToBuffer(Line(points, 1.0f, 0.0f), false, nullptr,
                             PrimitiveBufferPolyLine::KBand, nullptr);
    const zp::uint32 bandPoints = 80004;
    EXPECT_EQ(line.GetIndexCount(0), 3u * (bandPoints - 2));
    const auto& batches = line.GetBatchList(0);
    ASSERT_EQ(batches.size(), 2u);
    // Every index of a batch addresses a vertex of that batch.
    const auto& idx = line.GetIndices(0);
    const zp::uint32 batchVertices[2] = {
        batches[1].firstVertex / 7, line.GetVertexFloatCount(0) / 7 - batches[1].firstVertex / 7};
    for (int b = 0; b < 2; ++b) {
        const zp::uint32 end = b == 0 ? batches[1].firstIndex : zp::uint32(idx.size());
        zp::uint16 highest = 0;
        for (zp::uint32 i = batches[size_t(b)].firstIndex; i < end; ++i)
            highest = std::max(highest, idx[i]);
        EXPECT_LT(highest, batchVertices[b]) << b;
    }
}

TEST_F(PrimitiveBufferTest, UninitialisedBufferStaysEmpty)
{
    line.Init(0, 0, nullptr);
    line.AddPolyLineToBuffer(Line({{0, 0}, {1000, 0}}, 1.0f, 0.0f), false, nullptr,
                             PrimitiveBufferPolyLine::KBand, nullptr);
    EXPECT_EQ(line.GetIndexCount(0), 0u);
    EXPECT_FALSE(line.UploadBuffers(rnd));
    EXPECT_EQ(line.GetVertexBuffer(0), renderer::KNone);
}

TEST_F(PrimitiveBufferTest, UploadKeepsCountsAndFreesArrays)
{
    line.Init(-1, -1, nullptr);
    line.AddPolyLineToBuffer(Line({{0, 0}, {1000, 0}}, 2.0f, 1.0f), false, nullptr,
                             PrimitiveBufferPolyLine::KBand, nullptr);
    ASSERT_TRUE(line.UploadBuffers(rnd));
    EXPECT_NE(line.GetVertexBuffer(0), renderer::KNone);
    EXPECT_NE(line.GetIndexBuffer(1), renderer::KNone);
    EXPECT_EQ(line.GetIndexCount(0), 18u);
    EXPECT_TRUE(line.GetVertices(0).empty());
    line.ReleaseBuffers(rnd, false);
    EXPECT_EQ(line.GetVertexBuffer(0), renderer::KNone);
    EXPECT_EQ(line.GetIndexCount(0), 0u);
}

TEST_F(PrimitiveBufferTest, SegmentWidthRaisedToOne)
{
    line.Init(-1, -1, nullptr);
    line.AddPolyLineToBuffer(Line({{0, 0}, {1000, 0}}, 0.5f, 0.0f), true, nullptr,
                             PrimitiveBufferPolyLine::KSegments, nullptr);
    ASSERT_EQ(line.GetIndexCount(0), 6u);
    const auto& v = line.GetVertices(0);
    EXPECT_FLOAT_EQ(v[1], 32.0f);             // half-width factor 1
    EXPECT_EQ(ColorOf(v, 0, 7), 0xFF0000FFu); // both colours become the first
    // Without caps the last two vertices carry blur coordinates 0 and 1.
    EXPECT_FLOAT_EQ(v[2 * 7 + 6], 0.0f);
    EXPECT_FLOAT_EQ(v[3 * 7 + 6], 1.0f);
}

TEST_F(PrimitiveBufferTest, PolygonRingAndOffset)
{
    const int rect[4] = {1000, 2000, 3000, 4000};
    const struct
    {
        P offset;
        zp::uint32 vertices;
        float firstX;
    } cases[] = {{{0, 0}, 4, 0.0f}, {{10, 20}, 5, 10.0f}};
    for (const auto& c : cases) {
        polygon.Init(-1, -1, nullptr);
        TPrimitiveDesc d(2);
        for (const P& p :
             {P{1000, 2000}, P{1100, 2000}, P{1100, 2100}, P{1000, 2100}, P{1000, 2000}})
            d.points.push_back(p);
        d.polygonColor = 0x80112233u;
        polygon.AddPolygon(d, nullptr, rect, c.offset, false);
        EXPECT_EQ(polygon.GetVertexCount(), c.vertices);
        EXPECT_FLOAT_EQ(polygon.GetVertices()[0], c.firstX);
        // Without a map texture the texture pair is (0, 1).
        EXPECT_FLOAT_EQ(polygon.GetVertices()[3], 0.0f);
        EXPECT_FLOAT_EQ(polygon.GetVertices()[4], 1.0f);
        polygon.ReleaseBuffers(rnd, true);
    }
    // A concave ring is ear-clipped: two triangles of the square plus the notch's correct
    // count (n - 2 triangles).
    polygon.Init(-1, -1, nullptr);
    TPrimitiveDesc d(2);
    for (const P& p : {P{0, 0}, P{100, 0}, P{100, 100}, P{50, 20}, P{0, 100}, P{0, 0}})
        d.points.push_back(p);
    polygon.AddPolygon(d, nullptr, rect, {0, 0}, true);
    EXPECT_EQ(polygon.GetIndexCount(), 9u);
    // A fill over Init's capacity is refused.
    polygon.Init(3, 3, nullptr);
    polygon.AddPolygon(d, nullptr, rect, {0, 0}, true);
    EXPECT_EQ(polygon.GetIndexCount(), 0u);
}

TEST_F(PrimitiveBufferTest, PolygonOutlineIsABand)
{
    polygon.Init(-1, -1, nullptr);
    TPrimitiveDesc d(2);
    for (const P& p : {P{0, 0}, P{1000, 100}, P{900, 1100}})
        d.points.push_back(p);
    d.width1 = 1.0f;
    const int rect[4] = {0, 0, 1000, 1000};
    polygon.AddPolygonOutline(d, nullptr, rect);
    // 2 + 4 (bevel) + 2 points, no caps.
    EXPECT_EQ(polygon.GetVertexCount(), 8u);
    EXPECT_EQ(polygon.GetIndexCount(), 18u);
    ASSERT_TRUE(polygon.UploadBuffers(rnd));
    EXPECT_EQ(polygon.GetIndexCount(), 18u);
}

} // namespace

namespace {

TEST(PrimitiveBufferPolygonTest, StartIndexAndVertexAreNotSupported)
{
    PrimitiveBufferPolygon polygon;
    polygon.Init(-1, -1, nullptr);
    EXPECT_EQ(polygon.GetStartIndex(), 0u);
    EXPECT_EQ(polygon.GetStartVertex(), 0u);
}

} // namespace
