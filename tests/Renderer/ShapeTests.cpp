// 2-D shapes and the shape renderer over the recording GL table: segment counts of ellipses,
// vertex order and layout of every shape, what reaches the renderer, and what is not drawn.

#include "RendererTestSupport.h"

#include "Renderer/ShapeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace renderer;

namespace {

using rtest::RendererTest;

constexpr double KPi = 3.141592653589793;

// Shapes allocate through the platform's memory manager.
class ShapeTest : public zptest::PlatformTest
{
};

// Position of vertex v of a shape.
void PositionOf(const CShape2D& shape, uint32 v, float out[2])
{
    std::memcpy(out, static_cast<const uint8*>(shape.GetVertexData()) + v * shape.GetStride(), 8);
}

TEST_F(ShapeTest, CountsFollowTheMeanRadius)
{
    struct Case
    {
        float rx, ry;
        int32 q;
        uint32 outline, filled;
    };
    const Case cases[] = {
        {10, 10, 4, 17, 16}, {100, 100, 12, 49, 48}, {2, 2, 2, 9, 8}, {0.15f, 0.15f, 0, 1, 0},
        {30, 10, 6, 25, 24}, {-30, 10, 6, 25, 24},   {0, 0, 0, 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EllipseSegmentsPerQuarter(c.rx, c.ry), c.q) << c.rx << "," << c.ry;
        CEllipseParameters p;
        p.SetEllipse(5, 5, c.rx, c.ry);
        CEllipse outline;
        ASSERT_TRUE(outline.Build(p));
        EXPECT_EQ(outline.GetVertexCount(), c.outline) << c.rx;
        CFilledEllipseParameters f;
        f.SetEllipse(5, 5, c.rx, c.ry);
        CFilledEllipse filled;
        ASSERT_TRUE(filled.Build(f));
        EXPECT_EQ(filled.GetVertexCount(), c.filled) << c.rx;
    }
    EXPECT_EQ(EllipseSegmentsPerQuarter(std::numeric_limits<float>::quiet_NaN(), 1), 0);
    // Huge and infinite radii: capped, no overflow of the vertex count.
    for (float r : {1e9f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(EllipseSegmentsPerQuarter(r, r), KMaxSegmentsPerQuarter);
        CEllipseParameters p;
        p.SetEllipse(0, 0, r, r);
        CEllipse outline;
        ASSERT_TRUE(outline.Build(p));
        EXPECT_EQ(outline.GetVertexCount(), uint32(4 * KMaxSegmentsPerQuarter + 1));
    }
}

TEST_F(ShapeTest, CircleOutlineClosesOnTheCurve)
{
    CCircleParameters p;
    p.SetCircle(50, 40, 10);
    CEllipse e;
    ASSERT_TRUE(e.Build(p));
    ASSERT_EQ(e.GetVertexCount(), 17u);
    for (uint32 v = 0; v < 16; ++v) {
        float xy[2];
        PositionOf(e, v, xy);
        const double t = v * (2 * KPi / 16);
        EXPECT_NEAR(xy[0], 50 + 10 * std::cos(t), 1e-4) << v;
        EXPECT_NEAR(xy[1], 40 - 10 * std::sin(t), 1e-4) << v; // y grows downwards
    }
    float first[2], last[2];
    PositionOf(e, 0, first);
    PositionOf(e, 16, last);
    EXPECT_EQ(first[0], last[0]);
    EXPECT_EQ(first[1], last[1]);
}

TEST_F(ShapeTest, FilledCircleZigzagsFromZeroToPi)
{
    CFilledCircleParameters p;
    p.SetCircle(0, 0, 2); // q = 2
    p.SetTexCircle(0.5f, 0.5f, 0.5f);
    CFilledEllipse e;
    ASSERT_TRUE(e.Build(p));
    ASSERT_EQ(e.GetVertexCount(), 8u);
    const double degrees[8] = {0, 45, 315, 90, 270, 135, 225, 180};
    for (uint32 v = 0; v < 8; ++v) {
        float xy[2], st[2];
        PositionOf(e, v, xy);
        std::memcpy(st, static_cast<const uint8*>(e.GetVertexData()) + v * 16 + 8, 8);
        const double t = degrees[v] * KPi / 180;
        EXPECT_NEAR(xy[0], 2 * std::cos(t), 1e-5) << v;
        EXPECT_NEAR(xy[1], -2 * std::sin(t), 1e-5) << v;
        EXPECT_NEAR(st[0], 0.5 + 0.5 * std::cos(t), 1e-5) << v;
        EXPECT_NEAR(st[1], 0.5 - 0.5 * std::sin(t), 1e-5) << v;
    }
}

TEST_F(ShapeTest, LayoutsAndCornersOfRectangles)
{
    CRectangleParameters r;
    r.SetPoints(1, 2, 11, 22);
    r.SetTexCoords(0, 0, 1, 1);
    r.SetShapeColor(0xFF0000FF);
    CRectangle outline;
    ASSERT_TRUE(outline.Build(r));
    EXPECT_EQ(outline.GetStride(), 20);
    EXPECT_EQ(outline.GetTexCoordOffset(), 8);
    EXPECT_EQ(outline.GetColorOffset(), 16);
    ASSERT_EQ(outline.GetIndexCount(), 5u);
    const uint16 closing[5] = {0, 1, 2, 3, 0};
    EXPECT_EQ(std::memcmp(outline.GetIndexData(), closing, sizeof closing), 0);
    const float corners[4][4] = {{1, 22, 0, 1}, {11, 22, 1, 1}, {11, 2, 1, 0}, {1, 2, 0, 0}};
    for (uint32 v = 0; v < 4; ++v) {
        const uint8* at = static_cast<const uint8*>(outline.GetVertexData()) + v * 20;
        float f[4];
        uint32 colour;
        std::memcpy(f, at, 16);
        std::memcpy(&colour, at + 16, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f[k], corners[v][k]) << v << "," << k;
        EXPECT_EQ(colour, 0xFF0000FFu);
    }

    CFilledRectangleParameters plain;
    plain.SetPoints(1, 2, 11, 22);
    CFilledRectangle filled;
    ASSERT_TRUE(filled.Build(plain));
    EXPECT_EQ(filled.GetStride(), 8);
    EXPECT_EQ(filled.GetIndexCount(), 0u);
    EXPECT_FALSE(filled.HasTexCoords());
    EXPECT_FALSE(filled.HasColors());
    const float strip[4][2] = {{1, 22}, {11, 22}, {1, 2}, {11, 2}};
    for (uint32 v = 0; v < 4; ++v) {
        float xy[2];
        PositionOf(filled, v, xy);
        EXPECT_EQ(xy[0], strip[v][0]);
        EXPECT_EQ(xy[1], strip[v][1]);
    }

    // Colour without texture coordinates sits right after the position.
    CLineParameters line;
    line.SetPoints(0, 0, 5, 5);
    line.SetShapeColor(0x11223344);
    CLine l;
    ASSERT_TRUE(l.Build(line));
    EXPECT_EQ(l.GetStride(), 12);
    EXPECT_EQ(l.GetColorOffset(), 8);
}

TEST_F(ShapeTest, DegenerateEllipsesSitAtTheCentre)
{
    CEllipseParameters p;
    p.SetEllipse(3, 4, 0, 0);
    p.SetTexEllipse(0.25f, 0.5f, 0.125f, 0.0f);
    CEllipse e;
    ASSERT_TRUE(e.Build(p));
    ASSERT_EQ(e.GetVertexCount(), 2u);
    for (uint32 v = 0; v < 2; ++v) {
        float f[4];
        std::memcpy(f, static_cast<const uint8*>(e.GetVertexData()) + v * 16, 16);
        EXPECT_EQ(f[0], 3.0f);
        EXPECT_EQ(f[1], 4.0f);
        EXPECT_EQ(f[2], 0.375f);
        EXPECT_EQ(f[3], 0.5f);
    }
}

class ShapeRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Attribute locations of the basic programs, compiled at the first draw.
        gl.attribLocations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
        rnd->Disable(EPF_CullFace);
        shapes.reset(new CShapeRenderer(rnd));
    }
    void TearDown() override
    {
        shapes.reset();
        RendererTest::TearDown();
    }
    std::unique_ptr<CShapeRenderer> shapes;
};

class CUnknownParameters final : public IShapeParameters
{
public:
    explicit CUnknownParameters(uint32 type) : m_type(type) {}
    uint32 GetShapeType() const override { return m_type; }

private:
    uint32 m_type;
};

TEST_F(ShapeRendererTest, EachKindReachesTheRendererInItsMode)
{
    CLineParameters line;
    line.SetPoints(0, 0, 10, 10);
    CRectangleParameters rect;
    rect.SetPoints(0, 0, 10, 10);
    rect.SetTexCoords(0, 0, 1, 1);
    CCircleParameters circle;
    circle.SetCircle(20, 20, 10);
    circle.SetShapeColor(0xFFFFFFFF);
    CFilledEllipseParameters ellipse;
    ellipse.SetEllipse(20, 20, 30, 10);
    CFilledRectangleParameters filled;
    filled.SetPoints(0, 0, 4, 4);
    filled.SetTexCoords(0, 0, 1, 1);
    filled.SetShapeColor(0xFF00FF00);
    struct Case
    {
        const IShapeParameters* p;
        const char* draw; // the GL draw call
        uint8 stride;     // of the packed polygon
        uint8 texOffset;  // 0: none
        uint8 colorCount; // 0: none, else 4 normalized bytes
        bool textured;
    };
    const Case cases[] = {
        {&line, "DrawArrays(1,0,2)", 8, 0, 0, false},
        {&rect, "DrawElements(3,5,5123,ptr)", 16, 8, 0, true},
        {&circle, "DrawArrays(3,0,17)", 12, 0, 4, false},
        {&ellipse, "DrawArrays(5,0,24)", 8, 0, 0, false},
        {&filled, "DrawArrays(5,0,4)", 20, 8, 4, true},
    };
    for (const Case& c : cases) {
        gl.calls.clear();
        shapes->DrawShape(*c.p);
        const uint32 type = c.p->GetShapeType();
        std::vector<std::string> draws = gl.Calls("DrawArrays");
        for (const std::string& d : gl.Calls("DrawElements"))
            draws.push_back(d);
        EXPECT_EQ(draws, std::vector<std::string>{c.draw}) << type;
        EXPECT_EQ(rnd->IsEnabled(EPF_Texture), c.textured) << type;
        // The same draw batched: the batch takes the packed polygon's layout.
        rnd->BeginBatching();
        shapes->DrawShape(*c.p);
        const TVertexLayout layout = rnd->GetDefaultBatch()->GetLayout();
        rnd->EndBatching();
        const TVertexAttribute& pos = layout.attributes[KAttrPosition];
        const TVertexAttribute& tex = layout.attributes[KAttrTexCoord];
        const TVertexAttribute& col = layout.attributes[KAttrColor];
        EXPECT_EQ(layout.GetStride(), c.stride) << type;
        EXPECT_EQ(pos.count * 10 + pos.type, 2 * 10 + KTypeFloat) << type;
        EXPECT_EQ(tex.count ? tex.offset : 0, c.texOffset) << type;
        EXPECT_EQ(col.count, c.colorCount) << type;
        if (col.count) {
            EXPECT_EQ(col.type, KTypeUByte);
            EXPECT_EQ(col.normalized, 1);
        }
    }
}

TEST_F(ShapeRendererTest, UnknownTypesAndBadRadiiDrawNothing)
{
    for (uint32 type : {7u, 8u, 1000u}) {
        CUnknownParameters p(type);
        EXPECT_EQ(shapes->DrawShape(p), int32(type));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float rx, ry;
    };
    for (const Case& c : {Case{nan, 5}, Case{5, nan}, Case{-1, 5}, Case{5, -0.5f}}) {
        CEllipseParameters e;
        e.SetEllipse(10, 10, c.rx, c.ry);
        shapes->DrawShape(e);
        CFilledEllipseParameters f;
        f.SetEllipse(10, 10, c.rx, c.ry);
        shapes->DrawShape(f);
    }
    EXPECT_TRUE(rnd->draws.empty());
    EXPECT_EQ(gl.Count("Draw"), 0u);
}

} // namespace
