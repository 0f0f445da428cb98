#include "Platform/Internet/HTTPConnectionPool.h"

namespace zp {

HTTPConnectionPool::HTTPConnectionPool(int32 maxEngines)
    : m_maxEngines(maxEngines > 0 ? static_cast<uint32>(maxEngines) : 1)
{
}

HTTPConnectionPool::~HTTPConnectionPool() = default;

void HTTPConnectionPool::SetLimits(uint32 engines, int32 perTag, int32 queue)
{
    ScopedLock lock(&m_sync);
    m_maxEngines = engines ? engines : 1;
    m_perTag = perTag ? static_cast<uint32>(perTag) : 1;
    m_queue = static_cast<uint32>(queue);
}

uint32 HTTPConnectionPool::GetMaxEngines()
{
    ScopedLock lock(&m_sync);
    return m_maxEngines;
}

uint32 HTTPConnectionPool::GetPerTagLimit()
{
    ScopedLock lock(&m_sync);
    return m_perTag;
}

uint32 HTTPConnectionPool::GetQueueLimit()
{
    ScopedLock lock(&m_sync);
    return m_queue;
}

} // namespace zp
