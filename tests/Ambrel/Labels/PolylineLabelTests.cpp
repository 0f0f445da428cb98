// Texts along synthetic screen polylines with the monospaced test font (10 px per character,
// ascent 8, descent 2): fitting, reversal, bends, margins, degenerate lines, and a whole Place
// with its draw items, marks and fade.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/Labels/GenericPolylineLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zptest {
namespace {

using zp::CGenericPolylineLabel;
using V2 = CGenericPolylineLabel::V2;

// A label whose line is already on the screen.
class ScreenLine : public CGenericPolylineLabel
{
public:
    explicit ScreenLine(const char16_t* text) : CGenericPolylineLabel(zp::StringW(text)) {}
    const zp::int32* GetGeoPoints() override { return nullptr; }
    zp::int32 GetGeoPointCount(zp::vector<zp::int32>&, zp::vector<TPart>&, bool) override
    {
        return 0;
    }
    bool GetSplitedLabel(zp::NCLabeller* labeller, zp::C3DCameraView*, TPieces& pieces,
                         zp::int32 key, zp::IRenderLayer*) override
    {
        return PlaceFirst(labeller, pieces, key);
    }
    void Line(const std::vector<V2>& points)
    {
        m_screen.clear();
        for (const V2& p : points)
            m_screen.push_back(p);
    }

protected:
    bool ResolveTextStyle(zp::IRenderLayer*, renderer::TTextStyle& style) override
    {
        style.fillColor = 0xFF000000;
        style.outlineColor = 0xFFFFFFFF;
        style.pixelSize = 14;
        return true;
    }
};

class PolylineLabelTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller = std::make_unique<zp::NCLabeller>();
        labeller->Init(nullptr, &font, Box(0, 0, 320, 240), 160, 1);
        labeller->GetOccupancyMap()->Clear();
    }
    void TearDown() override
    {
        labeller.reset();
        PlatformTest::TearDown();
    }
    bool Split(ScreenLine& label, CGenericPolylineLabel::TPieces& pieces)
    {
        label.MeasureText(labeller.get());
        return label.PlaceFirst(labeller.get(), pieces, 0);
    }
    // A polyline from (x, y) whose segments of the given length turn by `turn` degrees each.
    static std::vector<V2> Turning(float x, float y, int segments, float length, float turn)
    {
        std::vector<V2> points{V2(x, y)};
        float angle = 0.0f;
        for (int i = 0; i < segments; ++i) {
            const float a = angle * 3.14159265f / 180.0f;
            x += length * std::cos(a);
            y += length * std::sin(a);
            points.push_back(V2(x, y));
            angle += turn;
        }
        return points;
    }

    MonoFont font;
    std::unique_ptr<zp::NCLabeller> labeller;
};

TEST_F(PolylineLabelTest, StraightLinesReversalAndDegenerateLines)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        std::vector<V2> line;
        bool placed;
        float startX; // of the single piece
    };
    const Case cases[] = {
        {"fits", u"Rue de la Paix", {V2(20, 100), V2(220, 100)}, true, 20},
        {"longer than the line", u"Rue de la Paix", {V2(20, 100), V2(150, 100)}, false, 0},
        {"exactly as long", u"Paix", {V2(20, 100), V2(60, 100)}, true, 20},
        {"right to left is turned round", u"Rue de la Paix", {V2(220, 100), V2(20, 100)}, true, 80},
        {"two equal points", u"P", {V2(20, 100), V2(20, 100)}, false, 0},
        {"a single point", u"P", {V2(20, 100)}, false, 0},
    };
    for (const Case& c : cases) {
        ScreenLine label(c.text);
        label.Line(c.line);
        CGenericPolylineLabel::TPieces pieces;
        EXPECT_EQ(Split(label, pieces), c.placed) << c.name;
        if (!c.placed)
            continue;
        ASSERT_EQ(pieces.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(pieces[0].start.x, c.startX) << c.name;
        EXPECT_FLOAT_EQ(pieces[0].start.y, 102.0f) << c.name; // a quarter ascent down
        EXPECT_FLOAT_EQ(pieces[0].direction.x, 1.0f) << c.name;
        EXPECT_EQ(pieces[0].count, int32(label.m_strText.GetLength())) << c.name;
    }
}

TEST_F(PolylineLabelTest, FlipAndTurnRules)
{
    EXPECT_FALSE(CGenericPolylineLabel::ShouldFlip(-0.1f, false));
    EXPECT_TRUE(CGenericPolylineLabel::ShouldFlip(-0.11f, false));
    EXPECT_TRUE(CGenericPolylineLabel::ShouldFlip(-0.1f, true));
    EXPECT_FALSE(CGenericPolylineLabel::ShouldFlip(0.3f, true));
    const float deg = 3.14159265358979f / 180.0f;
    float sum = 0.0f;
    EXPECT_TRUE(CGenericPolylineLabel::CheckTurn(50.1f * deg, 0.0f, sum));
    sum = 0.0f;
    EXPECT_FALSE(CGenericPolylineLabel::CheckTurn(49.9f * deg, 0.0f, sum));
    // Wrapped into (-pi, pi]: from 170 to -170 degrees is a turn of 20.
    sum = 0.0f;
    EXPECT_FALSE(CGenericPolylineLabel::CheckTurn(-170.0f * deg, 170.0f * deg, sum));
    EXPECT_NEAR(sum, 20.0f * deg, 1e-5);
    // 40 degrees at a time: the seventh turn passes 270 in all.
    sum = 0.0f;
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(CGenericPolylineLabel::CheckTurn(i * 40.0f * deg, (i - 1) * 40.0f * deg, sum));
    EXPECT_TRUE(CGenericPolylineLabel::CheckTurn(7 * 40.0f * deg, 6 * 40.0f * deg, sum));
}

TEST_F(PolylineLabelTest, BendsBetweenRuns)
{
    struct Case
    {
        const char* name;
        int segments;
        float length;
        float turn;
        const char16_t* text;
        bool placed;
    };
    const Case cases[] = {
        {"45 degrees", 2, 100, 45, u"Avenue de la Gare", true},
        {"50.1 degrees", 2, 100, 50.1f, u"Avenue de la Gare", false},
        {"a short text before the bend", 2, 100, 50.1f, u"Gare", true},
        {"40 degrees six times", 7, 30, 40, u"Abcdefghijklmnopqrs", true},
        {"40 degrees seven times", 8, 30, 40, u"Abcdefghijklmnopqrstuv", false},
    };
    for (const Case& c : cases) {
        ScreenLine label(c.text);
        label.Line(Turning(60, 60, c.segments, c.length, c.turn));
        CGenericPolylineLabel::TPieces pieces;
        EXPECT_EQ(Split(label, pieces), c.placed) << c.name;
    }
}

TEST_F(PolylineLabelTest, MarginsAroundRunsDependOnTheLastPass)
{
    ScreenLine label(u"Paix");
    CGenericPolylineLabel::TPieces pieces;
    ASSERT_TRUE(pieces.resize(1));
    pieces[0].start = V2(100, 100);
    pieces[0].direction = V2(1, 0);
    pieces[0].width = 50;
    labeller->MarkRect(Box(120, 75, 121, 77)); // 24 pixels above the run
    label.m_nPlacementRank = 1;
    EXPECT_FALSE(label.MarginsBlocked(pieces, labeller.get()));
    label.m_nPlacementRank = 0;
    EXPECT_TRUE(label.MarginsBlocked(pieces, labeller.get()));
    CGenericPolylineLabel::TPieces copy = pieces;
    EXPECT_TRUE(label.TestPieceMargins(copy, labeller.get(), nullptr, nullptr));
    EXPECT_TRUE(copy.empty());
}

TEST_F(PolylineLabelTest, PlaceLeavesDrawItemsMarksAndFades)
{
    ScreenLine label(u"Rue de la Paix");
    label.Line({V2(20, 120), V2(300, 120)});
    labeller->SetFrameTime(1000);
    ASSERT_TRUE(label.Place(nullptr, nullptr, labeller.get(), nullptr));
    ASSERT_EQ(labeller->GetDrawList(0).size(), 1u);
    const zp::LabelDrawItem& item = labeller->GetDrawList(0)[0];
    EXPECT_EQ(item.count, 14);
    EXPECT_EQ(item.boxWidth, -1.0f);
    EXPECT_EQ(item.style.fillColor >> 24, 0u); // transparent for 300 ms
    EXPECT_EQ(label.m_nFadeInTime, 1300);
    EXPECT_TRUE(labeller->TestRect(Box(100, 112, 110, 118)));
    EXPECT_FALSE(labeller->IsTextUnique(item.x, item.y, label.m_strText.GetPtr(), 0));
    EXPECT_TRUE(labeller->TakeRedrawRequest());

    // The next frame: the same text nearby is a duplicate in the occupancy's text index.
    labeller->GetDrawList(0).clear();
    ScreenLine twin(u"Rue de la Paix");
    twin.Line({V2(20, 200), V2(300, 200)});
    EXPECT_FALSE(twin.Place(nullptr, nullptr, labeller.get(), nullptr));

    // Half-way through the ramp (an empty pass of the labeller clears the occupancy and texts).
    labeller->Place(nullptr, nullptr);
    labeller->SetFrameTime(1450);
    label.m_nPlacementRank = 1;
    ASSERT_TRUE(label.Place(nullptr, nullptr, labeller.get(), nullptr));
    EXPECT_EQ(labeller->GetDrawList(0).back().style.fillColor >> 24, 128u);
}

TEST_F(PolylineLabelTest, GeometryHelpers)
{
    using CGL = CGenericPolylineLabel;
    zp::vector<V2> line;
    for (const V2& p : {V2(0, 0), V2(30, 0), V2(30, 0), V2(30, 40)})
        line.push_back(p);
    CGL::TSegments segs;
    int32 first = -1, last = -1;
    ASSERT_TRUE(CGL::BuildSegments(segs, line, 0.0f, first, last, labeller.get(), false));
    ASSERT_EQ(segs.items.size(), 3u); // the start and two stretches: the repeated point adds none
    EXPECT_EQ(segs.total, 70.0f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    EXPECT_FLOAT_EQ(CGL::PolylineLength(line, 0, 3), 70.0f);
    EXPECT_FLOAT_EQ(CGL::PolylineLength(line, -5, 1), 30.0f);
    EXPECT_FLOAT_EQ(CGL::PolylineLength(line, 2, 2), 0.0f);

    // The span from 20 to 50 turns the corner: chord from (20, 0) to (30, 20).
    V2 dir;
    float box[4];
    V2 a, b;
    EXPECT_EQ(CGL::SpanEnds(segs, 20, 50, dir, box, &a, &b), 0);
    EXPECT_FLOAT_EQ(a.x, 20.0f);
    EXPECT_FLOAT_EQ(b.y, 20.0f);
    EXPECT_FLOAT_EQ(box[2], 30.0f);
    EXPECT_EQ(CGL::SpanEnds(segs, 20, 80, dir, box), 1); // the line ends first

    CGL::ReverseSegments(segs, true);
    EXPECT_FLOAT_EQ(segs.items[0].dx, 30.0f); // starts at the old end
    EXPECT_FLOAT_EQ(segs.items[0].dy, 40.0f);
    EXPECT_FLOAT_EQ(segs.items[1].dy, -1.0f);
    EXPECT_FLOAT_EQ(segs.items[1].length, 40.0f);
    EXPECT_FLOAT_EQ(segs.items[2].dx, -1.0f);

    // A threshold drops the small stretch of a nearly straight line.
    zp::vector<V2> wiggle;
    for (const V2& p : {V2(0, 0), V2(50, 0), V2(51, 1), V2(100, 1)})
        wiggle.push_back(p);
    ASSERT_TRUE(CGL::BuildSegments(segs, wiggle, 2.0f, first, last, labeller.get(), false));
    EXPECT_EQ(segs.items.size(), 3u);

    // Chord point: the far intersection of the circle with the segment.
    V2 out(-1, -1);
    CGL::ChordPoint(V2(0, 0), 5.0f, V2(0, 0), V2(10, 0), out);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    V2 untouched(-1, -1);
    CGL::ChordPoint(V2(0, 0), 5.0f, V2(0, 10), V2(10, 10), untouched); // no intersection
    EXPECT_FLOAT_EQ(untouched.x, -1.0f);
    CGL::ChordPoint(V2(0, 0), 5.0f, V2(3, 3), V2(3, 3), untouched); // a point
    EXPECT_FLOAT_EQ(untouched.x, -1.0f);

    ScreenLine label(u"Abcde");
    label.MeasureText(labeller.get());
    EXPECT_EQ(label.CountFitting(0, 25.0f, 5), 2);
    EXPECT_EQ(label.CountFitting(3, 100.0f, 5), 2);
    EXPECT_EQ(label.CountFitting(5, 100.0f, 5), 0);
    EXPECT_EQ(label.CountFitting(0, 100.0f, 0), 0);
    EXPECT_FLOAT_EQ(label.SumAdvances(1, 3), 30.0f);

    V2 p(10, 10);
    CGL::OffsetAlongNormal(V2(1, 0), p, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 8.0f);
    V2 q(10, 10);
    CGL::OffsetAlongNormal(V2(0, 1), q, 2.0f);
    EXPECT_FLOAT_EQ(q.x, 12.0f);
}

TEST_F(PolylineLabelTest, ReplacementReusesThePlaceFound)
{
    ScreenLine label(u"Paix");
    label.Line({V2(20, 100), V2(220, 100)});
    CGenericPolylineLabel::TPieces pieces;
    ASSERT_TRUE(Split(label, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    // The next frame the line moved right by 10.
    label.Line({V2(30, 100), V2(230, 100)});
    CGenericPolylineLabel::TPieces again;
    ASSERT_TRUE(label.PlaceAgain(labeller.get(), again, 0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FLOAT_EQ(again[0].start.x, 30.0f);
    // A line shorter than the text fails.
    label.Line({V2(30, 100), V2(60, 100)});
    EXPECT_FALSE(label.PlaceAgain(labeller.get(), again, 0));
}

} // namespace
} // namespace zptest
