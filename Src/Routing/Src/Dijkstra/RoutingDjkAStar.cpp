// A* estimates: great-circle and flat-grid distances to the goal, search-extension percentages.

#include "Routing/Dijkstra/RoutingDjkAStar.h"

#include "Platform/Math/DoubleToInt.h"

#include <atomic>
#include <cmath>

namespace zp {

namespace {
std::atomic<uint32> g_routingDebugFlags{0};
} // namespace

uint32 GetRoutingDebugFlags() { return g_routingDebugFlags.load(std::memory_order_relaxed); }

void SetRoutingDebugFlags(uint32 flags)
{
    g_routingDebugFlags.store(flags, std::memory_order_relaxed);
}

CRoutingDjkAStar::CRoutingDjkAStar() : m_bDisabled((GetRoutingDebugFlags() & 4u) != 0) {}

bool CRoutingDjkAStar::Init(DBTools::CDBTools* tools, const IRouteWaypoint& origin,
                            const IRouteWaypoint& destination, CRoutingLinkEval* eval)
{
    m_pDBTools = tools;
    Vec2<int32> a, b;
    origin.GetPosition().GetIntPosition(a);
    destination.GetPosition().GetIntPosition(b);
    m_ptEnds[0] = Pack(a);
    m_ptEnds[1] = Pack(b);
    m_uiDirectKm = static_cast<uint32>(DoubleToIntRound<uint32>(GreatCircleDistance(&a, &b) / 1000.0));
    m_pLinkEval = eval;
    return true;
}

uint32 CRoutingDjkAStar::DistanceToGoal(uint8 direction, const TRutInfo& link,
                                        uint8 endIndex) const
{
    const Vec2<int32> node(endIndex ? link.GetNodeB().x : link.GetNodeA().x,
                           endIndex ? link.GetNodeB().y : link.GetNodeA().y);
    const Vec2<int32> goal = Unpack(m_ptEnds[direction ? 1 : 0]);
    // Whole metres rounded down: the estimate stays at or below the cost of the true distance.
    return DoubleToUInt32(GreatCircleDistance(&node, &goal));
}

uint32 CRoutingDjkAStar::EstimateCost(uint8 direction, const TRutInfo& link, uint8 endIndex) const
{
    if (m_bDisabled || !m_pLinkEval)
        return 0;
    return m_pLinkEval->GetDistanceCost(DistanceToGoal(direction, link, endIndex));
}

bool CRoutingDjkAStar::EstimateThroughLink(const TSettledLink& link, uint32& forward,
                                           uint32& backward)
{
    if (!m_pDBTools)
        return false;
    if (!m_Reader) {
        m_Reader = make_shared<CRutInfoReader>();
        if (!m_Reader)
            return false;
    }
    const uint64 key = static_cast<uint64>(link.uiTileId) << 32 | (link.uiLinkIndex & 0x7FFFFFFFu);
    if (!m_Reader->Read(*m_pDBTools, key))
        return false;
    const TRutInfo& record = m_Reader->Get();
    const TSettledLinkExt* ext = link.GetExtension();
    const uint32 half = (ext ? ext->uiOwnCost : 0u) >> 1;
    const uint8 direction = (link.uiLinkIndex >> 31) ? 1 : 0;
    auto side = [&](uint32 inlineBit, uint32 extCost, uint8 searchDirection, uint8 end) {
        uint32 cost = 0xFFFFFFFFu;
        if (link.uiLabel & inlineBit)
            cost = link.uiLabel & TSettledLink::kCostMask;
        else if (ext)
            cost = extCost;
        const uint32 sum = EstimateCost(searchDirection, record, end) + cost - half;
        return sum >= 0x7FFFFFFFu ? 0u : sum;
    };
    forward = side(TSettledLink::kForwardInline, ext ? ext->uiForwardCost : 0, 1, direction);
    backward = side(TSettledLink::kBackwardInline, ext ? ext->uiBackwardCost : 0, 0,
                    static_cast<uint8>(direction ^ 1));
    return true;
}

uint32 CVariableRoutingDjkAStar::GetSearchExtensionPercent(uint32 amount,
                                                           const TRutInfo& link) const
{
    const uint32 seconds = m_pLinkEval ? m_pLinkEval->ConvertCost(amount, false) : amount;
    bool haveSpeed = false;
    uint32 v = 0;
    if (seconds != 0) {
        const double speed = m_uiDirectKm / (seconds / 3600.0);
        if (speed < 4294967295.5) {
            v = DoubleToIntRound<uint32>(speed);
            haveSpeed = true;
        }
    }
    uint32 percent = 0;
    if (haveSpeed && v < 5)
        percent = 200;
    else if (haveSpeed && v < 35)
        percent = 80;
    else if (haveSpeed && v < 45)
        percent = 60;
    else if (haveSpeed && v < 55)
        percent = 50;
    else if (m_uiDirectKm < 3)
        percent = 200;
    else if (m_uiDirectKm < 10)
        percent = 80;
    else if (m_uiDirectKm < 50)
        percent = 60;
    else if (m_uiDirectKm < 100)
        percent = 50;
    else if (m_uiDirectKm < 150)
        percent = 35;
    else
        percent = 20;
    if (link.GetFlags() & DBReader::kLRF_FERRY)
        percent *= 2;
    return percent;
}

shared_ptr<CRoutingDjkAStar> CreateRoutingDjkAStar(const IRoutePreferencesData& prefs,
                                                   DBTools::CDBTools* tools,
                                                   const IRouteWaypoint& origin,
                                                   const IRouteWaypoint& destination,
                                                   CRoutingLinkEval* eval, int32 fixedPercent)
{
    const bool simplified = prefs.GetDistanceEstimateMode() == 1;
    shared_ptr<CRoutingDjkAStar> out;
    if (fixedPercent != 0)
        out = simplified ? shared_ptr<CRoutingDjkAStar>(
                               make_shared<CSimplifiedRoutingDjkAStar<CFixedRoutingDjkAStar>>(fixedPercent))
                         : shared_ptr<CRoutingDjkAStar>(make_shared<CFixedRoutingDjkAStar>(fixedPercent));
    else
        out = simplified ? shared_ptr<CRoutingDjkAStar>(
                               make_shared<CSimplifiedRoutingDjkAStar<CVariableRoutingDjkAStar>>())
                         : shared_ptr<CRoutingDjkAStar>(make_shared<CVariableRoutingDjkAStar>());
    if (out && !out->Init(tools, origin, destination, eval))
        out.reset();
    return out;
}

int32 GetAStarFixedPercent(const IRoutePreferencesData& prefs, bool overTrack)
{
    if (overTrack || prefs.GetRouteType() != kRouteTypeFastest)
        return 10;
    const IRoutingParameters* params = prefs.GetRoutingParams();
    if (!params)
        return 0;
    switch (prefs.GetTransportMode()) {
    case kTransportPedestrian:
        return static_cast<int32>(params->GetPedestrianParams().uiValue9);
    case kTransportBicycle:
        return static_cast<int32>(params->GetBikeParams().uiValue21);
    default:
        return 0;
    }
}

} // namespace zp
