#pragma once

// tev::IOperationScheduler: runs a client's piece of work (IScheduledOp) later on the main thread
// or on the engine's thread pool, and reports its start and completion (code 0) to a progress
// listener on the main thread. The SDK owns the one scheduler; any thread may call it.

#include "tev/IProgressListener.h"
#include "tev/Listener.h"

#include <cstdint>
#include <memory>

namespace tev {

class IScheduledOp
{
public:
    virtual ~IScheduledOp() = default;
    // The client's work; on the main thread (Schedule) or a pool thread (ScheduleAsync).
    virtual void Execute() = 0;
};

class IOperationScheduler
{
public:
    virtual ~IOperationScheduler() = default;
    // Runs op on the main thread after at least delayMs milliseconds (never inside this call).
    // keepAlive holds op until it has run or was cancelled. 0, or -15 when op no longer exists.
    virtual int32_t Schedule(int32_t delayMs, const std::weak_ptr<IScheduledOp>& op,
                             const Listener<IProgressListener>& listener, bool keepAlive) = 0;
    // Runs op on a thread of the engine's pool. 0, -15 when op no longer exists, or the failure
    // of the pool (the listener then completes with it).
    virtual int32_t ScheduleAsync(const std::weak_ptr<IScheduledOp>& op,
                                  const Listener<IProgressListener>& listener, bool keepAlive) = 0;
    // Drops the pending run of op; its listener hears nothing.
    virtual void Cancel(IScheduledOp* op) = 0;
};

} // namespace tev
