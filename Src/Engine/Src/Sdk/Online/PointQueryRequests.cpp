#include "Engine/Sdk/Online/PointQueryRequests.h"

namespace http {

namespace {

// The search service's URL, a body and a listener to the pool: true when queued.
bool SendPointQuery(const TSendContext& context, const zp::shared_ptr<zp::BinMem>& body,
                    zp::HttpEngineObserver* listener, const void* owner)
{
    zp::StringA url;
    if (!context.m_Registry ||
        MakeRequestUrl(*context.m_Registry, tevImpl::KServiceSearch, KSearchPath, url) != 0) {
        delete listener;
        return false;
    }
    return SendRequest(context, url, body, listener, KSearchRequestGroup, owner, 0) == 0;
}

std::unique_ptr<tevImpl::ILocationContourReader> NewContourReader()
{
    auto make = tevImpl::GetSearchReaderMakers().m_ContourReader;
    return std::unique_ptr<tevImpl::ILocationContourReader>(make ? make() : nullptr);
}

std::unique_ptr<tevImpl::INodeDetailsReader> NewNodeDetailsReader()
{
    auto make = tevImpl::GetSearchReaderMakers().m_NodeDetailsReader;
    return std::unique_ptr<tevImpl::INodeDetailsReader>(make ? make() : nullptr);
}

} // namespace

ContourListener::ContourListener(const TRequestCallbacks& callbacks, zp::vector<uint32_t>* ringEnds,
                                 zp::vector<tevImpl::TWgsIntPoint>* points,
                                 std::unique_ptr<tevImpl::ILocationContourReader> reader)
    : m_Callbacks(callbacks), m_RingEnds(ringEnds), m_Points(points), m_Reader(std::move(reader))
{
}

zp::int32 ContourListener::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_Reader->Load(data, length) ? 0 : -6;
}

void ContourListener::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (code == 0) {
        // Ring ends count from the points already in the list: offset by its last end.
        const uint32_t offset = m_RingEnds->empty() ? 0 : m_RingEnds->back();
        zp::vector<uint32_t> ends;
        m_Reader->TransferRingEnds(ends);
        for (uint32_t end : ends)
            m_RingEnds->push_back(end + offset);
        m_Reader->TransferPoints(*m_Points);
    }
    m_Callbacks.Complete(code);
}

NodeDetailsListener::NodeDetailsListener(const TRequestCallbacks& callbacks,
                                         const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                                         std::unique_ptr<tevImpl::INodeDetailsReader> reader)
    : m_Callbacks(callbacks), m_Target(target), m_Reader(std::move(reader))
{
}

zp::int32 NodeDetailsListener::HttpDataReceived(const zp::uint8* data, zp::uint32 length)
{
    return m_Reader->Load(data, length) ? 0 : -6;
}

void NodeDetailsListener::HttpRequestCompleted(zp::int32 code, const char*)
{
    if (code != 0) {
        m_Callbacks.Complete(code);
        return;
    }
    tevImpl::SearchPOIRecord record;
    if (m_Target && m_Reader->CopyFirstRecord(&record)) {
        const tevImpl::CSearchResults::ItemPOI item(&record);
        m_Target->FillFromPOI(item, 255);
        record.Reset();
        m_Callbacks.Complete(0);
        return;
    }
    record.Reset();
    m_Callbacks.Complete(-15);
}

bool ContourRequest::GetContours(const TSendContext& context, int32_t mapVersion,
                                 const zp::vector<uint32_t>& low, const zp::vector<uint32_t>& high,
                                 const zp::vector<uint8_t>& flags, zp::vector<uint32_t>* ringEnds,
                                 zp::vector<tevImpl::TWgsIntPoint>* points, const void* owner,
                                 const TRequestCallbacks& callbacks)
{
    auto reader = NewContourReader();
    auto body = zp::make_shared<zp::BinMem>();
    if (!reader || !ringEnds || !points || !body ||
        !BuildContourBody(mapVersion, low, high, flags, *body))
        return false;
    auto* listener = new ContourListener(callbacks, ringEnds, points, std::move(reader));
    return listener && SendPointQuery(context, body, listener, owner);
}

bool NodeDetailsRequest::GetNodeDetails(const TSendContext& context, int32_t mapVersion,
                                        const char16_t* text, int32_t longitude, int32_t latitude,
                                        bool detail, const zp::TLanguageCode& first,
                                        const zp::TLanguageCode& second,
                                        const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                                        const void* owner, const TRequestCallbacks& callbacks)
{
    auto reader = NewNodeDetailsReader();
    auto body = zp::make_shared<zp::BinMem>();
    if (!reader || !body ||
        !BuildNodeDetailsBody(mapVersion, text, longitude, latitude, detail, first, second, *body))
        return false;
    auto* listener = new NodeDetailsListener(callbacks, target, std::move(reader));
    return listener && SendPointQuery(context, body, listener, owner);
}

bool NodeDetailsRequest::GetPoiDetails(const TSendContext& context, int32_t mapVersion,
                                       int32_t longitude, int32_t latitude, const TPoiKeys& keys,
                                       const zp::TLanguageCode& first,
                                       const zp::TLanguageCode& second,
                                       const zp::shared_ptr<tevImpl::IPoiDetailsTarget>& target,
                                       const void* owner, const TRequestCallbacks& callbacks)
{
    auto reader = NewNodeDetailsReader();
    auto body = zp::make_shared<zp::BinMem>();
    if (!reader || !body ||
        !BuildPoiDetailsBody(mapVersion, longitude, latitude, keys, first, second, *body))
        return false;
    auto* listener = new NodeDetailsListener(callbacks, target, std::move(reader));
    return listener && SendPointQuery(context, body, listener, owner);
}

} // namespace http

namespace tevImpl {

int32_t RequestContours(const http::TSendContext& context, int32_t mapVersion,
                        const zp::vector<uint32_t>& low, const zp::vector<uint32_t>& high,
                        const zp::vector<uint8_t>& flags, zp::vector<uint32_t>* ringEnds,
                        zp::vector<TWgsIntPoint>* points, const void* owner,
                        const http::TRequestCallbacks& callbacks)
{
    return http::ContourRequest::GetContours(context, mapVersion, low, high, flags, ringEnds,
                                             points, owner, callbacks)
               ? 0
               : -10;
}

} // namespace tevImpl
