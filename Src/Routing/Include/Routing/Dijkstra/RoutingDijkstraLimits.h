#pragma once

// CRoutingDijkstraLimits: the bounds of one bidirectional path search: a cap on settled links
// chosen by the segment's straight-line length, and per search direction a road-class window
// that narrows as the search grows (first the less important ordinary classes go, then all of
// them in favour of aggregated (UF) links, then the lowest UF levels). A member of the search
// object, used by its thread only.
//
// Class code: a link record's road class, 0-4 for ordinary links (0 most important), 255 - u for
// an aggregated link of UF level u. Counter slot: c for c <= 5, 5 + (255 - c) for c >= 6.

#include "Routing/Dijkstra/RoutingLinkEval.h"

namespace zp {

class CRoutingDijkstraLimits
{
public:
    static constexpr uint32 kSlots = 8;

    struct TLevelRule
    {
        uint32 uiOwnCount;
        uint32 uiAboveCount;
        uint32 uiOtherCount;
    };
    struct TLimitsRow
    {
        uint32 uiBelowKm;   // applies to distance keys below this
        uint32 uiMaxVisited;
        TLevelRule aRules[kSlots][4]; // up to three rules, then an all-zero terminator
    };
    struct TLimitsDirection
    {
        uint32 auiVisited[kSlots];
        uint32 uiVisitedTotal;
        int16 sClassFloor;     // highest ordinary class still expanded; -1 none
        int16 sUFLevelLimit;   // highest UF level still expanded
        int16 sUFReplaceLimit; // read when an ordinary link is replaced by its aggregated parent
    };

    CRoutingDijkstraLimits() = default;
    ~CRoutingDijkstraLimits();

    // distanceMode: 1 twice the straight-line km (at least 50), 2 as for 1500 km, else the km.
    // Always true.
    bool Init(const IRouteWaypoint& origin, const IRouteWaypoint& destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools, uint32 distanceMode);
    // Re-selects the row for a distance without touching counters or flags.
    bool SelectRow(const IRouteWaypoint& origin, const IRouteWaypoint& destination,
                   uint32 distanceMode);

    uint32 GetMaxVisited() const { return m_Row.uiMaxVisited; }
    bool UseUF() const { return m_bUseUF; }
    bool IsNoLimits() const { return m_bNoLimits; }
    uint32 GetVisited() const { return m_uiVisited; }
    const TLimitsRow& GetRow() const { return m_Row; }
    // forward: index 0, backward: index 1.
    const TLimitsDirection& GetDirection(bool forward) const { return m_aDir[forward ? 0 : 1]; }

    // Counts a settled link of that class in that direction; steps the window every 128 links.
    void CountSettled(bool forward, uint8 classCode);
    // Whether a link of that class may still be taken or inserted in that direction.
    bool Allows(bool forward, uint8 classCode) const
    {
        if (m_bNoLimits)
            return true;
        if (m_uiVisited >= m_Row.uiMaxVisited)
            return false;
        const TLimitsDirection& d = m_aDir[forward ? 0 : 1];
        if (classCode <= 4)
            return static_cast<int32>(classCode) <= d.sClassFloor;
        if (classCode >= 6)
            return 255 - static_cast<int32>(classCode) <= d.sUFLevelLimit;
        return true;
    }

    void StepClassWindow();
    uint32 CountClass(const TLimitsDirection& rec, uint32 classCode) const;
    uint32 CountClassAndAbove(const TLimitsDirection& rec, uint32 classCode) const;
    bool IsRuleMet(const TLimitsDirection& rec, uint32 classCode, uint32 otherCode) const;
    void SetClassLimit(bool forward, uint32 classCode);

    static const TLimitsRow* GetTable(uint32& rows);

private:
    static void SetClassLimit(TLimitsDirection& rec, uint32 classCode);
    // The slot of a class code; kSlots for a level the map cannot have.
    static uint32 SlotOf(uint32 classCode);

    DBTools::CDBTools* m_pDBTools = nullptr;
    TLimitsDirection m_aDir[2] = {};
    TLimitsRow m_Row = {};
    bool m_bStepBackward = true;
    uint32 m_uiVisited = 0;
    bool m_bUseUF = true;
    bool m_bNoLimits = false;
};

} // namespace zp
