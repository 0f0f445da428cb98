#pragma once

// The touch controller of one scene view: turns raw pointer events (down, move, up, cancel with
// a pointer identifier and a pixel position) into gestures and reports them to its observers.
//
// Positions are view pixels with y measured from the bottom edge (the caller flips the host's y
// once). Times are milliseconds of the controller's clock, which is the clock of the timer
// manager its pointer timers run on (the system clock in production, a hand-moved clock in
// tests). Every distance that decides anything is compared in millimetres through the view's
// IViewTouchController.
//
// Threads: no locks. Input events, the pointer timers and the deferred removals must all run on
// the one thread that drives the view (the thread that ticks the timer manager).

#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Types.h"

namespace zp {

// A view position in pixels, y from the bottom edge.
struct TouchPoint
{
    int32 x = 0;
    int32 y = 0;
    bool operator==(const TouchPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TouchPoint& o) const { return !(*this == o); }
};

// The view's physical metric.
class IViewTouchController
{
public:
    virtual ~IViewTouchController() = default;
    // dpi * mm / 25.4, rounded half away from zero.
    virtual int32 MillimetersToPixels(double mm) = 0;
    // pixels * 25.4 / dpi.
    virtual double PixelsToMillimeters(int32 pixels) = 0;
};

// Receiver of the recognised gestures. The slot order is fixed: the scene view implements it.
// All positions are unscaled pixels except the scaled positions of OnTouch, OnLongDown and
// OnDoubleTouch (divided by the controller's pixel ratio). In two-finger notifications the first
// pointer is the one with the lower table key.
class ITouchControllerObserver
{
public:
    virtual ~ITouchControllerObserver() = default;
    // Four slots the controller never calls; kept so that the notifications keep their places.
    virtual void OnObserverSlot1() {}
    virtual void OnObserverSlot2() {}
    virtual void OnObserverSlot3() {}
    virtual void OnObserverSlot4() {}

    virtual void OnTouch(TouchPoint) {}
    virtual void OnLongDown(TouchPoint) {}
    virtual void OnDoubleTouch(TouchPoint) {}
    virtual void OnTwoPointersTouch(TouchPoint) {}
    virtual void OnTwoPointersDoubleTouch(TouchPoint) {}
    virtual void OnMove(TouchPoint /*down*/, TouchPoint /*previous*/, TouchPoint /*newest*/) {}
    // Drag after a second down; the newest position is passed twice.
    virtual void OnTouchMove(TouchPoint /*previous*/, TouchPoint /*newest*/, TouchPoint) {}
    // (dx, dy) in pixels, speed in mm/s.
    virtual void OnSwipe(int32 /*dx*/, int32 /*dy*/, double /*speed*/) {}
    virtual void OnPointerDown() {}
    virtual void OnPinchSwipe(TouchPoint /*mid*/, double /*zoomDir*/, double /*rotSpeed*/) {}
    // pivot (-1, -1) for a pinch step, else the finger that did not move (rotate step).
    virtual void OnPinch(TouchPoint /*firstDown*/, TouchPoint /*secondDown*/,
                         TouchPoint /*firstBefore*/, TouchPoint /*secondBefore*/,
                         TouchPoint /*firstNow*/, TouchPoint /*secondNow*/, TouchPoint /*pivot*/)
    {
    }
    // The double is always 0.0.
    virtual void OnShove(double, TouchPoint /*downMid*/, TouchPoint /*mid100msAgo*/,
                         TouchPoint /*midNow*/)
    {
    }
    virtual void OnTouchPinch(TouchPoint /*first100msAgo*/, TouchPoint /*second100msAgo*/,
                              TouchPoint /*firstNow*/, TouchPoint /*secondNow*/)
    {
    }
};

class CTouchController : public zpAlloc
{
public:
    enum EEvent : int32 {
        kEventDown = 0,
        kEventMove = 1,
        kEventUp = 2,
        kEventCancel = 3,
        kEventTimer = 4
    };

    class CPtr;

    // metric: not owned, outlives the controller. observer: may be null; else the first entry of
    // the observer list. timers: the manager of the pointer timers and deferred removals (none:
    // the main manager); its clock is the controller's clock.
    CTouchController(IViewTouchController* metric, ITouchControllerObserver* observer,
                     MultiTimer* timers = nullptr);
    // Continuation after a resize: takes the observers, pointers and the next retained key of
    // old (which is left empty); the two-finger state starts again and the scale is 1.0.
    CTouchController(IViewTouchController* metric, CTouchController&& old);
    ~CTouchController();
    CTouchController(const CTouchController&) = delete;
    CTouchController& operator=(const CTouchController&) = delete;

    // Appends (no duplicate check). Safe from inside a notification.
    void AddObserver(ITouchControllerObserver* observer);
    // Removes the first equal entry. Safe from inside a notification: a removed observer
    // receives nothing more, even in the notification under way. The view removes itself in
    // its destructor, so no call reaches a dead observer.
    void RemoveObserver(ITouchControllerObserver* observer);
    void SetPixelRatio(double scale) { m_scale = scale; }
    double GetPixelRatio() const { return m_scale; }

    // type: 0 down, 1 move, 2 up, 3 cancel.
    void OnTouchEvent(int32 type, uint64 id, int32 x, int32 y);
    // True when the truncated pixel length of (to - from) is at least mm millimetres.
    bool MovedAtLeast(TouchPoint from, TouchPoint to, float mm);

    // Milliseconds of the controller's clock.
    uint64 NowMs() const;
    uint64 GetPointerCount() const { return m_pointers.size(); }
    int32 GetTwoFingerState() const { return m_twoFinger; }
    MultiTimer* GetTimers() const { return m_timers; }
    IViewTouchController* GetMetric() const { return m_metric; }

private:
    friend class CPtr;
    using TPtrRef = shared_ptr<CPtr>;
    using TTable = map<int64, TPtrRef>;

public:
    // A pointer's newest position, its position 100 ms before that and its previous one.
    struct TPairPositions
    {
        TouchPoint newest, ago100, previous;
    };

private:
    // Reads the clock into m_now, the time of the event or timer step under way.
    uint64 ReadClock() { return m_now = NowMs(); }
    double Mm(TouchPoint v);
    void Dispatch(int32 type, CPtr& p);
    void NotifyOne(const CPtr& p);
    // Speed in mm/s over the last window ms of c's samples (0 when they span less than 5 mm);
    // (dx, dy): newest position minus the one at least 200 ms older (or the oldest).
    double SwipeSpeed(const CPtr& c, uint64 now, uint64 window, int32* dx, int32* dy);
    int32 Classify(const CPtr& p, const CPtr& q);
    int32 ClassifyMotion(int32 c, const CPtr& p, const CPtr& q);
    void TwoFingerStep(int32 next, CPtr& a, CPtr& b);
    void TwoFingerSwipe(const CPtr& p, const TPairPositions& first, const TPairPositions& second);
    void AfterDispatch(CPtr& p);
    void Retain(CPtr& p);
    // Drops p from the table; during a step its release is deferred to the step's end.
    void RemoveFromTable(CPtr* p);
    // Bracket of an input event or timer step (steps nest when an observer feeds events back).
    void BeginStep() { ++m_stepDepth; }
    void EndStep();
    void EndNotify();

    template <class F> void Notify(F call)
    {
        ++m_notifying;
        for (uint64 i = 0; i < m_observers.size(); ++i) {
            if (m_observers[i])
                call(m_observers[i]);
        }
        EndNotify();
    }

    IViewTouchController* m_metric;
    ITouchControllerObserver* m_firstObserver;
    TTable m_pointers;
    int64 m_nextRetainedKey = 1;
    int32 m_twoFinger = 0;
    int32 m_previousTwoFinger = 0;
    uint64 m_twoFingerEnd = 0;
    bool m_reclassify = false;
    vector<ITouchControllerObserver*> m_observers;
    double m_scale = 1.0;
    MultiTimer* m_timers;
    ITimerClock* m_clock;
    int32 m_stepDepth = 0;
    vector<TPtrRef> m_released;   // pointers removed during the step under way
    uint64 m_now = 0;             // time of the event or timer step under way
    int32 m_notifying = 0;        // depth of notifications under way
    bool m_removedDuring = false; // an observer slot was cleared during a notification
};

} // namespace zp
