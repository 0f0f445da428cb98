#pragma once

// Host facts and services for the system services and the file layers: volumes, memory, the
// machine's identity, child processes, dynamic libraries and advisory file locks. Plain POSIX;
// every function reports failure by its result and leaves errno set. Any thread.

#include "Platform/Types.h"

#include <sys/types.h>

namespace zp::os {

// Free bytes available to the caller (selector 0) or total bytes (selector 1) of the volume that
// holds path; a path that does not exist is measured at its nearest existing parent. -1 when the
// query fails or for another selector.
int64 DiskSpace(const char* path, int32 selector);

uint32 PageSize();
uint64 TotalPhysicalMemory();
// Address space still free to the process: its address-space limit (or the user half of the
// 47-bit address space when unlimited) less what it has mapped.
uint64 FreeVirtualMemory();
// Private bytes of the process (anonymous resident plus swapped); -1 when unreadable.
int64 PrivateBytes();

// "<system>/<machine>" and the kernel release from uname; false when uname fails.
bool MachineNames(char* device, uint32 deviceRoom, char* release, uint32 releaseRoom);
bool HostName(char* out, uint32 room);
bool UserName(char* out, uint32 room);
// The executable's path; false when unreadable.
bool ExecutablePath(char* out, uint32 room);

// Monotonic counter in nanoseconds (frequency 1e9).
int64 Counter();
constexpr int64 kCounterFrequency = 1000000000;

// Raises the soft limit of open descriptors to at least n; true when it holds n afterwards.
bool RaiseOpenFileLimit(uint32 n);

// --- Child processes ---
struct SpawnOptions
{
    const char* workingFolder = nullptr; // null: the caller's
    int outputFd = -1;                   // when >= 0, becomes the child's standard output
    bool newProcessGroup = true;
    bool highPriority = false;
};
// Starts argv[0] (searched on PATH when it holds no '/') with argv; the child inherits no
// descriptor beyond 0, 1 and 2. The process id, or -1 (errno set).
pid_t Spawn(const char* const* argv, const SpawnOptions& options);
// Waits up to timeoutMs (negative: without limit). Answers 1 and the exit status (a signal
// death gives 128 + signal) when the child ended, 0 when it still runs, -1 on error.
int32 WaitChild(pid_t pid, int64 timeoutMs, int32* status);
// Ends the child (and its process group when it leads one) and reaps it.
void KillChild(pid_t pid);

// --- Dynamic libraries ---
void* LoadLibrary(const char* name);
void* LibrarySymbol(void* module, const char* name);
void FreeLibrary(void* module);
const char* LibraryError();

// --- Advisory whole-range locks on an open descriptor (open-file-description locks, so two
// streams of one process exclude each other too). Non-blocking; true when granted. ---
bool LockRange(int fd, uint64 offset, uint64 length, bool exclusive);
bool UnlockRange(int fd, uint64 offset, uint64 length);

} // namespace zp::os
