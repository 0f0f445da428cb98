// Under Xvfb with Mesa's llvmpipe: shapes drawn by the shape renderer into a framebuffer cover
// the pixels that QPainter (no antialiasing) covers on a QImage for the same shapes. Interiors
// (pixels whose neighbours are all covered in the reference) are exact, colour included; every
// other pixel may differ only within 1 pixel of the reference's edge.

#include "GlTargetTest.h"

#include "Renderer/ShapeRenderer.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstring>
#include <functional>
#include <memory>

using namespace renderer;

namespace {

constexpr int32 KSize = 128;
constexpr uint32 KColour = 0xFF20C040; // bytes R 0x40, G 0xC0, B 0x20, A 0xFF

class ShapeGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        MakeTarget(KSize, KSize);
        shapes.reset(new CShapeRenderer(rnd.get()));
    }
    void Release() override { shapes.reset(); }

    // Draws with the renderer and with QPainter; answers the mismatches.
    int Compare(const IShapeParameters& p, const std::function<void(QPainter&)>& reference,
                int* interior)
    {
        Clear();
        shapes->DrawShape(p);
        const std::vector<unsigned char> gl = Read();
        QImage image(KSize, KSize, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(QColor(0x40, 0xC0, 0x20), 0));
            painter.setBrush(Qt::NoBrush);
            reference(painter);
        }
        auto ref = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= KSize || y >= KSize)
                return false;
            return image.constScanLine(y)[x * 4 + 3] != 0;
        };
        auto set = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= KSize || y >= KSize)
                return false;
            return gl[(size_t(y) * KSize + x) * 4 + 3] != 0;
        };
        int bad = 0;
        *interior = 0;
        for (int y = 0; y < KSize; ++y)
            for (int x = 0; x < KSize; ++x) {
                bool all = true, any = false, anyGl = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        all = all && ref(x + dx, y + dy);
                        any = any || ref(x + dx, y + dy);
                        anyGl = anyGl || set(x + dx, y + dy);
                    }
                const unsigned char* px = &gl[(size_t(y) * KSize + x) * 4];
                if (all) {
                    ++*interior;
                    bad += !(px[0] == 0x40 && px[1] == 0xC0 && px[2] == 0x20 && px[3] == 0xFF);
                } else if (set(x, y) && !any) {
                    ++bad; // drawn away from every reference pixel
                } else if (ref(x, y) && !anyGl) {
                    ++bad; // a reference pixel with nothing drawn near it
                }
            }
        return bad;
    }

    std::unique_ptr<CShapeRenderer> shapes;
};

TEST_F(ShapeGlTest, ShapesCoverWhatQPainterCovers)
{
    CFilledRectangleParameters filledRect;
    filledRect.SetPoints(10, 20, 90, 70);
    filledRect.SetShapeColor(KColour);
    CRectangleParameters rect;
    rect.SetPoints(10.5f, 20.5f, 90.5f, 70.5f);
    rect.SetShapeColor(KColour);
    CFilledEllipseParameters filledEllipse;
    filledEllipse.SetEllipse(64, 64, 50, 30);
    filledEllipse.SetShapeColor(KColour);
    CEllipseParameters ellipse;
    ellipse.SetEllipse(64.5f, 64.5f, 40, 25);
    ellipse.SetShapeColor(KColour);
    CFilledCircleParameters filledCircle;
    filledCircle.SetCircle(40, 80, 20);
    filledCircle.SetShapeColor(KColour);
    CCircleParameters circle;
    circle.SetCircle(80.5f, 40.5f, 30);
    circle.SetShapeColor(KColour);
    struct Case
    {
        const char* name;
        const IShapeParameters* p;
        std::function<void(QPainter&)> reference;
        bool filled;
    };
    const Case cases[] = {
        {"filled rectangle", &filledRect,
         [](QPainter& q) { q.fillRect(QRect(10, 20, 80, 50), QColor(0x40, 0xC0, 0x20)); }, true},
        {"rectangle", &rect, [](QPainter& q) { q.drawRect(QRectF(10, 20, 80, 50)); }, false},
        {"filled ellipse", &filledEllipse,
         [](QPainter& q) {
             q.setPen(Qt::NoPen);
             q.setBrush(QColor(0x40, 0xC0, 0x20));
             q.drawEllipse(QPointF(64, 64), 50, 30);
         },
         true},
        {"ellipse", &ellipse, [](QPainter& q) { q.drawEllipse(QPointF(64, 64), 40, 25); }, false},
        {"filled circle", &filledCircle,
         [](QPainter& q) {
             q.setPen(Qt::NoPen);
             q.setBrush(QColor(0x40, 0xC0, 0x20));
             q.drawEllipse(QPointF(40, 80), 20, 20);
         },
         true},
        {"circle", &circle, [](QPainter& q) { q.drawEllipse(QPointF(80, 40), 30, 30); }, false},
    };
    for (const Case& c : cases) {
        int interior = 0;
        EXPECT_EQ(Compare(*c.p, c.reference, &interior), 0) << c.name;
        if (c.filled) {
            EXPECT_GT(interior, 500) << c.name;
        }
    }
}

} // namespace

namespace {

// Texture coordinates follow the corners: the first texel row at the rectangle's first corner.
TEST_F(ShapeGlTest, TexturedRectangleShowsTheTextureUpright)
{
    const uint32 texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}; // rows top first
    TTextureParams tp;
    tp.width = tp.height = 2;
    tp.linearMin = tp.linearMag = 0;
    const void* faces[1] = {texels};
    const uint32 texture = rnd->CreateTextureFromPixels(tp, faces);
    ASSERT_NE(texture, KNone);
    rnd->SetActiveTexture(texture);
    rnd->SetEnvColor(0xFFFFFFFF);
    CFilledRectangleParameters p;
    p.SetPoints(16, 16, 112, 112);
    p.SetTexCoords(0, 0, 1, 1);
    Clear();
    shapes->DrawShape(p);
    EXPECT_TRUE(rnd->IsEnabled(EPF_Texture));
    const std::vector<unsigned char> gl = Read();
    struct Case
    {
        int32 x, y;
        uint32 rgba;
    };
    for (const Case& c : {Case{30, 30, texels[0]}, Case{100, 30, texels[1]},
                          Case{30, 100, texels[2]}, Case{100, 100, texels[3]}}) {
        uint32 got;
        std::memcpy(&got, &gl[(size_t(c.y) * KSize + size_t(c.x)) * 4], 4);
        EXPECT_EQ(got, c.rgba) << c.x << "," << c.y;
    }
    // Outside the rectangle nothing was drawn.
    EXPECT_EQ(gl[(size_t(8) * KSize + 8) * 4 + 3], 0);
    rnd->DeleteTexture(texture);
}

} // namespace
