#pragma once

// Our own thread, semaphore and clock services over POSIX, for the thread, semaphore, timer and
// pool classes of the core. Times are milliseconds unless a name says otherwise; every wait with a
// limit is measured on CLOCK_MONOTONIC, so changing the wall clock never shortens or lengthens it.
//
// Threads: every function may be called from any thread.

#include "Platform/Types.h"

#include <pthread.h>
#include <semaphore.h>

namespace zp::os {

// ---- Clock -------------------------------------------------------------------------------------

// Monotonic counter in nanoseconds since an unspecified start; never goes back.
int64 MonotonicCounter();
// Ticks of MonotonicCounter per second.
constexpr int64 kMonotonicFrequency = 1000000000;

// ---- Threads -----------------------------------------------------------------------------------

using ThreadRoutine = void* (*)(void*);

// Creates a joinable thread running routine(arg). stackSize 0 takes the default. On failure
// answers false and puts the system error into error.
bool CreateThread(pthread_t& thread, uint32 stackSize, ThreadRoutine routine, void* arg,
                  int32& error);
// Waits for a joinable thread to end; timeoutMs < 0 waits without limit. True when it ended (the
// handle is then spent), false on time-out or when the handle is the calling thread.
bool JoinThread(pthread_t thread, int32 timeoutMs);
void DetachThread(pthread_t thread);

// Kernel id of the calling thread (unique among live threads; Linux reuses ids afterwards).
uint32 CurrentThreadId();
uint32 CurrentProcessId();

// Best-effort scheduling weight of a thread given by kernel id: a nice value (-20..19). False when
// the system refuses (e.g. raising priority without the right); the caller carries on.
bool SetThreadNice(uint32 threadId, int32 nice);

void SleepMs(uint32 ms);
// Gives up the rest of the time slice.
void Yield();

// Calls visit(threadId, context) for every thread of this process until it answers false. False
// when the list of threads cannot be read.
bool EnumProcessThreads(bool (*visit)(uint32 threadId, void* context), void* context);

// ---- Semaphore ---------------------------------------------------------------------------------

// A process-private counting semaphore (maximum 0x7FFFFFFF). SemOpen answers 0 or the system error.
int32 SemOpen(sem_t& sem, uint32 initialCount);
void SemClose(sem_t& sem);
// False when the count would pass the maximum.
bool SemPost(sem_t& sem);
// Takes one count; timeoutMs < 0 waits without limit, 0 only tries. True when taken.
bool SemWait(sem_t& sem, int64 timeoutMs);

} // namespace zp::os
