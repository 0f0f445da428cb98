#include "Platform/Internet/CurlSession.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <curl/curl.h>

namespace zp {

namespace {

// The host's default slot keeps only a weak reference: a share lives while an engine holds it.
ThreadSync g_currentLock;
weak_ptr<CurlShareData> g_current;

} // namespace

CurlShareData::~CurlShareData()
{
    {
        // The weak reference goes with the share, so no block outlives the platform's heap.
        ScopedLock lock(g_currentLock);
        if (g_current._object() == this)
            g_current.reset();
    }
    if (m_handle)
        curl_share_cleanup(static_cast<CURLSH*>(m_handle));
}

void CurlShareData::LockFunction(void*, int, int, void* user)
{
    static_cast<ThreadSync*>(user)->Lock(true);
}

void CurlShareData::UnlockFunction(void*, int, void* user)
{
    static_cast<ThreadSync*>(user)->Unlock();
}

bool CurlShareData::Init()
{
    CURLSH* share = curl_share_init();
    if (!share)
        return false;
    using LockFn = void (*)(CURL*, curl_lock_data, curl_lock_access, void*);
    using UnlockFn = void (*)(CURL*, curl_lock_data, void*);
    bool ok = curl_share_setopt(share, CURLSHOPT_LOCKFUNC,
                                reinterpret_cast<LockFn>(&CurlShareData::LockFunction)) ==
                  CURLSHE_OK &&
              curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC,
                                reinterpret_cast<UnlockFn>(&CurlShareData::UnlockFunction)) ==
                  CURLSHE_OK &&
              curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (ok && curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)
        ZP_LOG(Log::Debug, "<Platform><CurlHttp>Curl fail to set CURL_LOCK_DATA_SSL_SESSION");
    // The connection cache stays with each engine's easy handle (see the header).
    ok = ok && curl_share_setopt(share, CURLSHOPT_USERDATA, &m_lock) == CURLSHE_OK;
    if (!ok) {
        curl_share_cleanup(share);
        return false;
    }
    m_handle = share;
    return true;
}

shared_ptr<CurlShareData> CurlShareData::Acquire()
{
    ScopedLock lock(g_currentLock);
    shared_ptr<CurlShareData> current = g_current.Lock();
    if (current && current->IsValid())
        return current;
    current = make_shared<CurlShareData>();
    if (!current)
        return current;
    if (!current->Init())
        return shared_ptr<CurlShareData>();
    g_current = current;
    return current;
}

shared_ptr<CurlShareData> ExternalFunctions::GetCurlShareData()
{
    return CurlShareData::Acquire();
}

} // namespace zp
