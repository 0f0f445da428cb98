// Aggregated-link expansion: the expander, the direct and the caching decoder.

#include "Routing/Dijkstra/RoutingUFUtil.h"

#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"

namespace zp {

using namespace DBReader;

// ---- TUFExpander ----

int32 TUFExpander::SetInfo(DBTools::CDBTools* tools)
{
    m_pTools = tools;
    m_UFUtils.SetInfo(tools);
    m_iUFTileLevel = -1;
    if (tools && tools->GetReader() && tools->GetReader()->GetBaseValues()) {
        const CMapBaseValues& v = *tools->GetReader()->GetBaseValues();
        m_iUFTileLevel = static_cast<int32>(v.m_MaxLevel) - v.m_UFLevelShift;
    }
    const uint32 capacity = m_UFUtils.GetCapacity() ? m_UFUtils.GetCapacity() : 1u;
    if (m_Components.size() < capacity && !m_Components.resize(capacity))
        m_Components.clear_alloc_failed();
    return 1;
}

bool TUFExpander::ReadComponents(const TRutInfo& record, uint32& count)
{
    count = 0;
    if (!m_pTools || !m_pTools->GetReader() || m_Components.empty())
        return false;
    const uint64 key = static_cast<uint64>(record.GetTileId()) << 32 | record.GetAddressedIndex();
    uint32 offset = 0;
    if (!m_UFUtils.FindMemberListOffset(key, offset))
        return false;
    const uint32 n = m_pTools->GetUFComponentLinks(key, offset, record.GetTileId(),
                                                   record.GetAddressedIndex() & 3u,
                                                   m_Components.data());
    if (n == 0 || n == 0xFFFFFFFFu || n > m_Components.size())
        return false;
    // The map queries hand the components back oriented (offset << 1 | direction): keep the
    // record keys, the orientation is this expander's own.
    for (uint32 i = 0; i < n; ++i)
        m_Components[i] = (m_Components[i] & 0xFFFFFFFF00000000ull) |
                          static_cast<uint32>(m_Components[i]) >> 1;
    count = n;
    return true;
}

bool TUFExpander::AppendComponent(uint64 previous, uint32 i)
{
    if (!m_pTools || !m_Reader.Read(*m_pTools, m_Components[i]))
        return false;
    const TRutInfo& r = m_Reader.Get();
    if (!r.IsUsable())
        return false;
    bool forward = true;
    if (previous != 0) {
        const uint32 prevTile = static_cast<uint32>(previous >> 32);
        const uint32 prevIndex = static_cast<uint32>(previous);
        const uint32 first = r.nbStartConnections;
        const uint32 total = first + r.nbEndConnections;
        uint32 k = 0;
        for (; k < total && k < kLinkMaxConnections; ++k) {
            const TLinkConnection& c = r.aConnections[k];
            const uint32 tile = c.dwTileId == 0xFFFFFFFFu ? r.GetTileId() : c.dwTileId;
            if (c.dwRef == prevIndex && tile == prevTile)
                break;
        }
        if (k >= total || k >= kLinkMaxConnections)
            return false;
        forward = k < first;
    }
    TLinkKey key;
    key.uiTileId = r.GetTileId();
    key.uiLinkIndex = r.GetLinkIndex() | (forward ? 0x80000000u : 0u);
    if (!m_Output.push_back(key)) {
        m_Output.clear_alloc_failed();
        m_bOutputFailed = true;
        return false;
    }
    return true;
}

const vector<TLinkKey>* TUFExpander::Expand(const TLinkKey& previous, const TLinkKey& uf)
{
    if (!m_pTools || !m_Reader.Read(*m_pTools, RecordKey(uf)) || !m_Reader.Get().IsUsable())
        return nullptr;
    uint32 count = 0;
    if (!ReadComponents(m_Reader.Get(), count))
        return nullptr;
    if (!(uf.uiLinkIndex >> 31))
        for (uint32 i = 0, j = count; i + 1 < j; ++i, --j) {
            const uint64 t = m_Components[i];
            m_Components[i] = m_Components[j - 1];
            m_Components[j - 1] = t;
        }
    uint64 prev = previous.uiTileId || previous.uiLinkIndex ? RecordKey(previous) : 0;
    m_Output.clear();
    if (!m_Output.reserve(count)) {
        m_Output.clear_alloc_failed();
        return nullptr;
    }
    for (uint32 i = 0; i < count; ++i) {
        if (!AppendComponent(prev, i))
            return nullptr;
        prev = RecordKey(m_Output[m_Output.size() - 1]);
    }
    return &m_Output;
}

bool TUFExpander::VerifyComponents(const TRutInfo& record)
{
    uint32 count = 0;
    if (!ReadComponents(record, count))
        return false;
    CDBReader* reader = m_pTools->GetReader().get();
    for (uint32 i = 0; i < count; ++i)
        if (!reader->IsTileAvailable(static_cast<uint32>(m_Components[i] >> 32)))
            return false;
    return true;
}

// ---- CRoutingUFCache ----

CRoutingUFCache::CRoutingUFCache() { m_Map.Init(3, 0.9f); }

bool CRoutingUFCache::Reserve(uint32 expected)
{
    const uint32 n = expected > 50 ? expected : 50;
    const uint32 wanted = 2 * n;
    if (wanted > m_Map.GetSlotCount()) {
        if (!m_Map.Init(wanted, 0.5f))
            return false;
    } else {
        m_Map.Clear();
    }
    m_Store.clear();
    if (!m_Store.reserve(10ull * n)) {
        m_Store.clear_alloc_failed();
        return false;
    }
    m_uiHits = m_uiMisses = 0;
    return true;
}

const vector<TLinkKey>* CRoutingUFCache::Decode(const TLinkKey& previous, const TLinkKey& uf)
{
    const uint64 key = static_cast<uint64>(uf.uiTileId) << 32 | uf.uiLinkIndex;
    bool found = false;
    auto* slot = m_Map.FindOrInsert(key, found);
    TUFData data{0, 0};
    if (found) {
        ++m_uiHits;
        data = slot->second;
    } else {
        ++m_uiMisses;
        const vector<TLinkKey>* r = m_Expander.Expand(previous, uf);
        if (!r) {
            if (slot)
                m_Map.EraseSlot(slot);
            return nullptr;
        }
        if (!slot)
            return r; // the map is full: served without caching
        data.uiOffset = static_cast<uint32>(m_Store.size());
        data.uiCount = static_cast<uint32>(r->size());
        for (const TLinkKey& k : *r)
            if (!m_Store.push_back(k)) {
                m_Store.clear_alloc_failed();
                m_Store.resize(data.uiOffset);
                m_Map.EraseSlot(slot);
                return nullptr;
            }
        slot->second = data;
    }
    m_View.clear();
    if (!m_View.assign(m_Store.data() + data.uiOffset, m_Store.data() + data.uiOffset + data.uiCount)) {
        m_View.clear_alloc_failed();
        return nullptr;
    }
    return &m_View;
}

uint32 CRoutingUFCache::GetHitRatePercent() const
{
    if (m_uiHits == 0)
        return 0;
    return static_cast<uint32>(static_cast<uint64>(m_uiHits) * 100 / (m_uiHits + m_uiMisses));
}

uint64 CRoutingUFCache::GetMemorySize() const
{
    return 8 * m_Store.capacity() + 16ull * m_Map.GetSlotCount();
}

IRoutingUFDecoder* CreateUFDecoder(DBTools::CDBTools* tools, bool cached)
{
    IRoutingUFDecoder* d = cached ? static_cast<IRoutingUFDecoder*>(new CRoutingUFCache)
                                  : static_cast<IRoutingUFDecoder*>(new CRoutingUFDirect);
    if (d)
        d->GetExpander().SetInfo(tools);
    return d;
}

} // namespace zp
