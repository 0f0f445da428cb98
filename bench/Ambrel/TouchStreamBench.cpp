// TouchStream: 1,000,000 raw pointer events (one-finger drags, two-finger pinches, taps; 5 ms
// apart) through a touch controller to an observer that counts its notifications.
//   ours:        CTouchController::OnTouchEvent per event, the controller's timer manager ticked
//                every 10 ms of a clock moved by hand (every second event), as a host's timer
//                would (the pointer timers and the deferred removals run as in a view);
//   QTouchEvent: the same events built as QTouchEvent objects (one touch point each) and
//                delivered with QCoreApplication::sendEvent to a QObject that counts them.

#include "BenchMain.h"

#include "Ambrel/Labels/TouchController.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/TimerClock.h"
#include "Platform/Utils/Platform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtGui/QTouchEvent>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int KEvents = 1000000;
constexpr int64_t KStepMs = 5;
constexpr int64_t KTickMs = 10; // the host's tick of the timer manager

struct RawEvent
{
    int32_t type; // 0 down, 1 move, 2 up
    uint64_t id;
    int32_t x, y;
};

// Cycles of a 20-step drag, a 20-step pinch (moves alternate between the fingers) and a tap.
std::vector<RawEvent> MakeStream()
{
    std::vector<RawEvent> out;
    out.reserve(KEvents);
    uint64_t id = 1;
    while (out.size() < size_t(KEvents)) {
        out.push_back({0, id, 100, 100});
        for (int i = 1; i <= 20; ++i)
            out.push_back({1, id, 100 + 12 * i, 100 + 5 * i});
        out.push_back({2, id, 340, 200});
        ++id;
        const uint64_t a = id++, b = id++;
        out.push_back({0, a, 300, 300});
        out.push_back({0, b, 380, 300});
        for (int i = 1; i <= 10; ++i) {
            out.push_back({1, a, 300 - 10 * i, 300});
            out.push_back({1, b, 380 + 10 * i, 300});
        }
        out.push_back({2, a, 200, 300});
        out.push_back({2, b, 480, 300});
        out.push_back({0, id, 600, 600});
        out.push_back({2, id, 600, 600});
        ++id;
    }
    out.resize(KEvents);
    return out;
}

const std::vector<RawEvent>& Stream()
{
    static const std::vector<RawEvent> s = MakeStream();
    return s;
}

class BenchClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_ms; }
    zp::int64 GetFrequency() override { return 1000; }
    void Advance(zp::int64 ms) { m_ms += ms; }

private:
    zp::int64 m_ms = 1000000;
};

class Metric : public zp::IViewTouchController
{
public:
    zp::int32 MillimetersToPixels(double mm) override
    {
        return zp::DoubleToIntRound<zp::int32>(96.0 * mm / 25.4);
    }
    double PixelsToMillimeters(zp::int32 px) override { return px * 25.4 / 96.0; }
};

class CountingObserver : public zp::ITouchControllerObserver
{
public:
    void OnTouch(zp::TouchPoint) override { ++count; }
    void OnLongDown(zp::TouchPoint) override { ++count; }
    void OnDoubleTouch(zp::TouchPoint) override { ++count; }
    void OnTwoPointersTouch(zp::TouchPoint) override { ++count; }
    void OnTwoPointersDoubleTouch(zp::TouchPoint) override { ++count; }
    void OnMove(zp::TouchPoint, zp::TouchPoint, zp::TouchPoint) override { ++count; }
    void OnTouchMove(zp::TouchPoint, zp::TouchPoint, zp::TouchPoint) override { ++count; }
    void OnSwipe(zp::int32, zp::int32, double) override { ++count; }
    void OnPointerDown() override { ++count; }
    void OnPinchSwipe(zp::TouchPoint, double, double) override { ++count; }
    void OnPinch(zp::TouchPoint, zp::TouchPoint, zp::TouchPoint, zp::TouchPoint, zp::TouchPoint,
                 zp::TouchPoint, zp::TouchPoint) override
    {
        ++count;
    }
    void OnShove(double, zp::TouchPoint, zp::TouchPoint, zp::TouchPoint) override { ++count; }
    void OnTouchPinch(zp::TouchPoint, zp::TouchPoint, zp::TouchPoint, zp::TouchPoint) override
    {
        ++count;
    }
    int64_t count = 0;
};

class CountingObject : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate ||
            e->type() == QEvent::TouchEnd)
            ++count;
        return true;
    }
    int64_t count = 0;
};

void TouchStream_ours(benchmark::State& state)
{
    const std::vector<RawEvent>& events = Stream();
    int64_t notified = 0;
    for (auto _ : state) {
        BenchClock clock;
        zp::MultiTimer timers(nullptr, &clock);
        Metric metric;
        CountingObserver observer;
        {
            zp::CTouchController controller(&metric, &observer, &timers);
            int64_t sinceTick = 0;
            for (const RawEvent& e : events) {
                clock.Advance(KStepMs);
                sinceTick += KStepMs;
                if (sinceTick >= KTickMs) {
                    timers.OnTimer();
                    sinceTick = 0;
                }
                controller.OnTouchEvent(e.type, e.id, e.x, e.y);
            }
            state.counters["pointers"] = double(controller.GetPointerCount());
        }
        timers.Stop();
        notified = observer.count;
        benchmark::DoNotOptimize(notified);
    }
    state.counters["notifications"] = double(notified);
    state.SetItemsProcessed(state.iterations() * KEvents);
}

void TouchStream_peer(benchmark::State& state)
{
    const std::vector<RawEvent>& events = Stream();
    static const QEvent::Type kTypes[] = {QEvent::TouchBegin, QEvent::TouchUpdate,
                                          QEvent::TouchEnd};
    static const Qt::TouchPointState kStates[] = {Qt::TouchPointPressed, Qt::TouchPointMoved,
                                                  Qt::TouchPointReleased};
    int64_t delivered = 0;
    for (auto _ : state) {
        CountingObject target;
        for (const RawEvent& e : events) {
            QTouchEvent::TouchPoint point(int(e.id));
            point.setState(kStates[e.type]);
            point.setPos(QPointF(e.x, e.y));
            QTouchEvent event(kTypes[e.type], nullptr, Qt::NoModifier, kStates[e.type], {point});
            QCoreApplication::sendEvent(&target, &event);
        }
        delivered = target.count;
        benchmark::DoNotOptimize(delivered);
    }
    state.counters["delivered"] = double(delivered);
    state.SetItemsProcessed(state.iterations() * KEvents);
}

bool SetUp()
{
    static int argc = 1;
    static char name[] = "TouchStreamBench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    Stream();
    return zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
}

void TearDown() {}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

} // namespace

BENCHMARK(TouchStream_ours)->Name("TouchStream:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TouchStream_peer)->Name("TouchStream:QTouchEvent")->Unit(benchmark::kMillisecond);
