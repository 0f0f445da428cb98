#include "Engine/Sdk/Online/OnlineDataStorage.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Strings/DString.h"
#include "Platform/Threads/TimerClock.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstdio>

namespace tevImpl {

namespace {

const char16_t KTilesFolder[] = u"Data\\Temporary\\Tiles\\";
const char16_t KMarker[] = u"marked";
const char16_t* const KOwnExtensions[] = {u"evt2", u"tile", u"update", u"info", u"list", u"part"};
constexpr uint32_t KCheckIntervalMs = 10000;
constexpr int32_t KSliceMs = 50;
constexpr int32_t KRetryDelayMs = 100;

#define STORAGE_LOG(level, function, format, ...)                                                  \
    ZP_LOG(level, format, "SDK", "COnlineDataStorage::" function, ##__VA_ARGS__)

double Mb(int64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

int64_t NowMs()
{
    zp::ITimerClock* clock = zp::ITimerClock::System();
    return zp::ITimerClock::TicksToMs(clock->GetCounter(), clock->GetFrequency());
}

bool IsMarkedOnDisk(const zp::StringW& folder)
{
    zp::StringW marker(folder);
    zp::Path::Append(marker, KMarker);
    return zp::Files::GetFileSize(marker.GetPtr()) != -1;
}

uint64_t FreeOnDisk(const zp::StringW& folder)
{
    const int64_t free = zp::System::GetFreeDiskSpace(folder.GetPtr());
    return free < 0 ? 0 : static_cast<uint64_t>(free);
}

// The extension of a file name (after its last dot), or null.
const char16_t* ExtensionOf(const char16_t* path)
{
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'/' || *p == u'\\')
            name = p + 1;
    const char16_t* dot = nullptr;
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    return dot ? dot + 1 : nullptr;
}

} // namespace

CStorageSizeReport& StorageSizeReport()
{
    static CStorageSizeReport report;
    return report;
}

COnlineDataStorage::COnlineDataStorage(const TStorageHooks& hooks)
    : m_Hooks(hooks), m_Poster(hooks.m_Poster ? hooks.m_Poster : IMainThreadPoster::Main())
{
    if (!m_Hooks.m_Probe.m_IsMarked)
        m_Hooks.m_Probe.m_IsMarked = &IsMarkedOnDisk;
    if (!m_Hooks.m_Probe.m_FreeSpace)
        m_Hooks.m_Probe.m_FreeSpace = &FreeOnDisk;
}

COnlineDataStorage::~COnlineDataStorage()
{
    StopAndWait();
    // The scan posts to this object: it ends before the posted procedures are dropped.
    WaitForScan();
    m_Poster->Cancel(this);
    m_Poster->Cancel(&m_RetryKey);
}

void COnlineDataStorage::Post(int32_t delayMs, const zp::procedure<void>& proc, const void* owner)
{
    m_Poster->Post(delayMs, proc, owner ? owner : this);
}

uint64_t COnlineDataStorage::FreeSpace(const zp::StringW& folder) const
{
    return m_Hooks.m_Probe.m_FreeSpace(folder);
}

void COnlineDataStorage::SetStorageFull(bool full)
{
    if (m_Hooks.m_Controller)
        m_Hooks.m_Controller->GetRegistry().SetStorageFull(full);
}

void COnlineDataStorage::RefreshMapViews()
{
    if (m_Hooks.m_RefreshMapViews)
        m_Hooks.m_RefreshMapViews();
}

uint32_t COnlineDataStorage::LimitKiB() const
{
    const int32_t limit = m_Hooks.m_LimitKiB ? m_Hooks.m_LimitKiB() : 0;
    return limit > 0 ? static_cast<uint32_t>(limit) : 0;
}

bool COnlineDataStorage::Init(bool allowSwitch)
{
    if (m_Path.GetLength() != 0)
        return true;
    const bool useExternal = zp::System::IsStorageWritable(2);
    STORAGE_LOG(zp::Log::Info, "Init", "<%s><%s> Use external: %d, allow switch: %d",
                useExternal ? 1 : 0, allowSwitch ? 1 : 0);
    zp::StringW dataTiles, resourceTiles;
    zp::System::GetAppResBasePathNS(dataTiles, 1, false);
    zp::Path::Append(dataTiles, KTilesFolder);
    zp::System::GetAppResBasePathNS(resourceTiles, 0, false);
    zp::Path::Append(resourceTiles, KTilesFolder);
    const zp::StringW& preferred = useExternal ? dataTiles : resourceTiles;
    const zp::StringW& other = useExternal ? resourceTiles : dataTiles;
    m_Path = ChooseStorageFolder(preferred, other, allowSwitch, m_Hooks.m_Probe);

    zp::StringW marker(m_Path);
    zp::Path::Append(marker, KMarker);
    zp::Files::CreateParentFolder(marker.GetPtr());
    if (FILE* f = std::fopen(zp::StringA(marker).GetPtr(), "wb"))
        std::fclose(f);
    STORAGE_LOG(zp::Log::Info, "Init",
                "<%s><%s> Init online storage: select path %s, free space %.2f MB",
                zp::StringA(m_Path).GetPtr(), Mb(static_cast<int64_t>(FreeSpace(m_Path))));

    Start(KCheckIntervalMs, false, false);
    SetStorageFull(false);
    m_Mode.store(ModeReadWrite);
    Post(0, zp::procedure<void>([this]() { CheckStorage(false); }));
    return true;
}

zp::StringW COnlineDataStorage::GetRelativeStoragePath() const
{
    const zp::StringW relative(u"Data/Temporary/Tiles/");
    const int32_t at = m_Path.Find(relative.GetPtr());
    return at < 0 ? relative : zp::StringW(m_Path.GetPtr() + at);
}

void COnlineDataStorage::WaitForScan()
{
    if (m_Scan)
        zp::ThreadsPool::TSession::Wait(m_Scan, -1);
}

void COnlineDataStorage::GetStorageExtensions(zp::vector<zp::StringW>& out)
{
    out.clear();
    if (m_Hooks.m_Providers)
        m_Hooks.m_Providers->CollectStorageExtensions(out);
    if (out.empty())
        return;
    for (const char16_t* own : KOwnExtensions)
        out.push_back(zp::StringW(own));
}

bool COnlineDataStorage::Scan(TStorageOp op)
{
    zp::vector<zp::StringW> extensions;
    GetStorageExtensions(extensions);
    zp::ThreadsPool* pool = zp::Platform::GetThreadsPool();
    if (extensions.empty() || !pool)
        return false;
    const uint32_t limit = LimitKiB();
    m_Scan = pool->Execute(zp::procedure<void>(
        [this, op, extensions, limit]() { ScanStorage(op, extensions, limit); }));
    return m_Scan != nullptr;
}

void COnlineDataStorage::TimerEvent()
{
    switch (m_Mode.load()) {
    case ModeReadWrite: {
        if (StorageNeedsCleanUp(FreeSpace(m_Path))) {
            CleanUpNow();
            return;
        }
        const bool online = m_Hooks.m_Controller && m_Hooks.m_Controller->IsOnline();
        const bool background = m_Hooks.m_InBackground && m_Hooks.m_InBackground();
        if (LimitKiB() == 0 || !online || background)
            return;
        if (m_Scan && !m_Scan->IsOver())
            return;
        Scan(OpEnforceLimit);
        return;
    }
    case ModeWaitForSpace: {
        const uint64_t free = FreeSpace(m_Path);
        if (!StorageCanResume(free))
            return;
        STORAGE_LOG(zp::Log::Warning, "TimerEvent",
                    "<%s><%s> Online storage detected free space %.2f MB. Set read/write mode",
                    Mb(static_cast<int64_t>(free)));
        SetStorageFull(false);
        m_Mode.store(ModeReadWrite);
        RefreshMapViews();
        return;
    }
    default:
        return;
    }
}

void COnlineDataStorage::CleanUp()
{
    Post(0, zp::procedure<void>([this]() { CleanUpNow(); }));
}

void COnlineDataStorage::CleanUpNow()
{
    WaitForScan();
    if (m_Hooks.m_Providers)
        m_Hooks.m_Providers->RequestCacheCleanUp(0);
    int32_t readWrite = ModeReadWrite;
    if (!m_Mode.compare_exchange_strong(readWrite, ModeReadOnly))
        return;
    STORAGE_LOG(zp::Log::Info, "CleanUp",
                "<%s><%s> Online storage clean-up requested ( switch to read-only )");
    SetStorageFull(true);
    // Nothing to scan (no data providers): no clean-up will end this read-only spell, so wait
    // for space instead; the timer resumes read/write mode once the volume has room again.
    if (!Scan(OpFreeSpace))
        m_Mode.store(ModeWaitForSpace);
}

void COnlineDataStorage::CheckStorage(bool enforceLimit)
{
    if (m_Scan && !m_Scan->IsOver()) {
        if (!enforceLimit)
            return;
        m_Poster->Cancel(&m_RetryKey);
        Post(KRetryDelayMs, zp::procedure<void>([this]() { CheckStorage(true); }), &m_RetryKey);
        return;
    }
    if (m_Mode.load() == ModeReadWrite)
        Scan(enforceLimit ? OpEnforceLimit : OpMeasure);
}

void COnlineDataStorage::ScanStorage(TStorageOp op, const zp::vector<zp::StringW>& extensions,
                                     uint32_t limitKiB)
{
    zp::FolderData folder(m_Path.GetPtr());
    folder.AddFiles(u"*");
    std::vector<TStorageFile> files;
    int64_t total = 0;
    folder.Reset();
    for (uint64_t i = 0; i < folder.GetEntryCount(); ++i, folder.Next()) {
        const char16_t* path = folder.GetPath();
        const char16_t* extension = path ? ExtensionOf(path) : nullptr;
        bool listed = false;
        for (uint64_t e = 0; extension && !listed && e < extensions.size(); ++e)
            listed = extensions[e].Compare(extension) == 0;
        if (!listed)
            continue;
        TStorageFile file;
        file.m_Path = zp::StringW(path);
        file.m_Modified = folder.GetTime() ? folder.GetTime()->GetTicks() : 0;
        file.m_Size = folder.GetValue();
        const int64_t claimed =
            m_Hooks.m_Providers ? m_Hooks.m_Providers->QueryStorageFile(file.m_Path) : -1;
        file.m_Claimed = claimed > 0;
        total += claimed > 0 ? claimed : file.m_Size;
        files.push_back(std::move(file));
    }
    const int32_t kib = static_cast<int32_t>(total / 1024);
    Post(0, zp::procedure<void>([this, kib]() { ReportStorageSize(kib); }));
    const int64_t target = StorageCleanUpTarget(op, total, limitKiB);
    if (target <= 0)
        return;
    SortCleanUpCandidates(files);
    auto state = std::make_shared<TCleanUpState>();
    state->m_Files = std::move(files);
    state->m_Remaining = target;
    state->m_Target = target;
    state->m_Total = total;
    Post(0, zp::procedure<void>([this, state]() { AsyncCleanUp(state); }));
}

void COnlineDataStorage::AsyncCleanUp(const std::shared_ptr<TCleanUpState>& state)
{
    TCleanUpState& s = *state;
    if (!s.m_Started) {
        STORAGE_LOG(zp::Log::Warning, "AsyncCleanUp", "<%s><%s> Begin storage clean-up");
        s.m_Started = true;
        s.m_StartMs = NowMs();
    }
    ++s.m_Steps;
    SetStorageFull(true);
    m_Mode.store(ModeReadOnly);
    const int64_t sliceStart = NowMs();
    IStorageProviders* providers = m_Hooks.m_Providers;
    while (s.m_Cursor < s.m_Files.size() && s.m_Remaining >= 1) {
        if (NowMs() - sliceStart > KSliceMs || (providers && providers->IsBusy())) {
            Post(KSliceMs, zp::procedure<void>([this, state]() { AsyncCleanUp(state); }));
            return;
        }
        const TStorageFile& file = s.m_Files[s.m_Cursor];
        IStorageProviders::TCleanResult r;
        r.m_Code = 0; // without providers a listed file is simply deleted
        if (providers)
            r = providers->CleanStorageFile(
                file.m_Path, s.m_Total > 0 ? double(s.m_Target) / double(s.m_Total) : 1.0,
                KSliceMs);
        if (r.m_Code == 2) {
            Post(KSliceMs, zp::procedure<void>([this, state]() { AsyncCleanUp(state); }));
            return;
        }
        if (r.m_Code == 0 && zp::Files::DeleteFile(file.m_Path.GetPtr()))
            s.m_Remaining -= file.m_Size;
        else if (r.m_Code == 1)
            s.m_Remaining -= r.m_Value == 0xFFFFFFFFu ? file.m_Size : int64_t(r.m_Value);
        ++s.m_Cursor;
    }
    const uint64_t free = FreeSpace(m_Path);
    const int64_t freed = s.m_Target - s.m_Remaining;
    const uint64_t elapsed = static_cast<uint64_t>(NowMs() - s.m_StartMs);
    if (StorageCanResume(free)) {
        STORAGE_LOG(zp::Log::Info, "AsyncCleanUp",
                    "<%s><%s> Online storage cleaned-up ( freed %.2f MB in %I64u ms / %u steps ). "
                    "Set read/write mode",
                    Mb(freed), elapsed, s.m_Steps);
        SetStorageFull(false);
        m_Mode.store(ModeReadWrite);
        RefreshMapViews();
    } else {
        STORAGE_LOG(zp::Log::Warning, "AsyncCleanUp",
                    "<%s><%s> Online data storage ran out of disk space on %s ( freed %.2f MB in "
                    "%I64u ms / %u steps ) ! Set \"wait for space\" mode",
                    zp::StringA(m_Path).GetPtr(), Mb(freed), elapsed, s.m_Steps);
        if (m_Hooks.m_Controller)
            if (auto listener = m_Hooks.m_Controller->GetOffboardListener().Resolve())
                listener->NotifyWorldwideRoadMapSupportDisabled(
                    tev::IOffboardListener::NeedMoreDiskSpace);
        SetStorageFull(true);
        m_Mode.store(ModeWaitForSpace);
    }
    s.m_Total -= freed;
    const int32_t kib = static_cast<int32_t>(s.m_Total / 1024);
    Post(0, zp::procedure<void>([this, kib]() { ReportStorageSize(kib); }));
}

void COnlineDataStorage::ReportStorageSize(int32_t kib)
{
    if (!StorageSizeReport().Take(kib))
        return;
    if (m_Hooks.m_Controller)
        if (auto listener = m_Hooks.m_Controller->GetOffboardListener().Resolve())
            listener->NotifyOnlineCacheSizeChange(kib);
}

} // namespace tevImpl
