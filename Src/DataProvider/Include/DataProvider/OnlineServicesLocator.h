#pragma once

// What the map data providers and their data location ask of the SDK's online services: service
// URLs, transfer statistics, the online data storage folder and its clean-up, and whether a
// service may be used. The SDK implements it (sdk_internal::CDataProviderCustomization) and
// publishes its instance here; the providers look it up anew for every question, so they work
// without one (tests, a process without an SDK).
//
// Threads: Set and Get from any thread (under the slot's lock); the locator's own operations rely
// on the locks of the SDK services they reach.

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"

#include <cstdint>

namespace tevImpl {
class TOffboardDataTransferStatistics;
}

namespace dp {

class IExternalOnlineServicesLocator
{
public:
    virtual ~IExternalOnlineServicesLocator() = default;
    // The URL of the online service from the services list; empty when it is unknown.
    virtual zp::StringA& GetServiceURL(zp::StringA& out, uint32_t service, bool flag) = 0;
    // The SDK's object (owned by the SDK; null for a type without one).
    virtual tevImpl::TOffboardDataTransferStatistics*
    GetServiceTransferStatistics(int32_t type) = 0;
    // The folder of the online data storage: every online cache keeps its files there.
    virtual zp::StringA GetStorageFolder() = 0;
    // Runs the online data storage's clean-up (read-only while it runs).
    virtual void CleanUpStorage() = 0;
    // Non-zero when the service may be used (38 is asked as 2; numbers above 31 share one answer).
    virtual int64_t IsServiceAvailable(int32_t service) = 0;
};

// The published locator, or nothing. Held weakly: the SDK keeps the only strong reference.
zp::shared_ptr<IExternalOnlineServicesLocator> GetOnlineServicesLocator();
void SetOnlineServicesLocator(const zp::shared_ptr<IExternalOnlineServicesLocator>& locator);

} // namespace dp
