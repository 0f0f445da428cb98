// The path search driver: set-up, the initial edges of the start and target (with the share of
// their links the route uses), snapping, fallback flags and reading the path.

#include "Routing/Dijkstra/RoutingDijkstra.h"

#include "Routing/Dijkstra/RoutingLinkEvalWrappers.h"

#include "Platform/Math/LocalScale.h"
#include "Platform/Utils/Log.h"

#include <cmath>

namespace zp {

namespace {

constexpr uint32 kSnapRadius = 1500; // metres
constexpr uint32 kSnapMaxLinks = 100;
constexpr uint64 kNoLink = ~uint64(0);

uint64 LinkIdOf(const IRouteWaypoint& w)
{
    return static_cast<uint64>(w.GetLinkId());
}

// The waypoint's point on its link when matched, else its requested position.
Vec2<int32> PointOf(const IRouteWaypoint& w)
{
    Vec2<int32> p(0, 0);
    if (w.GetMatchedPosition().IsValid())
        w.GetMatchedPosition().GetIntPosition(p);
    else if (w.GetPosition().IsValid())
        w.GetPosition().GetIntPosition(p);
    return p;
}

} // namespace

CRoutingDijkstra::CRoutingDijkstra() = default;

CRoutingDijkstra::~CRoutingDijkstra() = default;

bool CRoutingDijkstra::ReadLink(uint64 key)
{
    if (m_pTools && m_Reader.Read(*m_pTools, key))
        return true;
    ZP_LOG(Log::Error, "<%s><%s> Fail to access link at %llu", "Routing", "ReadLinkRouteData",
           static_cast<unsigned long long>(key));
    return false;
}

void CRoutingDijkstra::GetAreaKinds(const TRutInfo& link, bool& kind1, bool& kind2,
                                    bool& kind3) const
{
    // kind 1: avoided links, kind 2: destination-only links (only where restrictions apply),
    // kind 3: links closed to the mode; the fallback flags open them in the order 2, 1, 3.
    bool closed = false, destination = false, avoided = false;
    m_LinkEval->GetLinkRestrictions(link, closed, destination, avoided);
    kind1 = avoided;
    kind2 = destination && m_bApplyRestrictions;
    kind3 = closed;
}

bool CRoutingDijkstra::Init(IRouteWaypoint& start, IRouteWaypoint& target,
                            const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
                            const TDijkstraOptions& options, uint32 fallbackFlags)
{
    m_pStart = &start;
    m_pTarget = &target;
    m_pPrefs = &prefs;
    m_pTools = tools;
    m_pStatus = options.pStatus ? options.pStatus : &m_OwnStatus;
    m_uiStartSide = (fallbackFlags & kFallbackBothStartDirections) ? 0u : options.uiStartSide;
    m_uiTargetSide = options.uiTargetSide;
    m_bTableFullFinal = options.bTableFullFinal;
    m_bStartNoSnap = options.bStartNoSnap;
    m_ucStartAccess = m_ucTargetAccess = 0;
    m_aEnds[0] = TEnd{LinkIdOf(start), start.GetLinkPosition()};
    m_aEnds[1] = TEnd{LinkIdOf(target), target.GetLinkPosition()};

    const Vec2<int32> a = PointOf(start), b = PointOf(target);
    const double metres = GreatCircleDistance(&a, &b);

    m_ExtPool.clear();
    m_InitialCostFwd.clear();
    m_InitialCostRev.clear();
    m_bStopAtMissingData = options.bStopAtMissingData;
    m_iMissingData = 0;
    m_CDMEval =
        CreateCDMEval(prefs, options.uiDeparture, static_cast<uint32>(DoubleToInt32Round(metres)));
    if (!m_CDMEval)
        return false;
    m_iSegmentIndex = options.iSegmentIndex;
    m_pCancel = options.pCancel;

    uint32 kind = 0;
    if (fallbackFlags & kFallbackLimitsDouble)
        kind = 1;
    else if (fallbackFlags & kFallbackLimits1500)
        kind = 2;
    m_Limits.Init(start, target, prefs, tools, kind);
    m_bLimitsOff = m_Limits.IsNoLimits();
    // Jumps onto aggregated links are not taken yet: the search runs on ordinary links only.
    m_bUFJumps = false;

    m_Sequences.Init(tools, this, &m_ExtPool);
    m_LinkEval = CreateLinkEvaluator(
        &start, &target, prefs, tools, options.pTraffic, options.pRoadblocks, m_CDMEval.get(),
        options.bAllowClosedLinks || (fallbackFlags & kFallbackEvaluator) != 0, false);
    if (!m_LinkEval)
        return false;
    m_UF.SetInfo(tools);
    m_iUFLevel = m_UF.GetUFTileLevel();

    m_AStar = CreateRoutingDjkAStar(prefs, tools, start, target, m_LinkEval.get(),
                                    GetAStarFixedPercent(prefs, false));
    if (!m_AStar)
        return false;
    if (GetRoutingDebugFlags() & 4u)
        m_AStar->SetDisabled(true);
    // A fallback retry lets each direction run further past the best meeting, by the factor of
    // the routing parameters; the first attempt keeps the estimate's own percentage.
    const IRoutingParameters* params = prefs.GetRoutingParams();
    const float weight = (fallbackFlags != 0 && params) ? params->GetSearchLimitFactor() : 1.0f;
    m_Meets.Init(tools, &m_Reader.Get(), options.ucPaths, m_CDMEval.get(), m_AStar.get(),
                 &m_OpenFwd, &m_OpenRev, weight);

    m_bApplyRestrictions = m_LinkEval->RespectsOneWay();
    m_iSearchMode = options.iSearchMode;
    m_bVerifyUFLinks = options.bVerifyUFLinks;
    return true;
}

bool CRoutingDijkstra::InitMembers()
{
    m_ExtPool.clear();
    m_Path.Clear();
    m_uiPathCost = 0xFFFFFFFFu;
    m_uiSettled = 0;
    if (!m_Table.Restart(m_Limits.GetMaxVisited(), 0.7)) {
        ZP_LOG(Log::Error, "<%s><%s> Not enough memory for route, aborting operation", "Routing",
               "CRoutingDijkstra::InitMembers");
        SetStatus(kDjkStatusNoMemory);
        return false;
    }
    m_OpenFwd.Clear();
    m_OpenRev.Clear();
    SetStatus(kDjkStatusOk);
    return true;
}

bool CRoutingDijkstra::ComputeRoute(uint32 fallbackFlags)
{
    if (!m_LinkEval)
        return false;
    m_uiFlags = fallbackFlags;
    if (!InitMembers())
        return false;
    if (!InsertStartDestEdges(fallbackFlags)) {
        ZP_LOG(Log::Error, "<%s><%s> Inserting initial edges failed, aborting routing", "Routing",
               "CRoutingDijkstra::ComputeRoute");
        return false;
    }
    // The alternative generator (built with the route's path array) accepts the meets here.
    return DoDijkstra(fallbackFlags) && ApplySnappedWaypoints(fallbackFlags);
}

bool CRoutingDijkstra::ComputeRouteOverTrack(const TTrackLinks* track, uint32 fallbackFlags)
{
    if (!m_LinkEval)
        return false;
    m_LinkEval->SetTrack(track);
    m_bLimitsOff = true;
    m_bUFJumps = false;
    m_AStar->SetDisabled(true);
    m_uiFlags = fallbackFlags;
    if (!InitMembers())
        return false;
    if (!InsertStartDestEdges(fallbackFlags)) {
        ZP_LOG(Log::Error, "<%s><%s> Inserting initial edges failed, aborting routing", "Routing",
               "CRoutingDijkstra::ComputeRouteOverTrack");
        return false;
    }
    return DoDijkstra(fallbackFlags) && ApplySnappedWaypoints(fallbackFlags);
}

bool CRoutingDijkstra::ReadEndLink(uint64 key, uint32& access)
{
    access = 0;
    if (!ReadLink(key))
        return false;
    const TRutInfo& r = m_Reader.Get();
    // a record without routing data answers another index than the one asked for
    if ((static_cast<uint64>(r.GetTileId()) << 32 | r.GetLinkIndex()) != key)
        return false;
    bool k1 = false, k2 = false, k3 = false;
    GetAreaKinds(r, k1, k2, k3);
    if (k1 || k2 || k3)
        access = (k1 ? kPathInArea1 : kPathFree1) | (k2 ? kPathInArea2 : kPathFree2) |
                 (k3 ? kPathInArea3 : kPathFree3);
    else
        access = kPathFree1 | kPathFree2 | kPathFree3;
    return true;
}

bool CRoutingDijkstra::ReadWaypointLink(const IRouteWaypoint& waypoint, uint32& access)
{
    return ReadEndLink(LinkIdOf(waypoint), access);
}

uint32 CRoutingDijkstra::InsertStartDestEdges_InsertSegment(bool startSide, bool flip,
                                                            uint32& access, int32 extraDistance)
{
    const TRutInfo& r = m_Reader.Get();
    TCostListener listener;
    const uint32 searchIndex = startSide ? 1u : 0u;
    const uint32 full = m_LinkEval->GetLinkCost(r, flip, searchIndex, listener);
    if (listener.m_bNotified)
        access |= kPathBlockedPaid;
    if (full >= kImpassableCost)
        return full;
    // The share of the link the route uses: from the position to the link's end in the travel
    // direction (start), or from the link's beginning to the position (target). A start and
    // target on one link are joined by the two shares less one whole link (DoDijkstra).
    const TEnd& end = m_aEnds[startSide ? 0 : 1];
    const bool fromPosition = startSide ? flip : !flip;
    const double d = end.dFraction;
    uint32 cost = RoutingCost::Round(full * (fromPosition ? (1.0 - d) : d));

    if (extraDistance != 0) {
        TRutInfo stub = r;
        stub.dwLength = static_cast<uint32>(extraDistance);
        if (m_iSearchMode != 1)
            stub.dwRouteFlags |= 0x200u;
        stub.wCdmCount = 0;
        stub.unElvSampleCount = 0;
        stub.pElevation = nullptr;
        TCostListener extraListener;
        const uint32 extra = m_LinkEval->GetLinkCost(stub, flip, searchIndex, extraListener);
        cost = RoutingCost::Saturate(static_cast<uint64>(cost) + extra);
        map<uint64, uint32>& initial = startSide ? m_InitialCostFwd : m_InitialCostRev;
        auto at = initial.insert(end.uqLink, extra);
        if (!at.second && at.first != initial.end())
            at.first->second = extra;
    }

    COpenList& list = Open(startSide);
    TOpenEdge* e = list.Push(static_cast<int32>(cost));
    if (!e)
        return kImpassableCost;
    e->m_uiCost = cost;
    e->m_uiTile = static_cast<uint32>(end.uqLink >> 32);
    e->m_uiLink = (static_cast<uint32>(end.uqLink) & 0x7FFFFFFFu) | (flip ? 0x80000000u : 0u);
    e->m_pParent = nullptr;
    e->m_usFlags = static_cast<uint16>(access & 0xFFFFu);
    e->m_ucClass = r.GetRoadClass();
    m_Meets.RaiseStopFloor(startSide, cost);
    return cost;
}

bool CRoutingDijkstra::InsertStartDestEdges(uint32 fallbackFlags)
{
    m_Meets.SetAcceptEndLinks(true);
    const TEnd& s = m_aEnds[0];
    const TEnd& t = m_aEnds[1];
    if (s.uqLink == t.uqLink && s.uqLink != kNoLink &&
        m_pPrefs->GetTransportMode() != kTransportPedestrian) {
        if (!ReadLink(s.uqLink))
            return false;
        const uint32 state = m_LinkEval->GetOneWayState(m_Reader.Get());
        if ((s.dFraction < t.dFraction && state == 2) ||
            (!(s.dFraction < t.dFraction) && state == 1))
            m_Meets.SetAcceptEndLinks(false);
    }

    if (fallbackFlags & kFallbackSnapStart) {
        if (!SnapSide(true))
            return false;
    } else {
        uint32 access = 0;
        if (!ReadEndLink(s.uqLink, access))
            return false;
        uint32 w = access;
        if (m_uiStartSide == 0 || m_uiStartSide == 1)
            InsertStartDestEdges_InsertSegment(true, true, w, 0);
        w = access;
        if (m_uiStartSide == 0 || m_uiStartSide == 2)
            InsertStartDestEdges_InsertSegment(true, false, w, 0);
        m_ucStartAccess = (access & 0x7u) ? 1 : 0;
    }

    if (t.uqLink == kNoLink)
        return true;
    if (fallbackFlags & kFallbackSnapTarget)
        return SnapSide(false);
    uint32 access = 0;
    if (!ReadEndLink(t.uqLink, access))
        return false;
    uint32 w = access;
    if (m_uiTargetSide == 0 || m_uiTargetSide == 1)
        InsertStartDestEdges_InsertSegment(false, true, w, 0);
    w = access;
    if (m_uiTargetSide == 0 || m_uiTargetSide == 2)
        InsertStartDestEdges_InsertSegment(false, false, w, 0);
    m_ucTargetAccess = (access & 0x7u) ? 1 : 0;
    return true;
}

bool CRoutingDijkstra::FillCandidates(const IRouteWaypoint& waypoint, vector<TSnapCandidate>& out,
                                      bool& failed)
{
    Vec2<int32> p(0, 0);
    waypoint.GetPosition().GetIntPosition(p);
    WgsPoint position;
    position.x = p.x;
    position.y = p.y;
    DBTools::CDBTools::TMapObject found[kSnapMaxLinks];
    uint32 count = kSnapMaxLinks;
    if (!m_pTools->FindNearestLinkCandidates(position, found, count, 0, kSnapRadius))
        count = 0;
    for (uint32 i = 0; i < count && i < kSnapMaxLinks; ++i) {
        TSnapCandidate c;
        c.uiLink = found[i].linkId;
        c.uiTile = found[i].tileId;
        c.uiDistance = found[i].distance;
        c.Point = found[i].position;
        c.dFraction = found[i].fraction;
        if (!out.push_back(c)) {
            out.clear_alloc_failed();
            failed = true;
            return false;
        }
    }
    return true;
}

bool CRoutingDijkstra::SnapSide(bool startSide)
{
    IRouteWaypoint& waypoint = startSide ? *m_pStart : *m_pTarget;
    vector<TSnapCandidate>& candidates = startSide ? m_StartCandidates : m_TargetCandidates;
    bool& failed = startSide ? m_bStartCandidatesFailed : m_bTargetCandidatesFailed;
    if (candidates.empty())
        FillCandidates(waypoint, candidates, failed);
    if (candidates.empty()) {
        SetStatus(kDjkStatusMissingData);
        return false;
    }
    // The candidates stand in for this end; the other end counts as absent meanwhile, so that
    // no candidate is joined with it on one link.
    const TEnd saved[2] = {m_aEnds[0], m_aEnds[1]};
    TEnd& end = m_aEnds[startSide ? 0 : 1];
    m_aEnds[startSide ? 1 : 0].uqLink = kNoLink;
    for (TSnapCandidate& c : candidates) {
        end.uqLink = static_cast<uint64>(c.uiTile) << 32 | (c.uiLink & 0x7FFFFFFFu);
        end.dFraction = c.dFraction;
        if (!ReadEndLink(end.uqLink, c.uiAccess)) {
            m_aEnds[0] = saved[0];
            m_aEnds[1] = saved[1];
            return false;
        }
        const int32 extra =
            static_cast<int32>(c.uiDistance > 0x1FFFFFFFu ? 0x1FFFFFFFu : c.uiDistance) * 4;
        uint32 w = c.uiAccess;
        InsertStartDestEdges_InsertSegment(startSide, true, w, extra);
        w = c.uiAccess;
        InsertStartDestEdges_InsertSegment(startSide, false, w, extra);
    }
    m_aEnds[0] = saved[0];
    m_aEnds[1] = saved[1];
    m_LinkEval->DisallowNoThroughTraffic(startSide ? 1u : 0u);
    return true;
}

bool CRoutingDijkstra::MoveOntoCandidate(IRouteWaypoint& waypoint,
                                         const vector<TSnapCandidate>& candidates,
                                         const TSetlEdge& end, uint8& access)
{
    for (const TSnapCandidate& c : candidates) {
        if (c.uiTile != end.m_uiTile || (c.uiLink & 0x7FFFFFFFu) != (end.m_uiLink & 0x7FFFFFFFu))
            continue;
        waypoint.SetLinkId(
            static_cast<int64>(static_cast<uint64>(c.uiTile) << 32 | (c.uiLink & 0x7FFFFFFFu)));
        CCoordinate point;
        point.SetDegrees(Vec2<double>(c.Point.x / CCoordinate::KWgsUnitsPerDegree,
                                      c.Point.y / CCoordinate::KWgsUnitsPerDegree));
        waypoint.SetMatchedPosition(point);
        waypoint.SetLinkPosition(c.dFraction);
        access = (c.uiAccess & 0x7u) ? 1 : 0;
        return true;
    }
    return false;
}

bool CRoutingDijkstra::ApplySnappedWaypoints(uint32 fallbackFlags)
{
    if (!(fallbackFlags & (kFallbackSnapStart | kFallbackSnapTarget)))
        return true;
    const TLinkKey best = m_Meets.GetBestKey();
    TSetlEdge* meet = m_Table.Find(best.uiTileId, best.uiLinkIndex);
    for (int side = 0; side < 2; ++side) {
        const bool forward = side == 0;
        if (!(fallbackFlags & (forward ? kFallbackSnapStart : kFallbackSnapTarget)))
            continue;
        const TSetlEdge* e = meet;
        for (const TSetlEdge* p = e ? e->GetParent(forward) : nullptr; p && p != TSetlEdge::None();
             p = p->GetParent(forward))
            e = p;
        IRouteWaypoint& waypoint = forward ? *m_pStart : *m_pTarget;
        if (!e || !MoveOntoCandidate(waypoint, forward ? m_StartCandidates : m_TargetCandidates, *e,
                                     forward ? m_ucStartAccess : m_ucTargetAccess)) {
            SetStatus(kDjkStatusNoPath);
            return false;
        }
        m_aEnds[side] = TEnd{LinkIdOf(waypoint), waypoint.GetLinkPosition()};
    }
    return true;
}

int32 CRoutingDijkstra::GetPath(bool main, IRoutingPathSink* sink)
{
    // Alternatives come from the alternative generator, which is built with the route's path
    // array; until then only the main path can be read.
    if (!main)
        return 1;
    const TLinkKey best = m_Meets.GetBestKey();
    if (best.uiTileId == 0xFFFFFFFFu && best.uiLinkIndex == 0xFFFFFFFFu)
        return 1;
    const TSetlEdge* meet = m_Table.Find(best.uiTileId, best.uiLinkIndex);
    if (!meet || !m_Path.BuildThroughMeeting(*meet))
        return 1;
    const TSetlEdgeExt* ext = meet->GetExtension();
    m_uiPathCost = meet->GetCost(false) + meet->GetCost(true) -
                   (ext ? static_cast<uint32>(ext->m_iOwnCost) : 0u);
    if (!sink)
        return 0;
    const int32 filled = sink->FillRoute(m_Path, m_uiPathCost, main);
    return filled == 0 || filled == 1 ? 0 : 2;
}

uint32 CRoutingDijkstra::NextFallbackFlags(uint32 f) const
{
    if (GetRoutingDebugFlags() & 0x10u)
        return 0;
    const uint32 status = GetStatus();
    if (status == kDjkStatusLimits)
        return (f & kFallbackLimitsDouble) ? 0u : f | kFallbackLimitsDouble;
    if (status == kDjkStatusTableFull)
        return (f & kFallbackLimits1500) ? 0u : f | kFallbackLimits1500;
    if (status == kDjkStatusMissingData && m_bStopAtMissingData)
        return 0;
    if (status != kDjkStatusNoPath && status != kDjkStatusMissingData)
        return 0;
    if (!(f & kFallbackAreaKind2))
        return f | kFallbackAreaKind2;
    if (!(f & kFallbackBothStartDirections) && m_OpenFwd.Empty() && m_uiStartSide != 0)
        return f | kFallbackBothStartDirections;
    if (!(f & kFallbackAreaKind1))
        return f | kFallbackAreaKind1;
    if (!(f & kFallbackEvaluator))
        return f | kFallbackEvaluator;
    if (!(f & kFallbackSnapStart) && m_OpenFwd.Empty() && !m_bStartNoSnap && m_iSegmentIndex == 0)
        return f | kFallbackSnapStart;
    if (!(f & kFallbackSnapTarget) && m_OpenRev.Empty())
        return f | kFallbackSnapTarget;
    if (!(f & kFallbackAreaKind3))
        return f | kFallbackAreaKind3;
    return 0;
}

bool CRoutingDijkstra::IsAggregatedTile(uint32 tile) const
{
    return m_iUFLevel >= 0 && qttools::GetTileLevel(tile) == m_iUFLevel;
}

} // namespace zp
