#pragma once

// One pointer of the touch controller: its gesture state machine, its motion samples and its
// timer. Private to the controller's sources.

#include "Ambrel/Labels/TouchController.h"

namespace zp {

class CTouchController::CPtr : public zpAlloc
{
public:
    enum EState : int32 {
        kIdle = 0,
        kDown = 1,
        kMoving = 2,
        kMoved = 3,
        kUpAfterMove = 4,
        kLongDown = 5,
        kLongMoving = 6,
        kLongMoved = 7,
        kUpAfterLongMove = 8,
        kUpAfterLongDown = 9,
        kFirstTap = 10,
        kSecondDown = 11,
        kSecondMoving = 12,
        kSecondMoved = 13,
        kUpAfterSecondMove = 14,
        kSecondHeld = 15,
        kHeldMoving = 16,
        kHeldMoved = 17,
        kUpAfterHeldMove = 18,
        kDoubleTap = 19,
        kHeldUp = 20,
        kTap = 21,
        kCancelled = 22
    };

    struct TSample
    {
        uint64 time;
        int32 x;
        int32 y;
        TouchPoint Pos() const { return TouchPoint{x, y}; }
    };

    class CPtrTimer : public EmulTimer
    {
    public:
        CPtrTimer(CPtr* owner, MultiTimer* manager) : EmulTimer(manager), m_owner(owner) {}
        ~CPtrTimer() override { StopAndWait(); }
        // Stops itself, then runs the pointer's timer step.
        void NotifyTimer() override;

    private:
        CPtr* m_owner;
    };

    CPtr(CTouchController* controller, int64 key);
    ~CPtr();

    // Runs the event step; the state tells whether anything happened.
    void OnEvent(int32 type, TouchPoint pos, uint64 now);
    void OnTimerStep();
    void StartTimer(uint32 ms);
    void AddSample(uint64 time, TouchPoint pos);

    bool HasSamples() const { return !m_samples.empty(); }
    TouchPoint Newest() const { return m_samples.empty() ? m_downPos : m_samples.back().Pos(); }

    static bool IsPressed(int32 s) { return s == 1 || s == 5 || s == 11 || s == 15; }
    static bool IsMoving(int32 s) { return s == 2 || s == 6 || s == 12 || s == 16; }
    static bool IsJustMoved(int32 s) { return s == 3 || s == 7 || s == 13 || s == 17; }

    weak_ptr<CPtr> m_self;
    int32 m_state = kIdle;
    int64 m_key;
    uint64 m_downTime = 0;
    uint64 m_moveStartTime = 0;
    uint64 m_upTime = 0;
    uint64 m_firstUpTime = 0;
    uint64 m_tapTime = 0;
    uint64 m_secondDownTime = 0;
    uint64 m_doubleTapTime = 0;
    uint64 m_longDownTime = 0;
    uint64 m_longDownUpTime = 0;
    TouchPoint m_downPos;
    deque<TSample> m_samples;
    CPtrTimer m_timer;
    CTouchController* m_controller;
    bool m_removalPending = false; // a deferred removal of this pointer is queued

private:
    void RecordBoth(uint64 now, TouchPoint pos)
    {
        AddSample(m_downTime, m_downPos);
        AddSample(now, pos);
    }
    // Moved at least T from the newest sample: 1 mm after a pause of more than 33 ms, else 0.
    bool MovedFromNewest(TouchPoint pos, uint64 now);
};

} // namespace zp
