#include "Routing/Description/RDRouteLink.h"
#include "Routing/Module/RCLink.h"
#include "Routing/Module/RoutePreferences.h"

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Math/LocalScale.h"

#include <cmath>
#include <functional>
#include <new>

namespace zp {

namespace {

double Geodesic(const ICoordinate& a, const ICoordinate& b)
{
    double d = 0.0;
    GeoMath::Distance(a.GetLatitude(), a.GetLongitude(), b.GetLatitude(), b.GetLongitude(), d);
    return d;
}

double HeadingOf(const ICoordinate& from, const ICoordinate& to)
{
    double bearing = 0.0;
    GeoMath::Bearing(from.GetLatitude(), from.GetLongitude(), to.GetLatitude(), to.GetLongitude(),
                     bearing);
    bearing = std::fmod(bearing, 360.0);
    if (bearing < 0.0)
        bearing += 360.0;
    return bearing >= 360.0 ? 0.0 : bearing;
}

void ResetRecord(CRDMatchInformation& info, uint32 request)
{
    info.m_coordinate = CCoordinate();
    for (double& v : info.m_dValues)
        v = 0.0;
    info.m_nIntValue = 0;
    info.m_bMatched = 0;
    info.m_uiRequestBits = request;
}

// The point of segment p1-p2 nearest to q, never outside the segment. Computed on the local
// metric grid of the three points' mean latitude, in unrounded WGS units.
CCoordinate NearestPoint(const ICoordinate& p1, const ICoordinate& p2, const ICoordinate& q)
{
    CCoordinate result;
    if (p1.GetLatitude() == p2.GetLatitude() && p1.GetLongitude() == p2.GetLongitude()) {
        result.Assign(p1);
        return result;
    }
    Vec2<double> s1, s2, sq;
    p1.GetScaledPosition(s1);
    p2.GetScaledPosition(s2);
    q.GetScaledPosition(sq);
    const LocalScale scale(DoubleToInt32Round((s1.y + s2.y + sq.y) / 3.0));
    const Vec2<double> a = scale.ToLocalExact(s1);
    const Vec2<double> b = scale.ToLocalExact(s2);
    const Vec2<double> c = scale.ToLocalExact(sq);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const Vec2<double> local(a.x + dx * t, a.y + dy * t);
    result.SetFromScaledPosition(scale.FromLocalExact(local));
    if (p1.HasAltitude() && p2.HasAltitude()) {
        const double d1 = std::hypot(local.x - a.x, local.y - a.y);
        const double d2 = std::hypot(local.x - b.x, local.y - b.y);
        if (d1 + d2 > 0.0)
            result.SetAltitude((p2.GetAltitude() * d1 + p1.GetAltitude() * d2) / (d1 + d2));
    }
    return result;
}

} // namespace

CRDMatchInformation& CRDRouteLink::ThreadMatchInformation()
{
    // One record per thread: a match on one thread never overwrites another thread's result.
    static thread_local CRDMatchInformation s_info;
    return s_info;
}

const IRDMatchInformation& CRDRouteLink::GetMatchInformation() const
{
    return ThreadMatchInformation();
}

void CRDRouteLink::DeleteShape()
{
    const std::less<const CCoordinate*> before;
    const CCoordinate* blockEnd = m_pShapeBlock + m_nShapeBlock;
    for (CCoordinate* point : m_shape)
        if (before(point, m_pShapeBlock) || !before(point, blockEnd))
            delete point;
    m_shape.clear();
    delete[] m_pShapeBlock;
    m_pShapeBlock = nullptr;
    m_nShapeBlock = 0;
}

CCoordinate* CRDRouteLink::NewShapeBlock(uint32 count)
{
    if (count == 0 || m_pShapeBlock)
        return nullptr;
    m_pShapeBlock = new CCoordinate[count];
    if (!m_pShapeBlock)
        return nullptr;
    m_nShapeBlock = count;
    return m_pShapeBlock;
}

void CRDRouteLink::Reset()
{
    m_nLinkId = -1;
    m_timeDistance.Reset();
    m_timeDistanceToElementEnd.Reset();
    DeleteShape();
    m_attributes.Reset();
    m_nExtraTimeS = 0;
    m_envelope = Envelope<int32>();
    m_nAuxValue1 = 0xFFFFFFFFu;
    m_nAuxValue2 = 0xFF000000u;
    m_nPassedSideRoads = 0;
    m_bUserMark = false;
    m_bPlain = true;
    m_bReversed = false;
    m_nMarkedStart = -1;
    m_nMarkedEnd = -1;
    m_nLinkKind = KKindNotFilled;
}

bool CRDRouteLink::AppendShapePoint(const ICoordinate& point)
{
    CCoordinate* copy = new CCoordinate();
    if (copy == nullptr)
        return false;
    copy->Assign(point);
    if (!m_shape.push_back(copy)) {
        m_shape.clear_alloc_failed();
        delete copy;
        return false;
    }
    return true;
}

void CRDRouteLink::FillMatch(CRDMatchInformation& info, uint32 request, const ICoordinate& point,
                             double distanceTo, double distanceAlong, uint32 segment) const
{
    if (request & EMRCoordinate)
        info.m_coordinate.Assign(point);
    if (request & EMRDistanceTo)
        info.m_dValues[0] = distanceTo;
    if (request & EMRDistanceAlong) {
        info.m_dValues[1] = distanceAlong;
        const double speed = m_attributes.GetSpeed();
        info.m_dValues[2] = speed != 0.0 ? distanceAlong / speed : 0.0;
    }
    if (request & EMRHeading)
        info.m_dValues[3] = HeadingOf(*m_shape[segment], *m_shape[segment + 1]);
    if (request & EMRHeadingBack)
        info.m_dValues[4] = HeadingOf(*m_shape[segment + 1], *m_shape[segment]);
    if (request & EMRSegment)
        info.m_nIntValue = static_cast<int32>(segment);
    if (request & (EMRFraction | EMRDistanceAlong)) {
        const uint32 total = m_timeDistance.GetDistanceM(0);
        double fraction = total != 0 ? distanceAlong / total : 0.0;
        info.m_dValues[5] = fraction > 1.0 ? 1.0 : fraction;
    }
}

bool CRDRouteLink::MatchAtFraction(double fraction, uint32 request) const
{
    CRDMatchInformation& info = ThreadMatchInformation();
    ResetRecord(info, request);
    const uint64 n = m_shape.size();
    if (n < 2)
        return false;
    double total = 0.0;
    for (uint64 i = 0; i + 1 < n; ++i)
        total += Geodesic(*m_shape[i], *m_shape[i + 1]);
    const double target = total * fraction;
    double before = 0.0;
    for (uint64 i = 0; i + 1 < n; ++i) {
        const ICoordinate& p1 = *m_shape[i];
        const ICoordinate& p2 = *m_shape[i + 1];
        const double e = Geodesic(p1, p2);
        if (before <= target && target <= before + e) {
            const double b = target - before;
            CCoordinate point;
            if (p1.GetLatitude() != p2.GetLatitude() || p1.GetLongitude() != p2.GetLongitude()) {
                const double k = e > 0.0 ? b / e : 0.0;
                point.SetLatitude(p1.GetLatitude() + (p2.GetLatitude() - p1.GetLatitude()) * k);
                point.SetLongitude(p1.GetLongitude() + (p2.GetLongitude() - p1.GetLongitude()) * k);
                if (p1.HasAltitude() && p2.HasAltitude() && e > 0.0)
                    point.SetAltitude((p2.GetAltitude() * b + p1.GetAltitude() * (e - b)) / e);
            } else {
                point.Assign(p1);
            }
            FillMatch(info, request, point, 0.0, before + b, static_cast<uint32>(i));
            info.m_bMatched = 1;
            return true;
        }
        before += e;
    }
    return false;
}

bool CRDRouteLink::MatchCoordinate(const ICoordinate& coordinate, const DBTools::CDBTools* /*tools*/,
                                   uint32 request) const
{
    CRDMatchInformation& info = ThreadMatchInformation();
    ResetRecord(info, request);
    const uint64 n = m_shape.size();
    if (n < 2)
        return false;
    double best = 2147483647.0;
    double before = 0.0;
    uint32 counted = 0;
    for (uint64 i = 0; i + 1 < n; ++i) {
        const ICoordinate& p1 = *m_shape[i];
        const ICoordinate& p2 = *m_shape[i + 1];
        const double length = Geodesic(p1, p2);
        if (length == 0.0)
            continue; // zero-length segments are neither matched nor counted
        const CCoordinate nearest = NearestPoint(p1, p2, coordinate);
        const double d = Geodesic(nearest, coordinate);
        if (d < best) {
            best = d;
            // The heading fields read the segment by its place in the shape.
            FillMatch(info, request & ~static_cast<uint32>(EMRSegment), nearest, d,
                      before + Geodesic(p1, nearest), static_cast<uint32>(i));
            if (request & EMRSegment)
                info.m_nIntValue = static_cast<int32>(counted);
            info.m_bMatched = 1;
        }
        before += length;
        ++counted;
    }
    return true;
}

uint16 CRDRouteLink::RestrictionWord(uint16 codeWord, uint32 routeFlags, uint32 accessWord,
                                     const IRoutePreferencesData* preferences)
{
    using namespace DBReader;
    // The access word uses the route flags' bit order; 0x30000000 closes nothing while the
    // preferences' option pair is on.
    constexpr uint32 kClosedPair = 0x30000000;
    if ((codeWord & CRCLink::KCodeFromMap) == 0)
        return codeWord;
    if (preferences == nullptr)
        return 0;
    uint32 avoid = 0;
    if (preferences->GetAvoidMotorways())
        avoid |= kLRF_MOTORWAY;
    if (preferences->GetAvoidTollRoads())
        avoid |= kLRF_TOLLWAY;
    if (preferences->GetAvoidFerries())
        avoid |= kLRF_FERRY;
    uint32 maskA = 0, maskB = 0;
    switch (preferences->GetTransportMode()) {
    case 0:
        maskA = kLRF_AUTOMOBILES_NO, maskB = kLRF_AUTOMOBILES_DESTINATION;
        break;
    case 1:
        maskA = kLRF_TRUCKS_NO, maskB = kLRF_TRUCKS_DESTINATION;
        break;
    case 2:
        maskA = kLRF_PEDESTRIAN_NO;
        break;
    case 3:
        maskA = kLRF_BICYCLE_NO;
        break;
    default:
        break;
    }
    const uint32 closed = preferences->GetOptionPairFlag() ? kClosedPair : 0;
    uint16 r = (routeFlags & avoid) ? 0x1 : 0;
    if (accessWord & maskB)
        r |= 0x2;
    if ((accessWord & closed) == 0 && (accessWord & maskA) != 0)
        r |= (accessWord & kLRF_PEDESTRIAN_NO) ? 0x8 : 0x4;
    if (r != 0)
        r |= (codeWord & CRCLink::KCodeLeadingRun) ? 0x10 : 0x20;
    return r;
}

void CRDRouteLink::ApplyCalculationLink(const CRCLink& link, uint16 restriction)
{
    m_nLinkKind = 0;
    m_bReversed = link.GetDirection() != 0;
    m_nExtraTimeS = static_cast<uint32>(link.GetTimeCost());
    m_nPassedSideRoads = link.m_ucSideRoads;
    uint8& flags = m_attributes.m_ucFlags2;
    if (link.m_bInsideManoeuvre != 0)
        flags |= CRDRouteLinkAttributes::EF2Manoeuvre;
    flags = static_cast<uint8>(
        (flags & ~CRDRouteLinkAttributes::EF2InsideManoeuvre) |
        ((link.m_bInsideManoeuvre & 1) ? CRDRouteLinkAttributes::EF2InsideManoeuvre : 0));
    flags =
        static_cast<uint8>((flags & ~CRDRouteLinkAttributes::EF2AccessRestricted) |
                           (link.m_bRestricted ? CRDRouteLinkAttributes::EF2AccessRestricted : 0));
    m_bPlain = !m_attributes.IsManoeuvre() && !link.HasAbstractGeometry();
    m_attributes.m_usRestriction = restriction;
    m_attributes.m_dSpeed = link.GetSpeed();
    const uint32 component = (restriction & 0x10) ? 1 : ((restriction & 0x20) ? 2 : 0);
    const double speed = m_attributes.m_dSpeed;
    m_timeDistance.SetShareFlag(true);
    m_timeDistance.Reset();
    m_timeDistance.SetTimeS(
        speed > 0.0 ? static_cast<uint32>(DoubleToInt64Round(link.GetLength() / speed)) : 0,
        component);
    m_timeDistance.SetDistanceM(link.GetLength(), component);
}

void CRDRouteLink::ApplyDrawData(const DBReader::TLinkAllData& draw, uint32 routeFlags,
                                 bool reversed)
{
    using namespace DBReader;
    using A = CRDRouteLinkAttributes;
    m_attributes.SetClassFromLegacy(draw.nbLinkDrawType);
    const uint32 f = draw.dwDrawFlags;
    auto bit = [](bool on, uint8 value) { return on ? value : uint8(0); };
    m_attributes.m_ucFlags1 = static_cast<uint8>(
        bit(f & kLDF_MULTIPLY, A::EF1Multiply) | bit(f & kLDF_MULTILANE, A::EF1MultiLane) |
        bit(f & kLDF_RAMP, A::EF1Ramp) | bit(f & kLDF_TUNNEL, A::EF1Tunnel) |
        bit(f & kLDF_BRIDGE, A::EF1Bridge) | bit(routeFlags & kLRF_TOLLWAY, A::EF1Tollway) |
        bit(f & (kLDF_ONEWAY_FROM_TO | kLDF_ONEWAY_TO_FROM), A::EF1OneWay) |
        bit(f & kLDF_ROUNDABOUT, A::EF1Roundabout));
    // A manoeuvre link is one the map marks so, unless it is a roundabout; without the mark,
    // roundabouts and intersections are manoeuvre links.
    const bool manoeuvre = (f & kLDF_MANOEUVRE) ? (f & kLDF_ROUNDABOUT) == 0
                                                : (f & (kLDF_ROUNDABOUT | kLDF_INTERSECTION)) != 0;
    // The direction word of the travel direction, and the state word, count only when set.
    const bool directionWord = reversed ? draw.dwBackwardWord != 0 : draw.dwForwardWord != 0;
    m_attributes.m_ucFlags2 = static_cast<uint8>(
        (m_attributes.m_ucFlags2 & ~(A::EF2Manoeuvre | A::EF2DirectionWord)) |
        (manoeuvre ? A::EF2Manoeuvre : 0) | (directionWord ? A::EF2DirectionWord : 0));
    m_attributes.m_nState = draw.dwStateWord != 0 ? 1 : 0;

    // The map's entries have the layout of TSpeedLimitInput: km/h, direction mask, day mask,
    // unused, start and end minute.
    const uint8 direction = reversed ? 2 : 1;
    TSpeedLimitInput selected[kLinkMaxRefs];
    uint32 count = 0;
    const uint32 n =
        draw.nbSpeedLimitIntervals < kLinkMaxRefs ? draw.nbSpeedLimitIntervals : kLinkMaxRefs;
    for (uint32 i = 0; i < n; ++i) {
        const TTimeSpeed& e = draw.aSpeedLimitIntervals[i];
        if ((e.nbKind & direction) == 0)
            continue;
        selected[count++] = TSpeedLimitInput{
            e.nbA, e.nbKind, e.nbC, 0, static_cast<uint16>(e.wStart), static_cast<uint16>(e.wEnd)};
    }
    const uint8 limit = reversed ? draw.nbSpeedLimitBwd : draw.nbSpeedLimitFwd;
    if (limit >= 1 && limit <= 254)
        m_attributes.SetSpeedLimit(limit / 3.6, selected, count);
}

double CRDRouteLink::AltitudeAt(int32 d, uint32 lengthM, const float* samples, uint32 count,
                                uint32 stepM)
{
    if (samples == nullptr || count == 0)
        return CCoordinate::KNoAltitude;
    if (d <= 0 || stepM == 0)
        return samples[0];
    const uint32 distance = static_cast<uint32>(d);
    if (distance >= lengthM)
        return samples[count - 1];
    const uint32 k = distance / stepM;
    if (k + 1 >= count)
        return samples[count - 1];
    const uint32 a = distance - k * stepM;
    const uint32 w = k * stepM + stepM > lengthM ? lengthM - k * stepM : stepM;
    const float fw = static_cast<float>(w);
    const float fa = static_cast<float>(a);
    return ((fw - fa) * samples[k] + fa * samples[k + 1]) / fw;
}

} // namespace zp
