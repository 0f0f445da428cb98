#include "Engine/Sdk/Online/ServiceSpecificData.h"

namespace tevImpl {

namespace {

const TMapServiceData* MapDataOf(const zp::pair<TUrlPtr, TDataPtr>& entry)
{
    return dynamic_cast<const TMapServiceData*>(entry.second.get());
}

uint32_t NewestOf(const zp::pair<TUrlPtr, TDataPtr>& entry)
{
    const TMapServiceData* data = MapDataOf(entry);
    return data ? FindNewestMapVersion(*data) : 0;
}

} // namespace

TMapDecision DecideMapService(TService& service, uint32_t installed)
{
    TMapDecision decision;
    for (const auto& entry : service.m_Entries)
        if (NewestOf(entry) > decision.m_Newest)
            decision.m_Newest = NewestOf(entry);
    if (decision.m_Newest == 0 || service.m_Entries.empty())
        return decision;

    // Keep only the servers that offer the newest map, in their order.
    const int32_t current = service.m_Current.load();
    const TUrlPtr currentUrl =
        current >= 0 && current < static_cast<int32_t>(service.m_Entries.size())
            ? service.m_Entries[current].first
            : TUrlPtr();
    for (uint64_t i = service.m_Entries.size(); i-- > 0;)
        if (NewestOf(service.m_Entries[i]) < decision.m_Newest)
            service.m_Entries.erase(service.m_Entries.begin() + i);
    int32_t kept = -1;
    for (uint64_t i = 0; i < service.m_Entries.size(); ++i)
        if (currentUrl && service.m_Entries[i].first.get() == currentUrl.get())
            kept = static_cast<int32_t>(i);
    service.m_Current.store(kept);

    const int32_t chosen = service.GetCurrent();
    const TMapServiceData* data = MapDataOf(service.m_Entries[chosen]);
    bool compatible = false;
    for (const TMapServiceVersion& v : data->m_Versions) {
        if (v.m_RequiredLevel > KSdkLevel)
            continue;
        if (!decision.m_Best || v.m_Version > decision.m_Best->m_Version)
            decision.m_Best = &v;
        compatible = compatible || v.m_Version == installed;
    }
    decision.m_Unsupported = !decision.m_Best || decision.m_Best->m_Version != decision.m_Newest;
    if (!decision.m_Best)
        decision.m_Kind = TMapDecision::ExpiredSdk;
    else if (decision.m_Best->m_Version == installed)
        decision.m_Kind = TMapDecision::UpToDate;
    else
        decision.m_Kind = compatible ? TMapDecision::OldData : TMapDecision::ExpiredData;
    return decision;
}

void CollectContentStoreUpdates(const TService& service,
                                zp::map<int32_t, zp::vector<TContentUpdateRow>>& out)
{
    for (const auto& entry : service.m_Entries) {
        const auto* data = dynamic_cast<const TContentStoreServiceData*>(entry.second.get());
        if (!data)
            continue;
        for (const auto& type : data->m_Updates)
            if (out.find(type.first) == out.end())
                out.insert(type.first, type.second);
    }
}

} // namespace tevImpl
