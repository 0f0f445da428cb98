#pragma once

// ProgressListenerTemplate: how every asynchronous operation reports to its client's
// IProgressListener. The listener is called only on the main thread (directly when the
// notification is issued there, else through a procedure posted to it), completion is delivered
// once per run, progress is throttled to the listener's interval (0 and 100 always pass), and a
// listener that is gone is never called.
//
// Each posted notification owns a copy of the holder (a keep-alive reference keeps the listener
// alive until it has run) and carries the listener's address as owner, so CancelTimersOf on a
// listener drops its queued notifications.
//
// Threads: the notifications of one template are issued by one thread at a time (the owning
// operation serialises them); the template takes no lock. Throttling measures time on a monotonic
// clock (ProgressClock).

#include "Engine/ApiImpl/PostToMain.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Threads/TimerClock.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include "tev/IProgressListener.h"
#include "tev/Listener.h"

#include <cstdint>
#include <utility>

namespace zp {

// The core's listener holder: a plain pointer the client keeps alive, or a core weak reference.
template <class T> struct Listener
{
    Listener() = default;
    Listener(T* listener) : m_pListener(listener) {}
    Listener(const shared_ptr<T>& listener) : m_wpListener(listener) {}

    struct Resolved
    {
        shared_ptr<T> hold;
        T* listener = nullptr;
        T* operator->() const { return listener; }
        explicit operator bool() const { return listener != nullptr; }
    };
    Resolved Resolve() const
    {
        Resolved r;
        r.hold = m_wpListener.Lock();
        r.listener = r.hold ? r.hold.get() : m_pListener;
        return r;
    }
    bool IsLive() const { return m_pListener || !m_wpListener.expired(); }
    const void* Address() const
    {
        if (shared_ptr<T> strong = m_wpListener.Lock())
            return strong.get();
        return m_pListener;
    }

    T* m_pListener = nullptr;
    weak_ptr<T> m_wpListener;
};

} // namespace zp

namespace tevImpl {

// The clock progress throttling reads; the monotonic system clock unless a test set another.
zp::ITimerClock* ProgressClock();
void SetProgressClock(zp::ITimerClock* clock); // none: back to the system clock

template <class L> struct ProgressListenerName;
template <> struct ProgressListenerName<tev::Listener<tev::IProgressListener>>
{
    static constexpr const char* kNotifyComplete =
        "tevImpl::ProgressListenerTemplate<class tev::Listener<class tev::IProgressListener> "
        ">::NotifyComplete";
};
template <> struct ProgressListenerName<zp::Listener<tev::IProgressListener>>
{
    static constexpr const char* kNotifyComplete =
        "tevImpl::ProgressListenerTemplate<class zp::Listener<class tev::IProgressListener> "
        ">::NotifyComplete";
};

template <class L> class ProgressListenerTemplate
{
public:
    enum EState : zp::int32 { Idle = 0, Started = 1, Finished = 2 };

    ProgressListenerTemplate() = default;
    explicit ProgressListenerTemplate(const L& listener) : m_listener(listener) {}
    ProgressListenerTemplate(const ProgressListenerTemplate&) = default;
    ProgressListenerTemplate& operator=(const ProgressListenerTemplate&) = default;
    ProgressListenerTemplate(ProgressListenerTemplate&& other) noexcept
        : m_listener(std::move(other.m_listener)), m_state(other.m_state),
          m_lastProgress(other.m_lastProgress), m_lastProgressMs(other.m_lastProgressMs)
    {
        other.m_listener = L();
    }

    // Idle or Finished -> Started; ignored while Started.
    void NotifyStart(bool hasProgress, bool forcePost = false)
    {
        if (m_state == Started)
            return;
        m_state = Started;
        Deliver(forcePost, [hasProgress](tev::IProgressListener& l) { l.NotifyStart(hasProgress); });
    }

    // Dropped when finished, when equal to the last value sent, or when the listener's interval
    // has not passed since it (0 and 100 always pass). Moves Idle to Started.
    void NotifyProgress(zp::int32 progress, bool forcePost = false)
    {
        if (m_state == Finished || progress == m_lastProgress)
            return;
        zp::int64 now = NowMs();
        bool due = m_lastProgressMs == kNever ||
                   now - m_lastProgressMs >= static_cast<zp::int64>(GetNotifyInterval());
        if (!due && progress != 0 && progress != 100)
            return;
        m_lastProgressMs = NowMs();
        m_lastProgress = progress;
        m_state = Started;
        Deliver(forcePost, [progress](tev::IProgressListener& l) { l.NotifyProgress(progress); });
    }

    void NotifyStatus(zp::int32 status, bool forcePost = false)
    {
        if (m_state == Finished)
            return;
        Deliver(forcePost, [status](tev::IProgressListener& l) { l.NotifyStatusChanged(status); });
    }

    // Delivered once per run; a second completion only logs.
    void NotifyComplete(zp::int32 code, const tev::String& hint, bool forcePost = false)
    {
        if (m_state == Finished) {
            ZP_LOG(zp::Log::Info,
                   "<%s><%s> Listener's state = Finished. Complete notifier won't be called.",
                   "SDK", ProgressListenerName<L>::kNotifyComplete);
            return;
        }
        m_state = Finished;
        tev::String text(hint);
        Deliver(forcePost,
                [code, text](tev::IProgressListener& l) { l.NotifyComplete(code, text); });
    }

    // The listener's progress interval in ms; 200 when the holder resolves to none.
    zp::int32 GetNotifyInterval() const
    {
        auto resolved = m_listener.Resolve();
        return resolved ? resolved->GetNotifyProgressInterval() : 200;
    }
    // The resolved listener's address (the owner of posted notifications); null when none.
    const void* GetListener() const { return m_listener.Address(); }

    zp::int32 GetState() const { return m_state; }
    const L& GetHolder() const { return m_listener; }

private:
    static constexpr zp::int64 kNever = INT64_MIN;

    static zp::int64 NowMs()
    {
        zp::ITimerClock* clock = ProgressClock();
        return zp::ITimerClock::TicksToMs(clock->GetCounter(), clock->GetFrequency());
    }

    template <class Call> void Deliver(bool forcePost, Call call)
    {
        if (!forcePost && zp::Platform::IsMainThread()) {
            if (auto resolved = m_listener.Resolve())
                call(*resolved.listener);
            return;
        }
        if (!m_listener.IsLive())
            return;
        L holder = m_listener;
        PostToMainThread(
            TEV_HERE, 0,
            zp::procedure<void>([holder, call] {
                if (auto resolved = holder.Resolve())
                    call(*resolved.listener);
            }),
            GetListener());
    }

    L m_listener;
    zp::int32 m_state = Idle;
    zp::int32 m_lastProgress = 0;
    zp::int64 m_lastProgressMs = kNever; // monotonic ms of the last progress sent
};

using SafeProgressListener = ProgressListenerTemplate<tev::Listener<tev::IProgressListener>>;
using CoreProgressListener = ProgressListenerTemplate<zp::Listener<tev::IProgressListener>>;

} // namespace tevImpl
