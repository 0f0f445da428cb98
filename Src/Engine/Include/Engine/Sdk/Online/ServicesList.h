#pragma once

// The services list: the directory of online services that the online services controller
// fetches ("/services_list") and keeps, per numeric service id, the base URLs to use. This header
// holds the decoded records and the decoding of the reply; the URL registry that answers clients
// from them is ServiceRegistry.h.
//
// Wire format: protobuf encoding as StructDecoder reads it; the reply and every service-specific
// blob are sequences of group-framed top-level records, only the last of which counts.
//
// Threads: a decoder belongs to the thread that feeds it the body; the decoded records are
// shared (read-only once published) between the registry's readers.

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

#include <atomic>

namespace tevImpl {

// Numeric service ids of the list (signed on the API, unsigned on the wire).
using TServicesIDs = int32_t;

enum : int32_t {
    KServiceMap = 1,
    KServiceContentStore = 4,
    KServiceTraffic = 5,
    KServiceSearch = 6,
    KServiceRouting = 7,
    KServiceRouteOptimisation = 21,
    KServiceCredentials = 22,
};

// Credentials of an outside service, as carried by the credentials service's data.
struct TExternalServiceCredentials
{
    zp::StringA m_Text1;
    zp::StringA m_Text2;
    zp::StringA m_Label; // the only part that may be logged
    bool operator==(const TExternalServiceCredentials& o) const;
    bool operator!=(const TExternalServiceCredentials& o) const { return !(*this == o); }
    void CopyFrom(const TExternalServiceCredentials& o);
};

// Service-specific data of one URL entry. m_bReady is 0 while a separate credentials fetch for
// the entry is pending; read by several threads, so atomic.
struct TServiceData
{
    TServiceData() = default;
    virtual ~TServiceData() = default;
    TServiceData(const TServiceData&) = delete;
    TServiceData& operator=(const TServiceData&) = delete;
    std::atomic<int32_t> m_bReady{1};
};

// One published map version of the map service (id 1).
struct TMapServiceVersion
{
    uint32_t m_Version = 0;
    uint32_t m_RequiredLevel = 0;
    zp::deque<zp::pair<int32_t, int64_t>> m_Items; // content item id, update size in bytes
    int64_t m_PublishTime = 0;                      // core time (100 ns since 1601); 0 = not given
    uint32_t m_LongestDelay = 0;                    // milliseconds
    uint32_t m_StorageLimit = 0;                    // MB
};

struct TMapServiceData : TServiceData
{
    zp::deque<TMapServiceVersion> m_Versions; // blob order
};

// One row of the content store data; the layout of the content store's update preview rows.
struct TContentUpdateRow
{
    uint32_t m_ItemId = 0;
    uint32_t m_Version = 0; // major in the low 16 bits, minor in the high 16 bits, as on the wire
    uint64_t m_UpdateSize = 0;
};

struct TContentStoreServiceData : TServiceData
{
    zp::map<int32_t, zp::vector<TContentUpdateRow>> m_Updates; // content type -> rows
};

using TCredentialsPtr = zp::shared_ptr<TExternalServiceCredentials>;

struct TCredentialsServiceData : TServiceData
{
    // (credentials type, credentials) in blob order.
    zp::deque<zp::pair<uint32_t, zp::vector<TCredentialsPtr>>> m_Groups;
};

using TUrlPtr = zp::shared_ptr<zp::StringA>;
using TDataPtr = zp::shared_ptr<TServiceData>;

// The URL entries of one service in reply order and the entry the clients use (-1: none chosen).
// m_Current is read and chosen under the registry's shared lock by several threads: atomic.
struct TService
{
    TService() = default;
    TService(const TService& o);
    TService& operator=(const TService& o);
    zp::vector<zp::pair<TUrlPtr, TDataPtr>> m_Entries;
    std::atomic<int32_t> m_Current{-1};

    // Index of the current entry, choosing one at random (per-thread generator) when none is
    // chosen; -1 when the list is empty.
    int32_t GetCurrent();
};

using TServicesMap = zp::map<uint32_t, TService>;

// Caps on what a reply may make us hold: counts beyond them fail the reply rather than grow.
constexpr uint32_t KMaxUrlsPerService = 64;
constexpr uint32_t KMaxUrlLength = 2048;

// The decoded services list and the decoding of the reply (one body after the other; the last
// top-level record of a body is the list).
class CServicesListDecoder
{
public:
    uint32_t m_uiServiceID = 0;
    zp::StringA m_Url;
    zp::BinMem m_SpecificData;
    TServicesMap m_Services;
    bool m_bUseFallback = false;
    // Base URL of the fallback endpoint, ending in "/"; used when m_bUseFallback is set.
    zp::StringA m_FallbackBase;

    bool OnDecodeBegin(bool& skip);
    bool RegisterFieldDecoders(zp::StructDecoder& decoder);
    // End of one URL entry: validates it, decodes its service-specific data, appends it.
    bool endUrl();
};

// Decodes a whole blob of service-specific data; true when it decoded to "complete".
bool DecodeMapServiceData(zp::BinMem& blob, TMapServiceData& data);
bool DecodeContentStoreServiceData(zp::BinMem& blob, TContentStoreServiceData& data);
bool DecodeCredentialsServiceData(zp::BinMem& blob, TCredentialsServiceData& data);

// The highest map version among the records (0 when there are none).
uint32_t FindNewestMapVersion(const TMapServiceData& data);

// Whether a URL from list data may be used: "https://" and a non-empty host only.
bool IsAcceptableServiceUrl(const char* url);

} // namespace tevImpl
