// The globe's online permission bound to a data provider controller: kind 2 as the controller's
// data location answers it, asked anew each time, offline once the controller is gone.

#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/GlobeOnlinePermission.h"

#include "DataProvider/DataLocation.h"
#include "DataProvider/DataProviderController.h"
#include "DataProvider/OnlineServicesLocator.h"

#include <set>
#include <vector>

namespace {

using zp::CAmbrel;

class Services : public dp::IExternalOnlineServicesLocator
{
public:
    zp::StringA& GetServiceURL(zp::StringA& out, uint32_t, bool) override
    {
        out.Set("");
        return out;
    }
    tevImpl::TOffboardDataTransferStatistics* GetServiceTransferStatistics(int32_t) override
    {
        return nullptr;
    }
    zp::StringA GetStorageFolder() override { return zp::StringA(""); }
    void CleanUpStorage() override {}
    int64_t IsServiceAvailable(int32_t service) override
    {
        asked.push_back(service);
        return refused.count(service) ? 0 : 1;
    }
    std::set<int32_t> refused;
    std::vector<int32_t> asked;
};

class GlobePermissionTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        globe.reset(new CAmbrel(0));
        ASSERT_TRUE(globe->Init());
        // A controller as the scene controller keeps it (its caches play no part here).
        controller = zp::make_shared<dp::CDataProviderController>(
            new dp::CDataLocation(), dp::CDataProviderController::TMapCacheFactory(),
            dp::CDataProviderController::TProviderFactory(),
            dp::CDataProviderController::TOnlineCacheFactory());
        ASSERT_TRUE(controller);
    }
    void TearDown() override
    {
        dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>());
        services.reset();
        controller.reset();
        globe.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<CAmbrel> globe;
    zp::shared_ptr<dp::CDataProviderController> controller;
    zp::shared_ptr<Services> services;
};

TEST_F(GlobePermissionTest, TheGlobeAsksTheControllersPermissionForKindTwo)
{
    EXPECT_FALSE(globe->IsOnlineAllowed()); // unbound: offline
    zp::BindGlobeOnlinePermission(*globe, controller);
    // Without the SDK's services every kind is allowed.
    EXPECT_TRUE(globe->IsOnlineAllowed());
    services = zp::make_shared<Services>();
    dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>(services));
    struct Case
    {
        std::set<int32_t> refused;
        bool allowed;
    };
    // Kind 2 is the services list's service 2; other refusals do not matter.
    const Case cases[] = {{{}, true}, {{2}, false}, {{1, 11}, true}, {{2, 11}, false}};
    for (const Case& c : cases) {
        services->refused = c.refused;
        EXPECT_EQ(globe->IsOnlineAllowed(), c.allowed);
    }
    EXPECT_EQ(services->asked, std::vector<int32_t>(4, 2));
    // The controller gone, the globe is offline again.
    controller.reset();
    services->refused.clear();
    EXPECT_FALSE(globe->IsOnlineAllowed());
    EXPECT_EQ(services->asked.size(), 4u);
}

} // namespace
