#include "Engine/Sdk/Online/ServicesList.h"

#include "Platform/Math/Random.h"
#include "Platform/Utils/Log.h"

#include <climits>
#include <cstring>

namespace tevImpl {

namespace {

constexpr int64_t KTicksPerSecond = 10000000;
// Core time (100 ns ticks since 1 January 1601) of 1 January 1970 00:00 UTC.
constexpr int64_t KUnixEpochTicks = 116444736000000000LL;
constexpr uint64_t KMsPerDay = 86400000ULL;

// Seconds since 1970 to core time, saturating instead of overflowing.
int64_t UnixSecondsToCoreTime(int64_t seconds)
{
    const int64_t maxSeconds = (INT64_MAX - KUnixEpochTicks) / KTicksPerSecond;
    const int64_t minSeconds = (INT64_MIN + KUnixEpochTicks) / KTicksPerSecond;
    if (seconds > maxSeconds)
        seconds = maxSeconds;
    if (seconds < minSeconds)
        seconds = minSeconds;
    return KUnixEpochTicks + seconds * KTicksPerSecond;
}

// Decoding context of the map service's blob: the record before the one being decoded resolves
// item ids of 0 and inherits the delay and the storage limit.
struct TMapServiceSpecificDataDecoder
{
    TMapServiceData* m_Data = nullptr;
    const TMapServiceVersion* m_Previous = nullptr;

    bool OnDecodeBegin(bool&)
    {
        m_Previous = m_Data->m_Versions.empty() ? nullptr : &m_Data->m_Versions.back();
        return m_Data->m_Versions.emplace_back();
    }
    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        TMapServiceVersion& v = m_Data->m_Versions.back();
        return d.AddField(1, &v.m_Version) && d.AddField(2, &v.m_RequiredLevel) &&
               d.AddStructArray(3, &v.m_Items,
                                [](zp::StructDecoder& item, zp::pair<int32_t, int64_t>& p) {
                                    return item.AddField(1, &p.first) &&
                                           item.AddField(2, &p.second);
                                }) &&
               d.AddField(4, &v.m_PublishTime) && d.AddField(5, &v.m_LongestDelay) &&
               d.AddField(6, &v.m_StorageLimit);
    }
    bool OnDecodeEnd()
    {
        TMapServiceVersion& v = m_Data->m_Versions.back();
        if (v.m_Items.empty())
            return false;
        for (uint64_t i = 0; i < v.m_Items.size(); ++i) {
            zp::pair<int32_t, int64_t>& item = v.m_Items[i];
            if (item.first == 0) {
                // Only an item at a position the previous record has can be repeated.
                if (!m_Previous || i >= m_Previous->m_Items.size())
                    return false;
                item.first = m_Previous->m_Items[i].first;
            } else if (i > 0) {
                item.first = static_cast<int32_t>(static_cast<uint32_t>(item.first) +
                                                  static_cast<uint32_t>(v.m_Items[i - 1].first));
            }
            if (i > 0)
                item.second = static_cast<int64_t>(static_cast<uint64_t>(item.second) +
                                                   static_cast<uint64_t>(v.m_Items[i - 1].second));
        }
        if (v.m_PublishTime != 0)
            v.m_PublishTime = UnixSecondsToCoreTime(v.m_PublishTime);
        if (v.m_LongestDelay != 0) {
            // 50 days and more do not fit 32-bit milliseconds: the longest delay we can hold.
            const uint64_t ms = static_cast<uint64_t>(v.m_LongestDelay) * KMsPerDay;
            v.m_LongestDelay = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
        } else if (m_Previous) {
            v.m_LongestDelay = m_Previous->m_LongestDelay;
            v.m_StorageLimit = m_Previous->m_StorageLimit;
        }
        return true;
    }
};

struct TContentStoreServiceSpecificDataDecoder
{
    uint32_t m_ContentType = 0; // unsigned on the wire; the map key is its signed view
    TContentStoreServiceData* m_Data = nullptr;

    bool OnDecodeBegin(bool&)
    {
        m_ContentType = 0;
        return true;
    }
    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddField(1, &m_ContentType) &&
               d.AddStruct(2, this,
                           [](zp::StructDecoder& item, TContentStoreServiceSpecificDataDecoder& c) {
                               return c.PrepareItem(item);
                           });
    }
    bool PrepareItem(zp::StructDecoder& item)
    {
        if (m_ContentType == 0)
            return false;
        const int32_t type = static_cast<int32_t>(m_ContentType);
        auto it = m_Data->m_Updates.find(type);
        if (it == m_Data->m_Updates.end()) {
            auto ins = m_Data->m_Updates.insert(type, zp::vector<TContentUpdateRow>());
            if (!ins.second)
                return false;
            it = ins.first;
        }
        zp::vector<TContentUpdateRow>& rows = it->second;
        if (!rows.emplace_back())
            return false;
        TContentUpdateRow& row = rows.back();
        return item.AddField(1, &row.m_ItemId) && item.AddField(2, &row.m_Version) &&
               item.AddField(3, &row.m_UpdateSize);
    }
};

struct TCredentialsServiceSpecificDataDecoder
{
    TCredentialsServiceData* m_Data = nullptr;
    zp::StringA m_Label; // not reset between groups: a group without one takes the previous

    using TGroup = zp::pair<uint32_t, zp::vector<TCredentialsPtr>>;

    bool RegisterFieldDecoders(zp::StructDecoder& d)
    {
        return d.AddStructArray(
            1, &m_Data->m_Groups,
            [this](zp::StructDecoder& g, TGroup& group) {
                return g.AddField(1, &group.first) &&
                       g.AddStructArray(2, &group.second,
                                        [](zp::StructDecoder& c, TCredentialsPtr& p) {
                                            p = zp::make_shared<TExternalServiceCredentials>();
                                            return p && c.AddField(1, &p->m_Text1) &&
                                                   c.AddField(2, &p->m_Text2);
                                        }) &&
                       g.AddField(3, &m_Label);
            },
            [this](TGroup& group) {
                for (TCredentialsPtr& p : group.second)
                    p->m_Label = m_Label;
                return true;
            });
    }
};

template <class Context> bool DecodeBlob(zp::BinMem& blob, Context& context)
{
    zp::_CBMainStructDecoderRef<Context> decoder(context);
    if (!decoder.IsReady() || !blob.SeekStart())
        return false;
    return zp::StructDecoder::DecodeAll(decoder, blob) == 2;
}

// The host part of url: after "://" (from the start without one) up to the next "/".
zp::StringA HostOf(const zp::StringA& url)
{
    const char* s = url.GetPtr();
    const char* scheme = std::strstr(s, "://");
    const char* host = scheme ? scheme + 3 : s;
    const char* end = std::strchr(host, '/');
    zp::StringA out;
    out.AppendEx(host, 0, end ? static_cast<int32_t>(end - host) : -1);
    return out;
}

} // namespace

bool TExternalServiceCredentials::operator==(const TExternalServiceCredentials& o) const
{
    return std::strcmp(m_Text1.GetPtr(), o.m_Text1.GetPtr()) == 0 &&
           std::strcmp(m_Text2.GetPtr(), o.m_Text2.GetPtr()) == 0 &&
           std::strcmp(m_Label.GetPtr(), o.m_Label.GetPtr()) == 0;
}

void TExternalServiceCredentials::CopyFrom(const TExternalServiceCredentials& o)
{
    m_Text1 = o.m_Text1;
    m_Text2 = o.m_Text2;
    m_Label = o.m_Label;
}

TService::TService(const TService& o) : m_Entries(o.m_Entries), m_Current(o.m_Current.load()) {}

TService& TService::operator=(const TService& o)
{
    if (this != &o) {
        m_Entries = o.m_Entries;
        m_Current.store(o.m_Current.load());
    }
    return *this;
}

int32_t TService::GetCurrent()
{
    const int32_t count = static_cast<int32_t>(m_Entries.size());
    if (count == 0)
        return -1;
    int32_t current = m_Current.load();
    if (current >= 0 && current < count)
        return current;
    // Two readers may both choose; the last store wins and both got a valid entry.
    current = count == 1 ? 0 : zp::Rand15() % count;
    m_Current.store(current);
    return current;
}

bool IsAcceptableServiceUrl(const char* url)
{
    static const char KHttps[] = "https://";
    if (!url || std::strncmp(url, KHttps, sizeof(KHttps) - 1) != 0)
        return false;
    const char* host = url + sizeof(KHttps) - 1;
    return *host != '\0' && *host != '/';
}

bool CServicesListDecoder::OnDecodeBegin(bool&)
{
    m_Services.clear();
    return true;
}

bool CServicesListDecoder::RegisterFieldDecoders(zp::StructDecoder& reply)
{
    return reply.AddStruct(
        2, this,
        [](zp::StructDecoder& entry, CServicesListDecoder& d) {
            d.m_uiServiceID = 0;
            return entry.AddField(1, &d.m_uiServiceID) &&
                   entry.AddStruct(
                       2, &d,
                       [](zp::StructDecoder& url, CServicesListDecoder& u) {
                           u.m_Url = "";
                           u.m_SpecificData.SetSize(0);
                           return url.AddField(1, &u.m_Url) && url.AddField(2, &u.m_SpecificData);
                       },
                       [](CServicesListDecoder& u) { return u.endUrl(); });
        },
        [](CServicesListDecoder& d) {
            auto it = d.m_Services.find(d.m_uiServiceID);
            if (it == d.m_Services.end())
                it = d.m_Services.insert(d.m_uiServiceID, TService()).first;
            return it != d.m_Services.end() && !it->second.m_Entries.empty();
        });
}

bool CServicesListDecoder::endUrl()
{
    if (m_Url.GetLength() == 0 || m_Url.GetLength() > KMaxUrlLength)
        return false;
    auto it = m_Services.find(m_uiServiceID);
    if (it == m_Services.end()) {
        auto ins = m_Services.insert(m_uiServiceID, TService());
        if (!ins.second)
            return false;
        it = ins.first;
    }
    if (m_uiServiceID == 0)
        return false;
    TService& service = it->second;
    if (service.m_Entries.size() >= KMaxUrlsPerService)
        return false;

    TDataPtr data;
    const bool hasData = m_SpecificData.GetSize() > 0;
    if (m_uiServiceID == KServiceMap) {
        if (!hasData) {
            if (service.m_Entries.empty())
                return false;
            data = service.m_Entries.back().second;
        } else {
            zp::shared_ptr<TMapServiceData> map = zp::make_shared<TMapServiceData>();
            TMapServiceSpecificDataDecoder context;
            context.m_Data = map.get();
            if (!map || !DecodeBlob(m_SpecificData, context)) {
                ZP_LOG(zp::Log::Error, "<%s><%s> Failed decoding map service specific data",
                       "Engine", "COnlineServicesController::TDecoder::endUrl");
                return false;
            }
            data = map;
        }
    } else if (m_uiServiceID == KServiceContentStore && hasData) {
        zp::shared_ptr<TContentStoreServiceData> store =
            zp::make_shared<TContentStoreServiceData>();
        TContentStoreServiceSpecificDataDecoder context;
        context.m_Data = store.get();
        if (!store || !DecodeBlob(m_SpecificData, context)) {
            ZP_LOG(zp::Log::Error,
                   "<%s><%s> Failed decoding content store service specific data", "Engine",
                   "COnlineServicesController::TDecoder::endUrl");
            return false;
        }
        data = store;
    } else if (m_uiServiceID == KServiceCredentials && hasData) {
        zp::shared_ptr<TCredentialsServiceData> creds =
            zp::make_shared<TCredentialsServiceData>();
        TCredentialsServiceSpecificDataDecoder context;
        context.m_Data = creds.get();
        if (!creds || !DecodeBlob(m_SpecificData, context)) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Failed decoding credentials service specific data",
                   "Engine", "COnlineServicesController::TDecoder::endUrl");
            return false;
        }
        data = creds;
    }

    if (m_bUseFallback) {
        zp::StringA rewritten;
        rewritten = m_FallbackBase;
        rewritten += HostOf(m_Url).GetPtr();
        m_Url = rewritten;
    }
    // Only TLS endpoints are taken from the list: a plain-HTTP or other URL fails the reply.
    if (!IsAcceptableServiceUrl(m_Url.GetPtr())) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Refused non-https URL of service %u", "Engine",
               "COnlineServicesController::TDecoder::endUrl", m_uiServiceID);
        return false;
    }
    ZP_LOG(zp::Log::Verbose, "<%s><%s> HTTP Service %d: %s", "Engine",
           "COnlineServicesController::TDecoder::endUrl", static_cast<int32_t>(m_uiServiceID),
           HostOf(m_Url).GetPtr());
    TUrlPtr url = zp::make_shared<zp::StringA>();
    if (!url)
        return false;
    *url = m_Url;
    return service.m_Entries.emplace_back(url, data);
}

bool DecodeMapServiceData(zp::BinMem& blob, TMapServiceData& data)
{
    TMapServiceSpecificDataDecoder context;
    context.m_Data = &data;
    return DecodeBlob(blob, context);
}

bool DecodeContentStoreServiceData(zp::BinMem& blob, TContentStoreServiceData& data)
{
    TContentStoreServiceSpecificDataDecoder context;
    context.m_Data = &data;
    return DecodeBlob(blob, context);
}

bool DecodeCredentialsServiceData(zp::BinMem& blob, TCredentialsServiceData& data)
{
    TCredentialsServiceSpecificDataDecoder context;
    context.m_Data = &data;
    return DecodeBlob(blob, context);
}

uint32_t FindNewestMapVersion(const TMapServiceData& data)
{
    uint32_t newest = 0;
    for (const TMapServiceVersion& v : data.m_Versions)
        if (v.m_Version > newest)
            newest = v.m_Version;
    return newest;
}

} // namespace tevImpl
