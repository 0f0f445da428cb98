// The touch controller's two-finger step, two-finger swipe and the end of a dispatch (which
// drops, keeps or retains the pointer).

#include "Ambrel/Labels/TouchController.h"

#include "Platform/Math/DoubleToInt.h"
#include "TouchPointer.h"

#include <cmath>

namespace zp {

namespace {

constexpr uint32 kRetainMs = 600;
constexpr double kPi = 3.14159265358979323846;

using TPtr = CTouchController::CPtr;

TouchPoint Mid(TouchPoint a, TouchPoint b)
{
    return TouchPoint{DoubleToInt32((double(a.x) + b.x) / 2),
                      DoubleToInt32((double(a.y) + b.y) / 2)};
}

// Direction of (a - b) in [0, 2 pi); none when the points coincide.
bool Direction(TouchPoint a, TouchPoint b, double& out)
{
    if (a == b)
        return false;
    out = std::atan2(double(a.y) - b.y, double(a.x) - b.x);
    if (out < 0)
        out += 2 * kPi;
    return true;
}

double Dist(TouchPoint a, TouchPoint b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

} // namespace

namespace {

CTouchController::TPairPositions PositionsOf(const TPtr& c)
{
    CTouchController::TPairPositions r;
    const uint64 n = c.m_samples.size();
    if (n == 0) {
        r.newest = r.ago100 = r.previous = c.m_downPos;
        return r;
    }
    const TPtr::TSample& last = c.m_samples[n - 1];
    r.newest = last.Pos();
    r.previous = n >= 2 ? c.m_samples[n - 2].Pos() : last.Pos();
    // The oldest sample less than 100 ms older than the newest: walk back from the newest
    // (times never decrease along the samples).
    uint64 i = n - 1;
    while (i > 0 && last.time - c.m_samples[i - 1].time < 100)
        --i;
    r.ago100 = c.m_samples[i].Pos();
    return r;
}

} // namespace

void CTouchController::TwoFingerStep(int32 next, CPtr& a, CPtr& b)
{
    const uint64 now = m_now;
    if (next == 7) {
        m_previousTwoFinger = m_twoFinger;
        m_twoFingerEnd = now;
    }
    m_twoFinger = next;
    const bool aFirst = a.m_key < b.m_key;
    const TPtr& first = aFirst ? a : b;
    const TPtr& second = aFirst ? b : a;
    const TPairPositions f = PositionsOf(first), s = PositionsOf(second);
    const bool moved = f.newest != f.ago100 || s.newest != s.ago100;
    const TouchPoint downMid = Mid(first.m_downPos, second.m_downPos);
    switch (a.m_state) {
    case TPtr::kDown:
    case TPtr::kSecondDown:
        if (TPtr::IsMoving(b.m_state) || TPtr::IsJustMoved(b.m_state)) {
            // A finger landing while the other drags stops that drag where it is.
            b.m_downPos = b.Newest();
            b.m_samples.clear();
            b.m_state = TPtr::kDown;
            m_twoFinger = 1;
        }
        return;
    case TPtr::kUpAfterMove:
    case TPtr::kUpAfterLongMove:
    case TPtr::kFirstTap:
        if (moved && next == 7 && now - m_twoFingerEnd <= 99) {
            const TPtr& swiper = a.m_state == TPtr::kFirstTap ? b : a;
            TwoFingerSwipe(swiper, f, s);
        }
        return;
    case TPtr::kLongDown:
    case TPtr::kUpAfterLongDown:
    case TPtr::kUpAfterSecondMove:
    case TPtr::kSecondHeld:
    case TPtr::kUpAfterHeldMove:
    case TPtr::kHeldUp:
        return;
    case TPtr::kDoubleTap:
        if (b.m_state == TPtr::kDoubleTap)
            Notify([&](ITouchControllerObserver* o) { o->OnTwoPointersDoubleTouch(downMid); });
        return;
    case TPtr::kTap:
        if (b.m_state == TPtr::kTap)
            Notify([&](ITouchControllerObserver* o) { o->OnTwoPointersTouch(downMid); });
        return;
    default:
        break;
    }
    if (!moved)
        return;
    if (next == 3 || next == 5) {
        const bool aSecond = a.m_secondDownTime != 0, bSecond = b.m_secondDownTime != 0;
        const uint64 gap =
            a.m_downTime > b.m_downTime ? a.m_downTime - b.m_downTime : b.m_downTime - a.m_downTime;
        if (aSecond != bSecond && gap < 400) {
            Notify([&](ITouchControllerObserver* o) {
                o->OnTouchPinch(f.ago100, s.ago100, f.newest, s.newest);
            });
        }
    } else if (next == 9) {
        const TouchPoint ago = Mid(f.ago100, s.ago100), nowMid = Mid(f.newest, s.newest);
        Notify([&](ITouchControllerObserver* o) { o->OnShove(0.0, downMid, ago, nowMid); });
    } else if (next == 11 || next == 13) {
        const TouchPoint fb = aFirst ? f.previous : f.newest;
        const TouchPoint sb = aFirst ? s.newest : s.previous;
        const TouchPoint pivot = next == 11 ? TouchPoint{-1, -1} : (aFirst ? s.newest : f.newest);
        const TouchPoint fd = first.m_downPos, sd = second.m_downPos;
        Notify([&](ITouchControllerObserver* o) {
            o->OnPinch(fd, sd, fb, sb, f.newest, s.newest, pivot);
        });
    }
}

void CTouchController::TwoFingerSwipe(const CPtr& p, const TPairPositions& first,
                                      const TPairPositions& second)
{
    const uint64 now = m_now;
    int32 dx = 0, dy = 0;
    const double speed = SwipeSpeed(p, now, 100, &dx, &dy);
    double before = 0, after = 0, r = 0;
    if (Direction(first.ago100, second.ago100, before) &&
        Direction(first.newest, second.newest, after)) {
        r = after - before;
    }
    double rotation = 0;
    if (m_previousTwoFinger == 12 && std::fabs(r) * 180.0 / kPi > 8.0)
        rotation = r > 0 ? speed : -speed;
    double zoom = 0;
    if (m_previousTwoFinger == 10) {
        zoom = Dist(first.newest, second.newest) < Dist(first.ago100, second.ago100) ? -1.0 : 1.0;
    }
    if (speed > 10.0 && (zoom != 0 || rotation != 0)) {
        const TouchPoint mid = Mid(first.newest, second.newest);
        Notify([&](ITouchControllerObserver* o) { o->OnPinchSwipe(mid, zoom, rotation); });
    }
}

void CTouchController::AfterDispatch(CPtr& p)
{
    switch (p.m_state) {
    case TPtr::kMoved:
        p.m_state = TPtr::kMoving;
        break;
    case TPtr::kLongMoved:
        p.m_state = TPtr::kLongMoving;
        break;
    case TPtr::kSecondMoved:
        p.m_state = TPtr::kSecondMoving;
        break;
    case TPtr::kHeldMoved:
        p.m_state = TPtr::kHeldMoving;
        break;
    case TPtr::kUpAfterMove:
    case TPtr::kUpAfterLongMove:
    case TPtr::kUpAfterSecondMove:
    case TPtr::kUpAfterHeldMove:
        p.m_state = TPtr::kIdle;
        p.m_samples.clear();
        RemoveFromTable(&p);
        break;
    case TPtr::kFirstTap:
        Retain(p);
        break;
    case TPtr::kUpAfterLongDown:
    case TPtr::kDoubleTap:
    case TPtr::kHeldUp:
    case TPtr::kTap:
        p.m_samples.clear();
        Retain(p);
        // The finished gesture stays for a nearby follow-up down, then leaves the table. The
        // call holds only the weak reference: a pointer already gone is left alone.
        if (!p.m_removalPending) {
            weak_ptr<CPtr> weak = p.m_self;
            p.m_removalPending = StartSingleShot(
                kRetainMs,
                EmulTimer::TSingleShotProc(procedure<void>([weak]() {
                                               TPtrRef q = weak.Lock();
                                               if (!q)
                                                   return;
                                               q->m_removalPending = false;
                                               q->m_controller->RemoveFromTable(q.get());
                                           }),
                                           &p),
                m_timers, __FILE__, __LINE__);
        }
        break;
    case TPtr::kCancelled:
        RemoveFromTable(&p);
        break;
    default:
        break;
    }
}

void CTouchController::Retain(CPtr& p)
{
    auto it = m_pointers.find(p.m_key);
    if (it == m_pointers.end() || it->second.get() != &p)
        return;
    TPtrRef keep = std::move(it->second);
    m_pointers.erase(it);
    p.m_key = m_nextRetainedKey;
    m_nextRetainedKey += 2;
    m_pointers.erase(p.m_key);
    m_pointers.insert(p.m_key, keep);
}

void CTouchController::RemoveFromTable(CPtr* p)
{
    auto it = m_pointers.find(p->m_key);
    if (it == m_pointers.end() || it->second.get() != p)
        return;
    // While an event or timer step is under way the pointer may still be in use further up
    // the stack: its release waits until the step has finished.
    TPtrRef gone = std::move(it->second);
    m_pointers.erase(it);
    if (m_stepDepth > 0)
        m_released.push_back(std::move(gone));
}

} // namespace zp
