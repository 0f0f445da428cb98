// Icons: sizes and drawing of PNG, JPEG and vector blobs (through a fake vector renderer), the
// refused kinds and the assertions they report.

#include "PlatformFixture.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/Stream.h"
#include "Platform/Utils/Icon.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace {

using namespace zp;

// Encodes a w x h image, red left half and blue right half, in the given format.
QByteArray Encode(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class FakeSource : public IconBlobDataSource
{
public:
    FakeSource(QByteArray bytes, int32 kind) : m_bytes(std::move(bytes)), m_kind(kind) {}
    uint8 GetSourceKind() const override { return 60; }
    uint32 GetIdentifier() const override { return 7; }
    shared_ptr<BlobData> ProduceBlob() override
    {
        ++m_produced;
        if (m_kind == 0)
            return shared_ptr<BlobData>();
        return make_shared<BlobData>(reinterpret_cast<const uint8*>(m_bytes.constData()),
                                     static_cast<uint32>(m_bytes.size()), m_kind, false);
    }
    int m_produced = 0;

private:
    QByteArray m_bytes;
    int32 m_kind;
};

// A "vector image" whose stream holds its natural size as two floats; drawing fills the target
// with the byte 0x5A and records how it was asked.
class FakeRenderer : public VectorImageRenderer
{
public:
    bool GetNaturalSize(Stream& image, float& width, float& height) override
    {
        return image.Read(width) && image.Read(height);
    }
    bool Draw(Stream&, Offscreen& target, float sx, float sy, float, float, bool) override
    {
        m_scaleX = sx;
        m_scaleY = sy;
        Fill(target);
        return true;
    }
    bool DrawFitted(Stream&, Offscreen& target, int32 w, int32 h, bool) override
    {
        m_fitted = w * 1000 + h;
        Fill(target);
        return true;
    }
    static void Fill(Offscreen& t)
    {
        for (int32 y = 0; y < t.GetHeight(); ++y)
            for (uint32 x = 0; x < t.GetRowBytes(); ++x)
                t.GetImage()[y * t.GetRowBytes() + x] = 0x5A;
    }
    float m_scaleX = 0, m_scaleY = 0;
    int32 m_fitted = 0;
};

class IconTest : public zptest::PlatformTest
{
protected:
    Icon Make(const QByteArray& bytes, int32 kind)
    {
        return Icon(shared_ptr<IconBlobDataSource>(make_shared<FakeSource>(bytes, kind)));
    }
    static size_t Asserts(const char* function) { return zptest::LinesWith(function).size(); }
};

TEST_F(IconTest, WithoutSource)
{
    Icon icon;
    EXPECT_FALSE(icon.IsValid());
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(8, 8, 32, clrTypeBGR, 4));
    EXPECT_FALSE(icon.Render(target, false));
    int32 w = -1, h = -1;
    icon.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Asserts("zp::Icon::GetSize"), 1u);
    EXPECT_EQ(Asserts("zp::Icon::Render"), 0u); // no blob: false without an assertion
    EXPECT_EQ(icon.GetUid(), 0u);
}

TEST_F(IconTest, PngIsSizedAndCopiedOrScaled)
{
    Icon icon = Make(Encode(32, 32, "PNG"), BlobData::KKindPng);
    EXPECT_TRUE(icon.IsValid());
    EXPECT_EQ(icon.GetUid(), (uint64(60) << 56) | 7);
    int32 w = 0, h = 0;
    icon.GetSize(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);

    Offscreen same;
    ASSERT_TRUE(same.AllocImage(32, 32, 32, clrTypeBGR, 4));
    ASSERT_TRUE(icon.Render(same, false));
    const uint32* row = reinterpret_cast<const uint32*>(same.GetImage() + 5 * same.GetRowBytes());
    EXPECT_EQ(row[0], 0xFFFF0000u);
    EXPECT_EQ(row[31], 0xFF0000FFu);

    Offscreen big;
    ASSERT_TRUE(big.AllocImage(64, 64, 24, clrTypeRGB, 4));
    ASSERT_TRUE(icon.Render(big, false));
    const uint8* px = big.GetImage() + 10 * big.GetRowBytes();
    EXPECT_EQ(px[0], 255);          // R of the left edge
    EXPECT_EQ(px[63 * 3 + 2], 255); // B of the right edge
    EXPECT_EQ(Asserts("zp::Icon"), 0u);
}

TEST_F(IconTest, JpegDrawsButHasNoSize)
{
    auto source = make_shared<FakeSource>(Encode(16, 8, "JPG"), BlobData::KKindJpeg);
    Icon icon{shared_ptr<IconBlobDataSource>(source)};
    int32 w = 1, h = 1;
    icon.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Asserts("zp::Icon::GetSize"), 1u);
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(16, 8, 16, clrTypeBGR, 4));
    EXPECT_TRUE(icon.Render(target, true));
    EXPECT_EQ(source->m_produced, 2); // asked anew on every call
}

TEST_F(IconTest, EightBitTargetIsReportedAndStillDrawn)
{
    Icon icon = Make(Encode(4, 4, "PNG"), BlobData::KKindPng);
    Offscreen grey;
    ASSERT_TRUE(grey.AllocImage(4, 4, 8, clrTypeBGR, 4));
    EXPECT_TRUE(icon.Render(grey, false));
    EXPECT_EQ(zptest::LinesWith("dest.GetColorDepth() == Offscreen::clrDepth64k").size(), 1u);
}

TEST_F(IconTest, VectorImagesGoThroughTheRenderer)
{
    float size[2] = {20.0f, 10.0f};
    QByteArray bytes(reinterpret_cast<const char*>(size), sizeof(size));
    Icon icon = Make(bytes, BlobData::KKindVector);
    int32 w = 0, h = 0;
    icon.GetSize(w, h); // no renderer installed yet
    EXPECT_EQ(w, 0);
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(40, 30, 32, clrTypeBGR, 4));
    EXPECT_FALSE(icon.Render(target, true));

    FakeRenderer renderer;
    VectorImageRenderer::SetCurrent(&renderer);
    icon.GetSize(w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    ASSERT_TRUE(icon.Render(target, true));
    EXPECT_FLOAT_EQ(renderer.m_scaleX, 2.0f);
    EXPECT_FLOAT_EQ(renderer.m_scaleY, 3.0f);
    ASSERT_TRUE(icon.Render(target, false));
    EXPECT_EQ(renderer.m_fitted, 40030);
    EXPECT_EQ(target.GetImage()[0], 0x5A);
    VectorImageRenderer::SetCurrent(nullptr);
}

TEST_F(IconTest, RefusedKindsAndEmptyTargets)
{
    const int32 kinds[] = {Icon::KKindRefused, 12345};
    for (int32 kind : kinds) {
        zptest::ClearCapture();
        Icon icon = Make("xx", kind);
        int32 w = 5, h = 5;
        icon.GetSize(w, h);
        EXPECT_EQ(w, 0);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(4, 4, 32, clrTypeBGR, 4));
        EXPECT_FALSE(icon.Render(target, false));
        EXPECT_EQ(Asserts("<RUNTIME ASSERTION>"), 2u) << kind;
    }
    zptest::ClearCapture();
    Icon png = Make(Encode(4, 4, "PNG"), BlobData::KKindPng);
    Offscreen empty;
    EXPECT_FALSE(png.Render(empty, false));
    EXPECT_EQ(Asserts("zp::Icon::Render"), 2u); // depth 0, then the empty size
    Icon broken = Make("not a png", BlobData::KKindPng);
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(4, 4, 32, clrTypeBGR, 4));
    EXPECT_FALSE(broken.Render(target, false));
}

} // namespace
