// The vector image elements, driven straight from operation bytes in plain and compact streams:
// shapes and their paint attributes, URL paints, paths and their bounds, gradients and
// transforms.

#include "CvgTestSupport.h"
#include "PlatformFixture.h"

#include "Graphics/CVG/CVGElements.h"
#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/CairoMgr.h"
#include "Graphics/CVG/Elements/GraphicsElements.h"
#include "Graphics/CVG/Elements/PaintElements.h"
#include "Graphics/CVG/Elements/PathElement.h"
#include "Graphics/CVG/Elements/TransformElements.h"
#include "Platform/Graphics/Offscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace zp;
using zptest::Bytes;

namespace {

using zptest::Ops;

// Flags: fill colour follows, stroke none, every other attribute default.
constexpr uint16_t KFillOnly = 0x0004 | 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0100 | 0x0200;
constexpr uint16_t KFillUrl = KFillOnly | 0x3;
constexpr uint16_t KNothing = 0x3EE;

class CvgElementTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(m_elements.Init());
        ASSERT_TRUE(m_target.AllocImage(40, 40, clrDepthRGBA, clrTypeBGR, 4));
        ASSERT_TRUE(m_mgr.Init(m_target.GetImage(), 0, 0, 40, 40,
                               static_cast<int32>(m_target.GetRowBytes())));
    }
    void Open(const Ops& ops)
    {
        m_bytes = ops.b;
        if (ops.kind == 0)
            m_stream.reset(new ICVGImageStream(m_bytes.data(), m_bytes.size()));
        else
            m_stream.reset(new CLiteCompressedCVGImageStream(m_bytes.data(), m_bytes.size()));
    }
    // Executes the operations as the renderer does: true when the end operation is reached.
    bool Run(const Ops& ops)
    {
        Open(ops);
        for (;;) {
            uint8 code = 0;
            if (!m_stream->Read(code) || code > 31)
                return false;
            IElement* e = m_elements.GetElement(code);
            if (!e)
                return false;
            if (!e->Process(m_mgr, *m_stream))
                return code == 31;
        }
    }
    uint32 Pixel(int32 x, int32 y)
    {
        cairo_surface_flush(m_mgr.GetSurface());
        return reinterpret_cast<const uint32*>(m_target.GetImage() +
                                               static_cast<uint64>(y) * m_target.GetRowBytes())[x];
    }
    ElementsMgr m_elements;
    Offscreen m_target;
    CCairoMgr m_mgr;
    Bytes m_bytes;
    std::unique_ptr<ICVGImageStream> m_stream;
};

// A filled rectangle (fill colour, default everything else).
Ops& Rect(Ops& o, uint16_t flags, double x, double y, double w, double h)
{
    return o.B(21).U16(flags).N(x).N(y).N(w).N(h);
}

TEST_F(CvgElementTest, SequencesOfShapesDrawWhatTheirAttributesSay)
{
    const uint32 red = 0xFFFF0000, none = 0;
    struct Case
    {
        const char* name;
        uint8_t kind;
        Ops ops;
        bool ok;
        int32 x, y;
        uint32 pixel;
    };
    Case cases[] = {
        {"end only", 1, Ops(1), true, 5, 5, none},
        {"opcode 0 anywhere", 0, Ops(0), true, 15, 15, red},
        {"flags 0x3EE draw nothing", 1, Ops(1), true, 15, 15, none},
        {"outline only: edge", 0, Ops(0), true, 10, 20, red},
        {"outline only: inside", 0, Ops(0), true, 20, 20, none},
        {"polygon with 0 points", 1, Ops(1), true, 5, 5, none},
        {"raw-float polygon in a compact image", 1, Ops(1), true, 35, 5, red},
        {"fill rule 0: even-odd hole", 0, Ops(0), true, 20, 20, none},
        {"fill rule 1: nonzero", 0, Ops(0), true, 20, 20, red},
        {"count beyond the image", 1, Ops(1), false, 5, 5, none},
        {"circle beyond cairo's range is left out", 0, Ops(0), true, 20, 20, none},
        {"ellipse beyond cairo's range is left out", 0, Ops(0), true, 20, 20, none},
        {"stroke wider than any target is left out", 0, Ops(0), true, 20, 20, none},
    };
    cases[0].ops.B(31);
    Rect(cases[1].ops.B(0), KFillOnly, 10, 10, 10, 10).U32(0xFF0000).B(0).B(31);
    Rect(cases[2].ops, KNothing, 0, 0, 40, 40).B(31);
    for (int i : {3, 4})
        Rect(cases[i].ops, 0x0002 | 0x0004 | 0x0008 | 0x0080 | 0x0100 | 0x0200, 10, 10, 20, 20)
            .U32(0xFF0000)
            .N(2)
            .B(31);
    cases[5]
        .ops.B(25)
        .U16(KFillOnly)
        .U32(0)
        .U32(0xFF0000)
        .B(26)
        .U16(KFillOnly)
        .U32(0)
        .U32(0xFF0000)
        .B(31);
    cases[6].ops.B(25).U16(KFillOnly).U32(3).Pt(0, 0).Pt(40, 0).Pt(40, 40).U32(0xFF0000).B(31);
    for (int i : {7, 8}) {
        // Two nested squares wound the same way.
        cases[i]
            .ops.B(30)
            .U16(KFillOnly & ~0x0004)
            .B(7)
            .N(5)
            .N(5)
            .B(9)
            .N(3)
            .N(35)
            .N(5)
            .N(35)
            .N(35)
            .N(5)
            .N(35)
            .B(19)
            .B(7)
            .N(10)
            .N(10)
            .B(9)
            .N(3)
            .N(30)
            .N(10)
            .N(30)
            .N(30)
            .N(10)
            .N(30)
            .B(19)
            .B(20)
            .U32(0xFF0000)
            .B(i == 7 ? 0 : 1)
            .B(31);
    }
    cases[10].ops.B(22).U16(KFillOnly).N(10).N(10).N(1e30).U32(0xFF0000).B(31);
    cases[11].ops.B(23).U16(KFillOnly).N(10).N(10).N(6).N(-2.5e38).U32(0xFF0000).B(31);
    cases[12]
        .ops.B(22)
        .U16(0x0002 | 0x0004 | 0x0008 | 0x0080 | 0x0100)
        .N(20)
        .N(20)
        .N(5)
        .U32(0xFF0000)
        .N(1e30)
        .B(1)
        .B(31);
    cases[9].ops.B(26).U16(KFillOnly).U32(0x10000000).Pt(1, 1).B(31);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_mgr.Init(m_target.GetImage(), 0, 0, 40, 40,
                               static_cast<int32>(m_target.GetRowBytes())));
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_mgr.GetContext());
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_OVER);
        EXPECT_EQ(Run(c.ops), c.ok);
        EXPECT_EQ(Pixel(c.x, c.y), c.pixel);
        if (c.ok) {
            EXPECT_EQ(m_stream->GetRemaining(), 0u);
        }
    }
}

TEST_F(CvgElementTest, CapsAndJoinsOutOfRangeLeaveThePreviousOnes)
{
    Ops o(1);
    // Round cap and join, then a line whose cap and join bytes are 3.
    const uint16_t flags = 0x0002 | 0x0004 | 0x0008 | 0x0040 | 0x0080;
    o.B(24).U16(flags).N(1).N(1).N(5).N(5).U32(0).B(1).B(1);
    o.B(24).U16(flags).N(1).N(1).N(5).N(5).U32(0).B(3).B(7).B(31);
    ASSERT_TRUE(Run(o));
    EXPECT_EQ(cairo_get_line_cap(m_mgr.GetContext()), CAIRO_LINE_CAP_ROUND);
    EXPECT_EQ(cairo_get_line_join(m_mgr.GetContext()), CAIRO_LINE_JOIN_ROUND);
}

TEST_F(CvgElementTest, UrlPaintsFollowOnlyToDefinitionsInsideTheImage)
{
    struct Case
    {
        const char* name;
        uint8_t target; // opcode at the URL
        float opacity;  // the shape's fill opacity
        int64_t offset; // URL relative to the definition (0: the definition itself)
        bool ok;
        uint32 alpha;
        const char* message;
    } cases[] = {
        {"solid colour, opaque shape", 29, 1.0f, 0, true, 0x80, nullptr},
        {"solid colour ignores the shape's opacity", 29, 0.2f, 0, true, 0x80, nullptr},
        {"URL to a shape", 21, 1.0f, 0, false, 0, "Error handling operation type 21"},
        {"URL beyond the image", 29, 1.0f, 1000, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_mgr.GetContext());
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_OVER);
        Ops o(1);
        o.B(0); // the definition comes after the shape: patched below
        const uint16_t flags = c.opacity == 1.0f ? KFillUrl : (KFillUrl & ~0x0008);
        Rect(o, flags, 0, 0, 40, 40);
        const uint32_t urlAt = o.At();
        o.U32(0);
        if (c.opacity != 1.0f)
            o.N(c.opacity);
        const uint32_t def = o.At();
        if (c.target == 29)
            o.B(29).U32(0xFF0000).N(0.5);
        else
            Rect(o, KNothing, 0, 0, 1, 1);
        o.B(31);
        const uint32_t url = static_cast<uint32_t>(def + c.offset);
        for (int k = 0; k < 4; ++k)
            o.b[urlAt + k] = static_cast<uint8_t>(url >> (8 * k));
        EXPECT_EQ(Run(o), c.ok);
        EXPECT_EQ(Pixel(20, 20) >> 24, c.alpha);
        if (c.message) {
            const auto lines = zptest::LinesWith(c.message);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("<Platform><zp::IGraphicsElement::RenderUrl>"),
                      std::string::npos);
        }
    }
}

Ops& Gradient(Ops& o, uint8_t code, uint16_t flags, uint8_t units)
{
    o.B(code).U16(flags).B(units);
    if (code == 27)
        o.N(0).N(0).N(1).N(0);
    else
        o.N(0.5).N(0.5).N(0.5);
    return o;
}

TEST_F(CvgElementTest, OneGradientServesTwoShapesAndEachEndsAtItsOwnEnd)
{
    for (uint8_t kind : {0, 1}) {
        SCOPED_TRACE(int(kind));
        Ops o(kind);
        const uint32_t def = 0;
        Gradient(o, 27, 1, 0)
            .B(1)
            .B(3)
            .N(0)
            .N(0)
            .B(2)
            .N(0)
            .U32(0xFF0000)
            .N(1)
            .N(1)
            .U32(0x0000FF)
            .N(1);
        Gradient(o, 28, 1, 1).B(1).B(4).N(0.5).N(1).N(1).B(1).N(0).U32(0xFF00).N(1);
        uint32_t ends[2];
        for (int i = 0; i < 2; ++i) {
            Rect(o, KFillUrl, i * 20, 0, 20, 40).U32(def);
            ends[i] = o.At();
        }
        o.B(31);
        Open(o);
        uint8 code = 0;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(m_stream->Read(code));
            ASSERT_TRUE(m_elements.GetElement(code)->Process(m_mgr, *m_stream));
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(m_stream->Read(code));
            ASSERT_TRUE(m_elements.GetElement(code)->Process(m_mgr, *m_stream));
            EXPECT_EQ(m_stream->Tell(), ends[i]);
        }
        // Red at the left of each shape, blue at the right: the box is the shape's own.
        for (int32 x : {1, 21})
            EXPECT_GT((Pixel(x, 20) >> 16) & 0xFF, 0xE0u);
        for (int32 x : {18, 38})
            EXPECT_GT(Pixel(x, 20) & 0xFF, 0xD0u);
    }
}

TEST_F(CvgElementTest, GradientPaintsReadTheirListAndStopsAsTheFlagsSay)
{
    const auto red = [](uint32 p) { return (p >> 16) & 0xFF; };
    const auto alpha = [](uint32 p) { return p >> 24; };
    struct Case
    {
        const char* name;
        uint16_t flags;
        Bytes list;    // count and entries
        float opacity; // fill opacity of the shape
        bool ok;
        uint32 alphaAt20;
    } cases[] = {
        {"no list", 0, {0}, 1.0f, true, 0xFF},
        {"fill opacity 0.5 halves the stops", 0, {0}, 0.5f, true, 0x80},
        // The entry's first byte (0) is taken as the stop count: no stops, nothing painted.
        {"list unread with bit 0 clear", 0, {1, 0}, 1.0f, true, 0},
        {"skew in a list fails", 1, {1, 5, 0x80, 0x32}, 1.0f, false, 0},
        {"no transform in a list", 1, {1, 0}, 1.0f, false, 0},
        {"a singular list fails", 1, {1, 2, 0x80, 0x00, 0x80, 0x00}, 1.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_mgr.GetContext());
        cairo_set_operator(m_mgr.GetContext(), CAIRO_OPERATOR_OVER);
        Ops o(1);
        const uint16_t flags = c.opacity == 1.0f ? KFillUrl : (KFillUrl & ~0x0008);
        Rect(o, flags, 0, 0, 40, 40).U32(0);
        if (c.opacity != 1.0f)
            o.N(c.opacity);
        o.B(31);
        const uint32_t def = o.At();
        Gradient(o, 27, c.flags, 0);
        o.b.insert(o.b.end(), c.list.begin(), c.list.end());
        o.B(2).N(0).U32(0xFF0000).N(1).N(1).U32(0xFF0000).N(1);
        for (int k = 0; k < 4; ++k)
            o.b[3 + 8 + k] = static_cast<uint8_t>(def >> (8 * k)); // flags 2 + 4 numbers of 2
        EXPECT_EQ(Run(o), c.ok);
        EXPECT_EQ(alpha(Pixel(20, 20)), c.alphaAt20);
        if (c.ok && c.alphaAt20) {
            EXPECT_GE(red(Pixel(20, 20)), c.alphaAt20 - 1);
        }
        EXPECT_EQ(cairo_status(m_mgr.GetContext()), CAIRO_STATUS_SUCCESS);
    }
}

TEST_F(CvgElementTest, BoundingBoxGradientsMapTheUnitSquareAndRefuseFlatShapes)
{
    // Units 0 on a rectangle (10, 10, 20 by 40): the pattern maps (10, 10) to (0, 0) and
    // (30, 50) to (1, 1); on a rectangle of zero width the paint fails and cairo stays sound.
    const struct
    {
        float w;
        bool ok;
    } cases[] = {{20, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        Ops o(0);
        Rect(o, KNothing, 10, 10, c.w, 40).B(31);
        const uint32_t def = o.At();
        Gradient(o, 27, 0, 0).B(0).B(0);
        ASSERT_TRUE(Run(o));
        auto* rect = dynamic_cast<IGraphicsElement*>(m_elements.GetElement(21));
        ASSERT_NE(rect, nullptr);
        ASSERT_TRUE(m_stream->Seek(def + 1, SeekFromStart));
        IUrlElement* paint = m_elements.GetPaintElement(27);
        ASSERT_NE(paint, nullptr);
        EXPECT_EQ(paint, dynamic_cast<IUrlElement*>(m_elements.GetElement(27)));
        EXPECT_EQ(paint->ApplyPaint(m_mgr, *m_stream, rect), c.ok);
        EXPECT_EQ(cairo_status(m_mgr.GetContext()), CAIRO_STATUS_SUCCESS);
        if (!c.ok)
            continue;
        cairo_matrix_t m;
        cairo_pattern_get_matrix(cairo_get_source(m_mgr.GetContext()), &m);
        double x = 10, y = 10;
        cairo_matrix_transform_point(&m, &x, &y);
        EXPECT_NEAR(x, 0, 1e-9);
        EXPECT_NEAR(y, 0, 1e-9);
        x = 30, y = 50;
        cairo_matrix_transform_point(&m, &x, &y);
        EXPECT_NEAR(x, 1, 1e-9);
        EXPECT_NEAR(y, 1, 1e-9);
    }
}

TEST_F(CvgElementTest, TransformsInTheSequenceActOnTheContext)
{
    const struct
    {
        const char* name;
        Bytes ops; // plain numbers
        double x, y, tx, ty;
    } cases[] = {
        {"skew changes nothing", {}, 3, 4, 3, 4},
        {"rotate about (0, 0)", {}, 1, 0, 0, 1},
        {"rotate about (5, 5) keeps it", {}, 5, 5, 5, 5},
        {"translate then scale", {}, 1, 1, 12, 23},
        {"matrix", {}, 1, 1, 1 * 2 + 1 * 0 + 7, 1 * 0 + 1 * 3 + 8},
    };
    Ops ops[5] = {Ops(0), Ops(0), Ops(0), Ops(0), Ops(0)};
    ops[0].B(5).N(0.7).B(6).N(0.3);
    ops[1].B(4).N(M_PI / 2).N(0).N(0);
    ops[2].B(4).N(1.1).N(5).N(5);
    ops[3].B(3).N(10).N(20).B(2).N(2).N(3);
    ops[4].B(1).N(2).N(0).N(0).N(3).N(7).N(8);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].name);
        cairo_identity_matrix(m_mgr.GetContext());
        ASSERT_TRUE(Run(ops[i].B(31)));
        double x = cases[i].x, y = cases[i].y;
        cairo_user_to_device(m_mgr.GetContext(), &x, &y);
        EXPECT_NEAR(x, cases[i].tx, 1e-5);
        EXPECT_NEAR(y, cases[i].ty, 1e-5);
    }
}

struct PathCase
{
    const char* name;
    Ops ops; // the commands of one path, after its flags word
    float bounds[4];
};

TEST_F(CvgElementTest, PathBoundsFollowTheRecordedPointsAndCurveSamples)
{
    PathCase cases[] = {
        {"triangle", Ops(0), {10, 10, 20, 20}},
        {"first point (0, 0)", Ops(0), {10, 10, 10, 10}},
        {"curve", Ops(0), {10, 10, 20, 17.5f}},
        {"curve from (0, 0)", Ops(0), {0.28f, 0, 10, 7.5f}},
        {"line count 0", Ops(0), {5, 5, 5, 5}},
        {"line count 2.9 repeats twice", Ops(0), {1, 1, 9, 9}},
        {"empty path", Ops(0), {0, 0, 0, 0}},
        {"relative moves and lines", Ops(1), {2, 2, 8, 9}},
    };
    cases[0].ops.B(7).N(10).N(10).B(9).N(2).N(20).N(10).N(20).N(20).B(19);
    cases[1].ops.B(7).N(0).N(0).B(9).N(1).N(10).N(10);
    cases[2].ops.B(7).N(10).N(10).B(15).N(1).N(10).N(20).N(20).N(20).N(20).N(10);
    cases[3].ops.B(7).N(0).N(0).B(15).N(1).N(0).N(10).N(10).N(10).N(10).N(0);
    cases[4].ops.B(7).N(5).N(5).B(9).N(0);
    cases[5].ops.B(7).N(1).N(1).B(9).N(2.9).N(5).N(5).N(9).N(9);
    cases[7]
        .ops.B(8)
        .N(2)
        .N(2)
        .B(10)
        .N(1)
        .N(3)
        .N(3)
        .B(12)
        .N(1)
        .N(3)
        .B(14)
        .N(1)
        .N(2)
        .B(11)
        .N(1)
        .N(4)
        .B(13)
        .N(1)
        .N(9);
    for (PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_new_path(m_mgr.GetContext());
        Ops o(c.ops.kind);
        o.B(30).U16(KNothing);
        o.b.insert(o.b.end(), c.ops.b.begin(), c.ops.b.end());
        o.B(20).B(31);
        ASSERT_TRUE(Run(o));
        // The renderer's fetch resets the bounds: process the path once more and read them.
        Envelope<float> b;
        Open(o);
        uint8 code = 0;
        ASSERT_TRUE(m_stream->Read(code));
        auto* p = static_cast<CPathElement*>(m_elements.GetElement(code));
        ASSERT_TRUE(p->Process(m_mgr, *m_stream));
        ASSERT_TRUE(p->GetBounds(b));
        EXPECT_NEAR(b.minX, c.bounds[0], 1e-4);
        EXPECT_NEAR(b.minY, c.bounds[1], 1e-4);
        EXPECT_NEAR(b.maxX, c.bounds[2], 1e-4);
        EXPECT_NEAR(b.maxY, c.bounds[3], 1e-4);
    }
}

TEST_F(CvgElementTest, SmoothCurvesReflectTheRightControlPoint)
{
    // The first control point of the last curve drawn, per case.
    struct Case
    {
        const char* name;
        Ops ops;
        double c1x, c1y;
    } cases[] = {
        {"S after C", Ops(0), 10, -10},
        {"S after L", Ops(0), 10, 0},
        {"S after M", Ops(0), 0, 0},
        {"S after c with count 2", Ops(0), 20, 10},
        {"s after C", Ops(0), 10, -10},
        {"S after a curve command of count 0", Ops(0), 10, 0},
        {"second S of one command", Ops(0), 30, 10},
    };
    cases[0]
        .ops.B(7)
        .N(0)
        .N(0)
        .B(15)
        .N(1)
        .N(0)
        .N(10)
        .N(10)
        .N(10)
        .N(10)
        .N(0)
        .B(17)
        .N(1)
        .N(20)
        .N(-10)
        .N(20)
        .N(0);
    cases[1].ops.B(7).N(0).N(0).B(9).N(1).N(10).N(0).B(17).N(1).N(20).N(-10).N(20).N(0);
    cases[2].ops.B(7).N(0).N(0).B(17).N(1).N(20).N(-10).N(20).N(0);
    cases[3]
        .ops.B(7)
        .N(0)
        .N(0)
        .B(16)
        .N(2)
        .N(0)
        .N(10)
        .N(10)
        .N(10)
        .N(10)
        .N(0)
        .N(0)
        .N(-10)
        .N(10)
        .N(-10)
        .N(10)
        .N(0)
        .B(17)
        .N(1)
        .N(30)
        .N(10)
        .N(30)
        .N(0);
    cases[4]
        .ops.B(7)
        .N(0)
        .N(0)
        .B(15)
        .N(1)
        .N(0)
        .N(10)
        .N(10)
        .N(10)
        .N(10)
        .N(0)
        .B(18)
        .N(1)
        .N(10)
        .N(-10)
        .N(10)
        .N(0);
    cases[5]
        .ops.B(7)
        .N(0)
        .N(0)
        .B(15)
        .N(1)
        .N(0)
        .N(10)
        .N(10)
        .N(10)
        .N(10)
        .N(0)
        .B(15)
        .N(0)
        .B(17)
        .N(1)
        .N(20)
        .N(-10)
        .N(20)
        .N(0);
    cases[6].ops.B(7).N(0).N(0).B(17).N(2).N(10).N(-10).N(20).N(0).N(30).N(-10).N(30).N(0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous path's curve must not leak into this one: start after a plain line.
        Ops o(0);
        o.B(30).U16(KNothing);
        o.b.insert(o.b.end(), c.ops.b.begin(), c.ops.b.end());
        o.B(20).B(31);
        Open(o);
        uint8 code = 0;
        ASSERT_TRUE(m_stream->Read(code));
        cairo_new_path(m_mgr.GetContext());
        auto* p = static_cast<CPathElement*>(m_elements.GetElement(code));
        // Draw only (no fill or stroke) so the path stays for inspection.
        ASSERT_TRUE(p->Draw(m_mgr, *m_stream));
        cairo_path_t* path = cairo_copy_path(m_mgr.GetContext());
        double c1x = -99, c1y = -99;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            if (path->data[i].header.type == CAIRO_PATH_CURVE_TO) {
                c1x = path->data[i + 1].point.x;
                c1y = path->data[i + 1].point.y;
            }
        }
        cairo_path_destroy(path);
        EXPECT_DOUBLE_EQ(c1x, c.c1x);
        EXPECT_DOUBLE_EQ(c1y, c.c1y);
    }
}

TEST_F(CvgElementTest, UnknownPathCommandsAndMissingPartsFailAsBrokenImages)
{
    const struct
    {
        const char* name;
        Bytes ops;
        bool ok;
        const char* message;
    } cases[] = {
        {"command 21 inside a path",
         {30, 0xEE, 0x03, 21},
         false,
         "<Platform><zp::CPathElement::Draw> Error handling operation type 21"},
        {"path cut in its flags", {30, 0xEE}, false, nullptr},
        {"command with unreadable operands ends the path",
         {30, 0xEE, 0x03, 7, 0, 0},
         false,
         nullptr},
        {"gradient in the sequence cut short", {27, 0, 0, 0}, false, nullptr},
        {"skew entry in a gradient in the sequence",
         {28, 1, 0, 0, 0x80, 0, 0x80, 0, 0x80, 0, 1, 5, 0x80, 0, 0, 31},
         false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        Ops o(1);
        o.b = c.ops;
        EXPECT_EQ(Run(o), c.ok);
        if (c.message) {
            EXPECT_EQ(zptest::LinesWith(c.message).size(), 1u);
        }
    }
}

TEST_F(CvgElementTest, TheTableAnswersTransformsAndPaintsByTheirCodesOnly)
{
    for (uint32 code = 0; code < 40; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(m_elements.GetTransformElement(code) != nullptr, code >= 1 && code <= 6);
        EXPECT_EQ(m_elements.GetPaintElement(code) != nullptr, code >= 27 && code <= 29);
        EXPECT_EQ(m_elements.GetElement(code) != nullptr, code < 7 || (code >= 21 && code < 32));
    }
}

} // namespace
