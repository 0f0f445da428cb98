#pragma once

// sdk_internal::TDataAcq: the SDK's controller of the data acquisition (the background upload of
// collected files to the acquisition service, type 9). It answers the folder ("Data\Acq" under
// the data root, else the resources root), the size limit (100 MiB) and the upload URL, and counts
// the uploads as transfer statistics of type 9.
//
// The data acquisition engine itself (its stores and uploads) belongs to the file-acquisition
// subsystem: until that lands Start registers the request group and keeps an inert stand-in.
//
// Threads: main thread; GetUploadURL from any thread (it only reads the controller).

#include "Engine/ApiImpl/Inert/InertServices.h"
#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

#include <memory>

namespace tevImpl {
class COnlineServicesController;
}

namespace acq {

// What the data acquisition asks its owner.
class CDataAcqControllerBase
{
public:
    virtual ~CDataAcqControllerBase() = default;
    virtual void GetFolder(zp::StringW& out) { out.Set(u""); }
    virtual zp::int32 GetMaxSize() { return 0; }
    virtual zp::StringA& GetUploadURL(zp::StringA& out, bool wifiOnly)
    {
        out.Set("");
        return out;
    }
};

} // namespace acq

namespace sdk_internal {

class ICrashStore;

class TDataAcq : public acq::CDataAcqControllerBase, public tevImpl::TOffboardDataTransferStatistics
{
public:
    static constexpr int32_t KServiceType = 9;
    static constexpr zp::uint32 KRequestGroup = 0x09000000;
    static constexpr zp::int32 KMaxSize = 104857600; // 100 MiB

    TDataAcq() : tevImpl::TOffboardDataTransferStatistics(KServiceType) {}
    ~TDataAcq() override;

    // Makes the data acquisition for requestGroup with transfer as its hook and registers the
    // group with the platform's pool; false when nothing could be made.
    bool Start(zp::uint32 requestGroup, zp::HTTPConnectionPool::ITransfer* transfer);

    // A fixed upload URL that replaces the service's (null: none); the text is copied.
    void SetFixedUploadURL(const char* url);
    // The controller asked (null: the SDK's); for tests.
    void SetController(tevImpl::COnlineServicesController* controller) { m_controller = controller; }

    // --- acq::CDataAcqControllerBase ---
    void GetFolder(zp::StringW& out) override;
    zp::int32 GetMaxSize() override { return KMaxSize; }
    zp::StringA& GetUploadURL(zp::StringA& out, bool wifiOnly) override;

    // The "CrashDump" store of the data acquisition: none until the file-acquisition subsystem
    // lands, so crash files stay where they are.
    ICrashStore* GetCrashStore() { return nullptr; }

private:
    std::unique_ptr<tevImpl::CInertService> m_acquisition; // acq::CDataAcquisition
    zp::HTTPConnectionPool::ITransfer* m_transfer = nullptr;
    bool m_hasFixedUploadURL = false;
    zp::StringA m_fixedUploadURL;
    tevImpl::COnlineServicesController* m_controller = nullptr;
};

} // namespace sdk_internal
