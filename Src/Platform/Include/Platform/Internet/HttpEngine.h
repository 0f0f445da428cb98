#pragma once

// One HTTP(S) transfer at a time over libcurl, on a worker thread of the engine's own. A client
// gives a URL, an observer and optionally a body stream or multipart parts; the worker builds the
// request from the observer's answers, performs it, feeds the observer headers, body and
// statistics, maps libcurl's result to the system's codes and completes the observer.
//
// TLS peer and host verification are always on, against the process trust store. Requests may
// use http and https; redirects (at most 10) are followed to https only, and an https URL is never
// turned into http. The "<cert,key>url" client-certificate form is taken only when the caller has
// allowed it for a locally configured URL (SetClientCertificateAllowed); otherwise such a URL is
// refused with -15. Time-outs measure a monotonic clock.
//
// Threads: Request, Cancel and IsBusy from any thread; the setters are meant for an idle engine.
// Cancel with wait from the engine's own worker thread (inside an observer call) returns at once.
// The engine must not be destroyed from its own worker thread.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class HttpEngineObserver;
class HttpEnginePrivate;
class Stream;

// One part of a multipart form body.
struct HttpMultipartPart
{
    StringA m_name;
    StringA m_contentType;
    vector<StringA> m_headers; // extra part header lines ("Name: value")
    shared_ptr<BinMem> m_data; // may be empty
};

using HttpMultipartParts = vector<HttpMultipartPart>;

class HttpEngine : public zpAlloc
{
public:
    // The argument is accepted for callers that pass one; it is not used.
    explicit HttpEngine(int32 unused = 0);
    virtual ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // 0 accepted, -10 busy, -1 the worker thread could not be started. A non-zero resume offset
    // asks for the bytes from that offset to the end.
    virtual int32 Request(const StringA& url, HttpEngineObserver* observer, uint64 resumeOffset);
    // POST of the body stream (rewound to its start before the transfer).
    virtual int32 Request(const StringA& url, const shared_ptr<Stream>& body,
                          HttpEngineObserver* observer, uint64 resumeOffset);
    // POST of a multipart form.
    virtual int32 Request(const StringA& url, const shared_ptr<HttpMultipartParts>& parts,
                          HttpEngineObserver* observer);
    // Stores reason and makes every callback abort; with wait, returns once the engine is idle
    // (at once on the engine's own worker thread).
    virtual void Cancel(bool wait, int32 reason);
    virtual bool IsBusy();
    // Seconds; 0 leaves the process default (connect) or switches the limit off (transfer).
    virtual void SetConnectTimeout(int32 seconds);
    virtual void SetTransferTimeout(int32 seconds);
    // With it the transfer time-out also limits the time since the request was accepted.
    virtual void SetTotalTimeLimit(bool on);
    // A new easy handle and shared session before the next transfer.
    virtual void ResetSession();
    // Whether the next requests may carry the "<cert,key>url" client-certificate form. Only for
    // URLs the application configured itself, never for URLs that came from a server.
    void SetClientCertificateAllowed(bool allowed);
    // The worker thread's id, 0 before the first request.
    uint32 GetWorkerThreadId() const;

    // Process defaults read by every new engine: 20 s connect, 5 s transfer.
    static void SetDefaultTimeouts(int32 connectSeconds, int32 transferSeconds);

private:
    int32 Start(const StringA& url, HttpEngineObserver* observer, const shared_ptr<Stream>& body,
                const shared_ptr<HttpMultipartParts>& parts, uint64 resumeOffset);

    HttpEnginePrivate* m_private;
};

} // namespace zp
