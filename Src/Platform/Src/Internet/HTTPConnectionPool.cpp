#include "Platform/Internet/HTTPConnectionPool.h"

#include "HTTPConnectionPoolEngine.h"

#include "Platform/Threads/Thread.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

namespace zp {

HTTPConnectionPool::HTTPConnectionPool(int32 maxEngines)
    : m_maxEngines(maxEngines > 0 ? static_cast<uint32>(maxEngines) : 1)
{
    ScopedLock lock(m_sync);
    CreateEngine();
}

HTTPConnectionPool::~HTTPConnectionPool()
{
    CancelRequests(0, true, nullptr, true, true);
    {
        ScopedLock lock(m_sync);
        while (!m_engines.empty())
            Retire(m_engines.back());
    }
    FlushRetired();
    for (PendingRequest* r : m_queue)
        delete r;
    m_queue.clear();
}

HTTPConnectionPool* HTTPConnectionPool::GetInstance()
{
    return Platform::GetHttpPool();
}

void HTTPConnectionPool::SetLimits(uint32 engines, int32 perTag, int32 queue)
{
    {
        ScopedLock lock(m_sync);
        m_maxEngines = engines ? engines : 1;
        m_perTag = perTag ? static_cast<uint32>(perTag) : 1;
        m_queue_limit = static_cast<uint32>(queue);
        // Surplus idle engines go from the front, stopping at the first busy one.
        while (m_engines.size() > m_maxEngines && !m_engines.front()->m_busy)
            Retire(m_engines.front());
    }
    FlushRetired();
}

uint32 HTTPConnectionPool::GetMaxEngines()
{
    ScopedLock lock(m_sync);
    return m_maxEngines;
}

uint32 HTTPConnectionPool::GetPerTagLimit()
{
    ScopedLock lock(m_sync);
    return m_perTag;
}

uint32 HTTPConnectionPool::GetQueueLimit()
{
    ScopedLock lock(m_sync);
    return m_queue_limit;
}

uint32 HTTPConnectionPool::GetEngineCount()
{
    ScopedLock lock(m_sync);
    return static_cast<uint32>(m_engines.size());
}

uint32 HTTPConnectionPool::GetQueuedCount()
{
    ScopedLock lock(m_sync);
    return static_cast<uint32>(m_queue.size());
}

uint32 HTTPConnectionPool::GetBusyCount()
{
    ScopedLock lock(m_sync);
    uint32 n = 0;
    for (HTTPConnectionPoolEngine* engine : m_engines)
        n += engine->m_busy ? 1 : 0;
    return n;
}

bool HTTPConnectionPool::RegisterGroup(uint32 group)
{
    ScopedLock lock(m_groupsSync);
    return m_groups.insert(group).second;
}

HTTPConnectionPoolEngine* HTTPConnectionPool::CreateEngine()
{
    auto* engine = new HTTPConnectionPoolEngine(this);
    if (engine && !m_engines.push_back(engine)) {
        delete engine;
        return nullptr;
    }
    return engine;
}

void HTTPConnectionPool::Retire(HTTPConnectionPoolEngine* engine)
{
    for (uint64 i = 0; i < m_engines.size(); ++i) {
        if (m_engines[i] == engine) {
            m_engines.erase(m_engines.begin() + i);
            break;
        }
    }
    engine->m_retired = true;
    m_retired.push_back(engine);
}

void HTTPConnectionPool::FlushRetired()
{
    // An engine is destroyed neither on its own worker thread nor while a thread waits on it.
    vector<HTTPConnectionPoolEngine*> doomed;
    {
        ScopedLock lock(m_sync);
        for (uint64 i = 0; i < m_retired.size();) {
            HTTPConnectionPoolEngine* engine = m_retired[i];
            if (engine->m_pins == 0 &&
                engine->m_engine.GetWorkerThreadId() != Thread::GetCurrentThreadId()) {
                doomed.push_back(engine);
                m_retired.erase(m_retired.begin() + i);
            } else {
                ++i;
            }
        }
    }
    for (HTTPConnectionPoolEngine* engine : doomed)
        delete engine;
}

uint32 HTTPConnectionPool::BusyWithGroup(uint32 group)
{
    uint32 n = 0;
    for (HTTPConnectionPoolEngine* engine : m_engines) {
        if (!engine->m_busy)
            continue;
        ScopedLock lock(engine->m_engineLock);
        if (engine->m_group == group)
            ++n;
    }
    return n;
}

HTTPConnectionPool::PendingRequest
HTTPConnectionPool::MakePending(const StringA& url, const HttpObserverRef& observer, uint32 group,
                                const void* ownerKey, bool deleteObserver, ITransfer* transfer,
                                int32 timeout, uint64 resumeOffset, bool totalTimeLimit)
{
    PendingRequest r;
    r.url = url;
    r.observer = observer;
    r.group = group;
    r.ownerKey = ownerKey;
    r.deleteObserver = deleteObserver;
    r.transfer = transfer;
    r.timeout = timeout;
    r.resumeOffset = resumeOffset;
    r.totalTimeLimit = totalTimeLimit;
    return r;
}

bool HTTPConnectionPool::DoRequest(const StringA& url, const HttpObserverRef& observer, uint32 group,
                                   const void* ownerKey, bool deleteObserver, ITransfer* transfer,
                                   int32 timeout, uint64 resumeOffset, bool totalTimeLimit)
{
    PendingRequest r = MakePending(url, observer, group, ownerKey, deleteObserver, transfer, timeout,
                                   resumeOffset, totalTimeLimit);
    return Submit(r);
}

bool HTTPConnectionPool::DoRequest(const StringA& url, const shared_ptr<Stream>& body,
                                   const HttpObserverRef& observer, uint32 group, const void* ownerKey,
                                   bool deleteObserver, ITransfer* transfer, int32 timeout,
                                   uint64 resumeOffset, bool totalTimeLimit)
{
    PendingRequest r = MakePending(url, observer, group, ownerKey, deleteObserver, transfer, timeout,
                                   resumeOffset, totalTimeLimit);
    r.body = body;
    return Submit(r);
}

bool HTTPConnectionPool::DoRequest(const StringA& url, const shared_ptr<HttpMultipartParts>& parts,
                                   const HttpObserverRef& observer, uint32 group, const void* ownerKey,
                                   bool deleteObserver, ITransfer* transfer, int32 timeout,
                                   uint64 resumeOffset, bool totalTimeLimit)
{
    PendingRequest r = MakePending(url, observer, group, ownerKey, deleteObserver, transfer, timeout,
                                   resumeOffset, totalTimeLimit);
    r.parts = parts;
    return Submit(r);
}

bool HTTPConnectionPool::Submit(PendingRequest& r)
{
    if (!r.observer.IsSet()) {
        ZP_LOG(Log::Error, "<%s><%s> assertion failed: %s", "Platform", "zp::HTTPConnectionPool::DoRequest",
               "observer");
        return false;
    }
    bool answer = false;
    {
        ScopedLock lock(m_sync);
        StringA key = GetUrlPrefix(r.url.GetPtr(), false, 0);
        if (r.group != 0) {
            ScopedLock groups(m_groupsSync);
            if (m_groups.find(r.group) == m_groups.end())
                return false;
        }
        HTTPConnectionPoolEngine* engine = nullptr;
        bool queue = m_engines.size() >= m_perTag && BusyWithGroup(r.group) >= m_perTag;
        if (!queue) {
            HTTPConnectionPoolEngine* firstIdle = nullptr;
            for (HTTPConnectionPoolEngine* e : m_engines) {
                if (e->m_busy)
                    continue;
                if (!firstIdle)
                    firstIdle = e;
                if (e->m_serverKey.GetLength() == 0 ||
                    std::strcmp(e->m_serverKey.GetPtr(), key.GetPtr()) == 0) {
                    engine = e;
                    break;
                }
            }
            if (!engine && m_engines.size() < m_maxEngines) {
                engine = CreateEngine();
                if (!engine)
                    return false;
            }
            if (!engine)
                engine = firstIdle;
            queue = engine == nullptr;
        }
        if (queue) {
            if (m_queue.size() >= m_queue_limit)
                return false;
            auto* pending = new PendingRequest(r);
            if (!pending || !m_queue.push_back(pending)) {
                delete pending;
                return false;
            }
            return true;
        }
        // The taken engine moves behind the idle ones.
        for (uint64 i = 0; i < m_engines.size(); ++i) {
            if (m_engines[i] == engine) {
                m_engines.erase(m_engines.begin() + i);
                break;
            }
        }
        m_engines.push_back(engine);
        engine->m_busy = true;
        answer = engine->MakeRequest(r);
        if (!answer)
            engine->m_busy = false;
    }
    FlushRetired();
    return answer;
}

void HTTPConnectionPool::ConnectionFinished(HTTPConnectionPoolEngine* engine)
{
    Notifications notes;
    {
        ScopedLock lock(m_sync);
        engine->m_busy = false;
        if (engine->m_retired) {
            // Destroyed by the pool meanwhile: it takes nothing more.
        } else if (m_engines.size() > m_maxEngines) {
            Retire(engine);
        } else {
            for (uint64 i = 0; i < m_queue.size() && !engine->m_busy;) {
                PendingRequest* r = m_queue[i];
                if (m_engines.size() >= m_perTag && BusyWithGroup(r->group) >= m_perTag) {
                    ++i;
                    continue;
                }
                m_queue.erase(m_queue.begin() + i);
                if (r->observer.IsSet()) {
                    engine->m_busy = true;
                    if (!engine->MakeRequest(*r)) {
                        engine->m_busy = false;
                        DeferredNotification note;
                        note.observer = r->observer;
                        note.deleteObserver = r->deleteObserver;
                        note.code = -21;
                        note.text.Set("Fail request");
                        notes.push_back(note);
                    }
                }
                delete r;
            }
            if (!engine->m_busy) {
                for (uint64 i = 0; i < m_engines.size(); ++i) {
                    if (m_engines[i] == engine) {
                        m_engines.erase(m_engines.begin() + i);
                        break;
                    }
                }
                m_engines.insert(m_engines.begin(), engine);
            }
        }
    }
    Deliver(notes);
    FlushRetired();
}

void HTTPConnectionPool::Deliver(Notifications& list)
{
    for (DeferredNotification& note : list) {
        shared_ptr<HttpEngineObserver> keep;
        HttpEngineObserver* observer = note.observer.Resolve(keep);
        if (!observer)
            continue;
        observer->HttpRequestFinished(note.code, note.text.GetPtr());
        // A plain observer handed over for deletion goes after its completion.
        if (note.deleteObserver && !keep && note.observer.m_plain == observer)
            delete observer;
    }
    list.clear();
}

void HTTPConnectionPool::CancelRequests(uint32 group, bool allGroups, const void* ownerKey,
                                        bool allOwners, bool wait)
{
    auto matches = [&](uint32 g, const void* owner) {
        return (allGroups || g == group) && (allOwners || owner == ownerKey);
    };
    const uint32 self = Thread::GetCurrentThreadId();
    Notifications notes;
    vector<HTTPConnectionPoolEngine*> handled;
    {
        ScopedLock lock(m_sync);
        for (uint64 i = 0; i < m_queue.size();) {
            PendingRequest* r = m_queue[i];
            if (!matches(r->group, r->ownerKey)) {
                ++i;
                continue;
            }
            DeferredNotification note;
            note.observer = r->observer;
            note.deleteObserver = r->deleteObserver;
            note.code = -3;
            note.text.Set("User cancel");
            notes.push_back(note);
            m_queue.erase(m_queue.begin() + i);
            delete r;
        }
        for (HTTPConnectionPoolEngine* e : m_engines) {
            if (!e->m_busy)
                continue;
            ScopedLock engineLock(e->m_engineLock);
            if (e->m_active && matches(e->m_group, e->m_ownerKey))
                e->m_engine.Cancel(false, -3);
        }
    }
    while (wait) {
        HTTPConnectionPoolEngine* target = nullptr;
        {
            ScopedLock lock(m_sync);
            for (HTTPConnectionPoolEngine* e : m_engines) {
                if (!e->m_busy)
                    continue;
                bool skip = false;
                for (HTTPConnectionPoolEngine* h : handled)
                    skip = skip || h == e;
                ScopedLock engineLock(e->m_engineLock);
                if (skip || !e->m_active || !matches(e->m_group, e->m_ownerKey) ||
                    e->m_deliveringThread == self)
                    continue;
                target = e;
                break;
            }
            if (target) {
                ++target->m_pins;
                handled.push_back(target);
            }
        }
        if (!target)
            break;
        // Returns at once when the target runs on this thread (a cancel from inside its own
        // observer call).
        target->m_engine.Cancel(true, -3);
        ScopedLock lock(m_sync);
        --target->m_pins;
    }
    Deliver(notes);
    FlushRetired();
}

void HTTPConnectionPool::ResetSessions()
{
    ScopedLock lock(m_sync);
    for (HTTPConnectionPoolEngine* e : m_engines)
        e->m_engine.ResetSession();
}

// --- Helpers ---

StringA GetUrlPrefix(const char* url, bool skipScheme, uint32 extraSegments)
{
    if (!url)
        return StringA();
    const char* scheme = std::strstr(url, "://");
    const char* start = scheme ? scheme + 3 : url;
    const char* p = start;
    uint32 slashes = 0;
    for (; *p; ++p) {
        if (*p == '/' && ++slashes == extraSegments + 1)
            break;
    }
    const char* from = skipScheme ? start : url;
    return StringA(from, static_cast<uint32>(p - from));
}

StringA ReplaceSchemeWithHttps(const char* url)
{
    const char* scheme = url ? std::strstr(url, "://") : nullptr;
    StringA out("https://");
    out += scheme ? scheme + 3 : (url ? url : "");
    return out;
}

StringA ReplaceSchemeWithHttp(const char* url)
{
    const char* scheme = url ? std::strstr(url, "://") : nullptr;
    StringA out("http://");
    out += scheme ? scheme + 3 : (url ? url : "");
    return out;
}

bool IsNetworkError(int32 code)
{
    switch (code) {
    case -42:
    case -31:
    case -30:
    case -29:
    case -27:
    case -26:
    case -24:
    case -23:
        return true;
    default:
        return false;
    }
}

bool IsConnectivityError(int32 code)
{
    return code == -31 || code == -30 || code == -24;
}

} // namespace zp
