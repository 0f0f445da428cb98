#pragma once

// COnlineDataStorage: the folder of downloaded online data ("Data/Temporary/Tiles/" under one of
// the two roots). It chooses the folder at start-up, checks its volume every 10 s, measures the
// files of the data providers' extensions on the global thread pool, enforces the size limit and
// frees space file by file on the main thread (50 ms slices, 50 ms pauses). While a clean-up runs
// or space is short, the online services that write here are refused (storage full).
//
// The data providers (their extensions, claimed files and clean-up) and the map views' refresh
// reach it through TStorageHooks; without data providers the extension list is empty and no scan
// is made. The rules (folder choice, targets, order) are OnlineStorageRules.h.
//
// Threads: Init, TimerEvent, CheckStorage, the clean-up slices, the size reports and destruction
// on the main thread; CleanUp on any thread (it posts to the main thread); the scan on a pool
// thread (it reads the path, fixed after Init, and posts its results). Mode is atomic.

#include "Engine/Sdk/Online/OnlineServicesController.h"
#include "Engine/Sdk/Online/OnlineStorageRules.h"

#include <functional>

#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/ThreadsPool.h"

#include <atomic>

namespace tevImpl {

// The data provider controller's side of the storage.
class IStorageProviders
{
public:
    struct TCleanResult
    {
        int32_t m_Code = -1;  // 0 delete the file; 1 the provider freed m_Value bytes; 2 pause
        uint32_t m_Value = 0; // bytes; 0xFFFFFFFF: the whole file
    };
    virtual ~IStorageProviders() = default;
    // Appends the distinct, non-empty extensions of the providers' online storage.
    virtual void CollectStorageExtensions(zp::vector<zp::StringW>& out) = 0;
    // -1 or 0: not claimed; above 0: claimed, with the size the provider counts.
    virtual int64_t QueryStorageFile(const zp::StringW& path) = 0;
    virtual TCleanResult CleanStorageFile(const zp::StringW& path, double share,
                                          uint32_t sliceMs) = 0;
    virtual bool IsBusy() = 0;
    virtual void RequestCacheCleanUp(int32_t kind) = 0;
};

struct TStorageHooks
{
    IStorageProviders* m_Providers = nullptr;          // none until the data providers exist
    IMainThreadPoster* m_Poster = nullptr;             // null: the main timer
    TStorageProbe m_Probe;                             // null members: the marker file, the disk
    COnlineServicesController* m_Controller = nullptr; // storage-full flags, listener, online
    std::function<int32_t()> m_LimitKiB;               // the size limit (KiB, 0 none); empty: 0
    std::function<bool()> m_InBackground;              // empty: always in the foreground
    std::function<void()> m_RefreshMapViews;           // empty: no map views yet
};

class COnlineDataStorage : public zp::EmulTimer
{
public:
    enum TMode : int32_t {
        ModeNone = 0,
        ModeReadWrite = 1,
        ModeReadOnly = 2,
        ModeWaitForSpace = 3
    };

    explicit COnlineDataStorage(const TStorageHooks& hooks);
    ~COnlineDataStorage() override;

    // Chooses the folder (allowSwitch: the save policy lets it move to the other root), writes
    // its marker, starts the check timer, clears the storage-full state, measures. True.
    bool Init(bool allowSwitch);
    // Asks for a clean-up (runs on the main thread); any thread.
    void CleanUp();
    // Queues a measurement (enforceLimit: and a clean-up above the size limit).
    void CheckStorage(bool enforceLimit);
    // The 10-second check.
    void TimerEvent();
    void NotifyTimer() override { TimerEvent(); }

    const zp::StringW& GetPath() const { return m_Path; }
    int32_t GetMode() const { return m_Mode.load(); }
    // The path from the relative tiles folder on.
    zp::StringW GetRelativeStoragePath() const;
    // Waits for the scan last queued (tests and clean-up).
    void WaitForScan();

private:
    struct TCleanUpState
    {
        std::vector<TStorageFile> m_Files; // clean-up order
        size_t m_Cursor = 0;
        int64_t m_Remaining = 0;
        int64_t m_Target = 0;
        int64_t m_Total = 0;
        bool m_Started = false;
        uint32_t m_Steps = 0;
        int64_t m_StartMs = 0;
    };

    void CleanUpNow();
    // False when no scan was queued (no extensions, no pool).
    bool Scan(TStorageOp op);
    void ScanStorage(TStorageOp op, const zp::vector<zp::StringW>& extensions, uint32_t limitKiB);
    void AsyncCleanUp(const std::shared_ptr<TCleanUpState>& state);
    void ReportStorageSize(int32_t kib);
    void GetStorageExtensions(zp::vector<zp::StringW>& out);
    uint64_t FreeSpace(const zp::StringW& folder) const;
    void SetStorageFull(bool full);
    void RefreshMapViews();
    uint32_t LimitKiB() const;
    void Post(int32_t delayMs, const zp::procedure<void>& proc, const void* owner = nullptr);

    TStorageHooks m_Hooks;
    IMainThreadPoster* m_Poster;
    zp::StringW m_Path;
    std::atomic<int32_t> m_Mode{ModeNone};
    zp::ThreadsPool::TSessionPtr m_Scan;
    char m_RetryKey = 0; // owner key of the pending retried check
};

// The last storage size told to the client (process-wide, 0 at load): ReportStorageSize tells
// only a different one.
CStorageSizeReport& StorageSizeReport();

} // namespace tevImpl
