#include "Ambrel/Labels/TouchController.h"

#include "Platform/Math/DoubleToInt.h"
#include "TouchPointer.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

constexpr uint64 kRetainMs = 600; // a finished gesture's pointer may take a new down
constexpr double kPi = 3.14159265358979323846;

using TPtr = CTouchController::CPtr;

int32 TruncLength(TouchPoint v)
{
    return DoubleToInt32(std::sqrt(double(v.x) * v.x + double(v.y) * v.y));
}

TouchPoint Sub(TouchPoint a, TouchPoint b)
{
    return TouchPoint{a.x - b.x, a.y - b.y};
}

// Unsigned angle between two vectors, degrees 0..180 (0 with a zero vector).
double AngleBetween(TouchPoint a, TouchPoint b)
{
    const double cross = double(a.x) * b.y - double(a.y) * b.x;
    const double dot = double(a.x) * b.x + double(a.y) * b.y;
    return std::atan2(std::fabs(cross), dot) * 180.0 / kPi;
}

double Heading(TouchPoint m)
{
    return std::atan2(double(m.y), double(m.x)) * 180.0 / kPi + 90.0;
}

bool Within(double v, double lo, double hi)
{
    return v > lo && v < hi;
}

} // namespace

CTouchController::CTouchController(IViewTouchController* metric, ITouchControllerObserver* observer,
                                   MultiTimer* timers)
    : m_metric(metric), m_firstObserver(observer), m_timers(timers),
      m_clock(timers ? timers->GetClock() : ITimerClock::System())
{
    if (observer)
        m_observers.push_back(observer);
}

CTouchController::CTouchController(IViewTouchController* metric, CTouchController&& old)
    : m_metric(metric), m_firstObserver(old.m_firstObserver),
      m_nextRetainedKey(old.m_nextRetainedKey), m_timers(old.m_timers), m_clock(old.m_clock)
{
    m_observers.swap(old.m_observers);
    m_pointers.swap(old.m_pointers);
    old.m_firstObserver = nullptr;
    old.m_nextRetainedKey = 1;
    for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it)
        it->second->m_controller = this;
}

CTouchController::~CTouchController()
{
    m_released.clear();
    m_pointers.clear();
    m_observers.clear();
}

uint64 CTouchController::NowMs() const
{
    return uint64(ITimerClock::TicksToMs(m_clock->GetCounter(), m_clock->GetFrequency()));
}

void CTouchController::AddObserver(ITouchControllerObserver* observer)
{
    m_observers.push_back(observer);
}

void CTouchController::RemoveObserver(ITouchControllerObserver* observer)
{
    for (uint64 i = 0; i < m_observers.size(); ++i) {
        if (m_observers[i] != observer)
            continue;
        if (m_notifying > 0) {
            m_observers[i] = nullptr; // compacted when the outermost notification ends
            m_removedDuring = true;
        } else {
            m_observers.erase(m_observers.begin() + i);
        }
        break;
    }
    if (observer == m_firstObserver)
        m_firstObserver = nullptr;
}

void CTouchController::EndNotify()
{
    if (--m_notifying > 0 || !m_removedDuring)
        return;
    m_removedDuring = false;
    for (uint64 i = m_observers.size(); i-- > 0;) {
        if (!m_observers[i])
            m_observers.erase(m_observers.begin() + i);
    }
}

double CTouchController::Mm(TouchPoint v)
{
    return m_metric->PixelsToMillimeters(TruncLength(v));
}

bool CTouchController::MovedAtLeast(TouchPoint from, TouchPoint to, float mm)
{
    return Mm(Sub(to, from)) >= mm;
}

void CTouchController::OnTouchEvent(int32 type, uint64 id, int32 x, int32 y)
{
    if (m_stepDepth == 0 && !m_released.empty())
        m_released.clear(); // left by a timer step
    const uint64 now = ReadClock();
    const int64 key = int64(2 * id);
    const TouchPoint pos{x, y};
    TTable::iterator entry = m_pointers.end();
    if (type == kEventDown && !m_pointers.empty()) {
        // A nearby down soon after a finished gesture is taken by the retained pointer.
        TTable::iterator best = m_pointers.end();
        int32 bestDist = 0;
        for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it) {
            const TPtr& p = *it->second;
            if ((it->first & 1) == 0 || p.m_upTime == 0 || now - p.m_upTime > kRetainMs)
                continue;
            const int32 d = TruncLength(Sub(pos, p.m_downPos));
            if (best == m_pointers.end() || d < bestDist) {
                best = it;
                bestDist = d;
            }
        }
        if (best != m_pointers.end() && bestDist <= m_metric->MillimetersToPixels(10.0)) {
            TPtrRef p = std::move(best->second);
            m_pointers.erase(best);
            p->m_key = key;
            m_pointers.erase(key);
            entry = m_pointers.insert(key, p).first;
        }
    }
    if (type == kEventDown && entry == m_pointers.end()) {
        TPtrRef p = make_shared<TPtr>(this, key);
        if (!p)
            return;
        p->m_self = p;
        m_pointers.erase(key);
        entry = m_pointers.insert(key, p).first;
    }
    if (entry == m_pointers.end())
        entry = m_pointers.find(key);
    if (entry == m_pointers.end())
        return;
    CPtr& p = *entry->second;
    const int32 before = p.m_state;
    p.OnEvent(type, pos, now);
    if (p.m_state == before)
        return;
    BeginStep();
    Dispatch(type, p);
    EndStep();
}

void CTouchController::EndStep()
{
    if (--m_stepDepth == 0 && !m_released.empty())
        m_released.clear();
}

void CTouchController::Dispatch(int32 type, CPtr& p)
{
    int32 active = 0;
    for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it) {
        if ((it->first & 1) == 0)
            ++active;
    }
    if (type == kEventUp)
        --active;
    const int32 s = p.m_state;
    if (m_pointers.size() == 1 || (active == 1 && (TPtr::IsMoving(s) || TPtr::IsJustMoved(s)))) {
        NotifyOne(p);
    } else if (active > 1 || (active == 1 && type == kEventUp)) {
        // The two earliest fingers (by down time, key order among equals) form the pair.
        TPtr* firstTwo[2] = {nullptr, nullptr};
        for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it) {
            if ((it->first & 1) != 0)
                continue;
            TPtr* c = it->second.get();
            if (!firstTwo[0] || c->m_downTime < firstTwo[0]->m_downTime) {
                firstTwo[1] = firstTwo[0];
                firstTwo[0] = c;
            } else if (!firstTwo[1] || c->m_downTime < firstTwo[1]->m_downTime) {
                firstTwo[1] = c;
            }
        }
        TPtr* q = firstTwo[0] == &p   ? firstTwo[1]
                  : firstTwo[1] == &p ? firstTwo[0]
                                           : nullptr;
        if (q) {
            const int32 next = Classify(p, *q);
            if (next != m_twoFinger)
                TwoFingerStep(next, p, *q);
        }
    } else {
        TPtr* q = nullptr;
        for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it) {
            if (it->second.get() != &p)
                q = it->second.get(); // ascending keys: the last one is the highest
        }
        if (q)
            TwoFingerStep(0, p, *q);
    }
    AfterDispatch(p);
    switch (m_twoFinger) {
    case 4:
        m_twoFinger = 3;
        break;
    case 6:
        m_twoFinger = 5;
        break;
    case 7:
        m_twoFinger = 0;
        break;
    case 9:
        m_twoFinger = 8;
        break;
    case 11:
        m_twoFinger = 10;
        break;
    case 13:
        m_twoFinger = 12;
        break;
    default:
        break;
    }
}

void CTouchController::NotifyOne(const CPtr& c)
{
    const uint64 now = m_now;
    const uint64 n = c.m_samples.size();
    const TouchPoint scaled{DoubleToInt32(c.m_downPos.x / m_scale),
                            DoubleToInt32(c.m_downPos.y / m_scale)};
    switch (c.m_state) {
    case TPtr::kDown:
    case TPtr::kSecondDown:
        Notify([](ITouchControllerObserver* o) { o->OnPointerDown(); });
        break;
    case TPtr::kMoving:
    case TPtr::kMoved:
    case TPtr::kLongMoving:
    case TPtr::kLongMoved:
        if (now > m_twoFingerEnd + 100 && n >= 2) {
            const TouchPoint down = c.m_downPos, prev = c.m_samples[n - 2].Pos(),
                             last = c.m_samples[n - 1].Pos();
            Notify([&](ITouchControllerObserver* o) { o->OnMove(down, prev, last); });
        }
        break;
    case TPtr::kUpAfterMove:
    case TPtr::kUpAfterLongMove: {
        if (now <= m_twoFingerEnd + 300 || n == 0 || now - c.m_samples.back().time > 33)
            break;
        int32 dx = 0, dy = 0;
        const double speed = SwipeSpeed(c, now, 100, &dx, &dy);
        if (speed > 50.0)
            Notify([&](ITouchControllerObserver* o) { o->OnSwipe(dx, dy, speed); });
        break;
    }
    case TPtr::kLongDown:
        Notify([&](ITouchControllerObserver* o) { o->OnLongDown(scaled); });
        break;
    case TPtr::kDoubleTap:
        Notify([&](ITouchControllerObserver* o) { o->OnDoubleTouch(scaled); });
        break;
    case TPtr::kTap:
        Notify([&](ITouchControllerObserver* o) { o->OnTouch(scaled); });
        break;
    case TPtr::kSecondMoving:
    case TPtr::kSecondMoved:
    case TPtr::kHeldMoving:
    case TPtr::kHeldMoved:
        if (n >= 2) {
            const TouchPoint prev = c.m_samples[n - 2].Pos(), last = c.m_samples[n - 1].Pos();
            Notify([&](ITouchControllerObserver* o) { o->OnTouchMove(prev, last, last); });
        }
        break;
    default:
        break;
    }
}

double CTouchController::SwipeSpeed(const CPtr& c, uint64 now, uint64 window, int32* dx, int32* dy)
{
    *dx = 0;
    *dy = 0;
    const uint64 n = c.m_samples.size();
    if (n < 2)
        return 0.0;
    const CPtr::TSample& last = c.m_samples[n - 1];
    double speed = 0.0;
    int32 minX = last.x, maxX = last.x, minY = last.y, maxY = last.y;
    if (now - last.time <= window) {
        double path = 0.0;
        uint64 duration = 0;
        for (uint64 i = n - 1; i-- > 0;) {
            const CPtr::TSample& s = c.m_samples[i];
            if (i != n - 2 && s.time + window <= now)
                break;
            duration = last.time - s.time;
            path += TruncLength(Sub(c.m_samples[i + 1].Pos(), s.Pos()));
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
        }
        if (duration > 0)
            speed = m_metric->PixelsToMillimeters(DoubleToInt32(path)) / (double(duration) * 0.001);
    }
    uint64 from = 0;
    for (uint64 i = n - 1; i-- > 0;) {
        from = i;
        if (last.time - c.m_samples[i].time >= 200)
            break;
    }
    *dx = last.x - c.m_samples[from].x;
    *dy = last.y - c.m_samples[from].y;
    if (m_metric->PixelsToMillimeters(std::max(maxX - minX, maxY - minY)) < 5.0)
        speed = 0.0;
    return speed;
}

int32 CTouchController::Classify(const CPtr& p, const CPtr& q)
{
    if ((p.m_key & 1) != 0 || (q.m_key & 1) != 0)
        return 0;
    const int32 ps = p.m_state, qs = q.m_state;
    int32 c = 0;
    if (TPtr::IsPressed(ps))
        return TPtr::IsPressed(qs) ? 1 : TPtr::IsMoving(qs) ? 2 : 0;
    if (TPtr::IsMoving(ps))
        c = 3;
    else if (TPtr::IsJustMoved(ps))
        c = 4;
    else if (ps == 4 || ps == 8 || ps == 10 || ps == 14 || ps == 18)
        return 7;
    else
        return 0;
    if (TPtr::IsMoving(qs))
        c += 2;
    else if (!TPtr::IsPressed(qs))
        return 0;
    const bool both = c == 5 || c == 6;
    if (m_twoFinger == 8)
        return 9;
    if (m_twoFinger == 10)
        return m_reclassify && both ? ClassifyMotion(c, p, q) : 11;
    if (m_twoFinger == 12)
        return m_reclassify && both ? ClassifyMotion(c, p, q) : 13;
    return ClassifyMotion(c, p, q);
}

int32 CTouchController::ClassifyMotion(int32 c, const CPtr& p, const CPtr& q)
{
    const TouchPoint p0 = p.m_downPos, q0 = q.m_downPos;
    const TouchPoint pn = p.Newest();
    const TouchPoint qn = (c == 5 || c == 6) ? q.Newest() : q0;
    if (c == 3 || c == 4) {
        const double r = Mm(Sub(pn, q0)), r0 = Mm(Sub(p0, q0));
        const double t = AngleBetween(Sub(pn, q0), Sub(p0, q0));
        const double d = r - r0;
        if (d > -10 && d < 10 && r >= 10 && r0 >= 10 && t > 5) {
            m_reclassify = true;
            return 12;
        }
        if (std::fabs(d) > 10 && (r >= 10 || r0 >= 10) && t < 10) {
            m_reclassify = true;
            return 10;
        }
        return c;
    }
    const double d0 = Mm(Sub(q0, p0)), dn = Mm(Sub(qn, pn));
    const double mp = Mm(Sub(pn, p0)), mq = Mm(Sub(qn, q0));
    const double hp = Heading(Sub(pn, p0)), hq = Heading(Sub(qn, q0));
    const double rot = AngleBetween(Sub(q0, p0), Sub(qn, pn));
    const double dir = AngleBetween(Sub(q0, p0), Sub(pn, p0));
    const double dx = m_metric->PixelsToMillimeters(std::abs(p0.x - q0.x));
    const double dy = m_metric->PixelsToMillimeters(std::abs(p0.y - q0.y));
    const bool sideways = (Within(hp, -30, 30) && Within(hq, -30, 30)) ||
                          (Within(hp, 150, 210) && Within(hq, 150, 210));
    if ((mp > 0 || mq > 0) && sideways && dx > 4 && dx < 40 && dy < 30) {
        m_reclassify = false;
        return 8;
    }
    if ((mp > 2 || mq > 2) && rot < 15 && (dir >= 135 || dir < 45) &&
        (dn < 0.95 * d0 || dn > 1.05 * d0)) {
        m_reclassify = false;
        return 10;
    }
    const bool inFirst = hp >= -30 && hp <= 30, inFirstQ = hq >= -30 && hq <= 30;
    const bool inSecond = hp >= 150 && hp <= 210, inSecondQ = hq >= 150 && hq <= 210;
    if ((rot < 5 && ((!inFirst && !inFirstQ) || (!inSecond && !inSecondQ))) ||
        (rot > 5 && dir >= 45 && dir < 135)) {
        m_reclassify = false;
        return 12;
    }
    return c;
}

} // namespace zp
