#include "HTTPConnectionPoolEngine.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Threads/Thread.h"
#include "Platform/Utils/Log.h"

namespace zp {

HTTPConnectionPoolEngine::HTTPConnectionPoolEngine(HTTPConnectionPool* pool) : m_pool(pool)
{
    m_engine.SetConnectTimeout(10);
}

HTTPConnectionPoolEngine::~HTTPConnectionPoolEngine() = default;

HttpEngineObserver* HTTPConnectionPoolEngine::Client(shared_ptr<HttpEngineObserver>& keep)
{
    ScopedLock lock(m_engineLock);
    if (!m_active)
        return nullptr;
    return m_request.Resolve(keep);
}

HttpObserverRef HTTPConnectionPoolEngine::TakeClient()
{
    ScopedLock lock(m_engineLock);
    HttpObserverRef ref = m_request;
    m_request.Clear();
    m_active = false;
    m_deliveringThread = Thread::GetCurrentThreadId();
    return ref;
}

HTTPConnectionPool::PendingRequest HTTPConnectionPoolEngine::Stored()
{
    HTTPConnectionPool::PendingRequest r;
    r.resumeOffset = m_resumeOffset;
    r.url = m_url;
    r.body = m_body;
    r.parts = m_parts;
    {
        ScopedLock lock(m_engineLock);
        r.observer = m_request;
        r.group = m_group;
        r.ownerKey = m_ownerKey;
    }
    r.deleteObserver = m_deleteObserver;
    r.totalTimeLimit = m_totalTimeLimit;
    r.timeout = m_timeout;
    r.transfer = m_transfer;
    return r;
}

bool HTTPConnectionPoolEngine::MakeRequest(const HTTPConnectionPool::PendingRequest& r)
{
    if (!r.observer.IsSet()) {
        ZP_LOG(Log::Error, "<%s><%s> assertion failed: %s", "Platform",
               "zp::HTTPConnectionPoolEngine::MakeRequest", "observer");
        return false;
    }
    {
        ScopedLock lock(m_engineLock);
        m_deliveringThread = 0;
        m_group = r.group;
        m_ownerKey = r.ownerKey;
        m_request = r.observer;
        m_request.m_keepAlive.reset();
        m_active = true;
    }
    m_deleteObserver = r.deleteObserver;
    m_totalTimeLimit = r.totalTimeLimit;
    m_transfer = r.transfer;
    m_status = 0;
    if (HTTPConnectionPool::IRequestMonitor* monitor = m_pool->m_monitor)
        monitor->GetServerKey(m_serverKey, r.url.GetPtr());
    else
        m_serverKey = GetUrlPrefix(r.url.GetPtr(), false, 0);
    m_url = r.url;
    m_body = r.body;
    m_parts = r.parts;
    m_timeout = r.timeout;
    m_resumeOffset = r.resumeOffset;
    m_payloadBytes = 0;
    uint64 size = 0;
    if (m_body) {
        size = uint64(m_body->GetSize());
    } else if (m_parts) {
        for (const HttpMultipartPart& part : *m_parts) {
            size += part.m_data ? uint64(part.m_data->GetSize()) : 0;
            size += part.m_name.GetLength() + part.m_contentType.GetLength();
            for (const StringA& line : part.m_headers)
                size += line.GetLength();
        }
    }
    m_engine.SetTransferTimeout(m_timeout ? m_timeout : 10);
    m_engine.SetTotalTimeLimit(m_totalTimeLimit);
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = r.observer.Resolve(keep);
    if (m_transfer && client) {
        StringA description;
        client->GetRequestDescription(description);
        m_transfer->RequestStarted(client, m_group, size ? uint32(size) : m_url.GetLength(),
                                   m_serverKey.GetPtr(), description.GetPtr());
    }
    int32 started;
    if (size != 0 && m_body)
        started = m_engine.Request(m_url, m_body, this, m_resumeOffset);
    else if (size != 0)
        started = m_engine.Request(m_url, m_parts, this);
    else
        started = m_engine.Request(m_url, this, m_resumeOffset);
    ScopedLock lock(m_engineLock);
    if (started != 0) {
        m_request.Clear();
        m_active = false;
        return false;
    }
    // A weak observer that the pool should "delete" is kept alive until its request ends.
    if (m_deleteObserver && m_request.IsWeak())
        m_request.m_keepAlive = m_request.m_weak.Lock();
    return true;
}

void HTTPConnectionPoolEngine::HttpStatusReceived(int32 status)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        client->HttpStatusReceived(status);
}

const char* HTTPConnectionPoolEngine::GetHttpMethod()
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client ? client->GetHttpMethod() : nullptr;
}

const char* HTTPConnectionPoolEngine::GetNetworkInterface()
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client ? client->GetNetworkInterface() : nullptr;
}

void HTTPConnectionPoolEngine::HttpHeaderReceived(HttpEngineHeader* header)
{
    m_status = header->GetStatusCode();
    if (m_status == 503)
        ZP_LOG(Log::Error, "<%s><%s> HTTP Service Unavailable detected: headers count %d, status %d",
               "Platform", "zp::HTTPConnectionPoolEngine::HttpHeaderReceived",
               int32(header->GetCount()), m_status);
    if (HTTPConnectionPool::IRequestMonitor* monitor = m_pool->m_monitor)
        monitor->OnResponseHeaders(m_serverKey.GetPtr(), m_group, header);
    m_noTimingHeader = header->GetValue("X-QV-ELAP_MS").GetLength() == 0;
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        client->HttpHeaderReceived(header);
}

int32 HTTPConnectionPoolEngine::HttpDataReceived(const uint8* data, uint32 length)
{
    m_payloadBytes += length;
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client ? client->HttpDataReceived(data, length) : -13;
}

void HTTPConnectionPoolEngine::HttpChunkBegin(uint32 length)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        client->HttpChunkBegin(length);
}

int32 HTTPConnectionPoolEngine::HttpChunkData(const uint8* data, uint32* length)
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    if (!client)
        return -13;
    int32 result = client->HttpChunkData(data, length);
    m_payloadBytes += *length;
    return result;
}

int32 HTTPConnectionPoolEngine::HttpChunkEnd(const uint8* data, uint32 length)
{
    m_payloadBytes += length;
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client ? client->HttpChunkEnd(data, length) : 0;
}

uint32 HTTPConnectionPoolEngine::GetRequestHeaderCount()
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client ? client->GetRequestHeaderCount() : 0;
}

StringA HTTPConnectionPoolEngine::GetRequestHeader(StringA& out, uint32 index)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        return client->GetRequestHeader(out, index);
    out.Set("");
    return out;
}

StringA HTTPConnectionPoolEngine::GetContentTypeHeader(StringA& out)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        return client->GetContentTypeHeader(out);
    out.Set("");
    return out;
}

StringA HTTPConnectionPoolEngine::GetAcceptEncoding(StringA& out)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        return client->GetAcceptEncoding(out);
    out.Set("");
    return out;
}

StringA HTTPConnectionPoolEngine::GetAdditionalHeader(StringA& out)
{
    shared_ptr<HttpEngineObserver> keep;
    if (HttpEngineObserver* client = Client(keep))
        return client->GetAdditionalHeader(out);
    out.Set("");
    return out;
}

bool HTTPConnectionPoolEngine::WantsTransferTrace()
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    return client && client->WantsTransferTrace();
}

void HTTPConnectionPoolEngine::HttpTransferStatistics(int64 bytesSent, int64 bytesReceived,
                                                      uint32 tlsBytes, int32, float, int32 result)
{
    if (!m_transfer)
        return;
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    StringA description;
    if (client)
        client->GetRequestDescription(description);
    m_transfer->CountRequest();
    m_transfer->AddBytesSent(uint32(bytesSent));
    m_transfer->AddBytesReceived(uint32(bytesReceived));
    m_transfer->RequestFinished(client, m_group, m_payloadBytes, tlsBytes, bytesReceived,
                                m_serverKey.GetPtr(), m_status != 0 ? m_status : result,
                                description.GetPtr());
}

void HTTPConnectionPoolEngine::CompleteRequest(HttpCompletion* result, int32 code, const char* text)
{
    shared_ptr<HttpEngineObserver> keep;
    HttpEngineObserver* client = Client(keep);
    if (code == 0)
        code = client ? client->MapHttpStatus(m_status) : -13;
    StringA newKey;
    if (HTTPConnectionPool::IRequestMonitor* monitor = m_pool->m_monitor)
        monitor->RequestComplete(newKey, m_serverKey.GetPtr(), &code, m_group, m_status, m_noTimingHeader);
    else if (code == 0 && m_status == 503)
        code = -24;
    if (newKey.GetLength() && std::strcmp(newKey.GetPtr(), m_serverKey.GetPtr()) != 0 && client &&
        client->AcceptServerSwitch(newKey.GetPtr(), code)) {
        int32 at = m_url.Find(m_serverKey.GetPtr());
        if (at >= 0) {
            // The keys may differ in length: the old one goes, the new one takes its place.
            m_url.Delete(static_cast<uint32>(at), m_serverKey.GetLength());
            m_url.Insert(newKey.GetPtr(), static_cast<uint32>(at));
        }
        result->notify = 1;
        result->retry = 1;
        return;
    }
    keep.reset();
    HttpObserverRef ref = TakeClient();
    m_body.reset();
    m_parts.reset();
    HTTPConnectionPool::Notifications one;
    HTTPConnectionPool::DeferredNotification note;
    note.observer = ref;
    note.deleteObserver = m_deleteObserver;
    note.code = code;
    note.text.Set(text ? text : "");
    one.push_back(note);
    HTTPConnectionPool::Deliver(one);
    result->notify = 1;
    result->retry = 0;
}

void HTTPConnectionPoolEngine::HttpRequestReleased(int32 code, bool retry, const char* text)
{
    if (retry) {
        HTTPConnectionPool::PendingRequest again = Stored();
        bool started;
        {
            ScopedLock lock(m_pool->m_sync);
            started = !m_retired && MakeRequest(again);
        }
        if (started)
            return;
        HttpObserverRef ref = TakeClient();
        HTTPConnectionPool::Notifications one;
        HTTPConnectionPool::DeferredNotification note;
        note.observer = ref.IsSet() ? ref : again.observer;
        note.deleteObserver = m_deleteObserver;
        note.code = code;
        note.text.Set(text ? text : "");
        one.push_back(note);
        HTTPConnectionPool::Deliver(one);
    }
    m_pool->ConnectionFinished(this);
}

} // namespace zp
