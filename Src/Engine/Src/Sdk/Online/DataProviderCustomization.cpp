#include "Engine/Sdk/Online/DataProviderCustomization.h"

#include "../SdkPrivateData.h"

#include "Engine/ApiImpl/GenericCategoriesMapping.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"
#include "Engine/Sdk/Sdk.h"

#include "DataProvider/NodeDataProvider.h"

#include <cstring>

namespace sdk_internal {

namespace {

// The node providers' view of the POI category mapping: the customization's answer. Holds the
// customization, so a provider in the middle of a call keeps it alive past ReleaseInstance.
class CPoiCategoryMapping : public dp::IPoiCategoryMapping, public zp::zpAlloc
{
public:
    explicit CPoiCategoryMapping(const zp::shared_ptr<CDataProviderCustomization>& owner)
        : m_owner(owner)
    {
    }
    zp::int64 MapCategory(zp::uint32 category) override { return m_owner->MapCategory(category); }

private:
    zp::shared_ptr<CDataProviderCustomization> m_owner;
};

zp::shared_ptr<CDataProviderCustomization> s_instance;
// The strong reference of the published mapping (the node providers hold it weakly).
zp::shared_ptr<dp::IPoiCategoryMapping> s_poiMapping;

tevImpl::TSdkPrivateData* Data()
{
    tevImpl::SDK* sdk = tevImpl::SDK::GetInstance();
    return sdk ? sdk->GetPrivateData() : nullptr;
}

} // namespace

zp::shared_ptr<CDataProviderCustomization> CDataProviderCustomization::GetInstance()
{
    if (!s_instance) {
        s_instance = zp::make_shared<CDataProviderCustomization>();
        // Held weakly there: it goes with ReleaseInstance.
        dp::SetOnlineServicesLocator(s_instance);
        s_poiMapping = zp::make_shared<CPoiCategoryMapping>(s_instance);
        dp::SetPoiCategoryMapping(s_poiMapping);
    }
    return s_instance;
}

void CDataProviderCustomization::ReleaseInstance()
{
    // The published weak reference goes too: its count block belongs to the core's memory.
    dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>());
    dp::SetPoiCategoryMapping(zp::shared_ptr<dp::IPoiCategoryMapping>());
    s_poiMapping.reset();
    s_instance.reset();
}

int64_t CDataProviderCustomization::MapCategory(uint32_t category)
{
    tevImpl::TSdkPrivateData* data = Data();
    return data && data->m_categories ? data->m_categories->GetGenericCategoryId(category) : 0;
}

bool CDataProviderCustomization::IsNativeMapLanguage()
{
    tevImpl::TSdkPrivateData* data = Data();
    return data && data->m_sdkSettings && data->m_sdkSettings->GetMapLanguageMode() == 1;
}

std::pair<double, uint64_t>& CDataProviderCustomization::GetViewScale(
    std::pair<double, uint64_t>& out, uint64_t, uint64_t)
{
    // No map view exists yet to find a render target in.
    out = {1.0, 0};
    return out;
}

double CDataProviderCustomization::GetViewScaleFactor(uint64_t, uint64_t)
{
    return 1.0;
}

zp::StringA& CDataProviderCustomization::GetServiceURL(zp::StringA& out, uint32_t service, bool flag)
{
    out.Set("");
    if (tevImpl::COnlineServicesController* controller = tevImpl::GetSdkOnlineServicesController()) {
        const tevImpl::TUrlPtr url = controller->GetRegistry().GetServiceURL(int32_t(service), flag);
        if (url)
            out.Set(url->GetPtr());
    }
    return out;
}

tevImpl::TOffboardDataTransferStatistics*
CDataProviderCustomization::GetServiceTransferStatistics(int32_t type)
{
    // Indices of SDK::GetDataTransferStatistics: 0 type 1, 1 type 2, 2 type 11, 3 type 38.
    int32_t index = -1;
    if (type >= 32)
        index = 3;
    else if (type == 1)
        index = 0;
    else if (type == 2)
        index = 1;
    else if (type == 11 || type == 15)
        index = 2;
    tevImpl::SDK* sdk = tevImpl::SDK::GetInstance();
    return index >= 0 && sdk ? sdk->GetDataTransferStatistics(index) : nullptr;
}

zp::StringA CDataProviderCustomization::GetStorageFolder()
{
    zp::StringA folder;
    tevImpl::TSdkPrivateData* data = Data();
    if (!data || !data->m_onlineStorage)
        return folder;
    folder.Set(data->m_onlineStorage->GetPath().GetPtr());
    // Up to "Data\Temporary\Tiles\" (either separator); the whole path without it.
    for (const char* marker : {"Data/Temporary/Tiles/", "Data\\Temporary\\Tiles\\"}) {
        const char* text = folder.GetPtr();
        if (const char* at = text ? std::strstr(text, marker) : nullptr) {
            const zp::uint32 length = zp::uint32(at - text) + zp::uint32(std::strlen(marker));
            zp::StringA cut;
            cut.Set(text, length);
            return cut;
        }
    }
    return folder;
}

void CDataProviderCustomization::CleanUpStorage()
{
    tevImpl::TSdkPrivateData* data = Data();
    if (data && data->m_onlineStorage)
        data->m_onlineStorage->CleanUp();
}

int64_t CDataProviderCustomization::IsServiceAvailable(int32_t service)
{
    tevImpl::COnlineServicesController* controller = tevImpl::GetSdkOnlineServicesController();
    if (!controller)
        return 0;
    if (service == 38)
        service = 2;
    if (service > 31)
        return controller->IsOnline() ? 1 : 0;
    return controller->GetRegistry().CheckService(service, nullptr) ? 1 : 0;
}

void CDataProviderCustomization::OnDataProvidersListChanged(int32_t, int32_t, const char16_t*)
{
    // Forwarded to the current map view once map views exist.
}

} // namespace sdk_internal
