#pragma once

// Aggregated (UF) links turned back into their ordinary component links. TUFExpander reads the
// component list of one UF link and orders and orients it along the path; IRoutingUFDecoder is
// what the path-array generator asks, directly (CRoutingUFDirect) or through a cache of the
// lists already expanded (CRoutingUFCache). One search, one thread; nothing is shared.
//
// Keys: TLinkKey (tile id, link index with the travel direction in bit 31); a record key is
// (tile id << 32) | (link index without bit 31).

#include "Routing/Dijkstra/RoutingRutInfo.h"

#include "DBTools/UFUtils.h"

#include "Platform/STL/stl_shash.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

class TUFExpander
{
public:
    TUFExpander() = default;
    TUFExpander(const TUFExpander&) = delete;
    TUFExpander& operator=(const TUFExpander&) = delete;

    // Binds the map tools (not owned) and sizes the component buffer; 1.
    int32 SetInfo(DBTools::CDBTools* tools);
    // The components of uf in travel order, oriented from previous (zero: the first component
    // runs forward); null when a record cannot be read or the components do not connect. The
    // vector is valid until the next call.
    const vector<TLinkKey>* Expand(const TLinkKey& previous, const TLinkKey& uf);
    // Appends component i of the last component list, oriented from the record key previous.
    bool AppendComponent(uint64 previous, uint32 i);
    // Whether every component's tile is available (a UF link that VerifyUFLink answered 2).
    bool VerifyComponents(const TRutInfo& record);
    int32 GetUFTileLevel() const { return m_iUFTileLevel; }

    static uint64 RecordKey(const TLinkKey& k)
    {
        return static_cast<uint64>(k.uiTileId) << 32 | (k.uiLinkIndex & 0x7FFFFFFFu);
    }

private:
    // The record keys of record's components (its own key given) in stored order; false on a
    // failed read.
    bool ReadComponents(const TRutInfo& record, uint32& count);

    DBTools::CUFUtils m_UFUtils;
    DBTools::CDBTools* m_pTools = nullptr;
    int32 m_iUFTileLevel = -1;
    vector<TLinkKey> m_Output;
    bool m_bOutputFailed = false;
    vector<uint64> m_Components;
    CRutInfoReader m_Reader;
};

class IRoutingUFDecoder : public zpAlloc
{
public:
    virtual ~IRoutingUFDecoder() = default;
    virtual bool Reserve(uint32 expected) = 0;
    virtual bool IsPopulated() const = 0;
    virtual const vector<TLinkKey>* Decode(const TLinkKey& previous, const TLinkKey& uf) = 0;
    virtual uint32 GetHitRatePercent() const = 0;
    virtual uint64 GetMemorySize() const = 0;

    TUFExpander& GetExpander() { return m_Expander; }

protected:
    TUFExpander m_Expander;
};

class CRoutingUFDirect : public IRoutingUFDecoder
{
public:
    bool Reserve(uint32) override { return true; }
    bool IsPopulated() const override { return true; }
    const vector<TLinkKey>* Decode(const TLinkKey& previous, const TLinkKey& uf) override
    {
        return m_Expander.Expand(previous, uf);
    }
    uint32 GetHitRatePercent() const override { return 0; }
    uint64 GetMemorySize() const override { return 0; }
};

// Keeps every expanded list (per UF key with its direction) for the routes of one search; a
// cached list is served whatever previous key a later request gives.
class CRoutingUFCache : public IRoutingUFDecoder
{
public:
    struct TUFData
    {
        uint32 uiOffset; // first key in the store
        uint32 uiCount;
    };

    CRoutingUFCache();
    bool Reserve(uint32 expected) override;
    bool IsPopulated() const override { return !m_Store.empty(); }
    const vector<TLinkKey>* Decode(const TLinkKey& previous, const TLinkKey& uf) override;
    uint32 GetHitRatePercent() const override;
    uint64 GetMemorySize() const override;

    uint32 GetBucketCount() const { return m_Map.GetSlotCount(); }
    uint64 GetStoreCapacity() const { return m_Store.capacity(); }

private:
    vector<TLinkKey> m_Store;
    vector<TLinkKey> m_View; // the list of the last successful Decode
    shash_map<uint64, TUFData> m_Map;
    uint32 m_uiMisses = 0;
    uint32 m_uiHits = 0;
};

// The decoder of a search: cached when it computes several routes. Null without memory.
IRoutingUFDecoder* CreateUFDecoder(DBTools::CDBTools* tools, bool cached);

} // namespace zp
