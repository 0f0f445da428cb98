// The online caches' default environment: the live provider controller's data location.

#include "DataProvider/DataProviderController.h"
#include "DataProvider/OnlineDownloaders.h"

#include "Platform/IO/File/Files.h"
#include "Platform/Utils/System.h"

namespace dp::online {

namespace {

// The live controller's location, held for one call (never kept: the controller owns the
// providers, which own their caches and so this environment).
struct TLocationRef
{
    TLocationRef() : m_controller(CDataProviderController::GetInstance()) {}
    CDataProviderController::IDataLocation* Get() const
    {
        return m_controller ? m_controller->GetDataLocation() : nullptr;
    }
    zp::shared_ptr<CDataProviderController> m_controller;
};

class CControllerEnvironment : public IEnvironment
{
public:
    bool IsOnlineAllowed(zp::uint8 type) override
    {
        TLocationRef ref;
        CDataProviderController::IDataLocation* location = ref.Get();
        return !location || location->IsServiceAllowed(type);
    }
    zp::int32 GetServiceType(zp::uint8 type) override
    {
        TLocationRef ref;
        if (CDataProviderController::IDataLocation* location = ref.Get())
            return location->GetServiceType(type);
        switch (type) {
        case 1:
            return 1;
        case 2:
        case 3:
            return 2;
        case 11:
            return 38;
        case 12:
        case 13:
            return 26;
        default:
            return 11;
        }
    }
    void GetServerURL(zp::StringA& url, zp::uint8 type, zp::uint32 param, bool primary) override
    {
        url.Set("");
        TLocationRef ref;
        if (CDataProviderController::IDataLocation* location = ref.Get())
            location->GetServerURL(url, type, param, primary);
    }
    // The SDK's transfer statistics do not reach the providers' location yet: none.
    TTransferPtr GetTransfer(zp::uint8) override { return TTransferPtr(); }
    zp::int32 GetMaxTilesPerRequest() override
    {
        TLocationRef ref;
        CDataProviderController::IDataLocation* location = ref.Get();
        return location ? location->GetMaxTilesPerRequest() : 2147483647;
    }
    void GetCacheFolder(zp::StringW& path) override
    {
        TLocationRef ref;
        if (CDataProviderController::IDataLocation* location = ref.Get()) {
            location->GetLayersDataPath(path);
            return;
        }
        path.Set(u"");
        if (!zp::System::GetPath(2, path))
            return;
        path.Append(u"Data/Temporary/LayersData/");
        if (zp::Files::GetFileSize(path.GetPtr()) < 0)
            zp::Files::CreateFolder(path.GetPtr());
    }
    // The foreign-database provider (and its query texts) is not built yet: none.
    void GetQueryTexts(zp::uint8, zp::uint32, zp::StringA texts[4]) override
    {
        for (zp::uint32 i = 0; i < 4; ++i)
            texts[i].Set("");
    }
    zp::Time Now() override
    {
        zp::Time now;
        now.SetNowUTC();
        return now;
    }
};

} // namespace

zp::shared_ptr<IEnvironment> GetDefaultEnvironment()
{
    return zp::shared_ptr<IEnvironment>(zp::make_shared<CControllerEnvironment>());
}

} // namespace dp::online
