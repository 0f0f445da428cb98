#pragma once

// The libcurl share through which every HTTP engine shares its DNS cache and TLS sessions (so a
// second engine talking to the same server resumes the TLS session instead of a full handshake).
// Connections are not shared: libcurl does not support sharing its connection cache between
// threads that run transfers at the same time, so each engine keeps its connections on its own
// reused easy handle.
//
// The current share is handed out by the host (ExternalFunctions::GetCurlShareData), which keeps
// only a weak reference; its default answer comes from CurlShareData::Acquire. An engine whose
// name resolution failed marks the share invalid; every engine then takes a fresh one before its
// next transfer.
//
// Threads: any; libcurl takes the share's lock from whichever engine thread touches shared data.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace zp {

class CurlShareData : public zpAlloc
{
public:
    CurlShareData() = default;
    ~CurlShareData();
    CurlShareData(const CurlShareData&) = delete;
    CurlShareData& operator=(const CurlShareData&) = delete;

    // Creates the share handle; false (no handle) when libcurl refuses it.
    bool Init();
    // The libcurl share handle (CURLSH*), null when none.
    void* GetHandle() const { return m_handle; }
    bool IsValid() const { return m_valid.load(); }
    void Invalidate() { m_valid.store(false); }

    // The process-wide current share: the live one while it is valid, else a new one.
    static shared_ptr<CurlShareData> Acquire();

private:
    static void LockFunction(void* handle, int data, int access, void* user);
    static void UnlockFunction(void* handle, int data, void* user);

    void* m_handle = nullptr;
    std::atomic<bool> m_valid{true};
    ThreadSync m_lock;
};

} // namespace zp
