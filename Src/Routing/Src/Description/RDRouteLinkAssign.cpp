// Filling a route link from the map: the draw and route records of one map link through the map
// tools, cut at two percentages of its length, with altitudes, attributes, names and the time
// and distance of the travelled part.
//
//   map points:   0 ----- 1 ----- 2 ----- 3        (the link's own point order)
//   forward 30..80:   S------1-------2---E          S replaces point s (first point of S's piece),
//                                                   E replaces point e + 1
//   reversed 80..30:  E------1-------2---S          the walk runs 3, 2, 1, 0: S replaces s + 1,
//                                                   E replaces e
//
// Runs on the thread that owns the map tools.

#include "Routing/Description/RDRouteLink.h"
#include "Routing/Module/RCLink.h"
#include "Routing/Module/RoutePreferences.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/DBTools.h"
#include "DBTools/HelperFunctions.h"

#include "DBReader/MapDBReader.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"
#include "Platform/Math/LocalScale.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zp {

namespace {

// Read mask of the draw record: names with phonemes, points, named and related links, the
// country with its code, flags and strings.
constexpr uint16 kDrawReadMask = 5247;
constexpr double kUnitsPerDegree = 3200000.0;

// The point at percent (0..100) of the link's length on the map tools' local grid, and in
// segment the number of the first point of the piece holding it (the map tools' polyline
// helper, over the points packed as it takes them: x low, y high).
WgsPoint PointAtPercent(const LocalScale& scale, vector<uint64>& packed, const WgsPoint* points,
                        uint32 n, double percent, int32& segment)
{
    if (packed.size() != n) {
        packed.clear();
        for (uint32 i = 0; i < n; ++i)
            if (!packed.push_back(static_cast<uint32>(points[i].x) |
                                  static_cast<uint64>(static_cast<uint32>(points[i].y)) << 32)) {
                // Out of memory: no cut inside the link, its first point stands.
                packed.clear();
                packed.clear_alloc_failed();
                segment = 0;
                return n > 0 ? points[0] : WgsPoint{0, 0};
            }
    }
    uint64 point = 0;
    DBTools::CHelperFunctions::GetPointAtPercentage(point, scale, packed, percent, segment);
    return WgsPoint{static_cast<int32>(static_cast<uint32>(point)),
                    static_cast<int32>(static_cast<uint32>(point >> 32))};
}

} // namespace

void CRDRouteLink::ApplyNames(const DBReader::TLinkAllData& draw, const char* iso3)
{
    struct TRanked
    {
        uint32 priority;
        uint32 index;
    };
    std::vector<TRanked> ranked;
    ranked.reserve(draw.vNames.size());
    // The link country's own shields only: the default country's shield says nothing about the
    // importance of a route number.
    CCountryData country;
    TFixedSizeIso<3> code;
    if (iso3 != nullptr && iso3[0] != 0 && code.SetIsoFromString(iso3)) {
        const shared_ptr<CCountryDataResource> countries = CCountryDataResource::GetInstance();
        if (countries)
            country = countries->GetCountryDataByIso3Code(code);
    }
    for (uint32 i = 0; i < draw.vNames.size(); ++i) {
        const int32 kind = draw.vNames[i].nKind;
        uint32 priority = 255;
        if (kind != 0) {
            priority = static_cast<uint32>(kind) & 0xFFu;
            const CCountryData::Shield shield =
                country.IsValid() ? country.GetShield(kind) : CCountryData::Shield();
            if (shield.IsValid())
                priority = shield.GetRoutePriority() & 0xFFu;
        }
        ranked.push_back(TRanked{priority, i});
    }
    // Equal priorities keep the map's order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TRanked& a, const TRanked& b) { return a.priority < b.priority; });
    m_attributes.m_names.clear();
    for (const TRanked& r : ranked) {
        if (!m_attributes.m_names.push_back(draw.vNames[r.index])) {
            m_attributes.m_names.clear_alloc_failed();
            return;
        }
        m_attributes.m_names.back().nbPriority = static_cast<uint8>(r.priority);
    }
}

void CRDRouteLink::ApplyDefaultSpeed(uint8 drawType)
{
    const uint32 tableSize = sizeof(DBReader::kSpeedLimitForDrawType) / sizeof(DBReader::kSpeedLimitForDrawType[0]);
    System::Assert(drawType < tableSize,
                   "pLinkAllData->nbLinkDrawType < (sizeof(DBReader::kSpeedLimitForDrawType) / "
                   "sizeof(DBReader::kSpeedLimitForDrawType[0]))",
                   "IRDRouteLink::Assign", __FILE__, __LINE__);
    // A draw type past the table has no default speed: the link gets no time.
    m_attributes.m_dSpeed = drawType < tableSize ? DBReader::kSpeedLimitForDrawType[drawType] / 3.6 : 0.0;
    double sum = 0.0;
    for (uint64 i = 0; i + 1 < m_shape.size(); ++i) {
        const ICoordinate& a = *m_shape[i];
        const ICoordinate& b = *m_shape[i + 1];
        double d = 0.0;
        GeoMath::Distance(a.GetLatitude(), a.GetLongitude(), b.GetLatitude(), b.GetLongitude(), d);
        sum += d;
        Vec2<int32> p;
        a.GetIntPosition(p);
        m_envelope.Extend(p);
        b.GetIntPosition(p);
        m_envelope.Extend(p);
    }
    m_envelope.Normalize();
    const double speed = m_attributes.m_dSpeed;
    m_timeDistance.SetShareFlag(true);
    m_timeDistance.Reset();
    m_timeDistance.SetTimeS(speed > 0.0 ? static_cast<uint32>(DoubleToInt64Round(sum / speed)) : 0,
                            0);
    m_timeDistance.SetDistanceM(static_cast<uint32>(DoubleToInt64Round(sum)), 0);
}

bool IRDRouteLink::Assign(CRDRouteLink& link, DBTools::CDBTools* tools, IRDLinkDataCache* cache,
                          int64 linkId, double startPercent, double endPercent,
                          const CRCLink* calculationLink, const IRoutePreferencesData* preferences)
{
    link.Reset();
    if (linkId == -1 || tools == nullptr)
        return false;
    const uint32 low = static_cast<uint32>(static_cast<uint64>(linkId));
    const uint32 high = static_cast<uint32>(static_cast<uint64>(linkId) >> 32);
    const shared_ptr<DBReader::CDBReader>& reader = tools->GetReader();

    // Draw record: the cache's, else one read for this call only (on the heap: it is large; its
    // points come from the reader's buffer pool).
    const DBReader::TLinkAllData* draw = nullptr;
    std::unique_ptr<DBReader::TLinkAllDataEx> ownDraw;
    if (cache != nullptr) {
        if (!cache->Load(low, high))
            return false;
        draw = &cache->GetCurrent();
    } else {
        ownDraw.reset(new DBReader::TLinkAllDataEx(reader));
        if (!ownDraw || !ownDraw->IsBound() ||
            !tools->GetLinkDrawData(low, *ownDraw, high, kDrawReadMask))
            return false;
        draw = ownDraw.get();
    }

    // Route record: length, route flags and elevation samples.
    std::unique_ptr<DBReader::TLinkRoutingDataEx> route(new DBReader::TLinkRoutingDataEx(reader));
    if (!route || !route->IsBound() ||
        !tools->ReadLinkRouteData(*route, static_cast<uint64>(linkId)))
        return false;
    const uint32 lengthM = route->dwLength;
    const uint32 routeFlags = route->dwRouteFlags;
    const uint32 step =
        reader && reader->GetBaseValues() ? reader->GetBaseValues()->m_ProfileStep : 0;

    link.m_nLinkId = linkId;
    link.m_nLinkKind = calculationLink != nullptr ? 0 : 3;
    const bool reversed = calculationLink != nullptr ? calculationLink->GetDirection() != 0
                                                     : startPercent > endPercent;
    link.m_bReversed = reversed;
    // The attributes' text is the link's country code.
    link.m_attributes.m_sText.Set(draw->wszCountryISO3);

    // Cut points.
    const WgsPoint* points = draw->pPoints;
    const uint32 n =
        draw->nNumPoints > 0 && points != nullptr ? static_cast<uint32>(draw->nNumPoints) : 0;
    const LocalScale& scale = tools->GetLocalScale();
    int32 d = reversed ? static_cast<int32>(lengthM) : 0;
    int32 startCut = -1, endCut = -1;
    WgsPoint startPoint{0, 0}, endPoint{0, 0};
    vector<uint64> packed;
    if (!reversed && !(startPercent == 0.0 && endPercent == 100.0)) {
        if (startPercent > 0.0) {
            startPoint = PointAtPercent(scale, packed, points, n, startPercent, startCut);
            d = static_cast<int32>(DoubleToInt64Round(lengthM * startPercent / 100.0));
        }
        if (endPercent < 100.0)
            endPoint = PointAtPercent(scale, packed, points, n, endPercent, endCut);
    } else if (reversed && !(startPercent == 100.0 && endPercent == 0.0)) {
        if (startPercent < 100.0) {
            startPoint = PointAtPercent(scale, packed, points, n, startPercent, startCut);
            d = static_cast<int32>(DoubleToInt64Round(lengthM * startPercent / 100.0));
        }
        if (endPercent > 0.0)
            endPoint = PointAtPercent(scale, packed, points, n, endPercent, endCut);
    }

    const bool wantShape = preferences == nullptr || preferences->GetResultDetails() != 1;

    // Points in travel order.
    bool havePrevious = false;
    WgsPoint previous{0, 0};
    for (uint32 k = 0; k < n; ++k) {
        const int32 i = static_cast<int32>(reversed ? n - 1 - k : k);
        WgsPoint p = points[i];
        if (!reversed) {
            if (startCut >= 0 && i < startCut)
                continue;
            if (endCut >= 0 && i > endCut + 1)
                continue;
            if (startCut >= 0 && i == startCut)
                p = startPoint;
            else if (endCut >= 0 && i == endCut + 1)
                p = endPoint;
        } else {
            if (startCut >= 0 && i > startCut + 1)
                continue;
            if (endCut >= 0 && i < endCut)
                continue;
            if (startCut >= 0 && i == startCut + 1)
                p = startPoint;
            else if (endCut >= 0 && i == endCut)
                p = endPoint;
        }
        if (havePrevious) {
            const int32 step1 =
                ApproxDistance(Vec2<int32>(previous.x, previous.y), Vec2<int32>(p.x, p.y));
            d = reversed ? d - step1 : d + step1;
        }
        havePrevious = true;
        previous = p;
        if (!wantShape) {
            link.m_envelope.Extend(Vec2<int32>(p.x, p.y));
            continue;
        }
        CCoordinate* point = new CCoordinate();
        if (point == nullptr)
            return false;
        point->SetLatitude(p.y / kUnitsPerDegree);
        point->SetLongitude(p.x / kUnitsPerDegree);
        const double altitude =
            CRDRouteLink::AltitudeAt(d, lengthM, route->pElevation, route->unElvSampleCount, step);
        if (altitude != CCoordinate::KNoAltitude)
            point->SetAltitude(altitude);
        if (!link.m_shape.push_back(point)) {
            link.m_shape.clear_alloc_failed();
            delete point;
            return false;
        }
    }

    if (wantShape)
        link.ApplyNames(*draw, reader && draw->wCountry != 255
                                   ? reader->GetAdminCountryIso(static_cast<uint16>(draw->wCountry))
                                   : nullptr);
    link.ApplyDrawData(*draw, routeFlags, reversed);

    if (calculationLink != nullptr) {
        const uint16 restriction = CRDRouteLink::RestrictionWord(
            calculationLink->m_usCode, routeFlags, draw->dwRouteFlags, preferences);
        link.ApplyCalculationLink(*calculationLink, restriction);
    } else {
        link.ApplyDefaultSpeed(draw->nbLinkDrawType);
    }
    return true;
}

} // namespace zp
