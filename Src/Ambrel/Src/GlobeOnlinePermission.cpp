#include "Ambrel/GlobeOnlinePermission.h"

#include "Ambrel/Ambrel.h"

#include "DataProvider/DataProviderController.h"

namespace zp {

void BindGlobeOnlinePermission(CAmbrel& globe,
                               const shared_ptr<dp::CDataProviderController>& controller)
{
    const weak_ptr<dp::CDataProviderController> weak = controller;
    globe.SetOnlinePermission(function<bool>([weak]() {
        const shared_ptr<dp::CDataProviderController> live = weak.Lock();
        dp::CDataProviderController::IDataLocation* location =
            live ? live->GetDataLocation() : nullptr;
        return location != nullptr && location->IsServiceAllowed(KGlobeOnlineKind);
    }));
}

} // namespace zp
