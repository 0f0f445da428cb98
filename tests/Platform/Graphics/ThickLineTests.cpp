// The antialiased wide-line rasteriser: coverage of segments, caps and joins, colours, clips
// (including clips beyond 2048 rows and 4096 columns and segments that overflow the crossing
// buffer), and drawing from several threads at once.

#include "DrawTestSupport.h"

#include "Platform/Utils/Platform.h"

#include <atomic>
#include <thread>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using Point = zp::DrawContext::Point;

constexpr uint32 KWhite = 0xFFFFFFFF;

class ThickLineTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(m_dc.CreateGuarded(100, 100, 0xFF000000));
    }
    void TearDown() override
    {
        // The context's storage goes back while the memory manager still runs.
        m_dc.~TestDrawContext32();
        new (&m_dc) TestDrawContext32();
        DrawTest::TearDown();
    }
    // Red channel of an inner pixel (background 0: the coverage the line left).
    int32 Red(int32 x, int32 y)
    {
        return static_cast<int32>(m_dc.At(x + KGuard, y + KGuard) & 0xFF);
    }
    void Polyline(std::vector<Point> pts, int32 width, uint32 colour = KWhite)
    {
        for (Point& p : pts)
            p = Point(p.x + KGuard, p.y + KGuard);
        m_dc.GetThickLineDraw()->DrawPolyline(pts.data(), static_cast<int32>(pts.size()), width,
                                              colour);
    }
    int32 InkedCount()
    {
        int32 n = 0;
        for (int32 y = 0; y < 100; ++y)
            for (int32 x = 0; x < 100; ++x)
                n += Red(x, y) != 0;
        return n;
    }
    TestDrawContext32 m_dc;
};

TEST_F(ThickLineTest, HorizontalLineFillsItsRowsAndGetsHalfDiscs)
{
    Polyline({Point(10, 20), Point(30, 20)}, 4);
    for (int32 y = 18; y <= 21; ++y)
        for (int32 x = 10; x <= 29; ++x)
            ASSERT_EQ(255, Red(x, y)) << x << "," << y;
    EXPECT_EQ(0, Red(20, 17));
    EXPECT_EQ(0, Red(20, 22));
    // Half discs of radius 2 beyond both ends, none further.
    EXPECT_GT(Red(8, 19), 0);
    EXPECT_GT(Red(31, 20), 0);
    EXPECT_EQ(0, Red(7, 19));
    EXPECT_EQ(0, Red(32, 20));
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(ThickLineTest, NarrowLinesHaveNoCapsAndNotchAtCorners)
{
    struct Case
    {
        int32 width;
        bool capped;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        m_dc.ClearInner(0xFF000000);
        Polyline({Point(10, 10), Point(30, 10), Point(30, 30)}, c.width);
        EXPECT_EQ(c.capped, Red(9, 10) != 0) << c.width;
        // The outer corner square beyond both quads: a notch for width 2, a round join from 3.
        if (c.width == 2)
            EXPECT_EQ(0, Red(30, 9));
        else if (c.width == 3) {
            EXPECT_GT(Red(30, 9), 0);
        }
        // Width 1 covers half of rows 9 and 10; from width 2 row 9 is covered fully.
        if (c.width == 1)
            EXPECT_EQ(Red(20, 9), Red(20, 10)) << "half and half";
        else
            EXPECT_EQ(255, Red(20, 9));
        EXPECT_GT(Red(20, 9), 100);
    }
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(ThickLineTest, RightAnglesGetRoundJoinsAndShallowTurnsMitres)
{
    // 90 degrees: the outer corner lies outside the disc of radius 6 about the joint.
    Polyline({Point(10, 50), Point(50, 50), Point(50, 90)}, 12);
    EXPECT_EQ(255, Red(52, 48)); // inside the disc
    EXPECT_LT(Red(55, 44), 128); // the square corner, outside it
    // 30 degrees: the mitre fills the outer wedge up to the joint's offset corners.
    m_dc.ClearInner(0xFF000000);
    Polyline({Point(10, 50), Point(50, 50), Point(90, 73)}, 12);
    // The outer side of the joint, 5 pixels across from it: covered without a gap.
    EXPECT_EQ(255, Red(50, 45));
    EXPECT_EQ(255, Red(51, 45));
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(ThickLineTest, RepeatedPointsAreSkipped)
{
    Polyline({Point(40, 40), Point(40, 40), Point(40, 40)}, 6);
    EXPECT_EQ(0, InkedCount());
    Polyline({Point(10, 20), Point(10, 20), Point(60, 40), Point(60, 40), Point(60, 80)}, 5);
    std::vector<uint32> withRepeats;
    for (int32 y = 0; y < 100; ++y)
        for (int32 x = 0; x < 100; ++x)
            withRepeats.push_back(m_dc.At(x + KGuard, y + KGuard));
    m_dc.ClearInner(0xFF000000);
    Polyline({Point(10, 20), Point(60, 40), Point(60, 80)}, 5);
    size_t i = 0;
    for (int32 y = 0; y < 100; ++y)
        for (int32 x = 0; x < 100; ++x)
            ASSERT_EQ(withRepeats[i++], m_dc.At(x + KGuard, y + KGuard));
}

TEST_F(ThickLineTest, AlphaZeroIsOpaqueAndMidAlphaBlends)
{
    struct Case
    {
        uint32 colour;
        int32 interior;
    };
    for (const Case& c : {Case{0x00FFFFFF, 255}, Case{0xFFFFFFFF, 255}, Case{0x80FFFFFF, 127}}) {
        m_dc.ClearInner(0xFF000000);
        Polyline({Point(10, 50), Point(90, 50)}, 8, c.colour);
        EXPECT_EQ(c.interior, Red(50, 50)) << std::hex << c.colour;
        // The alpha byte of the pixels is left alone.
        EXPECT_EQ(0xFFu, m_dc.At(50 + KGuard, 50 + KGuard) >> 24);
    }
}

TEST_F(ThickLineTest, NothingLeavesTheClip)
{
    // Lines crossing every side of the 100 x 100 clip, far beyond it.
    Polyline(
        {Point(-500, -300), Point(600, 400), Point(-200, 150), Point(50, -900), Point(99, 2000)},
        15);
    Polyline({Point(-10, 99), Point(200, 99)}, 3);
    Polyline({Point(100, -10), Point(100, 200)}, 9);
    EXPECT_EQ(0, m_dc.GuardDamage());
    EXPECT_GT(InkedCount(), 1000);
    // A clip moved by IntersectClipRect binds the wide lines too.
    m_dc.ClearInner(0xFF000000);
    m_dc.IntersectClipRect(zp::DrawContext::Rect(KGuard, KGuard, KGuard + 49, KGuard + 49, false));
    Polyline({Point(0, 25), Point(99, 25)}, 10);
    EXPECT_EQ(255, Red(49, 25));
    EXPECT_EQ(0, Red(50, 25));
}

TEST_F(ThickLineTest, PartialLineEndsAtTheFraction)
{
    auto* engine = m_dc.GetThickLineDraw();
    const Point from(KGuard + 10, KGuard + 40), to(KGuard + 90, KGuard + 40);
    engine->DrawPartialLine(from, to, -0.1f, 4, KWhite);
    EXPECT_EQ(0, InkedCount());
    engine->DrawPartialLine(from, to, 0.5f, 4, KWhite);
    EXPECT_EQ(255, Red(49, 40));
    EXPECT_EQ(0, Red(53, 40)); // the cap of radius 2 ends at 52
    EXPECT_GT(Red(50, 40), 0);
    engine->DrawPartialLine(from, from, 0.5f, 4, KWhite);
    EXPECT_EQ(0, m_dc.GuardDamage());
}

// Clips beyond 2048 rows and 4096 columns: the same line drawn near the far corner of a large
// image and near the origin of a small one gives the same pixels.
TEST_F(ThickLineTest, LargeClipsKeepTheirCoordinates)
{
    TestDrawContext32 big, small;
    ASSERT_TRUE(big.CreateGuarded(4268, 2168, 0xFF000000)); // clip up to column 4283, row 2183
    ASSERT_TRUE(small.CreateGuarded(150, 150, 0xFF000000));
    const Point near[3] = {Point(50, 50), Point(110, 100), Point(0, 130)};
    Point far[3], shifted[3];
    for (int32 i = 0; i < 3; ++i) {
        far[i] = Point(near[i].x + 4150, near[i].y + 2030);
        shifted[i] = Point(near[i].x + KGuard, near[i].y + KGuard);
    }
    big.GetThickLineDraw()->DrawPolyline(far, 3, 7, KWhite);
    small.GetThickLineDraw()->DrawPolyline(shifted, 3, 7, KWhite);
    int32 inked = 0;
    for (int32 y = 0; y < 150; ++y)
        for (int32 x = 0; x < 130; ++x) {
            const uint32 b = big.At(x + 4150, y + 2030);
            ASSERT_EQ(small.At(x + KGuard, y + KGuard), b) << x << "," << y;
            inked += (b & 0xFF) != 0;
        }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(0, big.GuardDamage());
    EXPECT_EQ(0, small.GuardDamage());
}

// A segment needing more crossings than the buffer holds is drawn in halves, and the rest of
// the polyline still draws.
TEST_F(ThickLineTest, OverlongSegmentsAreSplit)
{
    TestDrawContext32 tall;
    ASSERT_TRUE(tall.CreateGuarded(60, 9000, 0xFF000000));
    const Point pts[3] = {Point(KGuard + 20, KGuard + 10), Point(KGuard + 20, KGuard + 8990),
                          Point(KGuard + 50, KGuard + 8990)};
    tall.GetThickLineDraw()->DrawPolyline(pts, 3, 10, KWhite);
    for (int32 y = 10; y < 8990; y += 7)
        ASSERT_EQ(0xFFu, tall.At(KGuard + 20, KGuard + y) & 0xFF) << y;
    EXPECT_EQ(0xFFu, tall.At(KGuard + 40, KGuard + 8990) & 0xFF); // the segment after it
    EXPECT_EQ(0, tall.GuardDamage());
}

// Two threads draw wide lines at once (one work area for the process) while the main thread
// keeps borrowing and scribbling over its own scratch buffer; each result equals the one drawn
// alone.
TEST_F(ThickLineTest, ConcurrentDrawsMatchSingleThreadedResults)
{
    auto draw = [](TestDrawContext32& dc, int32 seed) {
        std::mt19937 rng(static_cast<uint32>(seed));
        std::uniform_int_distribution<int32> coord(-20, 220);
        for (int32 line = 0; line < 40; ++line) {
            std::vector<Point> pts;
            for (int32 i = 0; i < 12; ++i)
                pts.push_back(Point(coord(rng), coord(rng)));
            dc.GetThickLineDraw()->DrawPolyline(pts.data(), 12, 3 + line % 9,
                                                0xFF000000u | (0x10101u * (40 + line * 5)));
        }
    };
    TestDrawContext32 ref[2], out[2];
    for (int32 i = 0; i < 2; ++i) {
        ASSERT_TRUE(ref[i].CreateGuarded(200, 200, 0xFF000000));
        ASSERT_TRUE(out[i].CreateGuarded(200, 200, 0xFF000000));
        draw(ref[i], 7 + i);
    }
    std::atomic<int32> running{2};
    std::thread workers[2];
    for (int32 i = 0; i < 2; ++i) {
        workers[i] = std::thread([&, i] {
            zp::Platform::AttachThread(zp::Platform::GetInstance(), false, true);
            for (int32 round = 0; round < 3; ++round) {
                out[i].ClearInner(0xFF000000);
                draw(out[i], 7 + i);
            }
            zp::Platform::DetachThread();
            --running;
        });
    }
    int32 borrows = 0;
    while (running.load() > 0) {
        zp::ThreadBufferLock token;
        if (zp::uint8* scratch = zp::Platform::BorrowThreadBuffer(token, true)) {
            std::memset(scratch, 0xA5, 4096);
            ++borrows;
            zp::Platform::ReleaseThreadBuffer(token);
        }
        std::this_thread::yield();
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_GT(borrows, 0);
    for (int32 i = 0; i < 2; ++i) {
        EXPECT_EQ(0, out[i].GuardDamage());
        for (int32 y = 0; y < out[i].GetHeight(); ++y)
            for (int32 x = 0; x < out[i].GetWidth(); ++x)
                ASSERT_EQ(ref[i].At(x, y), out[i].At(x, y)) << i << ":" << x << "," << y;
    }
}

TEST_F(ThickLineTest, EngineClipStaysInsideItsTarget)
{
    TestDrawContext32 dc;
    ASSERT_TRUE(dc.Create(20, 20, true));
    dc.FillSolidRect(nullptr, 0xFF000000);
    zp::_PThickLineEngine* engine = dc.GetThickLineDraw();
    const Point pts[3] = {Point(-40, 10), Point(60, 10), Point(10, 80)};
    engine->SetClipRect(30, 30, 40, 40); // wholly outside: nothing
    engine->DrawPolyline(pts, 3, 6, KWhite);
    EXPECT_EQ(0xFF000000u, dc.At(10, 10));
    engine->SetClipRect(-50, -50, 500, 500); // cut to the image
    engine->DrawPolyline(pts, 3, 6, KWhite);
    EXPECT_EQ(KWhite, dc.At(19, 10));
}

TEST_F(ThickLineTest, WorkAreaOwnsItsBuffers)
{
    EXPECT_EQ(0x80000u, zp::GetThickLineScratchSize());
    zp::TThickLineData data;
    EXPECT_FALSE(data.IsReady());
    ASSERT_TRUE(data.Init());
    EXPECT_TRUE(data.Init());
    EXPECT_EQ(zp::Vec2<zp::int64>(65536, 0), data.HalfCircle[7]);
    data.Free();
    EXPECT_FALSE(data.IsReady());
    // Without a work area the engine draws nothing.
    zp::TThickLineData::SetProcessInstance(nullptr);
    TestDrawContext32 dc;
    ASSERT_TRUE(dc.Create(20, 20, true));
    dc.FillSolidRect(nullptr, 0xFF000000);
    const Point pts[2] = {Point(2, 10), Point(18, 10)};
    dc.GetThickLineDraw()->DrawPolyline(pts, 2, 5, KWhite);
    EXPECT_EQ(0xFF000000u, dc.At(10, 10));
}

} // namespace
} // namespace zptest
