#include "TouchPointer.h"

namespace zp {

namespace {

constexpr uint64 kLongDownMs = 500;
constexpr uint64 kTapConfirmMs = 400;
constexpr uint64 kSampleHistoryMs = 2000;

} // namespace

void CTouchController::CPtr::CPtrTimer::NotifyTimer()
{
    Stop();
    m_owner->OnTimerStep();
}

CTouchController::CPtr::CPtr(CTouchController* controller, int64 key)
    : m_key(key), m_timer(this, controller->GetTimers()), m_controller(controller)
{
}

CTouchController::CPtr::~CPtr()
{
    // A pending deferred removal holds only the weak reference; dropping it is tidy, and only
    // worth a search of the manager's registrations when one is pending.
    if (m_removalPending)
        CancelTimersOf(m_controller->GetTimers(), this);
    m_timer.StopAndWait();
}

void CTouchController::CPtr::StartTimer(uint32 ms)
{
    // Start on a registered timer restarts its interval from now (as Stop then Start would),
    // without leaving and re-entering the manager's registrations.
    m_timer.Start(ms, false, true);
}

void CTouchController::CPtr::AddSample(uint64 time, TouchPoint pos)
{
    m_samples.push_back(TSample{time, pos.x, pos.y});
    while (!m_samples.empty() && time > kSampleHistoryMs &&
           m_samples.front().time < time - kSampleHistoryMs) {
        m_samples.pop_front();
    }
}

bool CTouchController::CPtr::MovedFromNewest(TouchPoint pos, uint64 now)
{
    const TSample& n = m_samples.back();
    if (now - n.time <= 33)
        return true; // a threshold of 0 mm: any length qualifies
    return m_controller->MovedAtLeast(n.Pos(), pos, 1.0f);
}

void CTouchController::CPtr::OnEvent(int32 type, TouchPoint pos, uint64 now)
{
    if (type == kEventDown)
        m_upTime = 0;
    else if (type == kEventUp)
        m_upTime = now;
    else if (type == kEventCancel)
        m_state = kCancelled;

    CTouchController& c = *m_controller;
    switch (m_state) {
    case kIdle:
        if (type == kEventDown) {
            m_state = kDown;
            m_downPos = pos;
            m_downTime = now;
            StartTimer(kLongDownMs);
        }
        break;
    case kDown:
        if (type == kEventMove && c.MovedAtLeast(m_downPos, pos, 1.5f)) {
            m_state = kMoving;
            m_moveStartTime = now;
            RecordBoth(now, pos);
        } else if (type == kEventUp) {
            m_state = kFirstTap;
            m_firstUpTime = now;
            StartTimer(kTapConfirmMs);
        }
        break;
    case kMoving:
    case kLongMoving:
        if (type == kEventMove && (m_samples.empty() || MovedFromNewest(pos, now))) {
            m_state = m_state == kMoving ? kMoved : kLongMoved;
            AddSample(now, pos);
        } else if (type == kEventUp) {
            m_state = m_state == kMoving ? kUpAfterMove : kUpAfterLongMove;
        }
        break;
    case kLongDown:
        if (type == kEventMove && c.MovedAtLeast(m_downPos, pos, 1.5f)) {
            m_state = kLongMoving;
            RecordBoth(now, pos);
        } else if (type == kEventUp) {
            m_state = kUpAfterLongDown;
            m_longDownUpTime = now;
        }
        break;
    case kFirstTap:
        if (type == kEventDown) {
            if (now - m_downTime > kTapConfirmMs || c.MovedAtLeast(m_downPos, pos, 10.0f)) {
                m_state = kDown;
                m_downPos = pos;
                m_downTime = now;
                StartTimer(kLongDownMs);
            } else {
                m_state = kSecondDown;
                m_secondDownTime = now;
                StartTimer(kLongDownMs);
            }
        }
        break;
    case kSecondDown:
        if (type == kEventMove && c.MovedAtLeast(m_downPos, pos, 3.0f)) {
            m_state = kSecondMoving;
            RecordBoth(now, pos);
        } else if (type == kEventUp) {
            m_state = kDoubleTap;
            m_doubleTapTime = now;
        }
        break;
    case kSecondHeld:
        if (type == kEventMove && c.MovedAtLeast(m_downPos, pos, 1.5f)) {
            m_state = kHeldMoving;
            RecordBoth(now, pos);
        } else if (type == kEventUp) {
            m_state = kHeldUp;
        }
        break;
    case kSecondMoving:
    case kHeldMoving:
        if (type == kEventMove && !m_samples.empty() &&
            c.MovedAtLeast(m_samples.back().Pos(), pos, 0.2f)) {
            m_state = m_state == kSecondMoving ? kSecondMoved : kHeldMoved;
            AddSample(now, pos);
        } else if (type == kEventUp) {
            m_state = m_state == kSecondMoving ? kUpAfterSecondMove : kUpAfterHeldMove;
        }
        break;
    default:
        break;
    }
}

void CTouchController::CPtr::OnTimerStep()
{
    const uint64 now = m_controller->ReadClock();
    const int32 before = m_state;
    if (m_state == kDown && now - m_downTime >= kLongDownMs) {
        m_state = kLongDown;
        m_longDownTime = now;
    } else if (m_state == kFirstTap && now - m_firstUpTime >= kTapConfirmMs) {
        m_state = kTap;
        m_tapTime = now;
    } else if (m_state == kSecondDown && now - m_secondDownTime >= kLongDownMs) {
        m_state = kSecondHeld;
    }
    if (m_state == before)
        return;
    // The pointer's release, should the step drop it from the table, waits for the next
    // input event (or the controller's end): never inside its own timer's callback.
    CTouchController& c = *m_controller;
    ++c.m_stepDepth;
    c.Dispatch(kEventTimer, *this);
    --c.m_stepDepth;
}

} // namespace zp
