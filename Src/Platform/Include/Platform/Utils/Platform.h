#pragma once

// The process-wide platform object and the per-thread context.
//
// One instance per process, built by Platform::Init and torn down by Platform::Shutdown (both on
// the thread that starts the SDK, while no other thread works in the core). Every thread that
// touches the core gets a context in one thread-local slot: a scratch buffer, the last-error
// record, the selected block allocator and one shared thread object. A context is touched only by
// its own thread (except by Shutdown and DumpPlatformContext). When a thread ends, its context is
// detached by the slot's destructor. Contexts of threads still running at Shutdown are emptied
// there and left stale; their thread frees a stale context when it next meets it (its next
// platform call, DetachThread or its end) without touching any platform.

#include "Platform/STL/HeapBuffer.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class MemMgr;
class System;
class SystemLogger;
class BlockAllocMgr;
class MultiTimer;
class HTTPConnectionPool;
class ThreadsPool;
struct TThickLineData;
class VectorImageRenderer;
class Platform;
class ThreadRegistry;
struct PlatformInternal;
struct OpenFileRegistry;
class StringA;
class BinFile;
class Time;
struct TLanguageCode;
class CurlShareData;

// The thread's last-error record, written by System::SetLastError.
struct ErrorInfo
{
    static constexpr int32 kFileMax = 260;    // characters kept of the source file
    static constexpr int32 kDetailsMax = 128; // characters kept of the details

    int32 m_category = 0;
    int32 m_sysCode = 0;
    int32 m_line = 0;
    char m_file[kFileMax + 1] = {};
    char m_details[kDetailsMax + 1] = {};
};

// Borrow flags of the scratch buffer that a borrower keeps until it gives the part back:
// 1 first half, 2 second half, 3 whole buffer, 0 nothing (refused).
class ThreadBufferLock
{
public:
    ThreadBufferLock() = default;
    ThreadBufferLock(const ThreadBufferLock&) = delete;
    ThreadBufferLock& operator=(const ThreadBufferLock&) = delete;

    // Exchanges the two flag words (moves a borrow between scopes).
    void Swap(ThreadBufferLock& other)
    {
        uint32 t = m_flags;
        m_flags = other.m_flags;
        other.m_flags = t;
    }
    uint32 GetFlags() const { return m_flags; }

private:
    friend class Platform;
    uint32 m_flags = 0;
};

// The one shared object a thread may park in its context.
using ThreadObjectPtr = shared_ptr<void>;

struct ThreadContext
{
    Platform* m_platform = nullptr;
    uint64 m_generation = 0; // of the platform that created it; 0 once that platform is gone
    uint32 m_threadId = 0;
    ErrorInfo m_lastError;
    HeapBuffer m_scratch;     // only grows; freed with the context
    uint32 m_borrowFlags = 0; // bit 0 first half lent, bit 1 second half lent
    // BlockAllocMgr::PAllocator* selected on this thread (null unless a selector is active);
    // kept untyped here because the block allocator's header includes this one.
    void* m_allocator = nullptr;
    ThreadObjectPtr m_threadObject;
};

// The host's callback interface (implemented by the SDK; tests use a fake host). The platform owns
// the object once it is handed over and calls Release at Shutdown.
class ExternalFunctions
{
public:
    virtual ~ExternalFunctions() = default;
    // The time of the host's latest position (with noFallback, none other).
    virtual Time GetPositionTime(bool noFallback) = 0;
    // Asked before each further low-memory retry round; false ends the retries.
    virtual bool MayRetryAllocation() = 0;
    // The host's current language; System::GetDefaultLanguage copies it.
    virtual TLanguageCode GetLanguage() = 0;
    // A header line the resource updater adds to its requests when not empty.
    virtual StringA GetResourceRequestHeader() = 0;
    // Whether downloads start only one at a time (true) or under the downloader's own limit.
    virtual bool IsDownloadSerialised() { return false; }
    // When true, the HTTP engine swaps the request's scheme for "http://".
    virtual bool UsePlainHttp() { return false; }
    // The host's network address, for transfer failure reports.
    virtual StringA GetNetworkAddress();
    // 1 Wi-Fi, 2 mobile, anything else unknown.
    virtual int32 GetConnectionType() { return 0; }
    virtual void ReportTransferDiagnostics(const char* title, const char* report) {}
    virtual void OnThreadAttach(uint32 threadId) {}
    virtual void OnThreadDetach(uint32 threadId) {}
    // The host must tick the timer on the main thread every interval; false when it cannot.
    virtual bool StartTimer(uint32 intervalMs, MultiTimer* timer) = 0;
    virtual void StopTimer(MultiTimer* timer) = 0;
    // True makes the main timer run on the host's timer, false on a system timer.
    virtual bool CanProvideTimer() = 0;
    // 0 no proxy, 1 SOCKS5, 2 HTTP, 3 HTTPS, at address and port.
    virtual int32 GetProxy(StringA& address, int32& port) { return 0; }
    virtual void OnCertificatesSetUp() {}
    // The libcurl share of every HTTP engine: a strong reference to the current share, a new one
    // when the last has expired or was invalidated (the host keeps only a weak reference). The
    // default is CurlShareData::Acquire; empty leaves the engines with private caches.
    virtual shared_ptr<CurlShareData> GetCurlShareData();
    // Platform::Shutdown's last word to the host; the host frees itself here if it wants to.
    virtual void Release() {}

    // --- Diagnostics the memory manager may hand to the host ---
    // A number worth reporting (a memory total, in bytes).
    virtual void ReportMemoryValue(uint64 value) {}
    // An allocation of bytes made at file:line.
    virtual void ReportAllocation(const char* file, uint32 line, uint64 bytes) {}
};

// Reports a call of a pure virtual function at the fatal level and aborts the process.
[[noreturn]] void PureVirtualCallHandler();

class Platform
{
public:
    // --- Start-up and shut-down (main thread, nothing else running in the core) ---
    static bool Init(bool counted);
    static void Shutdown(bool counted);

    // --- Instance ---
    static Platform* GetInstance() { return s_instance; }
    // Asked before every release of core memory: Free while it answers non-null, else OrphanFree.
    static Platform* HasInstance() { return s_instance; }
    static bool AttachInstance(Platform* instance);
    static void SetInstance(Platform* instance) { s_instance = instance; }

    // --- Threads (each call acts on the calling thread) ---
    static bool AttachThread(Platform* instance, bool isMain, bool owning);
    static void DetachThread();
    static ThreadContext* GetThreadContext(bool create);
    static ErrorInfo* GetThreadErrorInfo(); // creates the context; null when it cannot
    static ThreadObjectPtr GetThreadObject();
    static void SetThreadObject(const ThreadObjectPtr& object);
    static uint32 GetCurrentThreadId();
    static uint32 GetMainThreadId();
    static void SetMainThreadId(uint32 threadId); // the SDK's timer tick stores it
    static bool IsMainThread() { return GetCurrentThreadId() == GetMainThreadId(); }

    // --- Scratch buffer of the calling thread ---
    // Lends the whole buffer or a half; null and token 0 on refusal.
    static uint8* BorrowThreadBuffer(ThreadBufferLock& token, bool half);
    // Clears the token's bits in the thread's borrow flags and empties the token.
    static void ReleaseThreadBuffer(ThreadBufferLock& token);
    static uint32 GetThreadBufferSize(uint32 shift);
    static bool EnsureThreadBuffer(uint32 size);

    // --- Host callbacks and identity ---
    static void SetExternalFunctions(ExternalFunctions* functions);
    static ExternalFunctions* GetExternalFunctions();
    static uint32 GetVersionMajor() { return 7; }
    static uint32 GetVersionMinor() { return 1; }
    static uint32 GetVersionBuild() { return 23; }
    static uint32 GetVersionRevision() { return 43; }
    static const char* GetRevision() { return "9C0907E7"; }
    static void SetAppVariant(uint32 word) { s_appVariant = word; }
    static uint32 GetAppVariant() { return s_appVariant; }
    static uint32 GetAppVariantId() { return DecodeAppVariant(s_appVariant); }
    static uint32 DecodeAppVariant(uint32 word);
    static uint32 MakeAppVariant(uint32 number, uint32 kind, uint32 low, uint32 stage);
    static const char* GetAppVariantName();
    static void DumpPlatformContext();

    // --- Open-file registry (file streams register on open, leave on close; any thread) ---
    static void RegisterOpenFile(BinFile* file);
    static void UnregisterOpenFile(BinFile* file);
    // Suspends every registered file under the data root; false at the first that fails.
    static bool SuspendActiveFiles();
    static void CloseOpenFile(const wchar16* path);
    // Renames (or, without rename, deletes) oldPath while the files open on it are suspended,
    // then resumes them on newPath.
    static bool MoveOpenFiles(const wchar16* oldPath, const wchar16* newPath, bool rename);

    // --- Timers and the global pool (their objects live in ThreadServices) ---
    // The main timer manager; with start, a stopped one starts at 5 ms (on the host's timer
    // when the host can provide one, else on a system timer of the main thread).
    static MultiTimer* GetTimerService(bool start);
    // Restarts the main timer manager (5 ms when 0); false without platform or manager.
    static bool StartTimerService(uint32 intervalMs);
    static void StopTimerService();
    // The background timer manager, made on first request; with start, it runs at 50 ms.
    static MultiTimer* GetBackgroundTimer(bool start);
    static ThreadsPool* GetThreadsPool();

    // --- The HTTP connection pool (null without platform) ---
    static HTTPConnectionPool* GetHttpPool();
    // Limits (5, -1, -1): no limit per tag or on the queue.
    static void RelaxHttpLimits();
    // Limits (5, 2, 20), the values start-up sets.
    static void RestoreHttpLimits();

    // --- Members (null when not built) ---
    MemMgr* GetMemMgr() const { return m_memMgr; }
    System* GetSystem() const { return m_system; }
    SystemLogger* GetSystemLogger() const { return m_logger; }
    OpenFileRegistry* GetOpenFiles() const { return m_openFiles; }
    BlockAllocMgr* GetBlockAllocMgr() const { return m_blockAllocMgr; }
    void** GetUserSlots() { return m_userSlots; }

private:
    friend struct PlatformInternal;

    MemMgr* m_memMgr = nullptr; // from the C heap: the only member not allocated through itself
    System* m_system = nullptr;
    SystemLogger* m_logger = nullptr;
    uint32 m_mainThreadId = 0;
    TThickLineData* m_vectorDrawState = nullptr; // the thick-line work area
    VectorImageRenderer* m_vectorRenderer = nullptr;
    ExternalFunctions* m_external = nullptr;
    OpenFileRegistry* m_openFiles = nullptr;
    BlockAllocMgr* m_blockAllocMgr = nullptr;
    ThreadRegistry* m_ownedThreads = nullptr;    // contexts created on a thread's first use
    ThreadRegistry* m_explicitThreads = nullptr; // threads that attach and detach themselves
    uint64 m_generation = 0;                     // unique per Init, never 0
    void* m_userSlots[16] = {};
    HTTPConnectionPool* m_httpPool = nullptr;

    static Platform* s_instance;
    static uint32 s_appVariant;
};

} // namespace zp
