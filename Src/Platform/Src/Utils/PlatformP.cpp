#include "Platform/Utils/Platform.h"

#include "OS/OsThreads.h"
#include "OS/ThreadOS.h"
#include "Platform/Alloc/MemMgr.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Strings/DString.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"
#include "Utils/PlatformInternal.h"
#include "Utils/ThreadRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace zp {

Platform* Platform::s_instance = nullptr;
uint32 Platform::s_appVariant = 0;

os::TlsSlot PlatformInternal::s_slot;
ThreadContext* PlatformInternal::s_mainContext = nullptr;
int32 PlatformInternal::s_nesting = 0;
uint64 PlatformInternal::s_lastGeneration = 0;

namespace {

constexpr uint32 kMinThreadBuffer = 131072; // scratch bytes on every thread that borrows

} // namespace

// --- Contexts ---

bool PlatformInternal::IsCurrent(const ThreadContext* context)
{
    const Platform* instance = Platform::GetInstance();
    return instance && context->m_generation == instance->m_generation;
}

ThreadContext* PlatformInternal::CurrentContext()
{
    ThreadContext* context = static_cast<ThreadContext*>(os::TlsGet(s_slot));
    if (context && !IsCurrent(context)) {
        // Left by a platform that has gone: its platform owes it nothing any more.
        os::TlsSet(s_slot, nullptr);
        DeleteContext(context);
        context = nullptr;
    }
    return context;
}

void PlatformInternal::Orphan(ThreadContext* context)
{
    if (s_mainContext == context)
        s_mainContext = nullptr;
    context->m_threadObject.reset();
    context->m_scratch.Resize(0);
    context->m_borrowFlags = 0;
    context->m_generation = 0;
}

void PlatformInternal::DeleteContext(ThreadContext* context)
{
    if (!context)
        return;
    if (s_mainContext == context)
        s_mainContext = nullptr;
    context->m_threadObject.reset();
    context->m_scratch.Resize(0);
    // Contexts live on the C heap so that they do not depend on the memory manager's lifetime.
    context->~ThreadContext();
    std::free(context);
}

void PlatformInternal::Detach(ThreadContext* context)
{
    if (ExternalFunctions* host = Platform::GetExternalFunctions())
        host->OnThreadDetach(context->m_threadId);
    if (Platform* instance = Platform::GetInstance()) {
        if (instance->m_ownedThreads)
            instance->m_ownedThreads->Remove(context->m_threadId, context);
        if (instance->m_explicitThreads)
            instance->m_explicitThreads->Remove(context->m_threadId, context);
    }
    context->m_threadObject.reset();
    context->m_scratch.Resize(0);
    os::TlsSet(s_slot, nullptr);
    DeleteContext(context);
}

void PlatformInternal::AtThreadExit(void* value)
{
    ThreadContext* context = static_cast<ThreadContext*>(value);
    if (!context)
        return;
    // After Shutdown (or for a context of an earlier platform) there is nothing to detach from:
    // only the context's own memory goes.
    if (!IsCurrent(context)) {
        DeleteContext(context);
        return;
    }
    // The runtime cleared the slot before calling us; put the context back while detaching so
    // that a platform call made by the host callback or the thread object finds it.
    os::TlsSet(s_slot, context);
    Detach(context);
}

bool Platform::AttachInstance(Platform* instance)
{
    if (s_instance || !instance)
        return false;
    s_instance = instance;
    return true;
}

bool Platform::AttachThread(Platform* instance, bool isMain, bool owning)
{
    if (PlatformInternal::CurrentContext())
        return true;
    void* memory = std::malloc(sizeof(ThreadContext));
    if (!memory)
        return false;
    ThreadContext* context = new (memory) ThreadContext();
    context->m_platform = instance;
    context->m_generation = instance ? instance->m_generation : 0;
    context->m_threadId = GetCurrentThreadId();
    ClearErrorRecord(context->m_lastError);
    if (!os::TlsSet(PlatformInternal::s_slot, context)) {
        context->~ThreadContext();
        std::free(memory);
        return false;
    }
    if (isMain)
        PlatformInternal::s_mainContext = context;
    // Every attached thread starts its own 15-bit random sequence from the clock.
    System::SetRandomSeed(0);
    if (ExternalFunctions* host = GetExternalFunctions())
        host->OnThreadAttach(context->m_threadId);
    if (instance) {
        if (owning) {
            if (instance->m_ownedThreads)
                instance->m_ownedThreads->Insert(context->m_threadId, context);
        } else if (!isMain && instance->m_explicitThreads) {
            instance->m_explicitThreads->Insert(context->m_threadId, context);
        }
    }
    return true;
}

void Platform::DetachThread()
{
    if (ThreadContext* context = PlatformInternal::CurrentContext())
        PlatformInternal::Detach(context);
}

ThreadContext* Platform::GetThreadContext(bool create)
{
    ThreadContext* context = PlatformInternal::CurrentContext();
    if (!context && create && s_instance) {
        if (AttachThread(s_instance, false, true))
            context = static_cast<ThreadContext*>(os::TlsGet(PlatformInternal::s_slot));
    }
    return context;
}

ErrorInfo* Platform::GetThreadErrorInfo()
{
    ThreadContext* context = GetThreadContext(true);
    return context ? &context->m_lastError : nullptr;
}

ThreadObjectPtr Platform::GetThreadObject()
{
    ThreadContext* context = GetThreadContext(true);
    return context ? context->m_threadObject : ThreadObjectPtr();
}

void Platform::SetThreadObject(const ThreadObjectPtr& object)
{
    if (ThreadContext* context = GetThreadContext(true))
        context->m_threadObject = object;
}

uint32 Platform::GetCurrentThreadId()
{
    return os::CurrentThreadId();
}

uint32 Platform::GetMainThreadId()
{
    return s_instance ? s_instance->m_mainThreadId : 0;
}

void Platform::SetMainThreadId(uint32 threadId)
{
    if (s_instance)
        s_instance->m_mainThreadId = threadId;
}

// --- Scratch buffer ---

bool Platform::EnsureThreadBuffer(uint32 size)
{
    ThreadContext* context = GetThreadContext(true);
    if (!context)
        return false;
    uint32 n = size / 4;
    if (System::GetInstance())
        n = ((n - 1) & ~7u) + 8; // up to a multiple of 8; unsigned, so 0 stays 0
    const uint32 bytes = 4 * n;
    if (bytes <= context->m_scratch.GetSize())
        return true;
    if (context->m_borrowFlags != 0)
        return false; // a lent buffer never moves
    return context->m_scratch.Resize(bytes);
}

uint8* Platform::BorrowThreadBuffer(ThreadBufferLock& token, bool half)
{
    token.m_flags = 0;
    if (!EnsureThreadBuffer(kMinThreadBuffer))
        return nullptr;
    ThreadContext* context = GetThreadContext(false);
    uint8* const data = context->m_scratch.GetData();
    uint32& flags = context->m_borrowFlags;
    if (!half) {
        if (flags != 0)
            return nullptr;
        flags |= 3;
        token.m_flags = 3;
        return data;
    }
    if (!(flags & 1)) {
        flags |= 1;
        token.m_flags = 1;
        return data;
    }
    if (!(flags & 2)) {
        flags |= 2;
        token.m_flags = 2;
        return data + context->m_scratch.GetSize() / 2;
    }
    return nullptr;
}

void Platform::ReleaseThreadBuffer(ThreadBufferLock& token)
{
    if (ThreadContext* context = GetThreadContext(true))
        context->m_borrowFlags &= ~token.m_flags;
    token.m_flags = 0;
}

uint32 Platform::GetThreadBufferSize(uint32 shift)
{
    ThreadContext* context = GetThreadContext(false);
    const uint32 size = context && context->m_scratch.GetSize()
                            ? static_cast<uint32>(context->m_scratch.GetSize())
                            : kMinThreadBuffer;
    return shift < 32 ? size >> shift : 0;
}

// --- Host callbacks and identity ---

void Platform::SetExternalFunctions(ExternalFunctions* functions)
{
    if (!s_instance)
        return;
    // The platform owns the object: a replaced one is released rather than lost.
    if (s_instance->m_external && s_instance->m_external != functions)
        s_instance->m_external->Release();
    s_instance->m_external = functions;
}

ExternalFunctions* Platform::GetExternalFunctions()
{
    return s_instance ? s_instance->m_external : nullptr;
}

uint32 Platform::DecodeAppVariant(uint32 word)
{
    const uint32 stage = (word >> 16) & 0xFF;
    const uint32 kind = word >> 24;
    const uint32 number = (word >> 4) & 0xFFF;
    if (stage == 255)
        return 0xFFFFFFFF;
    return kind != 0 ? (stage << 16 | kind) : (stage << 16 | number);
}

uint32 Platform::MakeAppVariant(uint32 number, uint32 kind, uint32 low, uint32 stage)
{
    return low | number << 4 | stage << 16 | kind << 24;
}

const char* Platform::GetAppVariantName()
{
    const uint32 stage = (s_appVariant >> 16) & 0xFF;
    switch (s_appVariant >> 24) {
    case 0:
        return stage == 32   ? "PellumarCandidate"
               : stage == 48 ? "PellumarBeta"
               : stage == 64 ? "PellumarAlpha"
                             : "Pellumar";
    case 1:
        return stage == 48 ? "PellumarServiceBeta" : "PellumarService";
    case 2:
        return "PellumarWEB";
    case 3:
        return stage == 32   ? "PellumarADASCandidate"
               : stage == 48 ? "PellumarADASBeta"
               : stage == 64 ? "PellumarADASAlpha"
                             : "PellumarADAS";
    default:
        return "";
    }
}

void Platform::DumpPlatformContext()
{
    Platform* instance = s_instance;
    if (!instance)
        return;
    char text[512];
    ZP_LOG(Log::Error, "<%s><%s> DUMP platform context", "Platform",
           "zp::Platform::DumpPlatformContext");
    if (ThreadContext* main = PlatformInternal::s_mainContext) {
        FormatErrorRecordText(main->m_lastError, text, sizeof(text));
        ZP_LOG(Log::Error, "<%s><%s> SDK create thread last error: %s", "Platform",
               "zp::Platform::DumpPlatformContext", text);
    }
    const uint32 mainId = instance->m_mainThreadId;
    auto dump = [&](uint32 threadId, ThreadContext* context) {
        FormatErrorRecordText(context->m_lastError, text, sizeof(text));
        if (threadId == mainId)
            ZP_LOG(Log::Error, "<%s><%s> Main thread last error: %s", "Platform",
                   "zp::Platform::DumpPlatformContext", text);
        else
            ZP_LOG(Log::Error, "<%s><%s> Thread %p last error: %s", "Platform",
                   "zp::Platform::DumpPlatformContext",
                   reinterpret_cast<void*>(static_cast<uintptr_t>(threadId)), text);
    };
    if (instance->m_ownedThreads)
        instance->m_ownedThreads->ForEach(dump);
    if (instance->m_explicitThreads)
        instance->m_explicitThreads->ForEach(dump);
}

StringA ExternalFunctions::GetNetworkAddress()
{
    return StringA();
}

MultiTimer* Platform::GetTimerService(bool start)
{
    return ThreadServices::GetTimerService(start);
}

bool Platform::StartTimerService(uint32 intervalMs)
{
    return ThreadServices::StartTimerService(intervalMs);
}

void Platform::StopTimerService()
{
    ThreadServices::StopTimerService();
}

MultiTimer* Platform::GetBackgroundTimer(bool start)
{
    return ThreadServices::GetBackgroundTimer(start);
}

ThreadsPool* Platform::GetThreadsPool()
{
    return ThreadServices::GetThreadsPool();
}

HTTPConnectionPool* Platform::GetHttpPool()
{
    return s_instance ? s_instance->m_httpPool : nullptr;
}

void Platform::RelaxHttpLimits()
{
    if (HTTPConnectionPool* pool = GetHttpPool())
        pool->SetLimits(5, -1, -1);
}

void Platform::RestoreHttpLimits()
{
    if (HTTPConnectionPool* pool = GetHttpPool())
        pool->SetLimits(5, 2, 20);
}

} // namespace zp
