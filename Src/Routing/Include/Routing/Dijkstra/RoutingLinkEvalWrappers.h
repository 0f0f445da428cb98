#pragma once

// Evaluator wrappers, each deriving from the evaluator it changes: CMaxAutoSpeedRoutingLinkEval
// caps car speeds at the lorry's maximum speed, CEmergencyVehicleRoutingLinkEval lifts the rules
// that do not bind an emergency vehicle, COverTrackRoutingLinkEval makes the search follow a
// track (track links run fast, everything else at a crawl) and
// COverTrackRoutingLinkEval_NoRestrictions also drops access and one-way rules.
// CreateLinkEvaluator picks, creates and initialises the one evaluator of a path search.

#include "Routing/Dijkstra/RoutingLinkEval_Bike.h"
#include "Routing/Dijkstra/RoutingLinkEval_FastestAuto.h"
#include "Routing/Dijkstra/RoutingLinkEval_Pedestrian.h"

#include "Platform/Math/DoubleToInt.h"

#include <type_traits>

namespace zp {

template <class TEval> class CMaxAutoSpeedRoutingLinkEval : public TEval
{
public:
    CMaxAutoSpeedRoutingLinkEval() { this->m_bOwnSpeed = false; }
    int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) override
    {
        if (link.GetFlags() & this->m_uiNoAccessMask)
            return static_cast<int32>(this->GetWalkingSpeed());
        const uint8 map = link.GetSpeed(forward);
        return map < m_ucMaxSpeed ? map : m_ucMaxSpeed;
    }
    void SetMaxSpeed(uint8 kmh) { m_ucMaxSpeed = kmh; }
    uint8 GetMaxSpeed() const { return m_ucMaxSpeed; }

private:
    uint8 m_ucMaxSpeed = 0;
};

template <class TEval> class CEmergencyVehicleRoutingLinkEval : public TEval
{
public:
    bool IsNoThroughTrafficLink(const TRutInfo&) const override { return false; }
    bool IsDestinationOnlyLink(const TRutInfo&) const override { return false; }
    bool GetLinkRestrictions(const TRutInfo& link, bool& noAccess, bool& destinationOnly,
                             bool& avoided) const override
    {
        const uint32 flags = link.GetFlags();
        destinationOnly = false;
        noAccess = !(flags & kLRF_EMERGENCY_ACCESS) &&
                   ((flags & this->m_uiNoAccessMask) ||
                    (this->m_pCDM && this->m_pCDM->IsModeProhibited(link)));
        avoided = (flags & this->m_uiAvoidMask) != 0;
        return noAccess || avoided;
    }
};

template <class TEval> class COverTrackRoutingLinkEval : public TEval
{
public:
    COverTrackRoutingLinkEval()
    {
        // The car evaluators keep a shortcut past GetLinkCostSpeedI; the track speeds replace it.
        if constexpr (std::is_base_of<CAutoFastestRoutingLinkEval, TEval>::value)
            this->m_bOwnSpeed = false;
    }
    void SetTrack(const TTrackLinks* track) override
    {
        if (const IRoutingParameters* params = this->m_pParams) {
            const IRoutingParameters::TTrackParams& p = params->GetTrackParams();
            m_nTopSpeed = static_cast<int32>(p.uiTopSpeed);
            m_nMiddleSpeed = static_cast<int32>(p.uiMiddleSpeed);
            m_nLowSpeed = static_cast<int32>(p.uiLowSpeed);
            m_nOffTrackSpeed = static_cast<int32>(p.uiOffTrackSpeed);
        }
        m_bLastOnTrack = false;
        if (!track || track->empty()) {
            m_pTrack = nullptr;
            m_bActive = false;
            return;
        }
        m_pTrack = track;
        uint32 lowest = 0xFFFFFFFFu, highest = 1, sum = 0;
        for (const TTrackLink& t : *track) {
            lowest = t.uiWeight < lowest ? t.uiWeight : lowest;
            highest = t.uiWeight > highest ? t.uiWeight : highest;
            sum += t.uiWeight; // u32 sum, as the track's producer sizes it
        }
        m_uiLowestWeight = lowest;
        m_uiMeanWeight = sum / static_cast<uint32>(track->size());
        m_dUpperSlope = lowest == m_uiMeanWeight
                            ? 1.0
                            : double(m_nTopSpeed - m_nMiddleSpeed) / (double(m_uiMeanWeight) - lowest);
        m_dLowerSlope = highest == m_uiMeanWeight
                            ? 1.0
                            : double(m_nMiddleSpeed - m_nLowSpeed) / (double(highest) - m_uiMeanWeight);
        m_bActive = true;
    }
    int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) override
    {
        return m_bActive ? TrackSpeed(link, forward) : TEval::GetLinkCostSpeedI(link, forward);
    }
    float GetLinkCostSpeedF(const TRutInfo& link, bool forward) override
    {
        return m_bActive ? static_cast<float>(TrackSpeed(link, forward))
                         : TEval::GetLinkCostSpeedF(link, forward);
    }
    float GetLinkBaseSpeed(const TRutInfo& link, bool forward) override
    {
        const bool active = m_bActive;
        m_bActive = false;
        const float v = TEval::GetLinkBaseSpeed(link, forward);
        m_bActive = active;
        return v;
    }
    bool IsNoThroughTrafficLink(const TRutInfo& link) const override
    {
        return !m_bLastOnTrack && TEval::IsNoThroughTrafficLink(link);
    }
    bool IsDestinationOnlyLink(const TRutInfo& link) const override
    {
        return !m_bLastOnTrack && TEval::IsDestinationOnlyLink(link);
    }
    uint32 GetWaypointLinkCost(bool flag, const TWaypointLink& entry) const override
    {
        return OnTrack(entry) ? 0 : TEval::GetWaypointLinkCost(flag, entry);
    }
    uint32 GetWaypointLinkTransitionCost(bool searchDirection, const TWaypointLink& entry,
                                         bool previousIsFerry, bool linkIsFerry) const override
    {
        return OnTrack(entry) ? 0
                              : TEval::GetWaypointLinkTransitionCost(searchDirection, entry,
                                                                     previousIsFerry, linkIsFerry);
    }

    bool IsTrackActive() const { return m_bActive; }
    bool IsLastOnTrack() const { return m_bLastOnTrack; }

private:
    const TTrackLink* Find(uint64 key) const
    {
        const TTrackLink* first = m_pTrack->data();
        size_t lo = 0, hi = m_pTrack->size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (first[mid].ullKey < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < m_pTrack->size() && first[lo].ullKey == key ? first + lo : nullptr;
    }
    static uint64 KeyOf(uint32 tile, uint32 index, bool forward)
    {
        return static_cast<uint64>(tile) << 32 | (static_cast<uint64>(index) * 2 & 0xFFFFFFFFu) |
               (forward ? 1u : 0u);
    }
    int32 TrackSpeed(const TRutInfo& link, bool forward)
    {
        const TTrackLink* t = Find(KeyOf(link.GetTileId(), link.GetLinkIndex(), forward));
        if (!t) {
            m_bLastOnTrack = false;
            return m_nOffTrackSpeed;
        }
        m_bLastOnTrack = true;
        const double w = t->uiWeight;
        const double speed = w > m_uiMeanWeight ? m_nMiddleSpeed - (w - m_uiMeanWeight) * m_dLowerSlope
                                                : m_nTopSpeed - (w - m_uiLowestWeight) * m_dUpperSlope;
        return DoubleToInt32Round(speed);
    }
    bool OnTrack(const TWaypointLink& entry) const
    {
        if (!m_bActive || !m_pTrack)
            return false;
        const uint64 key = KeyOf(entry.uiTileId, entry.uiLinkIndex, false);
        return Find(key) || Find(key + 1);
    }

    const TTrackLinks* m_pTrack = nullptr;
    uint32 m_uiLowestWeight = 0;
    uint32 m_uiMeanWeight = 0;
    double m_dUpperSlope = 0.0;
    double m_dLowerSlope = 0.0;
    bool m_bActive = false;
    int32 m_nTopSpeed = 0;
    int32 m_nMiddleSpeed = 0;
    int32 m_nLowSpeed = 0;
    int32 m_nOffTrackSpeed = 0;
    bool m_bLastOnTrack = false;
};

template <class TEval>
class COverTrackRoutingLinkEval_NoRestrictions : public COverTrackRoutingLinkEval<TEval>
{
public:
    bool GetLinkRestrictions(const TRutInfo& link, bool& noAccess, bool& destinationOnly,
                             bool& avoided) const override
    {
        noAccess = destinationOnly = false;
        avoided = (link.GetFlags() & this->m_uiAvoidMask) != 0;
        return avoided;
    }
    bool IsOneWayBlocked(bool, const TRutInfo&, bool) const override { return false; }
    uint32 GetOneWayState(const TRutInfo&) const override { return 0; }
    bool GetDirectionPermissions(bool, const TRutInfo&, bool& forwardAllowed,
                                 bool& backwardAllowed) const override
    {
        forwardAllowed = backwardAllowed = true;
        return true;
    }
    bool RespectsOneWay() const override { return false; }
    bool IsNoThroughTrafficLink(const TRutInfo&) const override { return false; }
    bool IsDestinationOnlyLink(const TRutInfo&) const override { return false; }
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override
    {
        if (!COverTrackRoutingLinkEval<TEval>::Init(start, destination, prefs, tools, traffic,
                                                    roadblocks, cdm, allowClosedLinks))
            return false;
        const int32 mode = prefs.GetTransportMode();
        if (mode == kTransportPedestrian || mode == kTransportBicycle)
            this->m_uiAvoidMask |= DBReader::kLRF_MOTORWAY;
        return true;
    }
};

// The lorry's maximum speed in m/s (the profile's second 64-bit value), 0 for none.
double GetLorryMaxSpeed(const TTruckProfile& profile);

// The evaluator of one path search, initialised; empty when the request has none (public
// transport), Init failed or memory ran out. The CDM evaluator, traffic helper and roadblocks
// must outlive the evaluator.
shared_ptr<CRoutingLinkEval> CreateLinkEvaluator(const IRouteWaypoint* start,
                                                 const IRouteWaypoint* destination,
                                                 const IRoutePreferencesData& prefs,
                                                 DBTools::CDBTools* tools,
                                                 ITrafficHelper* traffic,
                                                 IUserRoadblocks* roadblocks,
                                                 CRoutingCDMEval* cdm, bool allowClosedLinks,
                                                 bool overTrack);

} // namespace zp
