#pragma once

// COperationScheduler: the SDK's one tev::IOperationScheduler. Each scheduling records one entry
// (the run's pool session, none for a main-thread run, and the operation's address) before the
// run is posted; the run removes its own entry when it ends, Cancel removes the entries it
// dropped. An operation scheduled twice has two entries.
//
// Threads: Schedule, ScheduleAsync and Cancel from any thread; m_lock guards m_entries only and is
// never held while calling into the pool, the timer manager or a listener. The destructor (main
// thread, SDK shut-down) drops every pending run and waits for the runs under way on the pool.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/ThreadSync.h"

#include "tev/IOperationScheduler.h"

namespace tevImpl {

class COperationScheduler : public tev::IOperationScheduler, public zp::zpAlloc
{
public:
    COperationScheduler() = default;
    ~COperationScheduler() override;
    COperationScheduler(const COperationScheduler&) = delete;
    COperationScheduler& operator=(const COperationScheduler&) = delete;

    int32_t Schedule(int32_t delayMs, const std::weak_ptr<tev::IScheduledOp>& op,
                     const tev::Listener<tev::IProgressListener>& listener,
                     bool keepAlive) override;
    int32_t ScheduleAsync(const std::weak_ptr<tev::IScheduledOp>& op,
                          const tev::Listener<tev::IProgressListener>& listener,
                          bool keepAlive) override;
    void Cancel(tev::IScheduledOp* op) override;

    // Pending runs (for tests and diagnostics).
    zp::uint32 GetEntryCount();

    struct TEntry
    {
        zp::ThreadsPool::TSessionPtr session; // empty for a main-thread run
        tev::IScheduledOp* op = nullptr;      // compared by identity only
        zp::uint64 serial = 0;                // this run's own identity
    };

    // Removes the oldest entry of op; none (or a null op): nothing.
    void RemoveEntry(tev::IScheduledOp* op);
    // Removes the entry of one run; none: nothing.
    void RemoveRun(zp::uint64 serial);

private:
    class TRun;

    // Records a new entry; its serial, 0 when the queue could not grow.
    zp::uint64 AddEntry(tev::IScheduledOp* op);

    zp::deque<TEntry> m_entries;
    zp::ThreadSync m_lock;
    zp::uint64 m_nextSerial = 1; // under m_lock
};

} // namespace tevImpl
