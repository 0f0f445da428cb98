#pragma once

// CExternalFunctions: the SDK's answers to the platform's host questions (zp::ExternalFunctions)
// and the engine's listener on the host's timer (tev::ITimerListener), whose tick is the main-loop
// step on the GUI thread.
//
// Worker threads ask for language, position time and the online-services answers while the main
// thread changes them: those answers come from one snapshot (THostState) that the SDK replaces as
// a whole under m_stateLock, and every query copies what it needs under that lock.
//
// Threads: StartTimer, StopTimer, CanProvideTimer and OnTimer on the GUI thread (the host ticks
// under its engine lock); the snapshot queries, ReportTransferDiagnostics and the diagnostics
// slots from any thread.

#include "Engine/ApiImpl/SafeProgressListener.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Internet/CurlSession.h"
#include "Platform/DateTime/Time.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/ThreadSync.h"

#include "tev/ITimerService.h"

namespace tevImpl {

// Serialises the writers and the reader of the exception report file across the process.
zp::ThreadSync& ExceptionReportLock();

// What the SDK knows that the platform asks for from other threads.
struct THostState
{
    zp::TLanguageCode m_language;  // the user-interface language
    bool m_hasPositionTime = false; // a position source with a time provider is active
    zp::Time m_positionTime;        // that provider's current time
    // The online services controller; without one every online answer is the neutral one.
    bool m_hasOnlineServices = false;
    bool m_usePlainHttp = false;
    bool m_parallelDownloads = true;
    zp::int32 m_connectionType = -1; // the controller's: 0 Wi-Fi, 1 mobile, other unknown
    zp::StringA m_ipAddress;
    zp::StringA m_requestHeader;
    zp::int32 m_proxyKind = 0; // 0 none, 1 SOCKS5, 2 HTTP, 3 HTTPS
    zp::StringA m_proxyHost;
    zp::int32 m_proxyPort = 0;
};

class CExternalFunctions : public zp::ExternalFunctions,
                           public tev::ITimerListener,
                           public zp::zpAlloc
{
public:
    // Registers itself as the timer service's listener when the holder resolves to a service.
    explicit CExternalFunctions(const tev::Listener<tev::ITimerService>& timerService);
    ~CExternalFunctions() override;
    CExternalFunctions(const CExternalFunctions&) = delete;
    CExternalFunctions& operator=(const CExternalFunctions&) = delete;

    // --- zp::ExternalFunctions ---
    zp::Time GetPositionTime(bool noFallback) override;
    bool MayRetryAllocation() override { return false; }
    zp::TLanguageCode GetLanguage() override;
    zp::StringA GetResourceRequestHeader() override;
    bool IsDownloadSerialised() override;
    bool UsePlainHttp() override;
    zp::StringA GetNetworkAddress() override;
    // 1 Wi-Fi, 2 mobile, 0 unknown.
    zp::int32 GetConnectionType() override;
    // Records a "Generic" exception in "TVcrashlogs/os_exceptions.txt" under the first usable
    // root (RecordException).
    void ReportTransferDiagnostics(const char* title, const char* report) override;
    bool StartTimer(zp::uint32 intervalMs, zp::MultiTimer* timer) override;
    void StopTimer(zp::MultiTimer* timer) override;
    bool CanProvideTimer() override;
    zp::int32 GetProxy(zp::StringA& address, zp::int32& port) override;
    void ReportMemoryValue(zp::uint64 value) override;
    void ReportAllocation(const char* file, zp::uint32 line, zp::uint64 bytes) override;
    void Release() override;

    // The HTTP engines' shared transfer state (DNS cache, TLS sessions), kept weakly under
    // m_shareLock: the engines hold it, and the next request after the last one let go (or after
    // the share was invalidated) makes a fresh one. Empty when libcurl refuses a share, which
    // leaves the engines with private caches. Any thread.
    zp::shared_ptr<zp::CurlShareData> GetCurlShareData() override;

    // --- tev::ITimerListener: the main-loop step ---
    // Runs the main timer manager (due timers and posted procedures) when it is host-driven,
    // then trims the block allocator and checks the memory peak. It never renders: screens ask
    // for redraws and render on their own.
    void OnTimer() override;

    // --- SDK side ---
    void SetHostState(const THostState& state);
    THostState GetHostState();
    // The SDK debug service's listener: each diagnostics report completes it with code 0 and
    // the report as hint text.
    void SetDebugListener(const tev::Listener<tev::IProgressListener>& listener);

    // One record of the exception report file; kind 1 "Low memory", 2 "UI exception", any
    // other "Generic". False when the file could not be opened.
    static bool WriteExceptionRecord(zp::int32 kind, const char* where, const char* text,
                                     const char* extra);
    // Appends a "Generic" record, then queues the crash-log task on the thread pool, which hands
    // the exception log to the crash store. Any thread.
    static bool RecordException(const char* where, const char* text);

    zp::MultiTimer* GetMainTimer() const { return m_mainTimer; }

private:
    void CompleteDebug(const char* text);

    tev::Listener<tev::ITimerService> m_timerService;
    zp::MultiTimer* m_mainTimer = nullptr; // the manager the host's timer drives; not owned
    zp::ThreadSync m_shareLock;            // m_share
    zp::weak_ptr<zp::CurlShareData> m_share; // the engines' current share, while one holds it
    zp::ThreadSync m_stateLock;            // m_state and m_debugListener
    THostState m_state;
    tev::Listener<tev::IProgressListener> m_debugListener;
};

} // namespace tevImpl
