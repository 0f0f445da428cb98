#pragma once

// Shared pieces of the touch tests: a clock moved by hand, a view metric of a given dpi, an
// observer that records its notifications with their times, and a driver that steps the clock
// one millisecond at a time (ticking the timer manager) up to each event.

#include "Ambrel/Labels/TouchController.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/TimerClock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zptest {

class TouchClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_ms; }
    zp::int64 GetFrequency() override { return 1000; }
    void Advance(zp::int64 ms) { m_ms += ms; }

private:
    zp::int64 m_ms = 1000000;
};

class TouchMetric : public zp::IViewTouchController
{
public:
    explicit TouchMetric(double dpi) : m_dpi(dpi) {}
    zp::int32 MillimetersToPixels(double mm) override
    {
        return zp::DoubleToIntRound<zp::int32>(m_dpi * mm / 25.4);
    }
    double PixelsToMillimeters(zp::int32 pixels) override { return pixels * 25.4 / m_dpi; }
    // A position in millimetres as pixels.
    zp::int32 Px(double mm) const { return zp::DoubleToIntRound<zp::int32>(m_dpi * mm / 25.4); }

private:
    double m_dpi;
};

class RecordingObserver : public zp::ITouchControllerObserver
{
public:
    struct Call
    {
        std::string name;
        zp::int64 at; // ms since the driver's start
        std::vector<zp::TouchPoint> points;
        double a = 0, b = 0;
    };

    explicit RecordingObserver(std::function<zp::int64()> clock) : m_clock(std::move(clock)) {}

    void OnTouch(zp::TouchPoint p) override { Add("Touch", {p}); }
    void OnLongDown(zp::TouchPoint p) override { Add("LongDown", {p}); }
    void OnDoubleTouch(zp::TouchPoint p) override { Add("DoubleTouch", {p}); }
    void OnTwoPointersTouch(zp::TouchPoint p) override { Add("TwoPointersTouch", {p}); }
    void OnTwoPointersDoubleTouch(zp::TouchPoint p) override { Add("TwoPointersDoubleTouch", {p}); }
    void OnMove(zp::TouchPoint d, zp::TouchPoint p, zp::TouchPoint n) override
    {
        Add("Move", {d, p, n});
    }
    void OnTouchMove(zp::TouchPoint p, zp::TouchPoint n, zp::TouchPoint n2) override
    {
        Add("TouchMove", {p, n, n2});
    }
    void OnSwipe(zp::int32 dx, zp::int32 dy, double speed) override
    {
        Add("Swipe", {zp::TouchPoint{dx, dy}}, speed);
    }
    void OnPointerDown() override { Add("PointerDown", {}); }
    void OnPinchSwipe(zp::TouchPoint m, double zoom, double rot) override
    {
        Add("PinchSwipe", {m}, zoom, rot);
    }
    void OnPinch(zp::TouchPoint fd, zp::TouchPoint sd, zp::TouchPoint fb, zp::TouchPoint sb,
                 zp::TouchPoint fn, zp::TouchPoint sn, zp::TouchPoint pivot) override
    {
        Add("Pinch", {fd, sd, fb, sb, fn, sn, pivot});
    }
    void OnShove(double v, zp::TouchPoint d, zp::TouchPoint a, zp::TouchPoint n) override
    {
        Add("Shove", {d, a, n}, v);
    }
    void OnTouchPinch(zp::TouchPoint fa, zp::TouchPoint sa, zp::TouchPoint fn,
                      zp::TouchPoint sn) override
    {
        Add("TouchPinch", {fa, sa, fn, sn});
    }

    // "Name@time" of every call, in order.
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.name + "@" + std::to_string(c.at));
        return out;
    }

    std::vector<Call> calls;

private:
    void Add(const char* name, std::vector<zp::TouchPoint> points, double a = 0, double b = 0)
    {
        calls.push_back(Call{name, m_clock(), std::move(points), a, b});
    }
    std::function<zp::int64()> m_clock;
};

// A controller on its own timer manager and clock; times are ms since construction.
class TouchDriver
{
public:
    explicit TouchDriver(double dpi)
        : metric(dpi), timers(nullptr, &clock), observer([this]() { return m_now; }),
          controller(std::make_unique<zp::CTouchController>(&metric, &observer, &timers))
    {
    }
    ~TouchDriver()
    {
        controller.reset();
        timers.Stop();
    }

    // Moves the clock to t ms, ticking the timer manager at every millisecond.
    void RunTo(zp::int64 t)
    {
        while (m_now < t) {
            clock.Advance(1);
            ++m_now;
            timers.OnTimer();
        }
    }
    void Event(zp::int64 t, zp::int32 type, zp::uint64 id, double xMm, double yMm)
    {
        RunTo(t);
        controller->OnTouchEvent(type, id, metric.Px(xMm), metric.Px(yMm));
    }
    zp::int64 Now() const { return m_now; }

    TouchClock clock;
    TouchMetric metric;
    zp::MultiTimer timers;
    RecordingObserver observer;
    std::unique_ptr<zp::CTouchController> controller;

private:
    zp::int64 m_now = 0;
};

} // namespace zptest
