#pragma once

// The pool of HTTP engines that every transfer of the core goes through. The platform makes one
// at start-up (5 engines at most) and destroys it at shut-down, after the global thread pool and
// before libcurl's global clean-up.
//
// The limits: at most `engines` engines; requests that carry the same tag may keep at most
// `perTag` engines busy once the pool holds that many; while every engine is busy a new request
// is refused once `queue` requests wait. The limits compare as unsigned, so -1 means none.
//
// The engines and the request queue come with the HTTP engine; until then the pool keeps its
// limits only.
//
// Threads: any thread; the limits change under the pool's lock.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class HTTPConnectionPool : public zpAlloc
{
public:
    // maxEngines of 0 or less counts as 1.
    explicit HTTPConnectionPool(int32 maxEngines);
    virtual ~HTTPConnectionPool();
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // An engines value of 0 counts as 1, a perTag value of 0 as 1.
    void SetLimits(uint32 engines, int32 perTag, int32 queue);

    uint32 GetMaxEngines();
    uint32 GetPerTagLimit();
    uint32 GetQueueLimit();

private:
    ThreadSync m_sync;
    uint32 m_maxEngines;
    uint32 m_perTag = 0xFFFFFFFF;
    uint32 m_queue = 0xFFFFFFFF;
};

} // namespace zp
