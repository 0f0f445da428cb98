// Search limits: the settled-link cap by distance and the narrowing class windows.

#include "Routing/Dijkstra/RoutingDijkstraLimits.h"

#include "Routing/Dijkstra/RoutingDjkAStar.h"

#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/LocalScale.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

using TRule = CRoutingDijkstraLimits::TLevelRule;
using TRow = CRoutingDijkstraLimits::TLimitsRow;

#define ZP_LIMIT_RULES                                                                             \
    {{{1000, 5000, 50}, {2000, 2500, 20}, {4000, 50, 0}, {0, 0, 0}},                               \
     {{2000, 4000, 50}, {4000, 2000, 20}, {6000, 50, 0}, {0, 0, 0}},                               \
     {{3000, 3000, 50}, {4500, 1500, 20}, {6000, 50, 0}, {0, 0, 0}},                               \
     {{1500, 2000, 50}, {2500, 1000, 20}, {4000, 50, 0}, {0, 0, 0}},                               \
     {{4000, 1000, 50}, {6000, 500, 20}, {8000, 50, 0}, {0, 0, 0}},                                \
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                                                 \
     {{5000, 2500, 50}, {10000, 1000, 20}, {20000, 50, 0}, {0, 0, 0}},                             \
     {{5000, 2500, 50}, {10000, 1000, 20}, {20000, 50, 0}, {0, 0, 0}}}

const TRow kTable[] = {
    {3, 12000, ZP_LIMIT_RULES},         {50, 1000000, ZP_LIMIT_RULES},
    {150, 1500000, ZP_LIMIT_RULES},     {350, 2000000, ZP_LIMIT_RULES},
    {1500, 2500000, ZP_LIMIT_RULES},    {2000, 3000000, ZP_LIMIT_RULES},
    {0xFFFFFFFFu, 10000000, ZP_LIMIT_RULES},
};
#undef ZP_LIMIT_RULES

} // namespace

const CRoutingDijkstraLimits::TLimitsRow* CRoutingDijkstraLimits::GetTable(uint32& rows)
{
    rows = static_cast<uint32>(sizeof(kTable) / sizeof(kTable[0]));
    return kTable;
}

CRoutingDijkstraLimits::~CRoutingDijkstraLimits()
{
    // The statistics of the routing debug logger, when it is active.
    if (!IsRoutingDebugLogActive())
        return;
    const char* fn = "CRoutingDijkstraLimits::~CRoutingDijkstraLimits";
    const char* line = "<%s><%s> -------------------------------------------------------------";
    ZP_LOG(Log::Info, line, "Routing", fn);
    ZP_LOG(Log::Info, "<%s><%s> %d Links Visited", "Routing", fn, static_cast<int32>(m_uiVisited));
    const uint32* f = m_aDir[0].auiVisited;
    const uint32* b = m_aDir[1].auiVisited;
    ZP_LOG(Log::Info, "<%s><%s> Visited/Layer:      %d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t",
           "Routing", fn, f[3], f[2], f[1], f[0], f[4], b[3], b[2], b[1], b[0], b[4]);
    ZP_LOG(Log::Info, line, "Routing", fn);
}

bool CRoutingDijkstraLimits::Init(const IRouteWaypoint& origin, const IRouteWaypoint& destination,
                                  const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
                                  uint32 distanceMode)
{
    m_pDBTools = tools;
    m_bStepBackward = true;
    m_uiVisited = 0;
    const uint32 debug = GetRoutingDebugFlags();
    m_bUseUF = !(debug & 1);
    m_bNoLimits = (debug & 2) != 0;
    int16 levels = 0;
    if (tools && tools->GetReader() && tools->GetReader()->GetBaseValues())
        levels = static_cast<int16>(tools->GetReader()->GetBaseValues()->m_UFTableIndex & 3);
    for (TLimitsDirection& d : m_aDir) {
        d = TLimitsDirection{};
        d.sClassFloor = 4;
        d.sUFLevelLimit = d.sUFReplaceLimit = static_cast<int16>(levels - 1);
    }
    const int32 mode = prefs.GetTransportMode();
    if (mode == kTransportPedestrian || mode == kTransportBicycle) {
        m_bUseUF = false;
        m_bNoLimits = true;
    }
    return SelectRow(origin, destination, distanceMode);
}

bool CRoutingDijkstraLimits::SelectRow(const IRouteWaypoint& origin,
                                       const IRouteWaypoint& destination, uint32 distanceMode)
{
    Vec2<int32> a, b;
    origin.GetPosition().GetIntPosition(a);
    destination.GetPosition().GetIntPosition(b);
    const int32 metres = GeoDistancePackedInt(&a, &b);
    const uint32 km = DoubleToIntRound<uint32>(metres / 1000.0);
    uint32 key = km;
    if (distanceMode == 1)
        key = 2 * km > 50 ? 2 * km : 50;
    else if (distanceMode == 2)
        key = 1500;
    uint32 rows = 0;
    const TLimitsRow* table = GetTable(rows);
    uint32 r = 0;
    while (r + 1 < rows && !(key < table[r].uiBelowKm))
        ++r;
    m_Row = table[r];
    if (m_bNoLimits)
        m_Row.uiMaxVisited *= 4;
    return true;
}

void CRoutingDijkstraLimits::CountSettled(bool forward, uint8 classCode)
{
    ++m_uiVisited;
    TLimitsDirection& d = m_aDir[forward ? 0 : 1];
    const uint32 slot = SlotOf(classCode);
    if (slot < kSlots)
        ++d.auiVisited[slot];
    ++d.uiVisitedTotal;
    if (m_uiVisited % 128 == 0)
        StepClassWindow();
    if (IsRoutingDebugLogActive()) {
        StepClassWindow();
        StepClassWindow();
    }
}

uint32 CRoutingDijkstraLimits::SlotOf(uint32 classCode)
{
    if (classCode <= 5)
        return classCode;
    if (classCode > 255)
        return kSlots; // a level the map cannot have
    const uint32 slot = 5 + (255 - classCode);
    return slot < kSlots ? slot : kSlots;
}

uint32 CRoutingDijkstraLimits::CountClass(const TLimitsDirection& rec, uint32 classCode) const
{
    const uint32 slot = SlotOf(classCode);
    return slot < kSlots ? rec.auiVisited[slot] : 0u; // no links settled at a missing level
}

uint32 CRoutingDijkstraLimits::CountClassAndAbove(const TLimitsDirection& rec,
                                                  uint32 classCode) const
{
    uint32 sum = 0;
    if (classCode >= 6) {
        if (classCode > 255)
            return 0;
        for (uint32 s = 5; s <= 5 + (255 - classCode) && s < kSlots; ++s)
            sum += rec.auiVisited[s];
        return sum;
    }
    for (uint32 s = 0; s <= classCode; ++s)
        sum += rec.auiVisited[s];
    if (rec.sUFLevelLimit >= 0)
        for (uint32 s = 5; s <= 5 + static_cast<uint32>(rec.sUFLevelLimit) && s < kSlots; ++s)
            sum += rec.auiVisited[s];
    return sum;
}

bool CRoutingDijkstraLimits::IsRuleMet(const TLimitsDirection& rec, uint32 classCode,
                                       uint32 otherCode) const
{
    const uint32 slot = SlotOf(classCode);
    if (slot >= kSlots || SlotOf(otherCode) >= kSlots)
        return false; // a level the map does not have has no settled links
    for (const TLevelRule& r : m_Row.aRules[slot]) {
        if (r.uiOwnCount == 0)
            break;
        if (CountClass(rec, classCode) >= r.uiOwnCount &&
            CountClassAndAbove(rec, otherCode) >= r.uiAboveCount &&
            CountClass(rec, otherCode) >= r.uiOtherCount)
            return true;
    }
    return false;
}

void CRoutingDijkstraLimits::SetClassLimit(TLimitsDirection& rec, uint32 classCode)
{
    if (classCode < 5) {
        rec.sClassFloor = static_cast<int16>(classCode);
        if (classCode < 4)
            rec.sUFReplaceLimit = 0;
    } else {
        rec.sClassFloor = -1;
        rec.sUFReplaceLimit = 0;
        rec.sUFLevelLimit = static_cast<int16>(255 - static_cast<int32>(classCode));
    }
}

void CRoutingDijkstraLimits::SetClassLimit(bool forward, uint32 classCode)
{
    SetClassLimit(m_aDir[forward ? 0 : 1], classCode);
}

void CRoutingDijkstraLimits::StepClassWindow()
{
    const bool backward = m_bStepBackward;
    m_bStepBackward = !m_bStepBackward;
    TLimitsDirection& rec = m_aDir[backward ? 1 : 0];
    if (rec.sClassFloor >= 0) {
        for (int32 k = rec.sClassFloor; k >= 0; --k) {
            const int32 o = k <= 1 ? 256 - rec.sUFLevelLimit
                                   : k <= 3 ? 255 - rec.sUFLevelLimit : k - 1;
            if (o < 0)
                continue;
            if (IsRuleMet(rec, static_cast<uint32>(k), static_cast<uint32>(o))) {
                SetClassLimit(rec, static_cast<uint32>(o));
                return;
            }
        }
        return;
    }
    for (int32 b = rec.sUFLevelLimit; b >= 1; --b) {
        if (IsRuleMet(rec, static_cast<uint32>(255 - b), static_cast<uint32>(256 - b))) {
            SetClassLimit(rec, static_cast<uint32>(256 - b));
            return;
        }
    }
}

} // namespace zp
