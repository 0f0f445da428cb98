#pragma once

// The info tool's point queries to the search service: the contours of areas by their 64-bit
// ids (into two lists the requester owns) and the details of one map point (into a landmark the
// requester holds), each completing through an http::TRequestCallbacks bundle. The listeners
// refuse a replacement server: errors reach the requester without a resend. The readers of the
// replies come from the search services (SearchRecords.h); without them nothing is sent.
//
// Threads: the entry operations on the requester's thread; the listeners on the pool engine's
// thread, where they write the lists and the landmark; the bundle's procedures run on the main
// thread. The requester keeps its lists alive until its bundle completed or it cancelled
// (http::SearchRequest::Cancel, which waits).

#include "Engine/Sdk/Online/PointQueryBodies.h"
#include "Engine/Sdk/Online/SdkRequests.h"
#include "Engine/Searching/SearchRecords.h"

#include <memory>

namespace http {

class ContourListener : public zp::HttpEngineObserver
{
public:
    ContourListener(const TRequestCallbacks& callbacks, zp::vector<uint32_t>* ringEnds,
                    zp::vector<tevImpl::TWgsIntPoint>* points,
                    std::unique_ptr<tevImpl::ILocationContourReader> reader);
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::int32 MapHttpStatus(zp::int32 status) override { return http::MapHttpStatus(status); }
    bool AcceptServerSwitch(const char*, zp::int32) override { return false; }

private:
    TRequestCallbacks m_Callbacks;
    zp::vector<uint32_t>* m_RingEnds;
    zp::vector<tevImpl::TWgsIntPoint>* m_Points;
    std::unique_ptr<tevImpl::ILocationContourReader> m_Reader;
};

class NodeDetailsListener : public zp::HttpEngineObserver
{
public:
    NodeDetailsListener(const TRequestCallbacks& callbacks,
                        const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                        std::unique_ptr<tevImpl::INodeDetailsReader> reader);
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override;
    void HttpRequestCompleted(zp::int32 code, const char* text) override;
    zp::int32 MapHttpStatus(zp::int32 status) override { return http::MapHttpStatus(status); }
    bool AcceptServerSwitch(const char*, zp::int32) override { return false; }

private:
    TRequestCallbacks m_Callbacks;
    zp::shared_ptr<tevImpl::IPoiDetailsTarget> m_Target;
    std::unique_ptr<tevImpl::INodeDetailsReader> m_Reader;
};

class ContourRequest
{
public:
    // True when queued; false when it could not be sent (no callback is ever called then).
    static bool GetContours(const TSendContext& context, int32_t mapVersion,
                            const zp::vector<uint32_t>& low, const zp::vector<uint32_t>& high,
                            const zp::vector<uint8_t>& flags, zp::vector<uint32_t>* ringEnds,
                            zp::vector<tevImpl::TWgsIntPoint>* points, const void* owner,
                            const TRequestCallbacks& callbacks);
};

class NodeDetailsRequest
{
public:
    static bool GetNodeDetails(const TSendContext& context, int32_t mapVersion,
                               const char16_t* text, int32_t longitude, int32_t latitude,
                               bool detail, const zp::TLanguageCode& first,
                               const zp::TLanguageCode& second,
                               const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                               const void* owner, const TRequestCallbacks& callbacks);
    static bool GetPoiDetails(const TSendContext& context, int32_t mapVersion, int32_t longitude,
                              int32_t latitude, const TPoiKeys& keys,
                              const zp::TLanguageCode& first, const zp::TLanguageCode& second,
                              const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                              const void* owner, const TRequestCallbacks& callbacks);
};

} // namespace http

namespace tevImpl {

// The world-map helper of the info tool's highlight: GetContours with the SDK's transfer
// statistics of service group 0 (in context); 0 when queued, -10 otherwise.
int32_t RequestContours(const http::TSendContext& context, int32_t mapVersion,
                        const zp::vector<uint32_t>& low, const zp::vector<uint32_t>& high,
                        const zp::vector<uint8_t>& flags, zp::vector<uint32_t>* ringEnds,
                        zp::vector<TWgsIntPoint>* points, const void* owner,
                        const http::TRequestCallbacks& callbacks);

} // namespace tevImpl
