// The online services controller's handling of the service-specific data of a new list: the map
// service's version decision with its notifications and delayed re-check, and the credentials
// fetches of the credentials service. The content store's part waits for the content store.

#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Engine/Sdk/Online/DelayedMapUpdate.h"
#include "Engine/Sdk/Online/ServiceSpecificData.h"

#include "Platform/Utils/Log.h"

namespace tevImpl {

namespace {

const char KCredentialsPath[] = "/credentials/get_credentials";

// The parts of the chosen map version that the decision needs once the lock is gone.
struct TMapOutcome
{
    TMapDecision::TKind m_Kind = TMapDecision::NoVersions;
    bool m_Unsupported = false;
    uint32_t m_Version = 0;
    int64_t m_PublishTime = 0;
    uint32_t m_LongestDelay = 0;
    uint32_t m_StorageLimit = 0;
};

} // namespace

// One credentials request: decodes its reply (services-list format) and hands the record to
// the controller on the main thread. Shared: the pool holds it weakly and keeps it alive while
// its request runs.
class CServiceSpecificDataGrabber : public zp::HttpEngineObserver
{
public:
    // owner: the controller's address, the key of its posted procedures (never dereferenced
    // here: a strong reference taken on this thread could end up destroying the controller).
    CServiceSpecificDataGrabber(const zp::weak_ptr<COnlineServicesController>& controller,
                                const void* owner, IMainThreadPoster* poster,
                                const zp::StringA& url)
        : m_Controller(controller), m_Owner(owner), m_Poster(poster), m_Url(url),
          m_Record(zp::make_shared<CServicesListDecoder>()), m_Decoder(m_Record)
    {
    }
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override
    {
        zp::BinMem piece(data, length, false);
        return zp::StructDecoder::DecodeAll(m_Decoder, piece) == 1 ? -15 : 0;
    }
    void HttpRequestCompleted(zp::int32 code, const char*) override
    {
        const zp::shared_ptr<CServicesListDecoder> record =
            code == 0 ? m_Record : zp::shared_ptr<CServicesListDecoder>();
        const zp::weak_ptr<COnlineServicesController> controller = m_Controller;
        zp::StringA url;
        url = m_Url;
        m_Poster->Post(0, zp::procedure<void>([controller, url, record]() {
                           if (auto c = controller.Lock())
                               c->GetRegistry().OnServiceSpecificDataReceived(KServiceCredentials,
                                                                              url.GetPtr(), record);
                       }),
                       m_Owner);
    }

private:
    zp::weak_ptr<COnlineServicesController> m_Controller;
    const void* m_Owner;
    IMainThreadPoster* m_Poster;
    zp::StringA m_Url;
    zp::shared_ptr<CServicesListDecoder> m_Record;
    zp::_CBMainStructDecoderPtr<CServicesListDecoder> m_Decoder;
};

void COnlineServicesController::PostToOffboard(
    const std::function<void(tev::IOffboardListener&)>& call)
{
    zp::weak_ptr<COnlineServicesController> weak = m_Self;
    m_Poster->Post(0, zp::procedure<void>([weak, call]() {
                       zp::shared_ptr<COnlineServicesController> self = weak.Lock();
                       if (!self)
                           return;
                       if (auto listener = self->GetOffboardListener().Resolve())
                           call(*listener.listener);
                   }),
                   this);
}

bool COnlineServicesController::ProcessMapService(uint32_t installed)
{
    if (m_Registry.HasServiceURLOverride(KServiceMap)) {
        m_Registry.SetMapDataExpired(false);
        return true;
    }
    const uint32_t requested = m_RequestedContentTypes.load();
    const bool roadMapAsked = (requested & (1u << 3)) != 0;
    if (requested != 0 && !roadMapAsked)
        return true; // the user asked to check other content only
    TMapOutcome outcome;
    const bool listed = m_Registry.EditService(KServiceMap, [&outcome, installed](TService& s) {
        const TMapDecision d = DecideMapService(s, installed);
        outcome.m_Kind = d.m_Kind;
        outcome.m_Unsupported = d.m_Unsupported;
        if (d.m_Best) {
            outcome.m_Version = d.m_Best->m_Version;
            outcome.m_PublishTime = d.m_Best->m_PublishTime;
            outcome.m_LongestDelay = d.m_Best->m_LongestDelay;
            outcome.m_StorageLimit = d.m_Best->m_StorageLimit;
        }
    });
    if (!listed)
        return true;
    if (outcome.m_Kind == TMapDecision::NoVersions)
        return false;
    if (outcome.m_Unsupported)
        PostToOffboard(
            [](tev::IOffboardListener& l) { l.NotifyWorldwideRoadMapUnsupportedCapabilities(); });
    switch (outcome.m_Kind) {
    case TMapDecision::ExpiredSdk:
        ZP_LOG(zp::Log::Info, "<%s><%s> Expired SDK version !", "SDK",
               "COnlineServicesController::ParseServiceSpecificData_MapService");
        m_Registry.SetMapDataExpired(true);
        PostToOffboard([](tev::IOffboardListener& l) {
            l.NotifyWorldwideRoadMapSupportDisabled(tev::IOffboardListener::ExpiredSDK);
        });
        return true;
    case TMapDecision::UpToDate:
        m_Registry.SetMapDataExpired(false);
        if (roadMapAsked)
            PostToOffboard([](tev::IOffboardListener& l) {
                l.NotifyWorldwideRoadMapSupportStatus(tev::IOffboardListener::UpToDate);
            });
        return true;
    case TMapDecision::OldData: {
        ZP_LOG(zp::Log::Info, "<%s><%s> Old local map version !", "SDK",
               "COnlineServicesController::ParseServiceSpecificData_MapService");
        m_Registry.SetMapDataExpired(false);
        const uint32_t delayMs = CDelayedMapUpdateLogic::GetDelay(
            outcome.m_PublishTime, outcome.m_Version, outcome.m_LongestDelay,
            outcome.m_StorageLimit, roadMapAsked);
        if (delayMs == 0) {
            PostToOffboard([](tev::IOffboardListener& l) {
                l.NotifyWorldwideRoadMapSupportStatus(tev::IOffboardListener::OldData);
            });
        } else if (!MapNotificationScheduled().exchange(true)) {
            zp::weak_ptr<COnlineServicesController> weak = m_Self;
            m_Poster->Post(static_cast<int32_t>(delayMs > 0x7FFFFFFF ? 0x7FFFFFFF : delayMs),
                           zp::procedure<void>([weak]() {
                               if (auto self = weak.Lock())
                                   self->ScheduleServicesListRefresh(0);
                           }),
                           this);
        }
        return true;
    }
    default: // ExpiredData
        ZP_LOG(zp::Log::Info, "<%s><%s> Expired local map version !", "SDK",
               "COnlineServicesController::ParseServiceSpecificData_MapService");
        m_Registry.SetMapDataExpired(true);
        PostToOffboard([](tev::IOffboardListener& l) {
            l.NotifyWorldwideRoadMapSupportStatus(tev::IOffboardListener::ExpiredData);
        });
        return true;
    }
}

void COnlineServicesController::ProcessCredentialsService()
{
    // Entries without data get an empty, pending record; the fetches go out after the lock.
    std::vector<std::pair<zp::StringA, TDataPtr>> fetches;
    m_Registry.EditService(KServiceCredentials, [&fetches](TService& s) {
        for (auto& entry : s.m_Entries) {
            if (entry.second)
                continue;
            auto data = zp::make_shared<TCredentialsServiceData>();
            if (!data)
                continue;
            entry.second = data;
            zp::StringA url;
            url = *entry.first;
            fetches.emplace_back(url, data);
        }
    });
    for (auto& fetch : fetches) {
        auto grabber =
            zp::make_shared<CServiceSpecificDataGrabber>(m_Self, this, m_Poster, fetch.first);
        if (!grabber || !m_Pool)
            continue;
        zp::StringA url;
        url = fetch.first;
        url += KCredentialsPath;
        const zp::shared_ptr<zp::HttpEngineObserver> observer(grabber);
        // Held strongly while queued too: nobody else keeps the grabber.
        zp::HttpObserverRef ref(observer);
        ref.m_keepAlive = observer;
        if (m_Pool->DoRequest(url, ref, KCredentialsRequestGroup, grabber.get(), true, nullptr, 0,
                              0, false))
            fetch.second->m_bReady.store(0);
    }
}

} // namespace tevImpl
