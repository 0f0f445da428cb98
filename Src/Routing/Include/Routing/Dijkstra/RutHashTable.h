#pragma once

// The path search's settled-edge table: up to five chunks of open-addressed slots (double
// hashing over a prime slot count), added as the search grows, never rehashed, so entries keep
// their addresses for the whole search. Chunk k accepts initial size x (0.5, 0.2, 0.3, 0.4,
// 0.5)[k] entries: at most 1.9 x the initial size in all. Used by the search's thread only.

#include "Routing/Dijkstra/RoutingSetlEdge.h"

namespace zp {

class CRutHTCore
{
public:
    CRutHTCore() = default;
    ~CRutHTCore();
    CRutHTCore(const CRutHTCore&) = delete;
    CRutHTCore& operator=(const CRutHTCore&) = delete;

    // Sizes the chunk for capacity entries at the load factor (the smallest prime not below
    // capacity / load factor, at least 5) and frees every slot; an array of the same size is
    // reused. False, with no array, when the memory cannot be had.
    bool Init(uint32 capacity, float loadFactor);
    // The entry of the key, or the free slot where its probe ended (null without slots).
    TSetlEdge* Probe(uint32 tile, uint32 link) const;

    TSetlEdge* m_pSlots = nullptr;
    uint32 m_uiSlots = 0;
    int32 m_iRemaining = 0; // entries the chunk still accepts
};

class CRutHashTable
{
public:
    static constexpr uint32 kChunks = 5;

    CRutHashTable() = default;
    CRutHashTable(const CRutHashTable&) = delete;
    CRutHashTable& operator=(const CRutHashTable&) = delete;

    // Starts a search: no chunk in use, then the first chunk made ready. False when it cannot be
    // allocated.
    bool Restart(uint32 initialSize, double loadFactor = 0.7);
    // Makes the next chunk ready; false when all five are in use or the memory cannot be had.
    bool MoveToNextHT();
    // The entry of the key, inserted when absent (found tells which; a new entry records no
    // direction); null when the table cannot grow.
    TSetlEdge* FindOrInsert(uint32 tile, uint32 link, bool& found);
    TSetlEdge* Find(uint32 tile, uint32 link) const;

    uint32 GetChunksInUse() const { return m_uiInUse; }
    const CRutHTCore& GetChunk(uint32 k) const { return m_Chunks[k]; }

private:
    CRutHTCore m_Chunks[kChunks];
    uint32 m_uiInUse = 0;
    uint32 m_uiInitSize = 0;
    double m_dLoadFactor = 0.7;
};

} // namespace zp
