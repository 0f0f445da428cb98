#pragma once

// Support of the tests of the map tile cache under its owner, the data provider controller: the
// SDK's online services as a locator the test fills (service addresses and permissions), and a
// fixture that publishes it and lets the controller go before the platform stops.

#include "MapCacheTestSupport.h"

#include "DataProvider/DataProviderController.h"
#include "DataProvider/OnlineServicesLocator.h"

namespace mctest {

class ServicesLocator : public dp::IExternalOnlineServicesLocator
{
public:
    zp::StringA& GetServiceURL(zp::StringA& out, uint32_t service, bool) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Urls.find(service);
        out.Set(it != m_Urls.end() ? it->second.c_str() : "");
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
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Asked.push_back(service);
        return m_Refused.count(service) ? 0 : 1;
    }
    void SetUrl(uint32_t service, const std::string& url)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Urls[service] = url;
    }
    void Refuse(int32_t service, bool refused)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (refused)
            m_Refused.insert(service);
        else
            m_Refused.erase(service);
    }
    std::vector<int32_t> Asked()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Asked;
    }

private:
    std::mutex m_Mutex;
    std::map<uint32_t, std::string> m_Urls;
    std::set<int32_t> m_Refused;
    std::vector<int32_t> m_Asked;
};

class MapCacheOwnerTest : public MapCacheTest
{
protected:
    void SetUp() override {}
    // network: the loopback server runs and its CA is trusted.
    void StartOwned(bool network)
    {
        Start(network);
        m_Locator = zp::make_shared<ServicesLocator>();
        dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>(m_Locator));
    }
    void TearDown() override
    {
        m_Controller.reset();
        dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>());
        m_Locator.reset();
        MapCacheTest::TearDown();
    }

    zp::shared_ptr<ServicesLocator> m_Locator;
    zp::shared_ptr<dp::CDataProviderController> m_Controller;
};

} // namespace mctest
