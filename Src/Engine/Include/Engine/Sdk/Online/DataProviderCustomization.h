#pragma once

// sdk_internal::CDataProviderCustomization: what the map data providers ask of the SDK without
// depending on it: rendering parameters and category mapping, service URLs, transfer statistics
// and availability, the online storage, and changes of the providers list. One instance per
// process (GetInstance; start-up makes it first, on the main thread), published to the data
// providers as their online services locator (DataProvider/OnlineServicesLocator.h), and its
// MapCategory as the node providers' POI category mapping (DataProvider/NodeDataProvider.h), for
// as long as the SDK holds it.
//
// The data providers that call it, their callback tables and the map view it forwards to belong
// to later subsystems: without a current map view the view scale is {1.0, 0}, the factor 1.0 and
// list changes go nowhere.
//
// Threads: GetInstance first on the main thread, then any thread; the forwarding operations rely
// on the locks of the SDK services they reach.

#include "DataProvider/OnlineServicesLocator.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"

#include <cstdint>
#include <utility>

namespace tevImpl {
class TOffboardDataTransferStatistics;
}

namespace dp {

class IExternalRenderParams
{
public:
    virtual ~IExternalRenderParams() = default;
    virtual int64_t MapCategory(uint32_t category) = 0;
    virtual bool IsNativeMapLanguage() = 0;
    virtual std::pair<double, uint64_t>& GetViewScale(std::pair<double, uint64_t>& out, uint64_t a,
                                                      uint64_t b) = 0;
    virtual double GetViewScaleFactor(uint64_t a, uint64_t b) = 0;
};

class IDataProvidersListListener
{
public:
    virtual ~IDataProvidersListListener() = default;
    virtual void OnDataProvidersListChanged(int32_t a, int32_t b, const char16_t* name) = 0;
};

} // namespace dp

namespace sdk_internal {

class CDataProviderCustomization : public dp::IExternalRenderParams,
                                   public dp::IExternalOnlineServicesLocator,
                                   public dp::IDataProvidersListListener,
                                   public zp::zpAlloc
{
public:
    static zp::shared_ptr<CDataProviderCustomization> GetInstance();
    // Drops the process-wide reference (SDK release; providers may still hold theirs).
    static void ReleaseInstance();

    int64_t MapCategory(uint32_t category) override;
    bool IsNativeMapLanguage() override;
    std::pair<double, uint64_t>& GetViewScale(std::pair<double, uint64_t>& out, uint64_t a,
                                              uint64_t b) override;
    double GetViewScaleFactor(uint64_t a, uint64_t b) override;

    zp::StringA& GetServiceURL(zp::StringA& out, uint32_t service, bool flag) override;
    tevImpl::TOffboardDataTransferStatistics* GetServiceTransferStatistics(int32_t type) override;
    zp::StringA GetStorageFolder() override;
    void CleanUpStorage() override;
    int64_t IsServiceAvailable(int32_t service) override;

    void OnDataProvidersListChanged(int32_t a, int32_t b, const char16_t* name) override;
};

} // namespace sdk_internal
