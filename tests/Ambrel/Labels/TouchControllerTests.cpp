// The touch controller: one table of gesture scripts (run at 96 and 320 dpi, positions in
// millimetres) against the notifications and their times, then the arguments of the
// notifications and the controller's lifecycle.

#include "TouchTestSupport.h"

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

using namespace zp;
using zptest::TouchDriver;

namespace {

// The core's heap (the controller and its pointers allocate through it).
class PlatformEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(Platform::Init(false)); }
    void TearDown() override { Platform::Shutdown(false); }
};

const ::testing::Environment* const g_platform =
    ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

constexpr int32 D = CTouchController::kEventDown, M = CTouchController::kEventMove,
                U = CTouchController::kEventUp, C = CTouchController::kEventCancel;

struct Ev
{
    int64 t;
    int32 type;
    uint64 id;
    double xMm, yMm;
};

struct GestureCase
{
    const char* name;
    std::vector<Ev> script;
    std::vector<std::string> expected; // "Name@ms", in order, until 2000 ms
};

// A drag of id from (x0, y) along x: one move per step ms, dx mm each, starting at t.
std::vector<Ev> Drag(uint64 id, int64 t, int64 step, double x0, double y, double dx, int n)
{
    std::vector<Ev> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(Ev{t + (i - 1) * step, M, id, x0 + dx * i, y});
    return out;
}

std::vector<Ev> Join(std::initializer_list<std::vector<Ev>> parts)
{
    std::vector<Ev> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::string> Repeat(const char* name, int64 t, int64 step, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::string(name) + "@" + std::to_string(t + i * step));
    return out;
}

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const GestureCase kCases[] = {
    {"TapConfirmed400msAfterUp",
     {{0, D, 1, 20, 20}, {100, U, 1, 20, 20}},
     {"PointerDown@0", "Touch@500"}},
    {"LongPressThenFastDragSwipes",
     Join({{{0, D, 1, 20, 20}}, Drag(1, 600, 10, 20, 20, 2, 6), {{660, U, 1, 32, 20}}}),
     Cat({{"PointerDown@0", "LongDown@500"}, Repeat("Move", 600, 10, 6), {"Swipe@660"}})},
    {"DoubleTap",
     {{0, D, 1, 20, 20}, {100, U, 1, 20, 20}, {200, D, 1, 24, 20}, {300, U, 1, 24, 20}},
     {"PointerDown@0", "PointerDown@200", "DoubleTouch@300"}},
    {"SecondDownTooLateStartsOver",
     {{0, D, 1, 20, 20}, {300, U, 1, 20, 20}, {450, D, 1, 20, 20}, {500, U, 1, 20, 20}},
     {"PointerDown@0", "PointerDown@450", "Touch@900"}},
    {"DragAfterSecondDownNoSwipe",
     Join({{{0, D, 1, 20, 20}, {100, U, 1, 20, 20}, {200, D, 1, 20, 20}, {250, M, 1, 24, 20}},
           Drag(1, 260, 5, 24, 20, 2, 3),
           {{275, U, 1, 30, 20}}}),
     Cat({{"PointerDown@0", "PointerDown@200"},
          Repeat("TouchMove", 250, 10, 1),
          Repeat("TouchMove", 260, 5, 3)})},
    {"HeldSecondDownThenDrag",
     {{0, D, 1, 20, 20},
      {100, U, 1, 20, 20},
      {200, D, 1, 20, 20},
      {750, M, 1, 22, 20},
      {800, U, 1, 22, 20}},
     {"PointerDown@0", "PointerDown@200", "TouchMove@750"}},
    {"SwipeReleasedLateAfterLastMove",
     Join({{{0, D, 1, 20, 20}}, Drag(1, 10, 10, 20, 20, 2, 5), {{84, U, 1, 30, 20}}}),
     Cat({{"PointerDown@0"}, Repeat("Move", 10, 10, 5)})},
    {"SwipeReleasedIn33ms",
     Join({{{0, D, 1, 20, 20}}, Drag(1, 10, 10, 20, 20, 2, 5), {{83, U, 1, 30, 20}}}),
     Cat({{"PointerDown@0"}, Repeat("Move", 10, 10, 5), {"Swipe@83"}})},
    {"SwipeSpanningUnder5mm",
     Join({{{0, D, 1, 20, 20}, {200, M, 1, 22, 20}},
           Drag(1, 205, 5, 22, 20, 1, 4),
           {{225, U, 1, 26, 20}}}),
     Cat({{"PointerDown@0", "Move@200"}, Repeat("Move", 205, 5, 4)})},
    {"SwipeSpanning6mm",
     Join({{{0, D, 1, 20, 20}, {200, M, 1, 22, 20}},
           Drag(1, 205, 5, 22, 20, 1, 6),
           {{235, U, 1, 28, 20}}}),
     Cat({{"PointerDown@0", "Move@200"}, Repeat("Move", 205, 5, 6), {"Swipe@235"}})},
    {"DownNearFinishedTapIsAbsorbed",
     {{0, D, 1, 20, 20}, {100, U, 1, 20, 20}, {600, D, 2, 22, 20}, {650, U, 2, 22, 20}},
     {"PointerDown@0", "Touch@500"}},
    {"RetainedPointerSilencesTheOtherFinger",
     Join({{{0, D, 1, 20, 20}, {100, U, 1, 20, 20}, {700, D, 2, 60, 20}},
           Drag(2, 710, 10, 60, 20, 2, 3),
           {{731, U, 2, 66, 20}}}),
     Cat({{"PointerDown@0", "Touch@500"}, Repeat("Move", 710, 10, 3)})},
    {"TwoFingerTap",
     {{0, D, 1, 20, 20}, {10, D, 2, 40, 20}, {100, U, 1, 20, 20}, {110, U, 2, 40, 20}},
     {"PointerDown@0", "TwoPointersTouch@510"}},
    {"ThirdFingerIgnored",
     Join({{{0, D, 1, 20, 20}, {10, D, 2, 40, 20}, {20, D, 3, 60, 60}},
           Drag(3, 30, 10, 60, 60, 2, 3),
           {{70, U, 3, 66, 60}, {100, U, 1, 20, 20}, {110, U, 2, 40, 20}}}),
     {"PointerDown@0", "TwoPointersTouch@510"}},
    {"MovesWait100msAfterTwoFingerEnd",
     Join({{{0, D, 1, 20, 20}, {10, D, 2, 40, 20}, {50, U, 2, 40, 20}},
           Drag(1, 60, 10, 20, 20, 2, 11),
           {{170, U, 1, 42, 20}}}),
     Cat({{"PointerDown@0"}, Repeat("Move", 160, 10, 1), {"Touch@450"}})},
    {"TwoFingerDoubleTap",
     {{0, D, 1, 20, 20},
      {5, D, 2, 50, 20},
      {50, U, 1, 20, 20},
      {55, U, 2, 50, 20},
      {100, D, 1, 20, 20},
      {105, D, 2, 50, 20},
      {150, U, 1, 20, 20},
      {155, U, 2, 50, 20}},
     {"PointerDown@0", "TwoPointersDoubleTouch@155"}},
    {"CancelIsSilent",
     {{0, D, 1, 20, 20}, {10, M, 1, 22, 20}, {20, C, 1, 22, 20}, {30, U, 1, 22, 20}},
     {"PointerDown@0", "Move@10"}},
    {"CancelBeforeTap",
     {{0, D, 1, 20, 20}, {50, C, 1, 20, 20}, {100, U, 1, 20, 20}},
     {"PointerDown@0"}},
};

class TouchGestureTable : public ::testing::TestWithParam<double>
{
};

TEST_P(TouchGestureTable, ScriptsGiveTheirNotifications)
{
    for (const GestureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TouchDriver d(GetParam());
        for (const Ev& e : c.script)
            d.Event(e.t, e.type, e.id, e.xMm, e.yMm);
        d.RunTo(2000);
        EXPECT_EQ(d.observer.Trace(), c.expected);
        EXPECT_EQ(d.controller->GetPointerCount(), 0u); // everything leaves the table
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, TouchGestureTable, ::testing::Values(96.0, 320.0));

TEST(TouchController, TapAndDoubleTapPositionsAreScaledDownPositions)
{
    TouchDriver d(96);
    d.controller->SetPixelRatio(2.0);
    d.RunTo(1);
    d.controller->OnTouchEvent(D, 1, 101, 51);
    d.RunTo(50);
    d.controller->OnTouchEvent(U, 1, 101, 51);
    d.RunTo(100);
    d.RunTo(1000);
    ASSERT_EQ(d.observer.Trace(), (std::vector<std::string>{"PointerDown@1", "Touch@450"}));
    EXPECT_EQ(d.observer.calls[1].points[0], (TouchPoint{50, 25})); // truncated after / 2

    TouchDriver e(96);
    e.controller->SetPixelRatio(2.0);
    e.controller->OnTouchEvent(D, 1, 101, 51);
    e.RunTo(50);
    e.controller->OnTouchEvent(U, 1, 101, 51);
    e.RunTo(100);
    e.controller->OnTouchEvent(D, 2, 111, 61);
    e.RunTo(150);
    e.controller->OnTouchEvent(U, 2, 111, 61);
    e.RunTo(1000);
    ASSERT_EQ(e.observer.Trace(),
              (std::vector<std::string>{"PointerDown@0", "PointerDown@100", "DoubleTouch@150"}));
    EXPECT_EQ(e.observer.calls[2].points[0], (TouchPoint{50, 25})); // first tap's position / 2
}

TEST(TouchController, SwipeCarriesVectorAndSpeed)
{
    TouchDriver d(96);
    d.controller->OnTouchEvent(D, 1, 0, 0);
    for (int i = 1; i <= 5; ++i) {
        d.RunTo(i * 10);
        d.controller->OnTouchEvent(M, 1, i * 40, i * 20);
    }
    d.RunTo(60);
    d.controller->OnTouchEvent(U, 1, 200, 100);
    ASSERT_EQ(d.observer.calls.back().name, "Swipe");
    const auto& s = d.observer.calls.back();
    // No sample is 200 ms older than the newest: the vector runs from the oldest (the down).
    EXPECT_EQ(s.points[0], (TouchPoint{200, 100}));
    // Path of 5 truncated steps of 44 px over 50 ms (from the first move's sample; the down
    // sample is 100 ms old and ends the walk).
    const double mm = 220 * 25.4 / 96;
    EXPECT_NEAR(s.a, mm / 0.05, 1e-9);
}

TEST(TouchController, SecondFingerStopsTheDragOfTheFirst)
{
    TouchDriver d(96);
    d.Event(0, D, 1, 20, 20);
    d.Event(10, M, 1, 24, 20);
    d.Event(20, M, 1, 26, 20);
    d.Event(30, D, 2, 60, 20);
    EXPECT_EQ(d.controller->GetTwoFingerState(), 1);
    // The first finger starts over at its current position: a 1 mm move is no drag.
    d.Event(40, M, 1, 27, 20);
    EXPECT_EQ(d.observer.Trace(),
              (std::vector<std::string>{"PointerDown@0", "Move@10", "Move@20"}));
}

TEST(TouchController, BothFingersSpreadingPinch)
{
    TouchDriver d(96);
    d.Event(0, D, 1, 40, 40);
    d.Event(5, D, 2, 60, 40);
    for (int i = 1; i <= 6; ++i) {
        d.Event(10 + i * 10, M, 1, 40 - 3 * i, 40);
        d.Event(15 + i * 10, M, 2, 60 + 3 * i, 40);
    }
    int pinches = 0;
    for (const auto& c : d.observer.calls) {
        if (c.name != "Pinch")
            continue;
        ++pinches;
        EXPECT_EQ(c.points[6], (TouchPoint{-1, -1}));
        EXPECT_LT(c.points[4].x, c.points[5].x);
    }
    EXPECT_GT(pinches, 0);
    EXPECT_EQ(d.controller->GetTwoFingerState(), 10);
    // Lifting a finger at speed ends the pinch with a fling that zooms in.
    d.Event(76, U, 1, 22, 40);
    ASSERT_EQ(d.observer.calls.back().name, "PinchSwipe");
    EXPECT_EQ(d.observer.calls.back().a, 1.0);
    EXPECT_EQ(d.observer.calls.back().b, 0.0);
    EXPECT_EQ(d.controller->GetTwoFingerState(), 0);
}

TEST(TouchController, TwoFingersMovingUpTogetherShove)
{
    TouchDriver d(96);
    d.Event(0, D, 1, 40, 40);
    d.Event(5, D, 2, 70, 40);
    for (int i = 1; i <= 5; ++i) {
        d.Event(10 + i * 10, M, 1, 40, 40 + 1.6 * i);
        d.Event(15 + i * 10, M, 2, 70, 40 + 1.6 * i);
    }
    int shoves = 0;
    for (const auto& c : d.observer.calls) {
        if (c.name == "Shove") {
            ++shoves;
            EXPECT_EQ(c.a, 0.0);
            EXPECT_GT(c.points[2].y, c.points[0].y); // the midpoint rose from the downs'
        }
        EXPECT_NE(c.name, "Pinch");
    }
    EXPECT_GT(shoves, 0);
    EXPECT_EQ(d.controller->GetTwoFingerState(), 8);
}

TEST(TouchController, SecondDownDraggedBesideAnotherFingerTouchPinches)
{
    TouchDriver d(96);
    d.Event(0, D, 1, 20, 20);
    d.Event(30, U, 1, 20, 20);
    d.Event(60, D, 1, 20, 20); // second down of a double tap
    d.Event(70, D, 2, 60, 20);
    d.Event(90, M, 1, 24, 20);
    ASSERT_EQ(d.observer.calls.back().name, "TouchPinch");
    const auto& c = d.observer.calls.back();
    EXPECT_EQ(c.points[0], (TouchPoint{d.metric.Px(20), d.metric.Px(20)}));
    EXPECT_EQ(c.points[2], (TouchPoint{d.metric.Px(24), d.metric.Px(20)}));
    EXPECT_EQ(c.points[3], (TouchPoint{d.metric.Px(60), d.metric.Px(20)}));
}

TEST(TouchController, RemovedObserverHearsNothingEvenMidNotification)
{
    TouchDriver d(96);
    struct Remover : ITouchControllerObserver
    {
        CTouchController* c = nullptr;
        ITouchControllerObserver* victim = nullptr;
        int downs = 0;
        void OnPointerDown() override
        {
            ++downs;
            c->RemoveObserver(victim);
        }
    } remover;
    // The recording observer comes after the remover, which removes it on the first down.
    d.controller->RemoveObserver(&d.observer);
    remover.c = d.controller.get();
    remover.victim = &d.observer;
    d.controller->AddObserver(&remover);
    d.controller->AddObserver(&d.observer);
    d.Event(0, D, 1, 20, 20);
    d.Event(100, U, 1, 20, 20);
    d.RunTo(1000);
    EXPECT_EQ(remover.downs, 1);
    EXPECT_TRUE(d.observer.calls.empty());
}

TEST(TouchController, ObserverCancellingThePointerItIsToldAbout)
{
    // The pointer leaves the table inside its own dispatch: it stays alive until the event is
    // over (ASan checks the rest of the dispatch).
    TouchDriver d(96);
    struct Canceller : ITouchControllerObserver
    {
        CTouchController* c = nullptr;
        void OnPointerDown() override { c->OnTouchEvent(CTouchController::kEventCancel, 1, 0, 0); }
    } canceller;
    canceller.c = d.controller.get();
    d.controller->AddObserver(&canceller);
    d.Event(0, D, 1, 20, 20);
    EXPECT_EQ(d.controller->GetPointerCount(), 0u);
    d.Event(50, U, 1, 20, 20); // unknown by now
    d.RunTo(1000);
    EXPECT_EQ(d.observer.Trace(), (std::vector<std::string>{"PointerDown@0"}));
}

TEST(TouchController, ContinuationTakesPointersAndTimersOver)
{
    TouchDriver d(96);
    zptest::TouchMetric bigger(192);
    d.Event(0, D, 1, 20, 20);
    d.Event(100, U, 1, 20, 20);
    // The view is resized while the tap waits for its confirmation.
    auto next = std::make_unique<CTouchController>(&bigger, std::move(*d.controller));
    EXPECT_EQ(d.controller->GetPointerCount(), 0u);
    EXPECT_EQ(next->GetPointerCount(), 1u);
    d.controller->OnTouchEvent(M, 1, 0, 0); // the old controller knows no pointer
    d.controller.reset();
    d.RunTo(1200);
    EXPECT_EQ(d.observer.Trace(), (std::vector<std::string>{"PointerDown@0", "Touch@500"}));
    EXPECT_EQ(next->GetPointerCount(), 0u); // the retained tap left 600 ms after its confirmation
    next.reset();
}

TEST(TouchController, DestroyedWithPendingTimersAndRemovals)
{
    TouchDriver d(96);
    d.Event(0, D, 1, 20, 20);
    d.Event(100, U, 1, 20, 20);
    d.Event(500, D, 2, 80, 80); // a tap retained for 600 ms, a pointer waiting for long press
    d.controller.reset();
    d.RunTo(2000); // the pending timers and the deferred removal find nothing
    EXPECT_EQ(d.observer.Trace(), (std::vector<std::string>{"PointerDown@0", "Touch@500"}));
}

TEST(TouchController, MovedAtLeastComparesTruncatedMillimetres)
{
    zptest::TouchMetric m(254); // 10 px per mm
    CTouchController c(&m, nullptr);
    EXPECT_TRUE(c.MovedAtLeast({0, 0}, {15, 0}, 1.5f));
    EXPECT_FALSE(c.MovedAtLeast({0, 0}, {10, 10}, 1.5f)); // 14.14 px truncates to 14
    EXPECT_TRUE(c.MovedAtLeast({5, 5}, {5, 5}, 0.0f));
}

} // namespace
