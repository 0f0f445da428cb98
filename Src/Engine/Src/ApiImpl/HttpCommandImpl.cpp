#include "Engine/ApiImpl/HttpCommandImpl.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Platform/Utils/Platform.h"

#include <mutex>

namespace tevImpl {

namespace {

// The transfer context: read by the pool's worker threads, set and cleared by the controller.
std::mutex s_contextLock;
COnlineServicesController* s_controller = nullptr;
IMainThreadPoster* s_poster = nullptr;

// The controller's offboard listener now (empty without a controller).
tev::Listener<tev::IOffboardListener> ContextListener()
{
    std::lock_guard<std::mutex> lock(s_contextLock);
    return s_controller ? s_controller->GetOffboardListener() : tev::Listener<tev::IOffboardListener>();
}

void Deliver(const CHttpCommand& posted)
{
    const CHttpCommand command(posted);
    if (!zp::Platform::IsMainThread())
        return;
    const tev::Listener<tev::IOffboardListener> holder = ContextListener();
    if (auto listener = holder.Resolve())
        listener->OnHttpCommand(command);
}

void Publish(const CHttpCommand::TValues& values)
{
    std::lock_guard<std::mutex> lock(s_contextLock);
    // Nothing is built without a listener.
    if (!s_controller || !s_controller->GetOffboardListener().IsLive())
        return;
    const CHttpCommand command(values);
    IMainThreadPoster* poster = s_poster ? s_poster : IMainThreadPoster::Main();
    if (poster)
        poster->Post(0, zp::procedure<void>([command]() { Deliver(command); }), &s_controller);
}

} // namespace

void SetTransferContext(COnlineServicesController* controller, IMainThreadPoster* poster)
{
    std::lock_guard<std::mutex> lock(s_contextLock);
    s_controller = controller;
    s_poster = poster;
}

void ClearTransferContext(const COnlineServicesController* controller)
{
    std::lock_guard<std::mutex> lock(s_contextLock);
    if (s_controller == controller) {
        s_controller = nullptr;
        s_poster = nullptr;
    }
}

int32_t GetTransferNetworkKind()
{
    std::lock_guard<std::mutex> lock(s_contextLock);
    return s_controller && s_controller->GetNetworkType() != 0 ? 1 : 0;
}

CHttpCommand::CHttpCommand(const TValues& values)
    : m_id(values.id), m_serviceType(values.serviceType), m_isRequest(values.isRequest ? 1 : 0),
      m_dataSize(values.dataSize), m_transferSize(values.transferSize),
      m_tlsBytes(values.tlsBytes), m_status(values.status)
{
    m_time.SetNowLocal();
    m_host.SetUtf8(values.host ? values.host : "", -1);
    m_name.SetUtf8(values.name ? values.name : "", -1);
}

CHttpCommand::CHttpCommand(const CHttpCommand& other)
    : tev::IHttpCommand(), m_id(other.m_id), m_serviceType(other.m_serviceType),
      m_isRequest(other.m_isRequest), m_time(other.m_time), m_dataSize(other.m_dataSize),
      m_transferSize(other.m_transferSize), m_tlsBytes(other.m_tlsBytes),
      m_host(static_cast<const tev::IString&>(other.m_host)),
      m_name(static_cast<const tev::IString&>(other.m_name)), m_status(other.m_status)
{
}

void PublishRequestStarted(uint64_t id, uint32_t kind, uint64_t size, const char* host,
                           const char* name)
{
    CHttpCommand::TValues values;
    values.id = id;
    values.serviceType = int32_t((kind >> 24) & 0xFF);
    values.isRequest = true;
    values.dataSize = size;
    values.transferSize = size;
    values.tlsBytes = 0;
    values.host = host;
    values.name = name;
    values.status = 200;
    Publish(values);
}

void PublishRequestCompleted(uint64_t id, uint32_t kind, uint64_t dataSize, uint64_t tlsBytes,
                             uint64_t transferSize, const char* host, int32_t status,
                             const char* name)
{
    CHttpCommand::TValues values;
    values.id = id;
    values.serviceType = int32_t((kind >> 24) & 0xFF);
    values.isRequest = false;
    values.dataSize = dataSize;
    values.transferSize = transferSize;
    values.tlsBytes = tlsBytes;
    values.host = host;
    values.name = name;
    values.status = status;
    Publish(values);
}

} // namespace tevImpl
