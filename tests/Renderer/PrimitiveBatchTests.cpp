// The primitive batch: strip joins, store limits, refusals and flush order, over a renderer whose
// draw path records each draw.

#include "RendererTestSupport.h"

#include "Renderer/PrimitiveBatch.h"

#include <numeric>

using namespace renderer;

namespace {

using Pos2s = PackedPolygon<2, KTypeShort, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>;

// n vertices (x = first + i, y = 0) as 2 shorts each.
std::vector<int16_t> Vertices(uint32 n, int16_t first)
{
    std::vector<int16_t> v;
    for (uint32 i = 0; i < n; ++i) {
        v.push_back(int16_t(first + i));
        v.push_back(0);
    }
    return v;
}

std::vector<int16_t> Xs(const rtest::DrawRecord& d)
{
    std::vector<int16_t> xs;
    const int16_t* p = reinterpret_cast<const int16_t*>(d.vertices.data());
    for (uint32 i = 0; i < d.call.vertexCount; ++i)
        xs.push_back(p[2 * i]);
    return xs;
}

class PrimitiveBatchTest : public rtest::RendererTest
{
protected:
    bool AddStrip(CPrimitiveBatch& batch, const std::vector<int16_t>& v,
                  const std::vector<uint16>& idx = {}, uint32 mode = KPrimTriangleStrip)
    {
        Pos2s p;
        p.vertexCount = uint32(v.size() / 2);
        p.vertices = v.data();
        p.indexCount = int32(idx.size());
        p.indices = idx.empty() ? nullptr : idx.data();
        return batch.AddPackedPolygon(p, mode);
    }
};

TEST(VertexLayoutTest, PackedPolygonOffsetsAndStrides)
{
    struct Case
    {
        const IPackedPolygon& polygon;
        uint32 stride, tex, color, normal;
    };
    PackedPolygon<2, KTypeShort, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0> text;
    PackedPolygon<2, KTypeFloat, 0, 2, KTypeFloat, 0, 4, KTypeUByte, 1, 0, 0, 0> shape;
    PackedPolygon<3, KTypeShort, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0> text3;
    PackedPolygon<3, KTypeFloat, 0, 2, KTypeFloat, 0, 4, KTypeUByte, 1, 3, KTypeFloat, 0> full;
    PackedPolygon<3, KTypeFloat, 0, 0, 0, 0, 4, KTypeUByte, 1, 3, KTypeFloat, 0> colorNormal;
    const Case cases[] = {{text, 12, 4, 8, 0},
                          {shape, 20, 8, 16, 0},
                          {text3, 16, 8, 12, 0},
                          {full, 36, 12, 20, 24},
                          {colorNormal, 28, 0, 12, 16}};
    for (const Case& c : cases) {
        TVertexLayout layout = LayoutOf(c.polygon, KPrimTriangles);
        EXPECT_EQ(c.polygon.GetVertexSize(), c.stride);
        EXPECT_EQ(layout.GetStride(), c.stride);
        EXPECT_EQ(layout.attributes[KAttrTexCoord].offset, c.tex);
        EXPECT_EQ(layout.attributes[KAttrColor].offset, c.color);
        EXPECT_EQ(layout.attributes[KAttrNormal].offset, c.normal);
    }
}

TEST(VertexLayoutTest, SeparateArrayLayoutsAndEquality)
{
    float pos[6] = {};
    float tex[4] = {};
    uint32 col[2] = {};
    T3DPolygon p3;
    p3.positions = pos;
    p3.texCoords = tex;
    p3.colors = col;
    EXPECT_EQ(LayoutOf(p3, KPrimTriangles).GetStride(), 24u);
    T2DPolygon p2;
    p2.positions = pos;
    p2.colors = col;
    TVertexLayout a = LayoutOf(p2, KPrimTriangles);
    EXPECT_EQ(a.attributes[KAttrColor].offset, 8u);
    EXPECT_EQ(a.GetStride(), 12u);
    TVertexLayout b = a;
    b.attributes[KAttrColor].offset = 40; // offsets are not compared
    EXPECT_TRUE(a == b);
    b.mode = KPrimLines;
    EXPECT_FALSE(a == b);
}

TEST_F(PrimitiveBatchTest, UnindexedStripsJoinKeepingWinding)
{
    struct Case
    {
        uint32 before;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {5, {0, 1, 2, 3, 4, 4, 4, 100, 100, 101, 102, 103}}, // 5 + 2 + 1 + 4
        {4, {0, 1, 2, 3, 3, 100, 100, 101, 102, 103}},       // 4 + 1 + 1 + 4
    };
    for (const Case& c : cases) {
        CPrimitiveBatch batch(rnd, nullptr);
        ASSERT_TRUE(AddStrip(batch, Vertices(c.before, 0)));
        ASSERT_TRUE(AddStrip(batch, Vertices(4, 100)));
        rnd->draws.clear();
        batch.Flush();
        ASSERT_EQ(rnd->draws.size(), 1u);
        EXPECT_EQ(Xs(rnd->draws[0]), c.expected);
        EXPECT_EQ(rnd->draws[0].call.indexCount, 0u);
    }
}

TEST_F(PrimitiveBatchTest, IndexedStripJoinsWithOffsetIndices)
{
    CPrimitiveBatch batch(rnd, nullptr);
    ASSERT_TRUE(AddStrip(batch, Vertices(4, 0), {0, 1, 2, 3, 2, 1}));
    ASSERT_TRUE(AddStrip(batch, Vertices(4, 100), {0, 1, 2, 3}));
    batch.Flush();
    ASSERT_EQ(rnd->draws.size(), 1u);
    const std::vector<unsigned short> expected = {0, 1, 2, 3, 2, 1, 1, 4, 4, 5, 6, 7};
    EXPECT_EQ(rnd->draws[0].indices, expected);
    EXPECT_EQ(rnd->draws[0].call.vertexCount, 8u);
    EXPECT_EQ(rnd->draws[0].call.primitive, uint32(KPrimTriangleStrip));
}

TEST_F(PrimitiveBatchTest, UnindexedStripIntoIndexedBatchUsesSequentialIndices)
{
    CPrimitiveBatch batch(rnd, nullptr);
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 0), {0, 1, 2}));
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 100)));
    batch.Flush();
    ASSERT_EQ(rnd->draws.size(), 1u);
    // Odd count 3: two copies of the last index, the first new one again, then 3, 4, 5.
    const std::vector<unsigned short> expected = {0, 1, 2, 2, 2, 3, 3, 4, 5};
    EXPECT_EQ(rnd->draws[0].indices, expected);
}

TEST_F(PrimitiveBatchTest, VertexLimitFlushesAtTheBoundary)
{
    struct Case
    {
        uint32 held;
        size_t drawsBefore; // draws made by the third-vertex append
    };
    for (const Case& c : {Case{8186, 0}, Case{8187, 1}}) {
        CPrimitiveBatch batch(rnd, nullptr);
        rnd->draws.clear();
        ASSERT_TRUE(AddStrip(batch, Vertices(c.held, 0), {}, KPrimTriangles));
        ASSERT_TRUE(AddStrip(batch, Vertices(3, 0), {}, KPrimTriangles));
        EXPECT_EQ(rnd->draws.size(), c.drawsBefore) << c.held;
        EXPECT_EQ(batch.GetVertexCount(), c.drawsBefore ? 3u : c.held + 3);
    }
}

TEST_F(PrimitiveBatchTest, RefusalsComeAfterTheFlush)
{
    struct Case
    {
        uint32 vertices;
        uint32 mode;
    };
    for (const Case& c :
         {Case{8192, KPrimTriangles}, Case{3, KPrimLineStrip}, Case{3, KPrimTriangleFan}}) {
        CPrimitiveBatch batch(rnd, nullptr);
        rnd->draws.clear();
        ASSERT_TRUE(AddStrip(batch, Vertices(3, 0), {}, KPrimTriangles));
        EXPECT_FALSE(AddStrip(batch, Vertices(c.vertices, 0), {}, c.mode));
        EXPECT_EQ(rnd->draws.size(), 1u); // the pending triangles were drawn first
        EXPECT_EQ(batch.GetVertexCount(), 0u);
    }
}

TEST_F(PrimitiveBatchTest, IndexedAndUnindexedTrianglesAreNotMixed)
{
    CPrimitiveBatch batch(rnd, nullptr);
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 0), {}, KPrimTriangles));
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 10), {0, 1, 2}, KPrimTriangles));
    ASSERT_EQ(rnd->draws.size(), 1u);
    EXPECT_EQ(rnd->draws[0].call.indexCount, 0u);
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 20), {0, 2, 1}, KPrimTriangles));
    batch.Flush();
    ASSERT_EQ(rnd->draws.size(), 2u);
    const std::vector<unsigned short> expected = {0, 1, 2, 3, 5, 4};
    EXPECT_EQ(rnd->draws[1].indices, expected);
}

TEST_F(PrimitiveBatchTest, TwoDimensionalPolygonsInterleaveAndNormalsAreRefused)
{
    CPrimitiveBatch batch(rnd, nullptr);
    const float pos[6] = {1, 2, 3, 4, 5, 6};
    const uint32 col[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    T2DPolygon p;
    p.vertexCount = 3;
    p.positions = pos;
    p.colors = col;
    ASSERT_TRUE(batch.Add2DPolygon(p, KPrimTriangles));
    const float nrm[9] = {};
    T2DPolygon withNormals = p;
    withNormals.normals = nrm;
    EXPECT_FALSE(batch.Add2DPolygon(withNormals, KPrimTriangles));
    ASSERT_EQ(rnd->draws.size(), 1u);
    const rtest::DrawRecord& d = rnd->draws[0];
    ASSERT_EQ(d.call.streamCount, 2u);
    EXPECT_EQ(d.call.streams[0].stride, 12u);
    EXPECT_EQ(d.call.streams[1].semantic, uint32(KSemColor));
    EXPECT_EQ(d.call.streams[1].pointer - d.call.streams[0].pointer, 8u);
    float second[2];
    uint32 color;
    std::memcpy(second, d.vertices.data() + 12, 8);
    std::memcpy(&color, d.vertices.data() + 20, 4);
    EXPECT_EQ(second[0], 3.0f);
    EXPECT_EQ(color, col[1]);
}

// The listener hears of a forced flush before the batch draws, and not of an explicit Flush.
TEST_F(PrimitiveBatchTest, ListenerHearsForcedFlushesOnly)
{
    struct Listener : IFlushListener
    {
        void OnBatchFlush(CPrimitiveBatch*) override { ++calls; }
        int calls = 0;
    } listener;
    CPrimitiveBatch batch(rnd, &listener);
    ASSERT_TRUE(AddStrip(batch, Vertices(3, 0), {}, KPrimTriangles));
    ASSERT_TRUE(AddStrip(batch, Vertices(2, 0), {}, KPrimLines));
    EXPECT_EQ(listener.calls, 1);
    batch.Flush();
    EXPECT_EQ(listener.calls, 1);
}

} // namespace
