// Platform start-up and shut-down. The steps run in a fixed order; each later service adds its
// own step at its place in that order.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/SystemLogger.h"
#include "Platform/Internet/AsyncCall.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Math/ImageKernels.h"
#include "Platform/PCRE/PcreCppBase.h"
#include "Platform/SQL/SQLBase.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/OpenFileRegistry.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"
#include "Graphics/CVG/CVGStartup.h"
#include "Utils/PlatformInternal.h"
#include "Utils/ThreadRegistry.h"

#include <curl/curl.h>

#include <cstdlib>
#include <new>

namespace zp {

namespace {

constexpr uint32 kMainThreadBuffer = 524288; // the main thread's scratch buffer from the start

} // namespace

// A call of a pure virtual function is fatal: reported at the fatal level, then abort.
[[noreturn]] void PureVirtualCallHandler()
{
    ZP_LOG(Log::Fatal, "<%s><%s> Pure virtual function call !", "Platform",
           "PureVirtualCallHandler");
    std::abort();
}

// Start-up order. Services that are not built yet have their place marked "(slot: ...)"; each
// comes in exactly there, and its teardown at the matching place of Shutdown.
bool Platform::Init(bool counted)
{
    // A second call changes nothing; counted calls only count.
    if (s_instance) {
        if (counted)
            ++PlatformInternal::s_nesting;
        return true;
    }
    // The instance record comes from the C heap, every member null.
    void* record = std::malloc(sizeof(Platform));
    if (!record)
        return false;
    Platform* instance = new (record) Platform();
    // The per-thread slot, made once per process and kept: a thread may still hold a context of
    // an earlier platform that it must be able to free. Its destructor detaches the context of
    // a thread that ends.
    if (!PlatformInternal::s_slot.m_valid &&
        !os::TlsAlloc(PlatformInternal::s_slot, &PlatformInternal::AtThreadExit)) {
        instance->~Platform();
        std::free(record);
        return false;
    }
    instance->m_generation = ++PlatformInternal::s_lastGeneration;
    // The calling thread is the first main thread; the instance is published from here on, so a
    // later failure leaves a half-built platform that Shutdown can still take down.
    instance->m_mainThreadId = GetCurrentThreadId();
    s_instance = instance;
    // The main thread's context (in no registry), before the memory manager exists.
    if (!AttachThread(instance, true, false))
        return false;
    // The memory manager, from the C heap: it cannot come from itself.
    void* mgr = std::malloc(sizeof(MemMgr));
    if (!mgr)
        return false;
    instance->m_memMgr = new (mgr) MemMgr();
    instance->m_memMgr->Init(0);
    MemMgr::SetInstance(instance->m_memMgr);
    // The main thread's scratch buffer starts at 512 KiB (what vector drawing needs).
    if (!EnsureThreadBuffer(kMainThreadBuffer))
        return false;
    instance->m_openFiles = new OpenFileRegistry();
    if (!instance->m_openFiles)
        return false;
    instance->m_system = new System();
    if (!instance->m_system || !instance->m_system->Init())
        return false;
    instance->m_logger = new SystemLogger();
    if (!instance->m_logger)
        return false;
    // 11. The block allocator manager: 65536-byte blocks, no static buffer, no limit.
    instance->m_blockAllocMgr = new BlockAllocMgr(nullptr, 0, 65536, 0);
    if (!instance->m_blockAllocMgr)
        return false;
    // 12. The thick-line work area, then the vector-image renderer (installed for the core);
    // either initialisation failing ends the start-up.
    if (!StartVectorGraphics(instance->m_vectorDrawState, instance->m_vectorRenderer))
        return false;
    // 13. The main timer manager without a base timer (it runs from GetTimerService(true) on);
    // the background timer is made on its first request.
    if (!ThreadServices::CreateMainTimer())
        return false;
    // The sixteen user slots start cleared (the record was value-initialised), and
    // PureVirtualCallHandler is in place through __cxa_pure_virtual below.
    // 15. The regular-expression wrapper: PCRE's allocation hooks go to the memory manager.
    PcreCppBase::PcreLibInit();
    // 16. libcurl's global state, with all its features; its answer is not needed here (a
    // transfer that cannot start reports on its own).
    curl_global_init(CURL_GLOBAL_ALL);
    // 17. The HTTP connection pool: 5 engines at most, limits (5, 2, 20).
    instance->m_httpPool = new HTTPConnectionPool(5);
    if (!instance->m_httpPool)
        return false;
    RestoreHttpLimits();
    instance->m_ownedThreads = new ThreadRegistry(true);
    instance->m_explicitThreads = new ThreadRegistry(false);
    if (!instance->m_ownedThreads || !instance->m_explicitThreads)
        return false;
    // 19. The global thread pool: 5 workers, all of which must start.
    if (!ThreadServices::CreateGlobalPool())
        return false;
    // 20. SQLite with the pooled heap (a failed set-up shows in later opens), then the image
    // kernel table (nothing to undo at shutdown).
    SQLInitLib(true);
    InstallImageKernels();
    if (counted)
        PlatformInternal::s_nesting = 1;
    return true;
}

void Platform::Shutdown(bool counted)
{
    // Only the last counted call tears down; an uncounted one always does.
    if (counted && --PlatformInternal::s_nesting != 0)
        return;
    // One-shot calls still running get a bounded wait before any service they use goes.
    AsyncCall::WaitForRunningCalls(10000);
    // The regular-expression wrapper and SQLite are cleaned up also without an instance.
    PcreCppBase::PcreLibDone();
    SQLDestroyLib();
    Platform* instance = s_instance;
    if (!instance)
        return;
    // The owning registry deletes the contexts it holds (not the caller's own); the explicit
    // one deletes none.
    delete instance->m_ownedThreads;
    instance->m_ownedThreads = nullptr;
    delete instance->m_explicitThreads;
    instance->m_explicitThreads = nullptr;
    if (instance->m_external)
        instance->m_external->Release();
    instance->m_external = nullptr;
    // The global thread pool ends its workers before anything they use goes away.
    ThreadServices::DestroyGlobalPool();
    delete instance->m_httpPool;
    instance->m_httpPool = nullptr;
    curl_global_cleanup();
    // 7. The thick-line work area's buffers and the work area, then the renderer (withdrawn
    // from the core first); each only when it exists.
    StopVectorGraphics(instance->m_vectorDrawState, instance->m_vectorRenderer);
    // Files still registered are not touched.
    delete instance->m_openFiles;
    instance->m_openFiles = nullptr;
    // The block allocator's trimming timer lives on the background timer: it goes first. Then
    // the main timer, and the background timer when it was made.
    if (instance->m_blockAllocMgr)
        instance->m_blockAllocMgr->DisableAutoTruncate();
    ThreadServices::DestroyTimers();
    // 9. The block allocator manager (it reports blocks still lent as leaks).
    delete instance->m_blockAllocMgr;
    instance->m_blockAllocMgr = nullptr;
    // The main thread's context when another thread shuts down (emptied; the main thread frees
    // it when it next meets it); the caller's own buffer and thread object (its context goes
    // last, below).
    ThreadContext* own = GetThreadContext(false);
    if (PlatformInternal::s_mainContext && PlatformInternal::s_mainContext != own)
        PlatformInternal::Orphan(PlatformInternal::s_mainContext);
    if (own) {
        own->m_scratch.Resize(0);
        own->m_threadObject.reset();
    }
    if (instance->m_system) {
        instance->m_system->Cleanup();
        delete instance->m_system;
        instance->m_system = nullptr;
    }
    // By now only the system log and its hook should be allocated: the rest is leaks.
    if (instance->m_memMgr)
        instance->m_memMgr->Report(true);
    delete instance->m_logger; // its hook goes with it
    instance->m_logger = nullptr;
    DetachThread();
    // The memory manager and the record go back to the C heap. The manager is unpublished first
    // so that any later release takes the orphan path.
    MemMgr* mgr = instance->m_memMgr;
    instance->m_memMgr = nullptr;
    MemMgr::SetInstance(nullptr);
    if (mgr) {
        mgr->~MemMgr();
        std::free(mgr);
    }
    s_instance = nullptr;
    PlatformInternal::s_mainContext = nullptr;
    instance->~Platform();
    std::free(instance);
}

} // namespace zp

// The C++ runtime calls this for a pure virtual call; ours reports it before aborting.
extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    zp::PureVirtualCallHandler();
}
