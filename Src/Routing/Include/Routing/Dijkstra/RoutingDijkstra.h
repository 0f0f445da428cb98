#pragma once

// CRoutingDijkstra: one least-cost path between two waypoints over the road links of the map.
// A calculation module prepares it (Init) and searches (ComputeRoute) with fallback flags; when
// a search fails it asks NextFallbackFlags for a relaxed set and searches again; on success it
// reads the path (GetPath). The search is a bidirectional, A*-guided Dijkstra over directed
// links (DoDijkstra, RoutingDijkstraLoop.cpp): the forward search from the start, the reverse
// search from the target, both recording labels in one settled-edge table.
//
// The object lives on the route-calculation thread; only the status word (release ordering) and
// the cancellation flag (polled once per settled link) are shared with other threads.

#include "Routing/Dijkstra/RoutingDijkstraLimits.h"
#include "Routing/Dijkstra/RoutingDjkAStar.h"
#include "Routing/Dijkstra/RoutingMeetingPoints.h"
#include "Routing/Dijkstra/RoutingOpenList.h"
#include "Routing/Dijkstra/RoutingPathLinks.h"
#include "Routing/Dijkstra/RoutingSequenceTracker.h"
#include "Routing/Dijkstra/RoutingUFUtil.h"
#include "Routing/Dijkstra/RutHashTable.h"

#include "DBTools/DBTools.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"

#include <atomic>

namespace zp {

// The search status (the calculation's route status word).
enum : uint32 {
    kDjkStatusOk = 0,
    kDjkStatusNoPath = 1,
    kDjkStatusLimits = 2,         // settled-link maximum, or table full with the limits on
    kDjkStatusTableFullFinal = 3, // table full, limits on, the request's table-full flag set
    kDjkStatusTableFull = 6,      // table full with the limits off
    kDjkStatusNoMemory = 7,
    kDjkStatusCancelled = 11,
    kDjkStatusMissingData = 15, // links without routing data, or no snap candidate
};

// Fallback flags of a search (ComputeRoute, NextFallbackFlags).
enum : uint32 {
    kFallbackAreaKind2 = 0x001, // pass through destination-only areas, with their penalty
    kFallbackAreaKind1 = 0x002, // pass through avoided areas
    kFallbackEvaluator = 0x004, // the evaluator may use closed links
    kFallbackSnapStart = 0x008, // every link around the start instead of its own
    kFallbackSnapTarget = 0x010,
    kFallbackBothStartDirections = 0x020,
    kFallbackAreaKind3 = 0x040, // pass through areas closed to the mode
    kFallbackLimits1500 = 0x080,
    kFallbackLimitsDouble = 0x100,
};

// Path-state flags of an open element (TOpenEdge::m_usFlags).
enum : uint16 {
    kPathInArea1 = 0x001,
    kPathInArea2 = 0x002,
    kPathInArea3 = 0x004,
    kPathLeftBit13 = 0x008,
    kPathFree1 = 0x010,
    kPathFree2 = 0x020,
    kPathFree3 = 0x040,
    kPathLeftMajor = 0x080,
    kPathLeftBit14 = 0x100,
    kPathLeftNoThrough = 0x200,
    kPathBlockedPaid = 0x400,
};

// The set-up of one segment search beyond the waypoints and preferences.
struct TDijkstraOptions
{
    int32 iSegmentIndex = 0;                    // 0: the first segment of the route
    const std::atomic<bool>* pCancel = nullptr; // polled once per settled link
    std::atomic<uint32>* pStatus = nullptr;     // the calculation's status word; null: own word
    uint8 ucPaths = 1;                          // the main path plus alternatives
    bool bVerifyUFLinks = false;
    uint32 uiStartSide = 0;  // 0 both directions, 1 flipped only, 2 as given only
    uint32 uiTargetSide = 0; // the same for the target
    bool bStopAtMissingData = true;
    bool bTableFullFinal = false;
    bool bStartNoSnap = false;
    int32 iSearchMode = 0;  // 1: start and target on one link are not joined on it
    uint32 uiDeparture = 0; // seconds since 1970 for conditional restrictions, 0 now
    ITrafficHelper* pTraffic = nullptr;
    IUserRoadblocks* pRoadblocks = nullptr;
    bool bAllowClosedLinks = false;
};

// Reads a found path into a route: the path link array generator and its alternatives belong
// to the route builder, which implements this. Result 0 filled, 1 filled with a detour instead
// of the path (the main path is offered again), anything else a failure.
class IRoutingPathSink
{
public:
    virtual ~IRoutingPathSink() = default;
    virtual int32 FillRoute(const TPathLinks& path, uint32 cost, bool main) = 0;
};

class CRoutingDijkstra : public zpAlloc
{
public:
    CRoutingDijkstra();
    ~CRoutingDijkstra();
    CRoutingDijkstra(const CRoutingDijkstra&) = delete;
    CRoutingDijkstra& operator=(const CRoutingDijkstra&) = delete;

    // The waypoints stay the caller's and must outlive the searches; snapping moves them onto
    // the links the path uses. False without an evaluator for the preferences.
    bool Init(IRouteWaypoint& start, IRouteWaypoint& target, const IRoutePreferencesData& prefs,
              DBTools::CDBTools* tools, const TDijkstraOptions& options, uint32 fallbackFlags);
    bool InitMembers();
    bool ComputeRoute(uint32 fallbackFlags);
    bool ComputeRouteOverTrack(const TTrackLinks* track, uint32 fallbackFlags);
    bool InsertStartDestEdges(uint32 fallbackFlags);
    // The waypoint's link must be in the read context. The initial edge's cost, kImpassableCost
    // or more when that direction cannot be used (nothing inserted).
    uint32 InsertStartDestEdges_InsertSegment(bool startSide, bool flip, uint32& access,
                                              int32 extraDistance);
    bool ReadWaypointLink(const IRouteWaypoint& waypoint, uint32& access);
    bool ApplySnappedWaypoints(uint32 fallbackFlags);
    bool DoDijkstra(uint32 searchFlags);
    // Pushes a successor that the sequence tracker held back or re-offers, unless the source
    // link's turn records forbid it for the source label's history (false then).
    bool PushDeferredSuccessor(bool forward, const TPendingSuccessor& successor);
    // 0 read (and filled through sink when given), 1 no path, 2 the sink failed.
    int32 GetPath(bool main, IRoutingPathSink* sink);
    uint32 NextFallbackFlags(uint32 fallbackFlags) const;

    uint32 GetStatus() const { return m_pStatus->load(std::memory_order_acquire); }
    const TPathLinks& GetPathLinks() const { return m_Path; }
    uint32 GetPathCost() const { return m_uiPathCost; }
    const TMeetingPoints& GetMeets() const { return m_Meets; }
    uint32 GetSettledCount() const { return m_uiSettled; }
    uint32 GetMissingDataCount() const { return static_cast<uint32>(m_iMissingData); }
    // Whether the waypoint's link lies in an access-restricted area (set by the search).
    uint8 GetStartAccess() const { return m_ucStartAccess; }
    uint8 GetTargetAccess() const { return m_ucTargetAccess; }
    CRoutingLinkEval* GetLinkEval() const { return m_LinkEval.get(); }
    const CRutHashTable& GetTable() const { return m_Table; }
    TSequenceTracker& GetSequenceTracker() { return m_Sequences; }
    const COpenList& GetOpenList(bool forward) const { return forward ? m_OpenFwd : m_OpenRev; }

private:
    class TCostListener : public ICostListener
    {
    public:
        bool IsFirstBlocked() override { return !m_bPaid; }
        void OnBlockedLink() override { m_bNotified = true; }
        bool m_bPaid = false;
        bool m_bNotified = false;
    };

    struct TSnapCandidate
    {
        uint32 uiLink = 0;
        uint32 uiTile = 0;
        uint32 uiDistance = 0; // metres
        WgsPoint Point;
        uint32 uiAccess = 0;
        double dFraction = 0.0;
    };

    COpenList& Open(bool forward) { return forward ? m_OpenFwd : m_OpenRev; }
    void SetStatus(uint32 status) { m_pStatus->store(status, std::memory_order_release); }
    // One end of the search: the link id (tile << 32 | index; all ones: none) and the position
    // on it as a fraction from its first node. Snapping replaces them for a while.
    struct TEnd
    {
        uint64 uqLink = ~uint64(0);
        double dFraction = 0.0;
    };

    bool ReadLink(uint64 key);
    bool ReadEndLink(uint64 key, uint32& access);
    void GetAreaKinds(const TRutInfo& link, bool& kind1, bool& kind2, bool& kind3) const;
    bool SnapSide(bool startSide);
    bool FillCandidates(const IRouteWaypoint& waypoint, vector<TSnapCandidate>& out, bool& failed);
    bool MoveOntoCandidate(IRouteWaypoint& waypoint, const vector<TSnapCandidate>& candidates,
                           const TSetlEdge& end, uint8& access);
    bool IsAggregatedTile(uint32 tile) const;
    // The class code the limits see for a link of that tile.
    uint8 LimitsClass(uint32 tile, uint8 roadClass) const;
    // One settle step of the popped element e (RoutingDijkstraLoop.cpp); false ends the loop.
    // settledBy counts the labels set by the reverse [0] and forward [1] search.
    bool SettleStep(bool forward, uint32 searchFlags, const TOpenEdge& e, uint32* settledBy);
    // Pushes the successors of the settled link in the read context; false when a list cannot
    // grow. entrySide: 1 when the search entered the link at its first node.
    bool Expand(bool forward, const TOpenEdge& e, TSetlEdge* entry, bool travelBit, bool entrySide,
                uint16 flags);
    // Which of two connections to the same parent (first in the first group, second in the
    // second) the search stepped across.
    int32 ResolveLoopConnection(bool forward, const TSetlEdge& parent, int32 first, int32 second);
    bool PushSuccessor(bool forward, TSetlEdge* from, uint32 baseCost, uint32 tile, uint32 link,
                       uint8 roadClass, uint16 flags, const DBReader::TLinkConnection& c,
                       uint32 estimate, bool uTurn);
    bool IsTransitionForbidden(bool forward, TSetlEdge* from, uint64 key, const TRutInfo& link,
                               uint16 flags, const TPendingSuccessor* pending);

    TSetlEdgeExtPool m_ExtPool;
    bool m_bApplyRestrictions = true;
    DBTools::CDBTools* m_pTools = nullptr;
    IRouteWaypoint* m_pStart = nullptr;
    IRouteWaypoint* m_pTarget = nullptr;
    const IRoutePreferencesData* m_pPrefs = nullptr;
    std::atomic<uint32> m_OwnStatus{0};
    std::atomic<uint32>* m_pStatus = &m_OwnStatus;
    uint32 m_uiStartSide = 0;
    uint32 m_uiTargetSide = 0;
    uint8 m_ucStartAccess = 0;
    uint8 m_ucTargetAccess = 0;
    bool m_bStopAtMissingData = true;
    bool m_bTableFullFinal = false;
    bool m_bStartNoSnap = false;
    TEnd m_aEnds[2]; // start, target
    int32 m_iMissingData = 0;
    uint32 m_uiOwnCost = 0;
    shared_ptr<CRoutingDjkAStar> m_AStar;
    TMeetingPoints m_Meets;
    TPathLinks m_Path;
    uint32 m_uiPathCost = 0xFFFFFFFFu;
    TSequenceTracker m_Sequences;
    CRoutingDijkstraLimits m_Limits;
    bool m_bLimitsOff = false;
    bool m_bUFJumps = false;
    uint32 m_uiSettled = 0;
    CRutHashTable m_Table;
    COpenList m_OpenFwd;
    COpenList m_OpenRev;
    CRutInfoReader m_Reader;   // the record of the link being settled
    CRutInfoReader m_Aux;      // a parent's record, read for two links between the same nodes
    CRutInfoReader m_Deferred; // the source link of a transition offered again
    int32 m_iSegmentIndex = 0;
    const std::atomic<bool>* m_pCancel = nullptr;
    shared_ptr<CRoutingLinkEval> m_LinkEval;
    shared_ptr<CRoutingCDMEval> m_CDMEval;
    TUFExpander m_UF; // the map's aggregated tile level
    int32 m_iUFLevel = -1;
    int32 m_iSearchMode = 0;
    TCostListener m_Listener;
    vector<TSnapCandidate> m_StartCandidates;
    vector<TSnapCandidate> m_TargetCandidates;
    bool m_bStartCandidatesFailed = false;
    bool m_bTargetCandidatesFailed = false;
    map<uint64, uint32> m_InitialCostFwd; // link id -> extra cost of its initial edge
    map<uint64, uint32> m_InitialCostRev;
    bool m_bVerifyUFLinks = false;
    uint32 m_uiFlags = 0; // the fallback flags of the running search
};

} // namespace zp
