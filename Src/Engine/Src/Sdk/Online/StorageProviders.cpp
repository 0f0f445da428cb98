#include "Engine/Sdk/Online/StorageProviders.h"

#include "DataProvider/DataProviderController.h"

namespace tevImpl {

namespace {

class CControllerStorage : public IStorageProviders
{
public:
    void CollectStorageExtensions(zp::vector<zp::StringW>& out) override
    {
        if (auto controller = dp::CDataProviderController::GetInstance())
            controller->GetStorageNames(out);
    }
    int64_t QueryStorageFile(const zp::StringW& path) override
    {
        auto controller = dp::CDataProviderController::GetInstance();
        return controller ? controller->FindStorageOwner(path) : -1;
    }
    TCleanResult CleanStorageFile(const zp::StringW& path, double share, uint32_t sliceMs) override
    {
        TCleanResult result;
        result.m_Code = 0; // nobody's file: deleted by the storage
        auto controller = dp::CDataProviderController::GetInstance();
        if (!controller)
            return result;
        dp::CDataProviderController::TTrimResult trim;
        controller->TrimStorages(trim, path, share, sliceMs);
        // 1: a cache freed part of its file; 2: not finished, ask again after a pause.
        if (trim.nStatus == 1) {
            result.m_Code = 1;
            result.m_Value = trim.nValue < 0 || trim.nValue >= 0xFFFFFFFFll ? 0xFFFFFFFFu
                                                                            : uint32_t(trim.nValue);
        } else if (trim.nStatus == 2) {
            result.m_Code = 2;
        }
        return result;
    }
    // Busy while offline grabs run (the controller's grab counter).
    bool IsBusy() override
    {
        auto controller = dp::CDataProviderController::GetInstance();
        return controller && controller->IsGrabbingOfflineData();
    }
    void RequestCacheCleanUp(int32_t kind) override
    {
        // The caches stop their downloads before the storage turns read-only.
        if (auto controller = dp::CDataProviderController::GetInstance())
            controller->StopCaches(uint8_t(kind));
    }
};

} // namespace

IStorageProviders* GetDataProvidersStorage()
{
    static CControllerStorage storage;
    return &storage;
}

} // namespace tevImpl
