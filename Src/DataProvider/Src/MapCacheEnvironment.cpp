#include "DataProvider/MapCacheEnvironment.h"

#include "DataProvider/DataProviderController.h"

#include "Platform/Utils/Platform.h"

namespace dp {

namespace {

// The map data provider type and its service kind.
constexpr zp::uint8 KMapType = 1;

} // namespace

bool CControllerMapEnvironment::IsOnlineAllowed()
{
    zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance();
    CDataProviderController::IDataLocation* location =
        controller ? controller->GetDataLocation() : nullptr;
    return !location || location->IsServiceAllowed(KMapType);
}

zp::StringA CControllerMapEnvironment::GetServiceAddress()
{
    zp::StringA address;
    zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance();
    if (CDataProviderController::IDataLocation* location =
            controller ? controller->GetDataLocation() : nullptr)
        location->GetServerURL(address, KMapType, 0, true);
    return address;
}

zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> CControllerMapEnvironment::GetTransfer()
{
    return zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>();
}

bool CControllerMapEnvironment::HasMapProvider()
{
    zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance();
    if (!controller)
        return false;
    zp::shared_ptr<CDataProvider> provider;
    // Unknown counts as present: IsTileBusy then keeps the zone.
    return !controller->TryFindProvider(KMapType, provider) || bool(provider);
}

bool CControllerMapEnvironment::IsTileBusy(zp::uint32 tileId)
{
    if (!zp::Platform::IsMainThread())
        return true;
    zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance();
    if (!controller)
        return false;
    zp::shared_ptr<CDataProvider> provider;
    if (!controller->TryFindProvider(KMapType, provider))
        return true;
    return provider && !provider->CanDiscardTile(tileId);
}

} // namespace dp
