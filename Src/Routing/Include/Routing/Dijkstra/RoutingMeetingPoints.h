#pragma once

// TMeetingPoints: the connections found between the forward and the backward search tree (a
// link settled by one search that carries a label of the other), the best total, the check that
// no restricted turn sequence spans the junction of the two trees, and one stop bound per search
// direction: a direction keeps expanding only while its smallest queue key is below its bound,
// which lets it run a percentage past the best connection. A member of the search object, used
// by its thread only.

#include "Routing/Dijkstra/RoutingDjkAStar.h"
#include "Routing/Dijkstra/RoutingOpenList.h"

#include "Platform/STL/stl_deque.h"

namespace zp {

struct TMeetingPoint
{
    uint32 uiTileId;
    uint32 uiLinkIndex; // bit 31: travel direction
    uint32 uiTotal;     // forward + backward - own cost
};

class TMeetingPoints
{
public:
    static constexpr uint32 kWindow = 10; // links checked on either side of a meeting

    // routeCount: the main route and its alternatives (above 1: worse meetings are kept too);
    // currentLink: the search's link record context (what the A* percentage is asked about);
    // weight: multiplies the A* search-extension percentage. Always true.
    bool Init(DBTools::CDBTools* tools, const TRutInfo* currentLink, uint32 routeCount,
              CRoutingCDMEval* cdm, CRoutingDjkAStar* astar, COpenList* forwardQueue,
              COpenList* backwardQueue, float weight);

    void SetAcceptEndLinks(bool accept) { m_bAcceptEndLinks = accept; }
    bool GetAcceptEndLinks() const { return m_bAcceptEndLinks; }
    // Called for every initial edge inserted: the direction's bound never goes below cost + 1.
    void RaiseStopFloor(bool forward, uint32 cost);
    // A settled link that carries both labels; false when it is refused.
    bool AddMeeting(const TSetlEdge& link);
    // Whether no restricted sequence spans the junctions around the link (cached on the last).
    bool CheckSequencesAround(const TSetlEdge& link);
    bool UpdateStopBounds(const TSetlEdge& link);
    bool UpdateStopBoundsFromLink(const TSetlEdge& link);
    bool AppendCandidate(const TSetlEdge& link);
    // a extended by the A* percentage for the best total so far.
    uint32 ExtendBound(uint32 a) const;

    uint32 GetStopBound(bool forward) const { return forward ? m_uiStopFwd : m_uiStopBwd; }
    uint32 GetStopFloor(bool forward) const { return forward ? m_uiStopFloorFwd : m_uiStopFloorBwd; }
    uint32 GetBestTotal() const { return m_uiBestTotal; }
    float GetExtensionWeight() const { return m_fExtensionWeight; }
    const TLinkKey& GetBestKey() const { return m_BestKey; }
    const deque<TMeetingPoint>& GetCandidates() const { return m_Candidates; }

    // The total cost of a path through the link: forward + backward - own (32-bit arithmetic).
    static uint32 TotalOf(const TSetlEdge& link);

private:
    bool CheckCandidate(const TSetlEdge& link, bool& better) const;
    // window[kCentre] is the link, forward predecessors before it, backward successors after,
    // each side ended by null.
    static constexpr uint32 kCentre = kWindow + 1;
    static constexpr uint32 kWindowSize = 2 * kWindow + 3;
    static void CollectPathWindow(const TSetlEdge& link, const TSetlEdge* (&window)[kWindowSize]);
    bool CheckSequenceAcross(const TSetlEdge* const* window, uint32 at, uint32 n);
    bool Bounds(const TSetlEdge& link);

    bool m_bAcceptEndLinks = true;
    bool m_bCollectAll = false;
    const TRutInfo* m_pCurrentLink = nullptr;
    DBTools::CDBTools* m_pDBTools = nullptr;
    CRoutingCDMEval* m_pCDMEval = nullptr;
    CRoutingDjkAStar* m_pAStar = nullptr;
    COpenList* m_pQueueFwd = nullptr;
    COpenList* m_pQueueBwd = nullptr;
    deque<TMeetingPoint> m_Candidates;
    uint32 m_uiStopFwd = 0xFFFFFFFFu;
    uint32 m_uiStopBwd = 0xFFFFFFFFu;
    uint32 m_uiStopFloorFwd = 0;
    uint32 m_uiStopFloorBwd = 0;
    uint32 m_uiBestTotal = 0xFFFFFFFFu;
    TLinkKey m_BestKey{0xFFFFFFFFu, 0xFFFFFFFFu};
    const TSetlEdge* m_pLastChecked = nullptr;
    bool m_bLastCheckOk = false;
    float m_fExtensionWeight = 1.0f;
    CRutInfoReader m_Reader; // the links whose CDM records are checked
};

} // namespace zp
