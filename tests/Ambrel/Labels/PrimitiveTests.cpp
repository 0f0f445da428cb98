// Primitive records and zoom-dependent line widths; generic shader objects; custom icon data.

#include "Ambrel/Labels/GenericShaders.h"
#include "Ambrel/Labels/LabelBase.h"
#include "Ambrel/Labels/Primitives.h"

#include "Platform/IO/MemStream.h"

#include "../../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace zp;

class PrimitiveTest : public zptest::PlatformTest
{
};

TEST_F(PrimitiveTest, WidthForZoomByLevel)
{
    const struct
    {
        int32 zoom;
        double factor; // with scale 1
    } cases[] = {
        {20, 1.0},
        {18, 1.0},
        {17, 1.0},
        {16, 1.0 + 100.0 / 600.0},
        {15, 1.0 + 200.0 / 600.0},
        {13, 1.0 + 800.0 / 700.0},
        {11, 1.0 + 3200.0 / 1300.0},
        {4, 1.0 + 100.0 * 4096.0 / 3800.0},  // index 13 = T[13] = 100 x 2^12
        {3, 1.0 + 100.0 * 4096.0 / 4000.0},  // index capped at 13
        {2, 1.0 + 100.0 * 4096.0 / 2500.0},
        {-5, 1.0 + 100.0 * 4096.0 / 2500.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WidthForZoom(c.zoom, 3.0, 1.0f), double(float(3.0 * c.factor)), 1e-3)
            << c.zoom;
}

TEST_F(PrimitiveTest, ZoomTableRebuildsOnlyForANewScale)
{
    TPolyLinePrimitive first(1.0f);
    EXPECT_TRUE(TPolyLinePrimitive::IsZoomTableBuilt());
    const uint32 builds = TPolyLinePrimitive::GetZoomTableBuilds();
    TPolyLinePrimitive same(1.0f);
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTableBuilds(), builds);
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTable()[3], 400.0f);
    TPolyLinePrimitive::UpdateZoomTable(2.0f);
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTableBuilds(), builds + 1);
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTable()[2], 400.0f);
    EXPECT_NEAR(WidthForZoom(16, 6.0, 2.0f), 6.0 * (1.0 + 200.0 / 600.0), 1e-5);
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTableBuilds(), builds + 1);
    EXPECT_NEAR(WidthForZoom(16, 6.0, 1.0f), 7.0, 1e-5); // rebuilt for scale 1
    EXPECT_EQ(TPolyLinePrimitive::GetZoomTableBuilds(), builds + 2);
}

TEST_F(PrimitiveTest, ScaleLineWidthsPaths)
{
    const TPolyLinePrimitive builder(1.0f); // the simple path reads the table as last built
    float bits = 0;
    const uint32 raw = 0x3F8E5F85u;
    std::memcpy(&bits, &raw, 4);
    const double k = bits;
    const struct
    {
        int32 zoom;
        bool simple, zoomDependent;
        double width, border;
    } cases[] = {
        {10, false, false, 4.0 * k, 1.0 * k},
        {18, true, true, 4.0 * k, 1.0 * k},
        {16, true, true, 4.0 * (1.0 + 100.0 / 2500.0) * k, 1.0 * (1.0 + 100.0 / 2500.0) * k},
        {16, false, true, 4.0 * (1.0 + 100.0 / 600.0), 1.0 * (1.0 + 100.0 / 600.0)},
        {17, false, true, 4.0, 1.0},
    };
    for (const auto& c : cases) {
        double w = 4.0, b = 1.0;
        ScaleLineWidths(c.zoom, w, b, 1.0f, c.simple, c.zoomDependent);
        EXPECT_EQ(w, double(float(c.width))) << c.zoom;
        EXPECT_EQ(b, double(float(c.border))) << c.zoom;
    }
}

class FakeLineTexture : public ILineTextureCoords
{
public:
    void GetLineCoords(float width, float inset, float* coords) const override
    {
        coords[0] = width;
        coords[1] = inset;
        coords[2] = width + 1;
        coords[3] = inset + 1;
    }
};

TEST_F(PrimitiveTest, PolylineTextureBlock)
{
    FakeLineTexture texture;
    TPolyLinePrimitive line(1.0f);
    EXPECT_EQ(line.GetKind(), 1);
    EXPECT_EQ(line.GetTexture(), -1);
    line.SetLineWidth(3.0f);
    line.SetBorderWidth(1.0f);
    line.UpdateTextureCoords(&texture);
    const float expected[16] = {2, 0.5f, 3, 0.5f, 2, 1.5f, 3, 1.5f,
                                8, 0.5f, 9, 0.5f, 8, 1.5f, 9, 1.5f};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(line.GetTexBlock().v[i], expected[i]) << i;
    // A record with its own texture keeps its block.
    TPolyLinePrimitive own(1.0f);
    own.SetStyle(7, 0, 0.0f, 0);
    own.SetLineWidth(3.0f);
    own.UpdateTextureCoords(&texture);
    for (float v : own.GetTexBlock().v)
        EXPECT_EQ(v, 0.0f);
    line.UpdateTextureCoords(nullptr); // no line texture: unchanged
    EXPECT_EQ(line.GetTexBlock().v[8], 8.0f);
}

TEST_F(PrimitiveTest, RecordsCopyTheirArrays)
{
    TPolygonPrimitive polygon(2);
    EXPECT_EQ(polygon.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(polygon.GetFactor(), 1.0f);
    const TPrimitive::TVertex v[3] = {{1, 2}, {3, 4}, {5, 6}};
    const uint16 idx[3] = {0, 1, 2};
    ASSERT_TRUE(polygon.SetVertices(v, 3));
    ASSERT_TRUE(polygon.SetIndices(idx, 3));
    polygon.SetValue(9);
    TPrimitive copy(polygon);
    EXPECT_EQ(copy.GetKind(), 2);
    EXPECT_EQ(copy.GetVertexCount(), 3u);
    EXPECT_NE(copy.GetVertices(), polygon.GetVertices());
    EXPECT_EQ(copy.GetVertices()[2].y, 6);
    EXPECT_EQ(copy.GetIndices()[1], 1);
    EXPECT_EQ(copy.GetValue(), 9);
    polygon.FreeArrays();
    EXPECT_EQ(polygon.GetVertexCount(), 0u);
    EXPECT_EQ(copy.GetVertices()[0].x, 1);
}

TEST_F(PrimitiveTest, GenericShadersCarryTheirText)
{
    const CGenericVertexShader empty;
    ASSERT_NE(empty.GetSource(), nullptr);
    EXPECT_STREQ(empty.GetSource(), "");
    EXPECT_EQ(empty.GetHeader(), nullptr);
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetAttributeCount(), 0u);
    const CGenericFragmentShader nullText(nullptr);
    EXPECT_STREQ(nullText.GetSource(), "");
    const CGenericFragmentShader fragment("void main() {}");
    EXPECT_STREQ(fragment.GetSource(), "void main() {}");
    EXPECT_EQ(fragment.GetHeader(), nullptr);
    EXPECT_EQ(fragment.GetType(), 1);
}

shared_ptr<Stream> StreamOf(const std::vector<uint8>& bytes)
{
    shared_ptr<BinMem> s = make_shared<BinMem>();
    s->Write(bytes.data(), bytes.size());
    return shared_ptr<Stream>(s);
}

TEST_F(PrimitiveTest, CustomIconDataTypes)
{
    const std::vector<uint8> image = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};
    const struct
    {
        uint8 type;
        uint32 tag;
        bool logged;
    } cases[] = {{1, 25540, false}, {2, 33244, false}, {5, 16684, false}, {3, 0, true}};
    for (const auto& c : cases) {
        zptest::ClearCapture();
        std::vector<uint8> bytes = {c.type};
        bytes.insert(bytes.end(), image.begin(), image.end());
        CustomIconData data(StreamOf(bytes), 77);
        EXPECT_EQ(data.GetSourceKind(), 30);
        EXPECT_EQ(data.GetIdentifier(), 77u);
        EXPECT_EQ(data.GetSourceKey(), (uint64(30) << 56) | 77u);
        shared_ptr<BlobData> blob = data.ProduceBlob();
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->GetTag(), c.tag) << int(c.type);
        ASSERT_EQ(blob->GetSize(), image.size());
        EXPECT_EQ(std::memcmp(blob->GetData(), image.data(), image.size()), 0);
        EXPECT_EQ(!zptest::LinesWith("Invalid icon type.").empty(), c.logged) << int(c.type);
    }
    // An empty stream: type 255, logged, an empty blob.
    zptest::ClearCapture();
    CustomIconData empty(StreamOf({}), 1);
    EXPECT_EQ(empty.ProduceBlob()->GetSize(), 0u);
    EXPECT_FALSE(zptest::LinesWith("Invalid icon type.").empty());
}

} // namespace
