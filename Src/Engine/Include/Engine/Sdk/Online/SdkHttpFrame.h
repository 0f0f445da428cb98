#pragma once

// What the SDK's HTTP requests share: their services, paths, request groups and time-outs, the
// registration of the groups with the connection pool, the request URL, the body encodings, the
// HTTP status and route status mappings, and the completion bundle of the contour and
// node-details requesters.
//
// Threads: RegisterRequestGroups on the main thread at start-up; the mappings anywhere;
// TRequestCallbacks::Complete on the pool engine's thread (it posts to the main thread).

#include "Engine/Sdk/Online/ServiceRegistry.h"

#include "Platform/Internet/StructEncoder.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

namespace zp {
class HTTPConnectionPool;
}

namespace http {

constexpr uint32_t KRoutingRequestGroup = 0x7000000;
constexpr uint32_t KSearchRequestGroup = 0x6000000;
constexpr char KRoutePath[] = "/route_maps7";
constexpr char KSearchPath[] = "/search_maps7";
constexpr int32_t KRouteTimeoutSeconds = 300;

// Registers the routing and then the search group with pool; true only when both were new.
bool RegisterRequestGroups(zp::HTTPConnectionPool* pool);

// The request URL of service: its base URL followed by path; -24 when the service has no URL
// (the registry then schedules a refresh of the list), else 0.
int32_t MakeRequestUrl(tevImpl::CServiceRegistry& registry, tevImpl::TServicesIDs service,
                       const char* path, zp::StringA& url);

// 400 and 500 give -15, 404 gives -24, any other status 0 (the transfer's own result stands).
int32_t MapHttpStatus(int32_t status);

// The route object's status for a route request's completion code.
int32_t RouteStatusFromCode(int32_t code);

// Field writers of the request bodies over one StructEncoder (root or nested).
class CBodyWriter
{
public:
    explicit CBodyWriter(zp::StructEncoder& encoder) : m_Encoder(encoder) {}
    bool U8(uint32_t field, uint8_t v) { return m_Encoder.WriteUnsignedField(field, v); }
    bool U16(uint32_t field, uint16_t v) { return m_Encoder.WriteUnsignedField(field, v); }
    // A negative value goes as its 32-bit two's complement: five bytes, never ten.
    bool U32(uint32_t field, int64_t v)
    {
        return m_Encoder.WriteUnsignedField(field, static_cast<uint32_t>(v));
    }
    bool Z32(uint32_t field, int32_t v)
    {
        const uint32_t zz = (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
        return m_Encoder.WriteUnsignedField(field, zz);
    }
    // UTF-8 of text; nothing for an empty text.
    bool Text(uint32_t field, const char16_t* text);
    // The code's text form; nothing when it is empty.
    bool Lang(uint32_t field, const zp::TLanguageCode& code);

private:
    zp::StructEncoder& m_Encoder;
};

// The completion bundle of contour and node-details requests (copied by value).
struct TRequestCallbacks
{
    zp::procedure<void> onSuccess;
    zp::procedure<void> onFailure;
    zp::shared_ptr<int32_t> result;

    // Stores code into result, then posts onSuccess (code 0) or onFailure (any other) to the
    // main thread; empty members are skipped.
    void Complete(int32_t code) const;
};

} // namespace http
