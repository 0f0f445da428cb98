#include "Engine/ApiImpl/ExternalFunctionsImpl.h"

#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"
#include "Engine/Sdk/Online/CrashLogs.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/File/Files.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace tevImpl {

zp::ThreadSync& ExceptionReportLock()
{
    static zp::ThreadSync lock;
    return lock;
}

namespace {

const char* KindName(zp::int32 kind)
{
    switch (kind) {
    case 1:
        return "Low memory";
    case 2:
        return "UI exception";
    default:
        return "Generic";
    }
}

bool WriteText(zp::BinFile& file, const char* text)
{
    zp::uint64 n = text ? std::strlen(text) : 0;
    return n == 0 || file.Write(text, n) == n;
}

} // namespace

CExternalFunctions::CExternalFunctions(const tev::Listener<tev::ITimerService>& timerService)
    : m_timerService(timerService)
{
    if (auto service = m_timerService.Resolve())
        service->SetListener(this);
}

CExternalFunctions::~CExternalFunctions()
{
    if (auto service = m_timerService.Resolve())
        service->RemoveListener();
}

void CExternalFunctions::Release()
{
    delete this;
}

// ---- Snapshot queries (any thread) -------------------------------------------------------------

void CExternalFunctions::SetHostState(const THostState& state)
{
    zp::ScopedLock lock(m_stateLock);
    m_state = state;
}

THostState CExternalFunctions::GetHostState()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state;
}

zp::Time CExternalFunctions::GetPositionTime(bool noFallback)
{
    {
        zp::ScopedLock lock(m_stateLock);
        if (m_state.m_hasPositionTime)
            return m_state.m_positionTime;
    }
    zp::Time now;
    if (!noFallback)
        now.SetNowUTC();
    return now;
}

zp::TLanguageCode CExternalFunctions::GetLanguage()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state.m_language;
}

zp::StringA CExternalFunctions::GetResourceRequestHeader()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state.m_hasOnlineServices ? m_state.m_requestHeader : zp::StringA();
}

bool CExternalFunctions::IsDownloadSerialised()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state.m_hasOnlineServices && !m_state.m_parallelDownloads;
}

bool CExternalFunctions::UsePlainHttp()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state.m_hasOnlineServices && m_state.m_usePlainHttp;
}

zp::StringA CExternalFunctions::GetNetworkAddress()
{
    zp::ScopedLock lock(m_stateLock);
    return m_state.m_hasOnlineServices ? m_state.m_ipAddress : zp::StringA();
}

zp::int32 CExternalFunctions::GetConnectionType()
{
    zp::ScopedLock lock(m_stateLock);
    if (!m_state.m_hasOnlineServices)
        return 0;
    switch (m_state.m_connectionType) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

zp::int32 CExternalFunctions::GetProxy(zp::StringA& address, zp::int32& port)
{
    zp::ScopedLock lock(m_stateLock);
    if (!m_state.m_hasOnlineServices || m_state.m_proxyKind == 0)
        return 0;
    address = m_state.m_proxyHost;
    port = m_state.m_proxyPort;
    return m_state.m_proxyKind;
}

zp::shared_ptr<zp::CurlShareData> CExternalFunctions::GetCurlShareData()
{
    zp::ScopedLock lock(m_shareLock);
    zp::shared_ptr<zp::CurlShareData> current = m_share.Lock();
    if (current && current->IsValid())
        return current;
    current = zp::make_shared<zp::CurlShareData>();
    if (!current || !current->Init())
        return zp::shared_ptr<zp::CurlShareData>();
    m_share = current;
    return current;
}

// ---- Diagnostics --------------------------------------------------------------------------------

void CExternalFunctions::SetDebugListener(const tev::Listener<tev::IProgressListener>& listener)
{
    zp::ScopedLock lock(m_stateLock);
    m_debugListener = listener;
}

void CExternalFunctions::CompleteDebug(const char* text)
{
    tev::Listener<tev::IProgressListener> holder;
    {
        zp::ScopedLock lock(m_stateLock);
        holder = m_debugListener;
    }
    if (!holder.IsLive())
        return;
    SafeProgressListener listener(holder);
    listener.NotifyComplete(tev::KNoError, tev::String(zp::StringW(text).GetPtr()));
}

void CExternalFunctions::ReportMemoryValue(zp::uint64 value)
{
    zp::StringA text;
    text.Format("%llu", static_cast<unsigned long long>(value));
    CompleteDebug(text.GetPtr());
}

void CExternalFunctions::ReportAllocation(const char* file, zp::uint32 line, zp::uint64 bytes)
{
    zp::StringA text;
    text.Format("%s:%u %llu bytes", file ? file : "", line, static_cast<unsigned long long>(bytes));
    CompleteDebug(text.GetPtr());
}

void CExternalFunctions::ReportTransferDiagnostics(const char* title, const char* report)
{
    RecordException(title, report);
}

bool CExternalFunctions::RecordException(const char* where, const char* text)
{
    if (!WriteExceptionRecord(0, where, text, nullptr))
        return false;
    sdk_internal::CRunExceptionLogger::Post();
    return true;
}

bool CExternalFunctions::WriteExceptionRecord(zp::int32 kind, const char* where, const char* text,
                                              const char* extra)
{
    const zp::wchar16* base = zp::System::GetAppResBasePath(0, true);
    if (!base)
        return false;
    zp::StringW folder(base);
    if (folder.GetLength() == 0 || folder.GetPtr()[folder.GetLength() - 1] != u'/')
        folder.Append(u"/");
    folder.Append(u"TVcrashlogs/");
    zp::Files::CreateFolder(folder.GetPtr());
    zp::StringW path(folder);
    path.Append(u"os_exceptions.txt");

    zp::ScopedLock lock(ExceptionReportLock());
    zp::BinFile file;
    if (!file.Open(path.GetPtr(), zp::FileUpdateOrCreate) || !file.SeekEnd())
        return false;
    zp::StringA header;
    header.Format("##################### %s:%s exception #####################\r\n",
                  KindName(kind), where ? where : "");
    bool ok = WriteText(file, header.GetPtr()) && WriteText(file, text) &&
              WriteText(file, "\r\n");
    if (ok && extra) {
        ok = WriteText(file, extra);
    } else if (ok && kind == 1) {
        zp::MemMgr* mem = zp::Platform::GetInstance() ? zp::Platform::GetInstance()->GetMemMgr()
                                                      : nullptr;
        zp::uint64 live = mem ? static_cast<zp::uint64>(mem->GetAllocated()) : 0;
        zp::uint64 peak = mem ? static_cast<zp::uint64>(mem->GetPeak()) : 0;
        zp::StringA lines;
        lines.Format("Native memory: %I64u bytes ( %.2f MB )\r\n"
                     "Native memory peak: %I64u bytes ( %.2f MB )\r\n",
                     live, live / 1048576.0, peak, peak / 1048576.0);
        ok = WriteText(file, lines.GetPtr());
    }
    file.Close();
    return ok;
}

// ---- The host's timer (GUI thread) --------------------------------------------------------------

bool CExternalFunctions::StartTimer(zp::uint32 intervalMs, zp::MultiTimer* timer)
{
    if (m_mainTimer)
        return false;
    auto service = m_timerService.Resolve();
    if (!service)
        return false;
    m_mainTimer = timer;
    if (service->Start(static_cast<zp::int32>(intervalMs)) == 0)
        return true;
    // A failed start leaves the host timer unclaimed, so a later start may try again.
    m_mainTimer = nullptr;
    return false;
}

void CExternalFunctions::StopTimer(zp::MultiTimer* timer)
{
    if (!timer || timer != m_mainTimer)
        return;
    m_mainTimer = nullptr;
    if (auto service = m_timerService.Resolve())
        service->Stop();
}

bool CExternalFunctions::CanProvideTimer()
{
    return !m_mainTimer && m_timerService.IsLive();
}

void CExternalFunctions::OnTimer()
{
    if (zp::MultiTimer* timer = m_mainTimer) {
        zp::Platform::SetMainThreadId(zp::Platform::GetCurrentThreadId());
        timer->OnTimer();
    }
    // The transfer counts are saved at most every 300 s; most ticks only compare the time.
    TOffboardDataTransferStatistics::Flush(false);
    zp::Platform* platform = zp::Platform::GetInstance();
    if (!platform)
        return;
    if (zp::BlockAllocMgr* blocks = platform->GetBlockAllocMgr())
        blocks->Trim(0.3, 0);
    if (zp::MemMgr* mem = platform->GetMemMgr())
        mem->TrackAllocations(true);
}

} // namespace tevImpl
