// The link evaluator base: restrictions, one-way rules, the closed-link test, the slope walk;
// the cost helpers and the link record reader.

#include "Routing/Dijkstra/RoutingLinkEval.h"

#include "DBTools/DBTools.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

using namespace DBReader;

// ---- link records ----

bool CRutInfoReader::Read(DBTools::CDBTools& tools, uint64 key)
{
    if (m_elevations.empty()) {
        const shared_ptr<CDBReader>& reader = tools.GetReader();
        const CMapBaseValues* values = reader ? reader->GetBaseValues() : nullptr;
        const uint32 capacity = values && values->LINK_MAX_SHAPE_POINTS > 0
                                    ? values->LINK_MAX_SHAPE_POINTS
                                    : 1024u;
        m_elevations.resize(capacity);
        if (m_elevations.size() != capacity)
            return false;
    }
    m_info.pElevation = m_elevations.data();
    m_info.dwElvCapacity = static_cast<uint32>(m_elevations.size());
    m_info.unElvSampleCount = 0;
    return tools.ReadLinkRouteData(m_info, key);
}

// ---- CRoutingLinkEval ----

bool CRoutingLinkEval::GetLinkRestrictions(const TRutInfo& link, bool& noAccess,
                                           bool& destinationOnly, bool& avoided) const
{
    noAccess = (link.GetFlags() & m_uiNoAccessMask) != 0;
    if (!noAccess && m_pCDM)
        noAccess = m_pCDM->IsModeProhibited(link);
    destinationOnly = IsDestinationOnlyLink(link);
    if (!destinationOnly && m_pCDM)
        destinationOnly = m_pCDM->IsDestinationOnlyForMode(link);
    avoided = (link.GetFlags() & m_uiAvoidMask) != 0;
    return noAccess || destinationOnly || avoided;
}

bool CRoutingLinkEval::IsOneWayBlocked(bool searchDirection, const TRutInfo& link,
                                       bool linkDirection) const
{
    const uint32 state = GetOneWayState(link);
    if (state == 1)
        return searchDirection != linkDirection;
    if (state == 2)
        return searchDirection == linkDirection;
    return false;
}

uint32 CRoutingLinkEval::GetTrafficDelay(const TLinkKey&, bool, bool, uint64) { return 0; }

uint32 CRoutingLinkEval::GetWaypointLinkCost(bool, const TWaypointLink&) const { return 0; }

uint32 CRoutingLinkEval::GetNoThroughTrafficPenalty(bool) { return 0; }

uint32 CRoutingLinkEval::GetRestrictionPenalty(uint32 kind) const
{
    return m_pParams ? RoutingCost::Seconds16(m_pParams->GetPenaltyForEnteringRestrictedLinks(false, kind))
                     : 0;
}

bool CRoutingLinkEval::MayUseNoThroughTraffic(uint32) const { return false; }

void CRoutingLinkEval::DisallowNoThroughTraffic(uint32) {}

bool CRoutingLinkEval::IsNoThroughTrafficLink(const TRutInfo& link) const
{
    return (link.GetFlags() & m_uiNoThroughMask) != 0;
}

bool CRoutingLinkEval::IsDestinationOnlyLink(const TRutInfo& link) const
{
    return (link.GetFlags() & m_uiDestinationOnlyMask) != 0;
}

bool CRoutingLinkEval::IsNoThroughTrafficEscape(const TRutInfo&, bool) const { return false; }

uint32 CRoutingLinkEval::GetTurnCost(bool, const DBReader::TLinkConnection&) const { return 0; }

uint32 CRoutingLinkEval::GetUTurnCost(uint32, const DBReader::TLinkConnection&) const
{
    return RoutingCost::Seconds16(300);
}

void CRoutingLinkEval::GetExpandableEnds(bool searchDirection, const TRutInfo& link, bool& first,
                                         bool& second) const
{
    const uint32 state = GetOneWayState(link);
    // state 1 runs first node to second: forward it is left at the second end, backward the
    // search comes from the first end; state 2 the other way round.
    first = second = true;
    if (state == 1) {
        first = !searchDirection;
        second = searchDirection;
    } else if (state == 2) {
        first = searchDirection;
        second = !searchDirection;
    }
}

uint32 CRoutingLinkEval::GetOneWayState(const TRutInfo& link) const
{
    return m_pCDM ? m_pCDM->GetLinkOneWayState(link) : (link.GetFlags() & 3u);
}

bool CRoutingLinkEval::GetDirectionPermissions(bool searchDirection, const TRutInfo& link,
                                               bool& forwardAllowed, bool& backwardAllowed) const
{
    const uint32 state = GetOneWayState(link);
    if (state == 1) {
        forwardAllowed = !searchDirection;
        backwardAllowed = searchDirection;
    } else if (state == 2) {
        forwardAllowed = searchDirection;
        backwardAllowed = !searchDirection;
    } else {
        forwardAllowed = backwardAllowed = true;
    }
    return true;
}

bool CRoutingLinkEval::IsDistanceCost() const { return false; }

bool CRoutingLinkEval::UsesTrafficDelay(bool) const { return false; }

ITrafficHelper* CRoutingLinkEval::GetTrafficHelper() const { return nullptr; }

uint32 CRoutingLinkEval::ConvertCost(uint32 value, bool toCost) const
{
    return toCost ? value << 4 : value >> 4;
}

bool CRoutingLinkEval::RespectsOneWay() const { return true; }

void CRoutingLinkEval::SetTrack(const TTrackLinks*) {}

uint32 CRoutingLinkEval::GetFerryBoardingCost(bool searchDirection, bool previousIsFerry,
                                              bool linkIsFerry) const
{
    if (searchDirection ? previousIsFerry : linkIsFerry)
        return 0;
    if ((searchDirection ? linkIsFerry : previousIsFerry) && m_pParams)
        return RoutingCost::Seconds16(m_pParams->GetFerryBoardingTime());
    return 0;
}

uint32 CRoutingLinkEval::AvoidMaskOf(const IRoutePreferencesData& prefs)
{
    uint32 mask = 0;
    if (prefs.GetAvoidMotorways())
        mask |= kLRF_MOTORWAY;
    if (prefs.GetAvoidTollRoads())
        mask |= kLRF_TOLLWAY;
    if (prefs.GetAvoidFerries())
        mask |= kLRF_FERRY;
    if (prefs.GetAvoidUnpavedRoads())
        mask |= kLRF_UNPAVED;
    if (prefs.GetAvoidCarpoolLanes())
        mask |= kLRF_CARPOOL;
    return mask;
}

bool CRoutingLinkEval::IsBlocked(const TRutInfo& link, bool forward, int32 mode, bool distance,
                                 ICostListener& listener, uint32& cost) const
{
    if (!m_pRoadblocks ||
        !m_pRoadblocks->IsLinkBlocked(link.GetAddressedIndex(), link.GetTileId(), forward, mode))
        return false;
    listener.OnBlockedLink();
    const uint32 penalty = m_pRoadblocks->GetBlockedLinkPenalty(distance, listener.IsFirstBlocked());
    cost = distance ? RoutingCost::Saturate(penalty) : RoutingCost::Seconds16(penalty);
    return true;
}

int32 CRoutingLinkEval::UnusedSpeed(const char* function)
{
    ZP_ASSERT(false, function);
    return 0;
}

// ---- CRoutingLinkEvalWithElevation ----

void CRoutingLinkEvalWithElevation::BuildInterpolation(const vector<float>& grades,
                                                       const vector<float>& raw)
{
    m_arrInterpolation.clear();
    if (grades.empty())
        return;
    m_arrInterpolation.push_back(raw.empty() ? 0.0f : raw[0]);
    for (size_t i = 1; i < grades.size(); ++i) {
        const float step = grades[i] - grades[i - 1];
        m_arrInterpolation.push_back(step != 0.0f ? 1.0f / step : 0.0f);
    }
}

namespace {

// The factor of a grade: table ends (scaled by end / grade when extending) or the linear
// interpolation between the two neighbouring grades.
inline float FactorAt(float grade, const vector<float>& grades, const vector<float>& factors,
                      const vector<float>& steps, bool extend)
{
    const size_t n = grades.size() < factors.size() ? grades.size() : factors.size();
    // k: the first grade not below this one, counted as the grades below it (the table is
    // ascending). Independent compares: no branch and no dependency chain, where the grades of
    // successive segments jump about unpredictably.
    // A 32-bit count: the compares then add up in as many lanes as they are made in.
    const float* g = grades.data();
    uint32 k32 = 0;
    for (size_t i = 0; i < n; ++i)
        k32 += g[i] < grade ? 1u : 0u;
    const size_t k = k32;
    if (k == 0)
        return extend && grade != 0.0f ? factors[0] * grades[0] / grade : factors[0];
    if (k == n)
        return extend && grade != 0.0f ? factors[n - 1] * grades[n - 1] / grade : factors[n - 1];
    const float w = k < steps.size() ? steps[k] : 0.0f;
    return ((grade - grades[k - 1]) * factors[k] + (grades[k] - grade) * factors[k - 1]) * w;
}

} // namespace

uint32 CRoutingLinkEvalWithElevation::SlopeCost(const TRutInfo& link, bool forward,
                                                float speedKmh, const vector<float>& grades,
                                                bool extend) const
{
    const uint32 count = link.GetElevationCount();
    const float* e = link.GetElevations();
    if (count == 1)
        return 0;
    if (grades.empty() || m_arrSlopeFactors.empty() || m_nElevationSpacing <= 0)
        return RoutingCost::TimeCostF(link.GetLength(), speedKmh);
    const uint32 spacing = static_cast<uint32>(m_nElevationSpacing);
    const float perStep = 100.0f / static_cast<float>(spacing); // percent per metre of rise
    uint32 remaining = link.GetLength();
    float previous = e[0];
    double total = 0.0;
    for (uint32 i = 1; i < count && remaining > 0; ++i) {
        uint32 seg = remaining;
        if (remaining > spacing) {
            seg = spacing;
            remaining -= spacing;
        } else {
            remaining = 0;
        }
        const float rise = forward ? e[i] - previous : previous - e[i];
        const float grade =
            seg == spacing ? rise * perStep : rise * 100.0f / static_cast<float>(seg);
        const float factor =
            FactorAt(grade, grades, m_arrSlopeFactors, m_arrInterpolation, extend);
        const float divisor = factor * speedKmh;
        if (!(divisor > 0.0f))
            return kImpassableCost; // a zero factor or speed cannot be passed
        total += static_cast<double>(seg) * 16.0 / divisor;
        previous = e[i];
    }
    return RoutingCost::Round(total); // saturates
}

float CRoutingLinkEvalWithElevation::SlopeAveragedSpeed(const TRutInfo& link, bool forward,
                                                        float speedKmh,
                                                        const vector<float>& grades,
                                                        const vector<float>& raw) const
{
    const uint32 count = link.GetElevationCount();
    const float* e = link.GetElevations();
    if (count < 2 || link.GetLength() == 0 || grades.empty() || raw.empty() ||
        m_nElevationSpacing <= 0)
        return speedKmh;
    const uint32 spacing = static_cast<uint32>(m_nElevationSpacing);
    uint32 remaining = link.GetLength();
    float previous = e[0];
    double sum = 0.0;
    for (uint32 i = 1; i < count && remaining > 0; ++i) {
        uint32 seg = remaining;
        if (remaining > spacing) {
            seg = spacing;
            remaining -= spacing;
        } else {
            remaining = 0;
        }
        const float rise = forward ? e[i] - previous : previous - e[i];
        const float grade = rise * 100.0f / static_cast<float>(seg);
        const float factor = FactorAt(grade, grades, raw, m_arrInterpolation, false);
        const float divisor = factor * speedKmh;
        if (!(divisor > 0.0f))
            return 0.0f;
        sum += static_cast<double>(seg) / divisor;
        previous = e[i];
    }
    if (!(sum > 0.0))
        return speedKmh;
    return static_cast<float>(link.GetLength() / sum);
}

int32 CRoutingLinkEvalWithElevation::ElevationSpacingOf(DBTools::CDBTools* tools)
{
    if (!tools || !tools->GetReader() || !tools->GetReader()->GetBaseValues())
        return 0;
    return static_cast<int32>(tools->GetReader()->GetBaseValues()->m_ProfileStep);
}

} // namespace zp
