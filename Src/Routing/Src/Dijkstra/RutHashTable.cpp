// The settled-edge table and its entries' direction records.

#include "Routing/Dijkstra/RutHashTable.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

constexpr double kChunkFactor[CRutHashTable::kChunks] = {0.5, 0.2, 0.3, 0.4, 0.5};
// Below five slots the probe step n - 2 - (s mod (n - 2)) has no room (n - 2 would be 0 or 1).
constexpr uint32 kMinSlots = 5;

bool IsPrime(uint32 v)
{
    if (v < 2)
        return false;
    if (v == 2)
        return true;
    if (v % 2 == 0)
        return false;
    for (uint32 d = 3; static_cast<uint64>(d) * d <= v; d += 2)
        if (v % d == 0)
            return false;
    return true;
}

uint32 PrimeNotBelow(uint32 q)
{
    uint32 n = q < kMinSlots ? kMinSlots : q;
    while (!IsPrime(n))
        ++n;
    return n;
}

void ClearSlots(TSetlEdge* slots, uint32 n)
{
    for (uint32 i = 0; i < n; ++i) {
        slots[i].m_uiTile = TSetlEdge::kFreeLink;
        slots[i].m_uiLink = TSetlEdge::kFreeLink;
        slots[i].m_pRef = nullptr;
        slots[i].m_uiCostFlags = 0;
    }
}

} // namespace

// ---- TSetlEdge ----

bool TSetlEdge::SetCostAndParent(bool forward, uint32 cost, TSetlEdge* parent,
                                 TSetlEdgeExtPool& pool)
{
    // The inline cost has 24 bits: a cost beyond the impassable one is stored as impassable,
    // never wrapped (in both forms, so that both read alike).
    if (cost > kImpassable)
        cost = kImpassable;
    const uint32 word = m_uiCostFlags;
    if (TSetlEdgeExt* ext = GetExtension()) {
        (forward ? ext->m_pParentFwd : ext->m_pParentRev) = parent;
        (forward ? ext->m_uiCostFwd : ext->m_uiCostRev) = cost;
        return true;
    }
    const uint32 other = forward ? kReverseInline : kForwardInline;
    if (!(word & other)) {
        m_pRef = parent;
        m_uiCostFlags = (cost & kCostMask) | (word & (forward ? 0xFA000000u : 0xFC000000u)) |
                        (forward ? kForwardInline : kReverseInline);
        return true;
    }
    // The other direction is inline: both move into a new extension record.
    TSetlEdgeExt e{};
    e.m_pParentFwd = forward ? parent : static_cast<TSetlEdge*>(m_pRef);
    e.m_pParentRev = forward ? static_cast<TSetlEdge*>(m_pRef) : parent;
    e.m_uiCostFwd = forward ? cost : (word & kCostMask);
    e.m_uiCostRev = forward ? (word & kCostMask) : cost;
    e.m_iOwnCost = 0;
    e.m_usRestrictionRef = 0;
    if (!pool.push_back(e)) {
        pool.clear_alloc_failed();
        return false;
    }
    m_uiCostFlags = (word & 0xF9000000u) | kExtension;
    m_pRef = &pool[pool.size() - 1];
    return true;
}

// ---- CRutHTCore ----

CRutHTCore::~CRutHTCore()
{
    if (m_pSlots)
        MemMgr::GetInstance()->Free(m_pSlots);
}

bool CRutHTCore::Init(uint32 capacity, float loadFactor)
{
    const float q = loadFactor > 0.0f ? static_cast<float>(capacity) / loadFactor
                                      : static_cast<float>(capacity);
    const uint32 n = PrimeNotBelow(q < 4294967040.0f ? static_cast<uint32>(q) : 4294967291u);
    if (n == m_uiSlots && m_pSlots) {
        ClearSlots(m_pSlots, n);
        return true;
    }
    if (m_pSlots)
        MemMgr::GetInstance()->Free(m_pSlots);
    m_pSlots = nullptr;
    m_uiSlots = 0;
    const uint64 bytes = static_cast<uint64>(n) * sizeof(TSetlEdge);
    m_pSlots = static_cast<TSetlEdge*>(MemMgr::GetInstance()->Alloc(bytes));
    if (!m_pSlots) {
        ZP_LOG(Log::Error, "<%s><%s> Failed to allocate %u bytes for routing hash table",
               "Routing", "CRutHTCore::Init", static_cast<uint32>(bytes));
        return false;
    }
    ClearSlots(m_pSlots, n);
    m_uiSlots = n;
    return true;
}

TSetlEdge* CRutHTCore::Probe(uint32 tile, uint32 link) const
{
    if (!m_pSlots)
        return nullptr;
    const uint32 n = m_uiSlots;
    const uint32 h = (tile * 65536u) ^ link;
    uint32 s = h % n;
    const uint32 d = n - 2 - (s % (n - 2));
    for (;;) {
        TSetlEdge& slot = m_pSlots[s];
        if (slot.m_uiLink == link && slot.m_uiTile == tile)
            return &slot;
        if (slot.m_uiLink == TSetlEdge::kFreeLink)
            return &slot;
        s = static_cast<uint32>((static_cast<uint64>(s) + d) % n);
    }
}

// ---- CRutHashTable ----

bool CRutHashTable::Restart(uint32 initialSize, double loadFactor)
{
    m_uiInUse = 0;
    m_uiInitSize = initialSize;
    m_dLoadFactor = loadFactor;
    return MoveToNextHT();
}

bool CRutHashTable::MoveToNextHT()
{
    const char* fn = "CRutHashTable::MoveToNextHT";
    const uint32 k = m_uiInUse;
    if (k >= kChunks)
        return false;
    const uint32 capacity = static_cast<uint32>(m_uiInitSize * kChunkFactor[k]);
    CRutHTCore& chunk = m_Chunks[k];
    chunk.m_iRemaining = static_cast<int32>(capacity);
    if (!chunk.Init(capacity, static_cast<float>(m_dLoadFactor))) {
        ZP_LOG(Log::Error, "<%s><%s> HashTable allocation failed: %u chunk, InitSize[%u]", "Routing",
               fn, k, m_uiInitSize);
        return false;
    }
    float total = 0.0f;
    uint32 space = 0;
    for (uint32 i = 0; i <= k; ++i) {
        total += m_Chunks[i].m_uiSlots * 20.0f / 1048576.0f;
        space += static_cast<uint32>(m_uiInitSize * kChunkFactor[i]);
    }
    ZP_LOG(Log::Info,
           "<%s><%s> Routing: HashTable Resize: %d chunk, Alloc: %.2fMB  Total: %.2fMB;  Cur "
           "Space: %dk, Total Space: %dk",
           "Routing", fn, static_cast<int32>(k),
           static_cast<double>(chunk.m_uiSlots * 20.0f / 1048576.0f), static_cast<double>(total),
           static_cast<int32>(capacity / 1024), static_cast<int32>(space / 1024));
    m_uiInUse = k + 1;
    return true;
}

TSetlEdge* CRutHashTable::FindOrInsert(uint32 tile, uint32 link, bool& found)
{
    found = false;
    if (m_uiInUse == 0 || m_Chunks[m_uiInUse - 1].m_iRemaining <= 0) {
        if (!MoveToNextHT())
            return nullptr;
    }
    const uint32 newest = m_uiInUse - 1;
    for (uint32 k = 0; k < newest; ++k) {
        TSetlEdge* e = m_Chunks[k].Probe(tile, link);
        if (e && e->m_uiLink != TSetlEdge::kFreeLink) {
            found = true;
            return e;
        }
    }
    CRutHTCore& chunk = m_Chunks[newest];
    TSetlEdge* e = chunk.Probe(tile, link);
    if (!e)
        return nullptr;
    if (e->m_uiLink != TSetlEdge::kFreeLink) {
        found = true;
        return e;
    }
    e->m_uiTile = tile;
    e->m_uiLink = link;
    --chunk.m_iRemaining;
    return e;
}

TSetlEdge* CRutHashTable::Find(uint32 tile, uint32 link) const
{
    for (uint32 k = 0; k < m_uiInUse; ++k) {
        TSetlEdge* e = m_Chunks[k].Probe(tile, link);
        if (e && e->m_uiLink != TSetlEdge::kFreeLink)
            return e;
    }
    return nullptr;
}

} // namespace zp
