#pragma once

// CLinkDrawDataCache: the full draw data of recently read road links, so that a route
// description that visits the same links again and again reads each from the map once. A fixed
// number of record slots is reused least recently used first; only the point arrays are taken
// per miss, from an arena freed with the object (memory grows with misses, not with capacity).
//
// Threads: none of its own; one route description on one thread uses an object.

#include "DBTools/DBTools.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Containers/Cache/DataCache.h"

namespace DBTools {

class CLinkDrawDataCache : public zp::zpAlloc
{
public:
    // tools is not owned and outlives the cache. The key index gets the first prime at or above
    // max(3, capacity / 0.6 + 1) entries and 0.6 of them as slots (89 and 53 for 50).
    CLinkDrawDataCache(CDBTools* tools, uint32 capacity);
    ~CLinkDrawDataCache();
    CLinkDrawDataCache(const CLinkDrawDataCache&) = delete;
    CLinkDrawDataCache& operator=(const CLinkDrawDataCache&) = delete;

    // Fills GetCurrent() with the link (link number = the key's low half, tile id = its high
    // half): from the cache, else read once from the map with read mask 0x147F. pointsOnly
    // changes nothing of the current record but its points. False when the link cannot be read
    // (it then leaves no entry) and for the all-ones key, which gets no slot.
    bool GetLink(uint32 linkNumber, uint32 tileId, bool pointsOnly);

    const TLinkAllData& GetCurrent() const { return *m_pCurrent; }
    uint32 GetSlotCount() const { return m_Cache.GetChunkCount(); }
    // Map reads made so far (misses that reached GetLinkDrawData).
    uint32 GetReadCount() const { return m_Reads; }

private:
    using TCache = zp::data_cache<TLinkAllData, uint64>;

    DBReader::TLinkAllDataEx* m_pCurrent;
    zp::BlockAllocMgr::PAllocator m_Arena;
    TCache m_Cache;
    CDBTools* m_pTools;
    TLinkAllData* m_pScratch; // the points-only reads: its points are the current link's
    uint32 m_Reads = 0;
};

// Every field but the points: dst keeps its own point array and gets a point count of 0.
void CopyLinkWithoutPoints(TLinkAllData& dst, const TLinkAllData& src);

} // namespace DBTools
