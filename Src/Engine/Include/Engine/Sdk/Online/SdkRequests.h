#pragma once

// The SDK's HTTP requests to the routing service (7) and the search service (6): sending through
// the connection pool with their listeners, and cancelling by owner. The frame they share is
// SdkHttpFrame.h; the search description is Engine/Searching/SearchInput.h.
//
// Threads: Search, CalculateRoute and the Cancel operations on any thread (the requester's); the
// listeners run on the pool engine's thread and call their targets there. Cancel waits for the
// running requests of the owner, so after it returns the target hears nothing more.

#include "Engine/Sdk/Online/SdkHttpFrame.h"
#include "Engine/Searching/SearchInput.h"

#include "Platform/Internet/HTTPConnectionPool.h"

namespace http {

// What the pool needs besides the request: the registry that gives the base URL, the pool
// (null: the platform's), the transfer-statistics hook (may be null).
struct TSendContext
{
    tevImpl::CServiceRegistry* m_Registry = nullptr;
    zp::HTTPConnectionPool* m_Pool = nullptr;
    zp::HTTPConnectionPool::ITransfer* m_Transfer = nullptr;
};

// Hands url, body and listener to the pool (which then owns the listener and deletes it after
// its completion); a refusal deletes the listener and answers -26.
int32_t SendRequest(const TSendContext& context, const zp::StringA& url,
                    const zp::shared_ptr<zp::BinMem>& body, zp::HttpEngineObserver* listener,
                    uint32_t group, const void* owner, zp::int32 timeoutSeconds);

// The search body: false for a kind outside 0, 1, 2, 6, 7 and 10 (nothing is to be sent).
bool BuildSearchBody(const tevImpl::TSearchInput& input, uint32_t mapVersion, zp::BinMem& body);

class SearchListener : public zp::HttpEngineObserver
{
public:
    explicit SearchListener(tevImpl::IOnlineSearchTarget* target) : m_Target(target) {}
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::int32 MapHttpStatus(zp::int32 status) override { return http::MapHttpStatus(status); }

private:
    tevImpl::IOnlineSearchTarget* m_Target;
};

class SearchRequest
{
public:
    // 0 sent; -24 no URL of service 6; -14 out of memory; -26 a kind that is not sent, or the
    // pool refused. mapVersion: the world map reader's data version.
    static int32_t Search(const TSendContext& context, const tevImpl::TSearchInput& input,
                          uint32_t mapVersion);
    // Every search, contour and node-details request of owner; waits for the running ones.
    static void Cancel(const void* owner, zp::HTTPConnectionPool* pool = nullptr);
};

// The route object's side of an online route request.
class IOnlineRouteTarget
{
public:
    virtual ~IOnlineRouteTarget() = default;
    // One chunk of the reply; false: not taken.
    virtual bool OnlineRouteResponseUpdated(const zp::uint8* data, zp::uint32 length) = 0;
    // The route status of the completion (RouteStatusFromCode).
    virtual void OnlineRequestFinished(int32_t status) = 0;
};

class RoutingListener : public zp::HttpEngineObserver
{
public:
    // Keeps the route alive until the listener is destroyed.
    explicit RoutingListener(const zp::shared_ptr<IOnlineRouteTarget>& route) : m_Route(route) {}
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::int32 MapHttpStatus(zp::int32 status) override { return http::MapHttpStatus(status); }

private:
    zp::shared_ptr<IOnlineRouteTarget> m_Route;
};

class RoutingRequest
{
public:
    // body is sent unchanged. 0 sent; -24 no URL of service 7 (logged); -14; -26 refused.
    static int32_t CalculateRoute(const TSendContext& context,
                                  const zp::shared_ptr<IOnlineRouteTarget>& route,
                                  const zp::shared_ptr<zp::BinMem>& body);
    static void Cancel(const IOnlineRouteTarget* route, zp::HTTPConnectionPool* pool = nullptr);
};

} // namespace http
