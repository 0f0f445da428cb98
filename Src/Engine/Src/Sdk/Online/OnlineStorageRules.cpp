#include "Engine/Sdk/Online/OnlineStorageRules.h"

#include "Platform/Strings/DString.h"
#include "Platform/Utils/Log.h"

#include <algorithm>

namespace tevImpl {

namespace {

void WarnLowSpace(const zp::StringW& folder, uint64_t freeBytes)
{
    ZP_LOG(zp::Log::Warning,
           "<%s><%s> Init online storage: Not enough free space on %s ( %.2f MB, needed %.2f MB )",
           "SDK", "COnlineDataStorage::Init", zp::StringA(folder).GetPtr(),
           static_cast<double>(freeBytes) / 1048576.0, 500.0);
}

} // namespace

zp::StringW ChooseStorageFolder(const zp::StringW& preferred, const zp::StringW& other,
                                bool allowSwitch, const TStorageProbe& probe)
{
    zp::StringW path(preferred);
    if (!allowSwitch || preferred.Compare(other.GetPtr()) == 0)
        return path;
    const bool preferredMarked = probe.m_IsMarked && probe.m_IsMarked(preferred);
    const bool otherMarked = probe.m_IsMarked && probe.m_IsMarked(other);
    if (preferredMarked || otherMarked)
        return preferredMarked ? path : zp::StringW(other);
    if (!probe.m_FreeSpace)
        return path;
    const uint64_t freeBytes = probe.m_FreeSpace(preferred);
    if (freeBytes < KStorageWantedAtStart) {
        WarnLowSpace(preferred, freeBytes);
        const uint64_t otherFree = probe.m_FreeSpace(other);
        if (otherFree >= KStorageWantedAtStart)
            return zp::StringW(other);
        WarnLowSpace(other, otherFree);
    }
    return path;
}

int64_t StorageCleanUpTarget(TStorageOp op, int64_t totalBytes, uint32_t limitKiB)
{
    switch (op) {
    case OpFreeSpace:
        return static_cast<int64_t>(KStorageFloor);
    case OpEnforceLimit: {
        if (limitKiB == 0)
            return 0;
        const int64_t limit = static_cast<int64_t>(limitKiB) * 1024;
        if (totalBytes <= limit)
            return 0;
        const int64_t excess = totalBytes - limit;
        if (excess <= static_cast<int64_t>(KStorageFloor))
            return static_cast<int64_t>(KStorageFloor);
        return excess + std::min<int64_t>(limit / 10, static_cast<int64_t>(KStorageExtraCap));
    }
    case OpMeasure:
    default:
        return 0;
    }
}

void SortCleanUpCandidates(std::vector<TStorageFile>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const TStorageFile& a, const TStorageFile& b) {
        if (a.m_Claimed != b.m_Claimed)
            return a.m_Claimed;
        return a.m_Modified < b.m_Modified;
    });
}

bool CStorageSizeReport::Take(int32_t kib)
{
    if (kib == m_Last)
        return false;
    m_Last = kib;
    return true;
}

} // namespace tevImpl
