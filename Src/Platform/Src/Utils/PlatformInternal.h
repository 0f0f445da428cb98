#pragma once

// Process-wide state beside the platform instance and the context helpers shared by the
// platform's sources.

#include "OS/ThreadOS.h"
#include "Platform/Utils/Platform.h"

namespace zp {

struct PlatformInternal
{
    static os::TlsSlot s_slot;           // the per-thread context slot (made once, never freed)
    static ThreadContext* s_mainContext; // the context Init created
    static int32 s_nesting;              // counted Init calls minus counted Shutdown calls

    static uint64 s_lastGeneration; // the generation given to the latest instance

    // True while the context belongs to the running platform.
    static bool IsCurrent(const ThreadContext* context);
    // The calling thread's context of the running platform; a stale one is freed on the way.
    static ThreadContext* CurrentContext();
    // Frees a context and what it holds (thread object, scratch buffer); no callback, no registry.
    static void DeleteContext(ThreadContext* context);
    // Empties another thread's context at Shutdown (thread object, scratch buffer) and marks it
    // stale; the memory stays for its thread, whose slot still points at it.
    static void Orphan(ThreadContext* context);
    // Detaches the calling thread's context: host callback, registries, then DeleteContext; the
    // slot is cleared last so that a platform call made meanwhile finds the context.
    static void Detach(ThreadContext* context);
    // The slot's destructor, run when a thread ends with a context still attached.
    static void AtThreadExit(void* context);
};

} // namespace zp
