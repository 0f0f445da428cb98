#pragma once

// The rules of the online tile storage ("Data/Temporary/Tiles/" under one of the two roots): which
// folder to use, when the free space of its volume starts or ends a clean-up, how much a clean-up
// frees, in which order files are offered, and when the storage size is reported again.
//
// Threads: pure functions, any thread; CStorageSizeReport on the main thread.

#include "Platform/Strings/StringW.h"

#include <cstdint>
#include <vector>

namespace tevImpl {

constexpr uint64_t KStorageWantedAtStart = 524288000; // 500 MiB free wanted at start-up
constexpr uint64_t KStorageFloor = 52428800;          // 50 MiB: floor and least clean-up
constexpr uint64_t KStorageExtraCap = 104857600;      // 100 MiB: cap of a limit clean-up's tenth

enum TStorageOp : int32_t { OpMeasure = 0, OpEnforceLimit = 1, OpFreeSpace = 2 };

// What the folder choice reads from the world; tests replace it.
struct TStorageProbe
{
    bool (*m_IsMarked)(const zp::StringW& folder) = nullptr;
    uint64_t (*m_FreeSpace)(const zp::StringW& folder) = nullptr;
};

// The storage folder: preferred unless switching is allowed and the folders differ; then a
// marked folder (the one chosen before) wins, and with none marked a preferred volume under
// 500 MiB free gives way to the other when that one has at least 500 MiB.
zp::StringW ChooseStorageFolder(const zp::StringW& preferred, const zp::StringW& other,
                                bool allowSwitch, const TStorageProbe& probe);

// Free space that starts a clean-up in read/write mode (strictly below the floor), and free
// space that ends the wait for space (strictly above it).
inline bool StorageNeedsCleanUp(uint64_t freeBytes) { return freeBytes < KStorageFloor; }
inline bool StorageCanResume(uint64_t freeBytes) { return freeBytes > KStorageFloor; }

// Bytes a scan of kind op asks to free from a storage of totalBytes (limitKiB 0: no limit);
// 0 when nothing is to be freed.
int64_t StorageCleanUpTarget(TStorageOp op, int64_t totalBytes, uint32_t limitKiB);

struct TStorageFile
{
    zp::StringW m_Path;
    int64_t m_Modified = 0; // core time
    bool m_Claimed = false; // a data provider claims it: offered first
    int64_t m_Size = 0;     // bytes on disk
};

// Clean-up order: claimed files first, then the others; oldest first within each group.
void SortCleanUpCandidates(std::vector<TStorageFile>& files);

// The last storage size told to the client: a size is reported only when it differs.
class CStorageSizeReport
{
public:
    // True when kib is to be reported now (and remembers it).
    bool Take(int32_t kib);

private:
    int32_t m_Last = 0;
};

} // namespace tevImpl
