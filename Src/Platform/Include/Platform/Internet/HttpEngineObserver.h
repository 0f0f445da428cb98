#pragma once

// The base of every HTTP request observer. The HTTP engine asks it for the request's extra
// headers and options before the transfer, hands it the response headers, the body and the
// transfer statistics, and finally the completion. A body framed in the system's chunk container
// (response header "X-T39-ENCODING: Chunked") is unpacked here before the derived class sees it:
// each chunk is "VENUS", a varint payload length (64 bits), a varint mode (0 stored, else LZMA
// chunks), then the payload.
//
// Threads: every operation runs on the worker thread of the engine that carries the request, one
// after the other (the header before the first data); a request the pool queued and never started
// hears its completion on the thread that cancelled it or failed to start it. An observer serves
// one transfer at a time.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

namespace zp {

class HttpEngineHeader;
struct HttpEngineObserverPrivateData;

// The engine's completion answer: notify asks for HttpRequestReleased once the engine is idle;
// retry tells the pool to send the request again.
struct HttpCompletion
{
    uint8 notify = 0;
    uint8 retry = 0;
};

class HttpEngineObserver : public zpAlloc
{
public:
    HttpEngineObserver();
    virtual ~HttpEngineObserver();
    HttpEngineObserver(const HttpEngineObserver&) = delete;
    HttpEngineObserver& operator=(const HttpEngineObserver&) = delete;

    // Once after the transfer when libcurl reports a non-zero status.
    virtual void HttpStatusReceived(int32 status) {}
    // Non-null: the request is sent with this method.
    virtual const char* GetHttpMethod() { return nullptr; }
    // Non-null: the outgoing interface name.
    virtual const char* GetNetworkInterface() { return nullptr; }
    virtual void HttpHeaderReceived(HttpEngineHeader* header) = 0;
    // One piece of the body; a negative answer aborts the transfer.
    virtual int32 HttpDataReceived(const uint8* data, uint32 length) = 0;
    virtual void HttpRequestFinished(int32 code, const char* text);
    virtual void HttpRequestCompleted(int32 code, const char* text) = 0;
    // After the engine has been released, only when CompleteRequest asked for it.
    virtual void HttpRequestReleased(int32 code, bool retry, const char* text) {}
    // A container chunk starts (its decoded length for compressed chunks, saturated to 32 bits).
    virtual void HttpChunkBegin(uint32 length) {}
    // length: in the bytes offered, out the bytes taken; the rest is offered again later.
    virtual int32 HttpChunkData(const uint8* data, uint32* length);
    // A chunk ends; the bytes offered but not taken come back here (data null when none).
    virtual int32 HttpChunkEnd(const uint8* data, uint32 length) { return 0; }
    // Before every piece of raw body data.
    virtual void HttpBytesReceived(uint32 length) {}
    virtual uint32 GetRequestHeaderCount() { return 0; }
    // The extra header line with that index ("Name: value").
    virtual StringA GetRequestHeader(StringA& out, uint32 index);
    virtual StringA GetContentTypeHeader(StringA& out);
    virtual StringA GetAcceptEncoding(StringA& out);
    virtual StringA GetSessionHeader(StringA& out);
    virtual StringA GetAdditionalHeader(StringA& out);
    // Once per transfer, before the completion. Duration in ms, speed in kB/s.
    virtual void HttpTransferStatistics(int64 bytesSent, int64 bytesReceived, uint32 tlsBytes,
                                        int32 durationMs, float downloadSpeed, int32 result)
    {
    }
    // Asked by the pool after a transfer without transport error: non-zero replaces success.
    virtual int32 MapHttpStatus(int32 status) { return 0; }
    // Asked by the pool before it re-sends the request to another server.
    virtual bool AcceptServerSwitch(const char* newServerKey, int32 code) { return true; }
    // True: the engine records libcurl's trace of the transfer (kinds and sizes only).
    virtual bool WantsTransferTrace() { return false; }
    virtual StringA GetRequestDescription(StringA& out);
    // The engine's completion entry: calls HttpRequestFinished and clears both answers.
    virtual void CompleteRequest(HttpCompletion* result, int32 code, const char* text);

    // --- Entries through which an engine drives the observer (worker thread) ---
    void DispatchHeader(HttpEngineHeader& header);
    int32 DispatchData(const uint8* data, uint32 length);
    void DispatchCompletion(HttpCompletion* result, int32 code, const char* text);

private:
    HttpEngineObserverPrivateData* m_private;
};

// "User-Agent: Mozilla/5.0 ..." for observers that talk to outside web services.
StringA GetBrowserUserAgentHeader();

} // namespace zp
