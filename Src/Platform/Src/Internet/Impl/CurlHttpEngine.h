#pragma once

// The worker behind HttpEngine: one thread, one reused libcurl easy handle, the shared session
// and the trust store. Fields that other threads touch (the observer, the cancel flag and its
// reason, the time-outs) are atomics or guarded by the idle section.

#include "CurlTrustStore.h"

#include "Platform/Internet/CurlSession.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Threads/Thread.h"

#include <atomic>
#include <curl/curl.h>

namespace zp {

class HttpEngineHeader;

class HttpEnginePrivate : public Thread
{
public:
    HttpEnginePrivate();
    ~HttpEnginePrivate() override;

    // Monotonic time in 100-ns units.
    static int64 Now();

    // --- Fields (see HttpEngine for who calls what) ---
    std::atomic<bool> m_newSession{true};
    std::atomic<int32> m_cancelled{0};
    std::atomic<int32> m_reason{0};
    std::atomic<bool> m_totalTimeLimit{false};
    std::atomic<bool> m_clientCertAllowed{false};
    std::atomic<int32> m_connectTimeout;
    std::atomic<int32> m_transferTimeout;
    std::atomic<int64> m_requestTime{0};
    Semaphore m_wakeup{0};
    Event m_idle;                             // its section guards m_observer and m_stopping
    HttpEngineObserver* m_observer = nullptr; // non-null: busy
    bool m_stopping = false;
    uint64 m_generation = 0; // requests accepted so far (idle section)
    // Set by the caller before the wake-up, read by the worker after it.
    StringA m_url;
    shared_ptr<Stream> m_body;
    shared_ptr<HttpMultipartParts> m_parts;
    uint64 m_resumeOffset = 0;

protected:
    int32 Run() override { return Execute(); }

private:
    int32 Execute();
    void Perform(HttpEngineObserver* observer);
    int32 Prepare(HttpEngineObserver* observer, StringA& url, curl_slist** headers, curl_mime** mime);
    void NewSession();
    void DeliverHeader(HttpEngineObserver* observer);

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* self);
    static int ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int TraceCallback(CURL*, curl_infotype type, char* data, size_t size, void* self);

    // Worker-only state.
    HttpEngineObserver* m_current = nullptr;
    int64 m_lastActivity = 0;
    StringA m_headerText;
    bool m_headerOverflow = false;
    CURL* m_easy = nullptr;
    uint64 m_tlsBytesIn = 0;
    uint64 m_tlsBytesOut = 0;
    shared_ptr<CurlShareData> m_share;
    StringA m_traceText;
    bool m_wantsTrace = false;
    shared_ptr<CurlCTXData> m_trustStore;
    char m_errorText[CURL_ERROR_SIZE + 1] = {};
};

} // namespace zp
