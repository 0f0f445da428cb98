#pragma once

// CDM evaluators: whether a link's conditional records (prohibitions, destination-only rules,
// dimension limits, one-way overrides, turn restrictions over one link or a sequence) apply to
// the request being calculated: to its vehicle, to the time at which it passes and, for turn
// restrictions, to the path that led there.
//
// One evaluator exists per path search (and per route-description pass); it belongs to the
// search's thread. The search reports its label cost before asking about a link's records; the
// link evaluators record the speeds of the links they price (used to estimate the time of
// passage of the shortest route type).
//
// CDM time items: aValues = time from, time to (minutes of the day, 0xFFFF none), value 0,
// value 1, year from, year to (0xFFFF none); aBytes = weekdays (bit d - 1 for the time record's
// day of week d; day 0 tests no bit), kind (low nibble kind, bit 4 negate, bit 5 weeks counted
// from the end).

#include "Routing/Dijkstra/RoutingRutInfo.h"

#include "Platform/DateTime/Time.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

class CRoutingCDMEval : public zpAlloc
{
public:
    CRoutingCDMEval() = default;
    virtual ~CRoutingCDMEval() = default;

    // Vehicle bits of the record shared with the request's, after the time test of a
    // conditional record.
    virtual bool AppliesTo(const TCdmRecord& record) const;
    // departure: seconds since 1970-01-01 (no time-zone shift), 0 = the local time now;
    // tripMetres: straight-line length of the searched segment. Always true.
    virtual bool Init(const IRoutePreferencesData& prefs, uint32 departure, uint32 tripMetres);
    // Whether one of the record's time items holds at the estimated time of passage.
    virtual bool IsConditionMet(const TCdmRecord& record) const = 0;

    void SetLabelCost(bool forward, uint32 cost);
    // speed 0 counts as 50 km/h.
    void RecordSpeedSample(bool forward, uint32 speedKmh);

    bool IsModeProhibited(const TRutInfo& link) const;
    bool IsDestinationOnlyForMode(const TRutInfo& link) const;
    // 0 both ways, 1 first node to second only, 2 back only (a one-way record overrides the
    // link's flags).
    uint32 GetLinkOneWayState(const TRutInfo& link) const;

    // Whether a turn record forbids entering the link key (tile id << 32 | index, bit 31 the
    // direction) from the label's link in search direction forward (true) or backward.
    // predecessors: the labels of the path so far, oldest first (or null: walk the tree).
    bool MatchesManoeuvre(const TCdmRecord& record, uint64 key, bool forward,
                          const TSettledLink* label, const TSettledLink* const* predecessors,
                          uint32 count, bool includeOnRequest) const;
    bool MatchesSequenceStart(bool forward, const TCdmRecord& record, const TSettledLink* label,
                              const TSettledLink* const* predecessors, uint32 count) const;
    static bool IsSequenceStartKey(const TCdmRecord& record, uint64 key);
    static const TSettledLink* GetNthPredecessor(bool forward, uint32 n,
                                                 const TSettledLink* label,
                                                 const TSettledLink* const* predecessors,
                                                 uint32 count);

    // Raised by the search while it scans sequence records; read by the meeting points.
    void NoteSequenceExtra(uint32 extra)
    {
        if (extra > m_uiMaxSequenceExtra)
            m_uiMaxSequenceExtra = extra;
    }
    uint32 GetMaxSequenceExtra() const { return m_uiMaxSequenceExtra; }
    uint32 GetVehicleMask() const { return m_uiVehicleMask; }
    const Time::TSystemTime& GetDeparture() const { return m_Departure; }
    void SetDeparture(const Time::TSystemTime& departure) { m_Departure = departure; }
    // Whether the time items hold at the given moment (the fixed part of IsConditionMet).
    static bool TimeItemsHold(const TCdmRecord& record, const Time::TSystemTime& when);

protected:
    // The departure plus elapsed seconds (which may be negative).
    bool PassageTime(int64 elapsedSeconds, Time::TSystemTime& out) const;
    bool PassesTimeTest(const TCdmRecord& record) const
    {
        return !(record.wKind & kCDM_CONDITIONAL) || IsConditionMet(record);
    }

    Time::TSystemTime m_Departure;
    uint32 m_uiCostFwd = 0;
    uint32 m_uiCostBwd = 0;
    bool m_bForward = true;
    uint64 m_uqSpeedSumFwd = 0;
    uint64 m_uqSpeedSumBwd = 0;
    uint64 m_uqSpeedCountFwd = 0;
    uint64 m_uqSpeedCountBwd = 0;
    uint32 m_uiTripMetres = 0;
    uint32 m_uiVehicleMask = 0; // 4 car, 8 lorry, 2 bicycle, 0 pedestrian
    uint32 m_uiMaxSequenceExtra = 0;
    int32 m_LorryProfile[8] = {1, 0, 0, 0, 0, 0, 0, 0};
};

// Passage time from the label cost in 1/16 s (forward) or from the trip at 70 km/h.
class CFastestRoutingCDMEval : public CRoutingCDMEval
{
public:
    bool IsConditionMet(const TCdmRecord& record) const override;
};

// Passage time from the label cost in metres and the mean speed of the priced links.
class CShortestRoutingCDMEval : public CRoutingCDMEval
{
public:
    bool IsConditionMet(const TCdmRecord& record) const override;
};

// Every time condition holds.
class CEconomicRoutingCDMEval : public CRoutingCDMEval
{
public:
    bool IsConditionMet(const TCdmRecord&) const override { return true; }
};

// Only prohibitions marked for emergency vehicles (value 1), dimension and one-way records bind.
template <class TBase> class CEmergencyVehicleRoutingCDMEval : public TBase
{
public:
    bool AppliesTo(const TCdmRecord& record) const override
    {
        const bool binds = ((record.wKind & kCDM_PROHIBITION) && record.dwValue == 1) ||
                           (record.wKind & (kCDM_DIMENSION | kCDM_ONE_WAY));
        return binds && TBase::AppliesTo(record);
    }
};

// The evaluator for the request's route type and mode (null for an unknown route type).
shared_ptr<CRoutingCDMEval> CreateCDMEval(const IRoutePreferencesData& prefs, uint32 departure,
                                          uint32 tripMetres);

} // namespace zp
