#include "Engine/Sdk/Online/SdkDataAcquisition.h"

#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace sdk_internal {

namespace {

constexpr int32_t kAcquisitionService = 9;

} // namespace

TDataAcq::~TDataAcq() = default;

bool TDataAcq::Start(zp::uint32 requestGroup, zp::HTTPConnectionPool::ITransfer* transfer)
{
    m_acquisition.reset(new tevImpl::CInertService("acq::CDataAcquisition"));
    if (!m_acquisition)
        return false;
    m_acquisition->Init();
    m_transfer = transfer;
    if (zp::HTTPConnectionPool* pool = zp::Platform::GetHttpPool())
        pool->RegisterGroup(requestGroup);
    return true;
}

void TDataAcq::SetFixedUploadURL(const char* url)
{
    m_hasFixedUploadURL = url != nullptr;
    m_fixedUploadURL.Set(url ? url : "");
}

void TDataAcq::GetFolder(zp::StringW& out)
{
    const zp::wchar16* base = zp::System::GetAppResBasePath(1, false);
    out.Set(base ? base : u"");
    zp::Path::Append(out, u"Data\\Acq");
}

zp::StringA& TDataAcq::GetUploadURL(zp::StringA& out, bool wifiOnly)
{
    if (m_hasFixedUploadURL) {
        out.Set(m_fixedUploadURL.GetPtr());
        return out;
    }
    out.Set("");
    tevImpl::COnlineServicesController* controller =
        m_controller ? m_controller : tevImpl::GetSdkOnlineServicesController();
    if (!controller || !controller->GetRegistry().CheckService(kAcquisitionService, nullptr))
        return out;
    if (wifiOnly && controller->GetNetworkType() != 0)
        return out;
    const tevImpl::TUrlPtr url = controller->GetRegistry().GetServiceURL(kAcquisitionService, false);
    if (url && url->GetLength() != 0) {
        out.Set(url->GetPtr());
        out += "/acq_up7";
    }
    return out;
}

} // namespace sdk_internal
