#include "OS/OsQtTimer.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

namespace zp::os {

namespace {

// One per thread that has timers; deleted on its own thread when its last timer goes.
class TimerHost : public QObject
{
public:
    QHash<int, ISysTimerBackend::Callback> m_callbacks;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        auto it = m_callbacks.constFind(event->timerId());
        if (it != m_callbacks.constEnd())
            (*it)(static_cast<uint32>(event->timerId()));
    }
};

thread_local TimerHost* t_host = nullptr;

class QtBackend : public ISysTimerBackend
{
public:
    uint32 SetTimer(uint32 intervalMs, Callback callback) override
    {
        if (!QAbstractEventDispatcher::instance(QThread::currentThread()))
            return 0; // no event loop on this thread: nothing would ever tick
        if (!t_host)
            t_host = new TimerHost;
        int id = t_host->startTimer(
            static_cast<int>(intervalMs > 0x7FFFFFFF ? 0x7FFFFFFF : intervalMs), Qt::PreciseTimer);
        if (id <= 0) {
            DropIfIdle();
            return 0;
        }
        t_host->m_callbacks.insert(id, callback);
        QMutexLocker lock(&m_mutex);
        m_hosts.insert(id, t_host);
        return static_cast<uint32>(id);
    }

    void KillTimer(uint32 id) override
    {
        TimerHost* host = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            host = m_hosts.take(static_cast<int>(id));
        }
        if (!host)
            return;
        if (host == t_host) {
            Kill(id);
            return;
        }
        // Qt timers are stopped on their own thread.
        QMetaObject::invokeMethod(
            host, [id] { Kill(id); }, Qt::QueuedConnection);
    }

private:
    static void Kill(uint32 id)
    {
        if (!t_host)
            return;
        t_host->killTimer(static_cast<int>(id));
        t_host->m_callbacks.remove(static_cast<int>(id));
        DropIfIdle();
    }

    static void DropIfIdle()
    {
        if (t_host && t_host->m_callbacks.isEmpty()) {
            t_host->deleteLater();
            t_host = nullptr;
        }
    }

    QMutex m_mutex;
    QHash<int, TimerHost*> m_hosts;
};

} // namespace

ISysTimerBackend* QtSysTimerBackend()
{
    static QtBackend backend;
    return &backend;
}

} // namespace zp::os
