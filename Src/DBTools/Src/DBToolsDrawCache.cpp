// The link draw data cache (DBTools/LinkDrawDataCache.h).

#include "DBTools/LinkDrawDataCache.h"

#include <cstring>

namespace DBTools {

namespace {
constexpr zp::uint16 kCacheReadMask = 0x147F;
struct TScratch : TLinkAllData, zp::zpAlloc
{
};
} // namespace

void CopyLinkWithoutPoints(TLinkAllData& dst, const TLinkAllData& src)
{
    if (&dst == &src) {
        dst.nNumPoints = 0;
        return;
    }
    zp::WgsPoint* points = dst.pPoints;
    const uint32 capacity = dst.dwPointCapacity;
    dst = src;
    dst.pPoints = points;
    dst.dwPointCapacity = capacity;
    dst.nNumPoints = 0;
}

CLinkDrawDataCache::CLinkDrawDataCache(CDBTools* tools, uint32 capacity)
    : m_pCurrent(
          new DBReader::TLinkAllDataEx(tools ? tools->GetReader() : zp::shared_ptr<CDBReader>())),
      m_Cache(capacity, true, 0.6f), m_pTools(tools), m_pScratch(new TScratch())
{
}

CLinkDrawDataCache::~CLinkDrawDataCache()
{
    // The slots' point arrays live in the arena and go with it; the records point into it.
    delete m_pCurrent;
    delete static_cast<TScratch*>(m_pScratch);
}

bool CLinkDrawDataCache::GetLink(uint32 linkNumber, uint32 tileId, bool pointsOnly)
{
    const uint64 key = static_cast<uint64>(tileId) << 32 | linkNumber;
    if (key == ~0ull || !m_pTools || !m_pCurrent || !m_pCurrent->pPoints)
        return false;
    TLinkAllData& current = *m_pCurrent;
    TCache::_chunk_data* slot = nullptr;
    if (m_Cache.get(key, true, slot)) {
        if (!pointsOnly)
            CopyLinkWithoutPoints(current, slot->value);
        const int32 count = slot->value.nNumPoints;
        if (count > 0 && static_cast<uint32>(count) <= current.dwPointCapacity)
            std::memcpy(current.pPoints, slot->value.pPoints, sizeof(zp::WgsPoint) * count);
        current.nNumPoints = count <= static_cast<int32>(current.dwPointCapacity) ? count : 0;
        return true;
    }
    // A miss: read into the current link (or, for points only, into the scratch record that
    // borrows the current link's point array).
    TLinkAllData* target = &current;
    if (pointsOnly) {
        CopyLinkWithoutPoints(*m_pScratch, TLinkAllData());
        m_pScratch->pPoints = current.pPoints;
        m_pScratch->dwPointCapacity = current.dwPointCapacity;
        target = m_pScratch;
    }
    ++m_Reads;
    if (!m_pTools->GetLinkDrawData(linkNumber, *target, tileId, kCacheReadMask)) {
        if (slot)
            m_Cache.remove(slot);
        return false;
    }
    if (pointsOnly)
        current.nNumPoints = target->nNumPoints;
    if (!slot)
        return true; // no slot to reuse: answered without caching
    CopyLinkWithoutPoints(slot->value, *target);
    slot->value.pPoints = nullptr;
    slot->value.dwPointCapacity = 0;
    const int32 count = target->nNumPoints;
    if (count > 0) {
        void* points = m_Arena.Alloc(static_cast<uint32>(count) * sizeof(zp::WgsPoint));
        if (!points) {
            m_Cache.remove(slot);
            return true; // the answer stands; the link is just not kept
        }
        std::memcpy(points, target->pPoints, sizeof(zp::WgsPoint) * count);
        slot->value.pPoints = static_cast<zp::WgsPoint*>(points);
        slot->value.dwPointCapacity = static_cast<uint32>(count);
    }
    slot->value.nNumPoints = count;
    return true;
}

} // namespace DBTools
