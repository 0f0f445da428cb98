#pragma once

// The platform's timer managers and global thread pool: created and destroyed by the platform's
// start-up and shut-down, reached from everywhere through these accessors.
//
//   main manager        created stopped at start-up; started at a 5 ms tick on the host's timer
//                       service when the host offers one, else on a system timer of the
//                       starting thread
//   background manager  created on first request over a thread timer of its own, 50 ms
//   global pool         5 workers at priority level 2, started at start-up
//
// Threads: Create*/Destroy* on the platform's start-up thread while nothing else runs in the
// core; the accessors from any thread.

#include "Platform/Types.h"

namespace zp {

class MultiTimer;
class ThreadsPool;

class ThreadServices
{
public:
    // Start-up steps: the main manager (stopped); the global pool with its 5 workers (false
    // unless all 5 start). Each does nothing when its object exists.
    static bool CreateMainTimer();
    static bool CreateGlobalPool();
    // Shut-down steps: stop and destroy the global pool; destroy the main and background
    // managers. Each does nothing when its objects are gone.
    static void DestroyGlobalPool();
    static void DestroyTimers();

    // The main manager; with start, a stopped one is first started (5 ms; host-driven when the
    // host's callbacks are installed and it can provide a timer).
    static MultiTimer* GetTimerService(bool start);
    // Restarts the main manager with intervalMs (5 when 0); on the host's timer when host
    // callbacks exist. False without the manager.
    static bool StartTimerService(uint32 intervalMs);
    static void StopTimerService();
    // The background manager, created on first call; with start, a stopped one is started at 50 ms.
    static MultiTimer* GetBackgroundTimer(bool start);
    static ThreadsPool* GetThreadsPool();
};

} // namespace zp
