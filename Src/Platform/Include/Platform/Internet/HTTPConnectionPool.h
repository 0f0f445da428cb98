#pragma once

// The pool of HTTP engines that every transfer of the core goes through. The platform makes one
// at start-up (5 engines at most) and destroys it at shut-down, after the global thread pool and
// before libcurl's global clean-up.
//
// The limits: at most `engines` engines; requests that carry the same group may keep at most
// `perTag` engines busy once the pool holds that many; while no engine can take a request it is
// queued, and refused once `queue` requests wait. The limits compare as unsigned, so -1 means none.
//
// A request goes to an idle engine that last talked to the same server (so libcurl reuses the
// connection), else to a new engine, else to the first idle one, else into the queue; queued
// requests start when an engine finishes. Groups other than 0 must be registered first. A request
// monitor may map results and offer another server, to which the request is sent again when the
// client's observer accepts. Observer calls run on the engine's worker thread without the pool's
// lock, so an observer may start or cancel requests from inside them.
//
// Threads: any thread for the public operations. Lock order: the pool's lock, then the groups'
// lock, then an engine's own lock, then its HTTP engine's idle section.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class HttpEngineHeader;
class HTTPConnectionPoolEngine;

// The pool's reference to a client's observer: a plain pointer or a weak reference to a shared
// observer (the weak one wins while it is alive). The context pointer travels unread.
struct HttpObserverRef
{
    HttpObserverRef() = default;
    HttpObserverRef(HttpEngineObserver* observer) : m_plain(observer) {}
    HttpObserverRef(const shared_ptr<HttpEngineObserver>& observer) : m_weak(observer) {}
    HttpObserverRef(const weak_ptr<HttpEngineObserver>& observer) : m_weak(observer) {}

    // A plain pointer or a live weak reference.
    bool IsSet() const { return m_plain || !m_weak.expired(); }
    bool IsWeak() const { return m_weak._block() != nullptr; }
    // The observer now; keep holds it while a weak one is used.
    HttpEngineObserver* Resolve(shared_ptr<HttpEngineObserver>& keep) const
    {
        keep = m_weak.Lock();
        return keep ? keep.get() : m_plain;
    }
    void Clear()
    {
        m_plain = nullptr;
        m_weak.reset();
        m_context = nullptr;
        m_keepAlive.reset();
    }

    HttpEngineObserver* m_plain = nullptr;
    weak_ptr<HttpEngineObserver> m_weak;
    void* m_context = nullptr;
    shared_ptr<HttpEngineObserver> m_keepAlive;
};

class HTTPConnectionPool : public zpAlloc
{
public:
    // The client's statistics hook.
    class ITransfer
    {
    public:
        virtual ~ITransfer() = default;
        virtual void CountRequest() = 0;
        virtual void AddBytesSent(uint32 bytes) = 0;
        virtual void AddBytesReceived(uint32 bytes) = 0;
        virtual void RequestStarted(HttpEngineObserver* observer, uint32 group, uint32 size,
                                    const char* serverKey, const char* description) = 0;
        virtual void RequestFinished(HttpEngineObserver* observer, uint32 group, int64 payloadBytes,
                                     uint32 tlsBytes, int64 bytesReceived, const char* serverKey,
                                     int32 status, const char* description) = 0;
    };

    // Chooses servers and maps results (the online services controller).
    class IRequestMonitor
    {
    public:
        virtual ~IRequestMonitor() = default;
        // May change *code; a non-empty answer that differs from serverKey offers that server.
        virtual StringA RequestComplete(StringA& newServerKey, const char* serverKey, int32* code,
                                        uint32 group, int32 status, bool noTimingHeader) = 0;
        virtual void OnResponseHeaders(const char* serverKey, uint32 group, HttpEngineHeader* header) = 0;
        virtual StringA GetServerKey(StringA& out, const char* url) = 0;
    };

    // maxEngines of 0 or less counts as 1.
    explicit HTTPConnectionPool(int32 maxEngines);
    virtual ~HTTPConnectionPool();
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // The platform's pool; only between Platform::Init and Platform::Shutdown.
    static HTTPConnectionPool* GetInstance();

    // An engines value of 0 counts as 1, a perTag value of 0 as 1. Surplus idle engines go.
    void SetLimits(uint32 engines, int32 perTag, int32 queue);

    uint32 GetMaxEngines();
    uint32 GetPerTagLimit();
    uint32 GetQueueLimit();
    uint32 GetEngineCount();
    uint32 GetQueuedCount();
    // Engines that carry a request or have not been handed back yet.
    uint32 GetBusyCount();

    // True when the group was not known before.
    bool RegisterGroup(uint32 group);

    // True: started or queued; false: refused, and the observer hears nothing of it. timeout in
    // seconds (0: 10). With deleteObserver a plain observer is deleted after its completion; a
    // weak one is kept alive while its request runs.
    bool DoRequest(const StringA& url, const HttpObserverRef& observer, uint32 group,
                   const void* ownerKey, bool deleteObserver, ITransfer* transfer, int32 timeout,
                   uint64 resumeOffset, bool totalTimeLimit);
    bool DoRequest(const StringA& url, const shared_ptr<Stream>& body, const HttpObserverRef& observer,
                   uint32 group, const void* ownerKey, bool deleteObserver, ITransfer* transfer,
                   int32 timeout, uint64 resumeOffset, bool totalTimeLimit);
    bool DoRequest(const StringA& url, const shared_ptr<HttpMultipartParts>& parts,
                   const HttpObserverRef& observer, uint32 group, const void* ownerKey,
                   bool deleteObserver, ITransfer* transfer, int32 timeout, uint64 resumeOffset,
                   bool totalTimeLimit);

    // Queued requests that match hear -3 "User cancel"; running ones end with -3. With wait, returns
    // once the matching running requests have ended (not waiting for the calling thread's own).
    void CancelRequests(uint32 group, bool allGroups, const void* ownerKey, bool allOwners, bool wait);
    void ResetSessions();

    // Set and cleared directly by its owner, while no request runs.
    void SetRequestMonitor(IRequestMonitor* monitor) { m_monitor = monitor; }
    IRequestMonitor* GetRequestMonitor() const { return m_monitor; }

private:
    friend class HTTPConnectionPoolEngine;

    struct PendingRequest
    {
        uint64 resumeOffset = 0;
        StringA url;
        shared_ptr<Stream> body;
        shared_ptr<HttpMultipartParts> parts;
        HttpObserverRef observer;
        uint32 group = 0;
        const void* ownerKey = nullptr;
        bool deleteObserver = false;
        bool totalTimeLimit = false;
        int32 timeout = 0;
        ITransfer* transfer = nullptr;
    };

    struct DeferredNotification
    {
        HttpObserverRef observer;
        bool deleteObserver = false;
        int32 code = 0;
        StringA text;
    };
    using Notifications = vector<DeferredNotification>;

    // A request without body or parts; the DoRequest overloads add theirs.
    static PendingRequest MakePending(const StringA& url, const HttpObserverRef& observer, uint32 group,
                                      const void* ownerKey, bool deleteObserver, ITransfer* transfer,
                                      int32 timeout, uint64 resumeOffset, bool totalTimeLimit);
    bool Submit(PendingRequest& request);
    // Under m_sync.
    uint32 BusyWithGroup(uint32 group);
    HTTPConnectionPoolEngine* CreateEngine();
    void Retire(HTTPConnectionPoolEngine* engine);
    void ConnectionFinished(HTTPConnectionPoolEngine* engine);
    // Outside m_sync.
    static void Deliver(Notifications& list);
    void FlushRetired();

    ThreadSync m_sync;
    vector<HTTPConnectionPoolEngine*> m_engines; // idle engines first
    vector<HTTPConnectionPoolEngine*> m_retired; // destroyed outside the lock, off their threads
    vector<PendingRequest*> m_queue;
    ThreadSync m_groupsSync;
    set<uint32> m_groups;
    uint32 m_maxEngines;
    uint32 m_perTag = 0xFFFFFFFF;
    uint32 m_queue_limit = 0xFFFFFFFF;
    IRequestMonitor* m_monitor = nullptr;
};

// --- Helpers of the pool module ---

// The text up to the (extraSegments + 1)-th '/' after the scheme ("https://host:port" with 0);
// skipScheme leaves "scheme://" out.
StringA GetUrlPrefix(const char* url, bool skipScheme, uint32 extraSegments);
StringA ReplaceSchemeWithHttps(const char* url);
StringA ReplaceSchemeWithHttp(const char* url);
// -42, -31, -30, -29, -27, -26, -24, -23.
bool IsNetworkError(int32 code);
// -31, -30, -24.
bool IsConnectivityError(int32 code);

} // namespace zp
