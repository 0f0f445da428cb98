#include "Engine/ApiImpl/OperationSchedulerImpl.h"

#include "Engine/ApiImpl/PostToMain.h"
#include "Engine/ApiImpl/SafeProgressListener.h"

#include "Platform/Threads/EmulTimer.h"

#include "tev/Result.h"

namespace tevImpl {

// One scheduled run: start, the client's work while the operation lives, completion with 0,
// then its entry goes. Runs at most once.
class COperationScheduler::TRun : public zp::zpAlloc
{
public:
    TRun(COperationScheduler* owner, const std::weak_ptr<tev::IScheduledOp>& op,
         const std::shared_ptr<tev::IScheduledOp>& strong,
         const tev::Listener<tev::IProgressListener>& listener)
        : m_owner(owner), m_op(op), m_strong(strong), m_address(strong.get()),
          m_listener(listener)
    {
    }

    void Run()
    {
        m_listener.NotifyStart(false);
        if (std::shared_ptr<tev::IScheduledOp> op = m_op.lock())
            op->Execute();
        m_listener.NotifyComplete(tev::KNoError, tev::String());
        m_strong.reset();
        m_owner->RemoveRun(m_serial);
    }

    // A run that could not be posted: its listener completes with the failure.
    void Fail(zp::int32 code)
    {
        m_listener.NotifyComplete(code, tev::String());
        m_strong.reset();
    }

    COperationScheduler* m_owner;
    std::weak_ptr<tev::IScheduledOp> m_op;
    std::shared_ptr<tev::IScheduledOp> m_strong; // only with keepAlive
    tev::IScheduledOp* m_address;
    SafeProgressListener m_listener;
    zp::uint64 m_serial = 0;
};

COperationScheduler::~COperationScheduler()
{
    zp::deque<TEntry> pending;
    {
        zp::ScopedLock lock(m_lock);
        pending.swap(m_entries);
    }
    zp::ThreadsPool* pool = zp::Platform::GetThreadsPool();
    for (const TEntry& entry : pending) {
        if (entry.session) {
            // Removes a queued run, waits for one under way (which finds no entry to remove).
            if (pool)
                pool->Cancel(entry.session);
        } else {
            zp::CancelTimersOf(entry.op);
        }
    }
}

zp::uint64 COperationScheduler::AddEntry(tev::IScheduledOp* op)
{
    zp::ScopedLock lock(m_lock);
    TEntry entry;
    entry.op = op;
    entry.serial = m_nextSerial++;
    if (!m_entries.push_back(entry)) {
        m_entries.clear_alloc_failed();
        return 0;
    }
    return entry.serial;
}

int32_t COperationScheduler::Schedule(int32_t delayMs, const std::weak_ptr<tev::IScheduledOp>& op,
                                      const tev::Listener<tev::IProgressListener>& listener,
                                      bool keepAlive)
{
    std::shared_ptr<tev::IScheduledOp> strong = op.lock();
    if (!strong)
        return tev::KInvalidInput;
    zp::shared_ptr<TRun> run = zp::make_shared<TRun>(
        this, op, keepAlive ? strong : std::shared_ptr<tev::IScheduledOp>(), listener);
    if (!run)
        return tev::KNoMemory;
    run->m_address = strong.get();
    run->m_serial = AddEntry(strong.get());
    if (!run->m_serial) {
        run->Fail(tev::KNoMemory);
        return tev::KNoMemory;
    }
    zp::uint64 serial = run->m_serial;
    bool posted = PostToMainThread(TEV_HERE, delayMs,
                                   zp::procedure<void>([run] { run->Run(); }), strong.get());
    if (!posted) {
        RemoveRun(serial);
        run->Fail(tev::KGeneral);
        return tev::KGeneral;
    }
    return tev::KNoError;
}

int32_t COperationScheduler::ScheduleAsync(const std::weak_ptr<tev::IScheduledOp>& op,
                                           const tev::Listener<tev::IProgressListener>& listener,
                                           bool keepAlive)
{
    std::shared_ptr<tev::IScheduledOp> strong = op.lock();
    if (!strong)
        return tev::KInvalidInput;
    zp::shared_ptr<TRun> run = zp::make_shared<TRun>(
        this, op, keepAlive ? strong : std::shared_ptr<tev::IScheduledOp>(), listener);
    if (!run)
        return tev::KNoMemory;
    run->m_address = strong.get();
    run->m_serial = AddEntry(strong.get());
    if (!run->m_serial) {
        run->Fail(tev::KNoMemory);
        return tev::KNoMemory;
    }
    zp::uint64 serial = run->m_serial;
    zp::ThreadsPool* pool = zp::Platform::GetThreadsPool();
    zp::ThreadsPool::TSessionPtr session;
    if (pool)
        session = pool->Execute(zp::procedure<void>([run] { run->Run(); }));
    if (!session) {
        RemoveRun(serial);
        run->Fail(tev::KGeneral);
        return tev::KGeneral;
    }
    // The run may be over already; then its entry is gone and nothing is recorded.
    zp::ScopedLock lock(m_lock);
    for (TEntry& entry : m_entries) {
        if (entry.serial == serial) {
            entry.session = session;
            break;
        }
    }
    return tev::KNoError;
}

void COperationScheduler::Cancel(tev::IScheduledOp* op)
{
    if (!op)
        return;
    zp::ThreadsPool::TSessionPtr session;
    zp::uint64 serial = 0;
    {
        zp::ScopedLock lock(m_lock);
        for (const TEntry& entry : m_entries) {
            if (entry.op == op) {
                session = entry.session;
                serial = entry.serial;
                break;
            }
        }
    }
    if (!serial)
        return;
    if (session) {
        if (zp::ThreadsPool* pool = zp::Platform::GetThreadsPool())
            pool->Cancel(session);
        RemoveRun(serial);
        return;
    }
    // Cancelling by owner drops every pending main-thread run of op, so all their entries go.
    zp::CancelTimersOf(op);
    zp::ScopedLock lock(m_lock);
    for (zp::uint64 i = 0; i < m_entries.size();) {
        if (m_entries[i].op == op && !m_entries[i].session)
            m_entries.erase(m_entries.begin() + i);
        else
            ++i;
    }
}

void COperationScheduler::RemoveEntry(tev::IScheduledOp* op)
{
    if (!op)
        return;
    zp::ScopedLock lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->op == op) {
            m_entries.erase(it);
            return;
        }
    }
}

void COperationScheduler::RemoveRun(zp::uint64 serial)
{
    zp::ScopedLock lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->serial == serial) {
            m_entries.erase(it);
            return;
        }
    }
}

zp::uint32 COperationScheduler::GetEntryCount()
{
    zp::ScopedLock lock(m_lock);
    return static_cast<zp::uint32>(m_entries.size());
}

} // namespace tevImpl
