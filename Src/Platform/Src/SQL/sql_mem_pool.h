#pragma once

// The pool that serves SQLite's heap: 128 free lists of 32-byte size classes (32 to 4096 bytes)
// in front of the C runtime, and the switch between it and SQLite's own methods. Every block
// handed to SQLite is counted in the memory manager's live bytes; the blocks kept on the lists
// are not.
//
//   pooled block:   [ int64 size asked for ][ n bytes for SQLite ... up to (k + 1) x 32 ]
//                   ^ malloc'd               ^ what SQLite gets
//   class k = (n + 7) / 32; n above 4088 bypasses the lists (malloc of n + 8, same header).
//
// The methods are installed into SQLite when the library's static objects are initialised, so
// before anybody can initialise SQLite. Any thread; the lists are guarded by one leaf lock.

#include "Platform/Types.h"

#include <atomic>
#include <pthread.h>

namespace zp {

class SQLMemPool
{
public:
    static constexpr int32 kClassCount = 128;
    static constexpr int32 kClassBytes = 32;
    static constexpr int64 kHeaderBytes = 8;
    static constexpr int64 kPoolLimit = 0x500000; // lists keep at most about 5 MiB

    static SQLMemPool& Get();

    // Installs our four methods and xRoundup in SQLite (once); false when SQLite refused the
    // configuration (it was initialised by someone else first) and our methods are not in use.
    bool Install();
    bool IsInstalled() const { return m_installed.load(); }

    // Pool on or off. Refused (false, switch unchanged) while any block allocated under the
    // current setting is alive: a block must be released by the path that made it.
    bool SetPooling(bool on);
    bool IsPooling() const { return m_pooling.load(); }
    int64 GetLiveBlocks() const { return m_liveBlocks.load(); }

    void* Malloc(int32 n);
    void Free(void* p);
    // A failed reallocation answers null and leaves p and the counters as they were.
    void* Realloc(void* p, int32 n);
    int32 Size(void* p) const;
    static int32 Roundup(int32 n);

    // Returns every listed block to the C runtime.
    void ReleaseLists();
    int64 GetPooledBytes();
    uint32 GetListLength(int32 k);

    // Class of a request of n bytes, or -1 when it bypasses the lists.
    static int32 ClassOf(int64 n) { return (n + 7 > 4095 || n < 0) ? -1 : int32((n + 7) >> 5); }

private:
    struct FreeBlock
    {
        FreeBlock* m_next;
    };
    struct SavedMethods
    {
        void* (*m_malloc)(int) = nullptr;
        void (*m_free)(void*) = nullptr;
        void* (*m_realloc)(void*, int) = nullptr;
        int (*m_size)(void*) = nullptr;
    };

    void* TakeBlock(int64 n);
    static void Count(int64 delta);

    // Everything is constant-initialised: usable before (and after) static construction.
    pthread_mutex_t m_lock = PTHREAD_MUTEX_INITIALIZER;
    FreeBlock* m_lists[kClassCount] = {};
    int64 m_pooledBytes = 0;
    SavedMethods m_saved;
    std::atomic<bool> m_pooling{false};
    std::atomic<bool> m_installed{false};
    std::atomic<bool> m_tried{false};
    std::atomic<int64> m_liveBlocks{0};
};

// Bounded waiting of SQLStatement::Execute_ while SQLite reports the database busy: number of
// 1 ms waits before the step is given up (settable for tests).
void SQLSetBusyRetryLimit(uint32 retries);
uint32 SQLGetBusyRetryLimit();

} // namespace zp
