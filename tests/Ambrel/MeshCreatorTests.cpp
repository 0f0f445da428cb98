// Globe tile meshes: grid and index layout, skirts by level, the 16-bit limit, heights derived
// from a parent grid, outlines and wireframes.

#include "PlatformFixture.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/MeshCreator.h"

#include <cmath>
#include <vector>

namespace {

using zp::CAmbrel;
using zp::CMeshCreator;
using zp::int32;
using zp::uint16;
using zp::uint64;
using V3 = zp::Vec3<double>;

// A level-6 tile near Tallinn: rectangle from the level size table.
CMeshCreator::TRect TileRect(uint32_t level, uint32_t column, uint32_t row)
{
    zp::uint32 sizes[qttools::kLevelCount];
    qttools::InitLevelTileSizes(sizes);
    CMeshCreator::TRect r;
    qttools::TileXYToRect(sizes, int32(column), int32(row), level, r);
    return r;
}

class MeshCreatorTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(globe.Init());
    }
    CAmbrel globe{0};
    zp::vector<float> vertices;
    zp::vector<uint16> indices;
};

std::vector<uint16> Indices(const zp::vector<uint16>& v)
{
    return std::vector<uint16>(v.data(), v.data() + v.size());
}

TEST_F(MeshCreatorTest, SingleCellGridAndItsTwoTriangles)
{
    const CMeshCreator::TRect rect = TileRect(6, 200, 150);
    const int32 heights[4] = {0, 0, 0, 0};
    ASSERT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 1, heights, vertices, indices, nullptr, false,
                                         V3(), 6));
    ASSERT_EQ(vertices.size(), 4u * 5u);
    EXPECT_EQ(Indices(indices), (std::vector<uint16>{0, 3, 1, 0, 2, 3}));
    // Column-major vertices: vertex 1 is sample (0, 1), the north-west corner; u, v by position.
    const V3 nw = globe.GeoToCartesian(rect.x0, rect.y1);
    EXPECT_NEAR(vertices[5], nw.x, 1e-6);
    EXPECT_NEAR(vertices[6], nw.y, 1e-6);
    EXPECT_NEAR(vertices[7], nw.z, 1e-6);
    EXPECT_EQ(vertices[8], 0.0f);
    EXPECT_EQ(vertices[9], 1.0f);
    EXPECT_EQ(vertices[13], 1.0f); // vertex 2 = (1, 0)
    EXPECT_EQ(vertices[14], 0.0f);

    // The constant-elevation form lays out the same grid, relative to its origin.
    const V3 origin = globe.GeoToCartesian(rect.x0, rect.y0);
    ASSERT_TRUE(CMeshCreator::MakeMesh(globe, rect, 1, vertices, indices, 0, &origin));
    EXPECT_EQ(Indices(indices), (std::vector<uint16>{0, 3, 1, 0, 2, 3}));
    EXPECT_NEAR(vertices[0], 0.0f, 1e-7);
    EXPECT_NEAR(vertices[5] + origin.x, nw.x, 1e-6);
}

TEST_F(MeshCreatorTest, HeightsLiftSamplesFromTheGlobe)
{
    const CMeshCreator::TRect rect = TileRect(8, 800, 600);
    const struct
    {
        int32 height;
        double radius;
    } cases[] = {{0, 1.0}, {32 * 6371, 1.001}, {-32 * 6371 * 10, 0.99}};
    for (const auto& c : cases) {
        const int32 heights[9] = {c.height, c.height, c.height, c.height, c.height,
                                  c.height, c.height, c.height, c.height};
        ASSERT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 2, heights, vertices, indices, nullptr,
                                             false, V3(), 8));
        ASSERT_EQ(vertices.size(), 9u * 5u);
        for (uint64 k = 0; k < 9; ++k) {
            const V3 p(vertices[k * 5], vertices[k * 5 + 1], vertices[k * 5 + 2]);
            EXPECT_NEAR(p.Length(), c.radius, 2e-7) << c.height;
        }
    }
}

// Skirts: depth by level (the highest sample at levels 0-3, half the relief below), counts for
// count 2, the last skirt vertex repeating the first corner, and the skirt lowered by the depth.
TEST_F(MeshCreatorTest, SkirtsByLevelAndRelief)
{
    const CMeshCreator::TRect rect = TileRect(3, 20, 15);
    const struct
    {
        int32 level;
        int32 low, high; // the first sample low, the rest high
        bool skirt;
        int32 depth;
    } cases[] = {
        {4, 320, 320, false, 0}, {12, 0, 0, false, 0},   {3, 320, 320, true, 320},
        {0, 0, 0, false, 0},     {3, 100, 400, true, 400}, {9, 100, 401, true, 150},
    };
    for (const auto& c : cases) {
        int32 heights[9];
        for (int32 k = 0; k < 9; ++k)
            heights[k] = k == 0 ? c.low : c.high;
        ASSERT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 2, heights, vertices, indices, nullptr,
                                             true, V3(), c.level));
        if (!c.skirt) {
            EXPECT_EQ(vertices.size(), 9u * 5u) << c.level;
            EXPECT_EQ(indices.size(), 24u) << c.level;
            continue;
        }
        ASSERT_EQ(vertices.size(), (9u + 9u) * 5u) << c.level;
        ASSERT_EQ(indices.size(), 24u + 48u) << c.level;
        // Skirt vertex 0 (sample (0, 0)) and 8 (the repeat) coincide, below the first sample.
        const float* s0 = vertices.data() + 9 * 5;
        const float* s8 = vertices.data() + 17 * 5;
        for (int32 k = 0; k < 5; ++k)
            EXPECT_EQ(s0[k], s8[k]);
        const double expected = 1.0 + (c.low - c.depth) * CAmbrel::KHeightToRadius;
        EXPECT_NEAR(V3(s0[0], s0[1], s0[2]).Length(), expected, 2e-7) << c.level;
        // Every skirt index names a vertex; the first segment hangs from grid (0,0) and (1,0).
        for (uint64 k = 0; k < indices.size(); ++k)
            EXPECT_LT(indices.data()[k], 18);
        EXPECT_EQ(indices.data()[24], 0);
        EXPECT_EQ(indices.data()[25], 9);
        EXPECT_EQ(indices.data()[26], 3);
    }
}

TEST_F(MeshCreatorTest, CountsBeyondTheIndexRangeAreRefused)
{
    EXPECT_EQ(CMeshCreator::VertexCountWithSkirt(250), 251 * 251 + 1001);
    const CMeshCreator::TRect rect = TileRect(10, 3000, 2000);
    std::vector<int32> heights(300 * 300, 0);
    vertices.push_back(7.0f);
    // 251^2 + 1001 = 64,002 vertices fit; 253^2 + 1009 = 65,018 fit; 254 passes 65,536.
    EXPECT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 252, heights.data(), vertices, indices,
                                         nullptr, true, V3(), 10));
    vertices.clear();
    vertices.push_back(7.0f);
    EXPECT_FALSE(CMeshCreator::MakeMesh3D(globe, rect, 254, heights.data(), vertices, indices,
                                          nullptr, true, V3(), 10));
    EXPECT_EQ(vertices.size(), 1u);
    // count 0 leaves the lists alone.
    EXPECT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 0, heights.data(), vertices, indices,
                                         nullptr, true, V3(), 10));
    EXPECT_EQ(vertices.size(), 1u);
}

struct HeightsSink : zp::IMesh3DCallback
{
    void OnVertex(const float position[3], int32 column, int32 row, int32 count) override
    {
        ++vertices;
    }
    void OnMeshHeights(uint64 child, uint64 parent, const int32* heights, int32 size) override
    {
        childId = child;
        gridSize = size;
    }
    int vertices = 0;
    uint64 childId = 0;
    int32 gridSize = -1;
};

TEST_F(MeshCreatorTest, ChildHeightsFromTheParentGrid)
{
    // Parent at level 6 with a 16 x 16 grid: sample (i, j) = 1000 i + j.
    const uint32_t pc = 200, pr = 150;
    const uint64 parentId = qttools::MakeTileId(pc, pr, 6);
    CMeshCreator::THeights parent = zp::make_shared_array<int32>(17 * 17);
    ASSERT_TRUE(parent);
    for (int32 j = 0; j <= 16; ++j)
        for (int32 i = 0; i <= 16; ++i)
            parent.get()[i + j * 17] = 1000 * i + j;

    // h = 1, M = 8: the child (1, 0) inside its parent copies the 9 x 9 block at column 8.
    HeightsSink sink;
    std::vector<int32> out(9 * 9);
    const uint64 child1 = qttools::MakeTileId(pc * 2 + 1, pr * 2, 7);
    CMeshCreator::MakeFromParent(parent, 16, out.data(), 8, child1, parentId, &sink);
    for (int32 r = 0; r <= 8; ++r)
        for (int32 c = 0; c <= 8; ++c)
            EXPECT_EQ(out[c + r * 9], 1000 * (8 + c) + r);
    EXPECT_EQ(sink.childId, child1);
    EXPECT_EQ(sink.gridSize, 8);

    // h = 5, M = 1 (level 11): the child (cx, cy) = (5, 3) lies in parent cell (2, 1) at
    // offsets (0.5, 0.5); below the diagonal and on it the two triangles interpolate.
    const uint64 child5 = qttools::MakeTileId(pc * 32 + 5, pr * 32 + 3, 11);
    std::vector<int32> grid(4);
    CMeshCreator::MakeFromParent(parent, 16, grid.data(), 1, child5, parentId, nullptr);
    // The parent cell's corners: P00 = 2001, P10 = 3001, P01 = 2002, P11 = 3002; the field is
    // linear (1000 per column, 1 per row), so the samples are exact up to truncation.
    EXPECT_EQ(grid[0], 2500 + 1);
    EXPECT_EQ(grid[1], 3000 + 1);
    EXPECT_EQ(grid[2], 2500 + 2);
    EXPECT_EQ(grid[3], 3000 + 2);
    EXPECT_EQ(parent.use_count(), 1); // the callee let its reference go

    // A "child" above its parent reads nothing outside it: a flat grid of the first sample.
    const uint64 above = qttools::MakeTileId(pc / 2, pr / 2, 5);
    std::vector<int32> flat(9 * 9, -1);
    CMeshCreator::MakeFromParent(parent, 16, flat.data(), 8, above, parentId, nullptr);
    for (int32 v : flat)
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(zptest::LinesWith("lvlDiff >= 0").empty());
}

TEST_F(MeshCreatorTest, OutlineAndWireframe)
{
    const CMeshCreator::TRect rect = TileRect(6, 210, 140);
    const int32 heights[9] = {0, 10, 20, 30, 40, 50, 60, 70, 80};
    float outline[3 * 9];
    int32 floats = 0;
    CMeshCreator::MakeOutline(globe, rect, 2, heights, outline, &floats, V3());
    ASSERT_EQ(floats, 27);
    for (int32 k = 0; k < 3; ++k)
        EXPECT_EQ(outline[k], outline[24 + k]); // closed
    // The fourth border point is (2, 1): height 50.
    EXPECT_NEAR(V3(outline[9], outline[10], outline[11]).Length(),
                1.0 + 50 * CAmbrel::KHeightToRadius, 1e-7);

    float positions[3 * 9];
    uint16 lines[12 * 4];
    int32 vertexCount = 0, indexCount = 0;
    CMeshCreator::MakeWireframe(globe, rect, 2, heights, positions, &vertexCount, lines,
                                &indexCount, V3());
    EXPECT_EQ(vertexCount, 9);
    EXPECT_EQ(indexCount, 48);
    EXPECT_EQ(std::vector<uint16>(lines, lines + 12),
              (std::vector<uint16>{0, 4, 4, 1, 1, 0, 0, 3, 3, 4, 4, 0}));
    // Vertex order is the mesh's: vertex 1 is sample (0, 1), height index 3.
    EXPECT_NEAR(V3(positions[3], positions[4], positions[5]).Length(),
                1.0 + 30 * CAmbrel::KHeightToRadius, 1e-7);
}

TEST_F(MeshCreatorTest, CallbackSeesGridVerticesOnly)
{
    const CMeshCreator::TRect rect = TileRect(2, 10, 5);
    std::vector<int32> heights(16, 0);
    heights[5] = 900;
    HeightsSink sink;
    ASSERT_TRUE(CMeshCreator::MakeMesh3D(globe, rect, 3, heights.data(), vertices, indices, &sink,
                                         true, V3(), 2));
    EXPECT_EQ(sink.vertices, 16);
    EXPECT_EQ(vertices.size(), uint64(16 + 13) * 5);
    EXPECT_EQ(indices.size(), uint64(6 * 9 + 24 * 3));
}

} // namespace
