#pragma once

// One engine of the pool: an HttpEngine with the pool's own observer in front of it, which
// forwards to the client's observer, unpacks the chunk container for it, counts payload bytes,
// reports statistics to the client's hook and re-sends to another server when asked.
//
// Threads: MakeRequest under the pool's lock; the observer operations on the engine's worker
// thread. m_engineLock guards the client reference and what identifies the request (group, owner
// key, the delivering thread); m_busy belongs to the pool's lock.

#include "Platform/Internet/HTTPConnectionPool.h"

namespace zp {

class HTTPConnectionPoolEngine : public HttpEngineObserver
{
public:
    explicit HTTPConnectionPoolEngine(HTTPConnectionPool* pool);
    ~HTTPConnectionPoolEngine() override;

    // Under the pool's lock; false when the HTTP engine refused to start.
    bool MakeRequest(const HTTPConnectionPool::PendingRequest& request);
    // The request as stored, for a retry or a cancel notice.
    HTTPConnectionPool::PendingRequest Stored();

    // --- HttpEngineObserver (worker thread) ---
    void HttpStatusReceived(int32 status) override;
    const char* GetHttpMethod() override;
    const char* GetNetworkInterface() override;
    void HttpHeaderReceived(HttpEngineHeader* header) override;
    int32 HttpDataReceived(const uint8* data, uint32 length) override;
    void HttpRequestCompleted(int32, const char*) override {}
    void HttpRequestReleased(int32 code, bool retry, const char* text) override;
    void HttpChunkBegin(uint32 length) override;
    int32 HttpChunkData(const uint8* data, uint32* length) override;
    int32 HttpChunkEnd(const uint8* data, uint32 length) override;
    uint32 GetRequestHeaderCount() override;
    StringA GetRequestHeader(StringA& out, uint32 index) override;
    StringA GetContentTypeHeader(StringA& out) override;
    StringA GetAcceptEncoding(StringA& out) override;
    StringA GetAdditionalHeader(StringA& out) override;
    void HttpTransferStatistics(int64 bytesSent, int64 bytesReceived, uint32 tlsBytes,
                                int32 durationMs, float downloadSpeed, int32 result) override;
    bool WantsTransferTrace() override;
    void CompleteRequest(HttpCompletion* result, int32 code, const char* text) override;

    // The client's observer while its request is active; keep holds a weak one alive.
    HttpEngineObserver* Client(shared_ptr<HttpEngineObserver>& keep);
    // Hands over the client's reference and marks the request delivered on this thread.
    HttpObserverRef TakeClient();

    ThreadSync m_engineLock;
    bool m_active = false;        // a client's request runs (engine lock)
    uint32 m_deliveringThread = 0; // engine lock
    HttpObserverRef m_request;     // engine lock
    uint32 m_group = 0;            // engine lock
    const void* m_ownerKey = nullptr; // engine lock
    bool m_busy = false; // pool lock: not available for a new request
    uint32 m_pins = 0;   // pool lock: threads waiting on this engine; it stays alive meanwhile
    bool m_retired = false; // pool lock: out of the list, waiting to be destroyed

    HTTPConnectionPool* m_pool;
    bool m_deleteObserver = false;
    bool m_totalTimeLimit = false;
    bool m_noTimingHeader = false;
    int32 m_status = 0;
    HTTPConnectionPool::ITransfer* m_transfer = nullptr;
    StringA m_serverKey;
    StringA m_url;
    shared_ptr<Stream> m_body;
    shared_ptr<HttpMultipartParts> m_parts;
    int32 m_timeout = 0;
    uint64 m_resumeOffset = 0;
    int64 m_payloadBytes = 0;
    HttpEngine m_engine;
};

} // namespace zp
