// Plain shapes drawn by the vector image renderer against the same shapes drawn by QPainter on
// a QImage (antialiased): a second rasteriser, so the pixels agree on average, not exactly.

#include "CvgTestSupport.h"
#include "PlatformFixture.h"

#include "Graphics/CVG/CVGRenderer.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace zp;
using zptest::Ops;

namespace {

constexpr int32 KSide = 32;
// Flags words: fill colour only; stroke colour with width, cap and join; both.
constexpr uint16_t KFill = 0x0004 | 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0100 | 0x0200;
constexpr uint16_t KStroke = 0x0002 | 0x0004 | 0x0008 | 0x0080;
constexpr uint16_t KBoth = 0x0004 | 0x0008 | 0x0080;

QPen Pen(QColor c, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(c, width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(10.0); // cairo's default
    return pen;
}

struct Case
{
    const char* name;
    std::function<void(Ops&)> ops;
    std::function<void(QPainter&)> paint;
};

class CvgQPainterTest : public zptest::PlatformTest
{
};

TEST_F(CvgQPainterTest, PlainShapesAgreeWithQPainterOnAverage)
{
    const Case cases[] = {
        {"rect", [](Ops& o) { o.B(21).U16(KFill).N(3.5).N(4.25).N(20).N(12).U32(0xC03020); },
         [](QPainter& p) { p.fillRect(QRectF(3.5, 4.25, 20, 12), QColor(0xC0, 0x30, 0x20)); }},
        {"circle", [](Ops& o) { o.B(22).U16(KFill).N(16).N(15.5).N(11.25).U32(0x2080F0); },
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x20, 0x80, 0xF0));
             p.drawEllipse(QPointF(16, 15.5), 11.25, 11.25);
         }},
        {"translucent ellipse",
         [](Ops& o) { o.B(23).U16(KFill & ~0x0008).N(16).N(16).N(13).N(7.5).U32(0x10A040).N(0.6); },
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x10, 0xA0, 0x40, 153));
             p.drawEllipse(QPointF(16, 16), 13, 7.5);
         }},
        {"line", [](Ops& o) { o.B(24).U16(KStroke).N(2).N(3).N(29).N(27).U32(0).N(2.5).B(0).B(0); },
         [](QPainter& p) {
             p.setPen(Pen(Qt::black, 2.5, Qt::FlatCap, Qt::MiterJoin));
             p.drawLine(QPointF(2, 3), QPointF(29, 27));
         }},
        {"polygon",
         [](Ops& o) {
             o.B(25).U16(KFill).U32(3).Pt(2, 2).Pt(30, 6.5f).Pt(12.25f, 29).U32(0x8040C0);
         },
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x80, 0x40, 0xC0));
             const QPointF pts[] = {{2, 2}, {30, 6.5}, {12.25, 29}};
             p.drawPolygon(pts, 3);
         }},
        {"round polyline",
         [](Ops& o) {
             o.B(26)
                 .U16(KStroke)
                 .U32(4)
                 .Pt(2, 30)
                 .Pt(10, 4)
                 .Pt(18, 28)
                 .Pt(30, 3)
                 .U32(0xF08000)
                 .N(1.5)
                 .B(1)
                 .B(1);
         },
         [](QPainter& p) {
             p.setPen(Pen(QColor(0xF0, 0x80, 0x00), 1.5, Qt::RoundCap, Qt::RoundJoin));
             const QPointF pts[] = {{2, 30}, {10, 4}, {18, 28}, {30, 3}};
             p.drawPolyline(pts, 4);
         }},
        {"outline",
         [](Ops& o) { o.B(21).U16(KStroke).N(4).N(4).N(24).N(24).U32(0xFF).N(3).B(0).B(0); },
         [](QPainter& p) {
             p.setPen(Pen(QColor(0, 0, 0xFF), 3, Qt::FlatCap, Qt::MiterJoin));
             p.drawRect(QRectF(4, 4, 24, 24));
         }},
        {"filled and stroked circle",
         [](Ops& o) {
             o.B(22).U16(KBoth).N(16).N(16).N(10).U32(0xFFFF00).U32(0xFF0000).N(4).B(0).B(0);
         },
         [](QPainter& p) {
             p.setPen(Pen(QColor(0xFF, 0, 0), 4, Qt::FlatCap, Qt::MiterJoin));
             p.setBrush(QColor(0xFF, 0xFF, 0));
             p.drawEllipse(QPointF(16, 16), 10, 10);
         }},
        {"overlapping translucent rects",
         [](Ops& o) {
             o.B(21).U16(KFill & ~0x0008).N(2).N(2).N(18).N(18).U32(0xFF0000).N(0.5);
             o.B(21).U16(KFill & ~0x0008).N(12).N(12).N(18).N(18).U32(0xFF).N(0.7);
         },
         [](QPainter& p) {
             p.fillRect(QRectF(2, 2, 18, 18), QColor(0xFF, 0, 0, 128));
             p.fillRect(QRectF(12, 12, 18, 18), QColor(0, 0, 0xFF, 179));
         }},
        {"bevelled polygon",
         [](Ops& o) {
             o.B(25)
                 .U16(KBoth)
                 .U32(3)
                 .Pt(6, 6)
                 .Pt(26, 10)
                 .Pt(12, 26)
                 .U32(0x30C0C0)
                 .U32(0x202020)
                 .N(3)
                 .B(0)
                 .B(2);
         },
         [](QPainter& p) {
             p.setPen(Pen(QColor(0x20, 0x20, 0x20), 3, Qt::FlatCap, Qt::BevelJoin));
             p.setBrush(QColor(0x30, 0xC0, 0xC0));
             const QPointF pts[] = {{6, 6}, {26, 10}, {12, 26}};
             p.drawPolygon(pts, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ops o(0);
        c.ops(o);
        o.B(31);
        const zptest::Bytes image = zptest::Image(0, KSide * 100, KSide * 100, o.b);
        BinMem s(image.data(), image.size(), false);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(1, 1, clrDepthRGBA, clrTypeBGR, 4));
        ASSERT_TRUE(CCVGRenderer::GetProcessInstance()->DrawFitted(s, target, KSide, KSide, false));

        QImage reference(KSide, KSide, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            c.paint(painter);
        }
        double total = 0;
        target.Lock();
        for (int32 y = 0; y < KSide; ++y) {
            const uint8* got = target.GetImage() + static_cast<uint64>(y) * target.GetRowBytes();
            const uint8* want = reference.constScanLine(y);
            for (int32 x = 0; x < KSide * 4; x += 4) {
                const int32 a = got[x + 3]; // straight alpha after post-processing
                for (int32 k = 0; k < 4; ++k) {
                    const int32 v = k == 3 ? a : (got[x + k] * a + 127) / 255;
                    total += std::abs(v - want[x + k]);
                }
            }
        }
        target.Unlock();
        EXPECT_LE(total / (KSide * KSide * 4), 3.0);
    }
}

} // namespace
