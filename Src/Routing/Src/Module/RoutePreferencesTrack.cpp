// The followed track of the route preferences: dropping the part already passed (TrimTrack) and
// bringing the track transition's derived data back in line afterwards (RealignTrack).

#include "Routing/Module/RoutePreferences.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Math/LocalScale.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

// Bearing of A -> B in degrees clockwise from north, 0 to 360, on integer WGS units.
double SegmentBearing(const Vec2<int32>& a, const Vec2<int32>& b)
{
    if (a.x == b.x)
        return b.y < a.y ? 180.0 : 0.0;
    if (a.y == b.y)
        return b.x > a.x ? 90.0 : 270.0;
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    double bearing = std::atan2(dx, dy) * 57.29577951308232;
    if (bearing < 0.0)
        bearing += 360.0;
    return bearing;
}

// The heading window of the waypoint matching: low and high may lie outside 0..360, so a
// bearing is also tested one turn up and down.
bool InHeadingWindow(double bearing, double low, double high)
{
    return bearing >= low + 360.0 || bearing < high - 360.0 || (bearing >= low && bearing < high);
}

} // namespace

// 1. A heading window of +-tolerance (the track record's second value) about the heading.
// 2. Below the mode's travel speed, with at least two control points, only the points before
//    the second control point are searched (a slow position cannot have passed the first cut);
//    otherwise the whole track.
// 3. The nearest segment whose bearing lies in the window; the search stops at one within the
//    track record's first value (metres). Nothing to remove (index 0) or the position farther
//    than twice that value: false, nothing changed.
// 4.-6. Points and altitudes before the index go, control points shift down by it (the ones
//    passed are dropped, 0 leads again), and the track counts as trimmed.
bool CRoutePreferencesModule::TrimTrack(const Vec2<int32>& position, double heading,
                                        uint32 speedKmh)
{
    const IRoutingParameters* params = m_data.GetRoutingParams();
    TTrackPoints* points = m_data.m_pTrackPoints.get();
    if (!params || !points)
        return false;
    const IRoutingParameters::TTrackParams& track = params->GetTrackParams();

    if (heading <= 0.0)
        heading += 360.0;
    const double tolerance = double(track.uiHeadingTolerance);
    const double low = heading - tolerance;
    const double high = heading + tolerance;

    TTrackControlPoints* controls = m_data.m_pTrackControlPoints.get();
    uint64 count = points->size();
    if (controls && controls->size() >= 2 && speedKmh < m_data.GetModeParams())
        count = std::min<uint64>(count, (*controls)[1]);
    if (count == 0)
        return false;

    const int64 nearEnough = int64(track.uiSearchDistance);
    int64 distance = -1;
    auto filter = [&](const Vec2<int32>& a, const Vec2<int32>& b, const Vec2<int32>& foot,
                      bool& go) {
        if (!InHeadingWindow(SegmentBearing(a, b), low, high))
            return false;
        distance = ApproxDistance(position, foot);
        if (distance <= nearEnough)
            go = false;
        return true;
    };
    uint32 index = 0;
    Geometry2D<int32>::DistanceToPolylineFiltered(points->data(), uint32(count), position, filter,
                                                  &index);
    if (index == 0 || distance < 0 || distance >= 2 * nearEnough)
        return false;

    points->erase(points->begin(), points->begin() + index);
    if (TTrackAltitudes* altitudes = m_data.m_pTrackAltitudes.get())
        altitudes->erase(altitudes->begin(),
                         altitudes->begin() + std::min<uint64>(index, altitudes->size()));
    if (controls) {
        uint32* kept = controls->begin();
        for (uint32 control : *controls) {
            if (control >= index)
                *kept++ = control - index;
        }
        controls->erase(kept, controls->end());
        if (!controls->empty() && controls->front() != 0)
            controls->insert(controls->begin(), 0u);
    }
    m_data.m_bTrackTrimmed = true;
    return true;
}

void CRoutePreferencesModule::RealignTrack()
{
    TTrackControlPoints* controls = m_data.m_pTrackControlPoints.get();
    const uint64 controlCount = controls ? controls->size() : 0;
    const uint64 pointCount = m_data.m_pTrackPoints ? m_data.m_pTrackPoints->size() : 0;

    if (TTrackBreaks* breaks = m_data.m_pTrackBreaks.get()) {
        if (breaks->size() > controlCount)
            breaks->erase(breaks->begin(), breaks->begin() + (breaks->size() - controlCount));
    }

    TTrackLinkGroups* groups = m_data.m_pTrackLinkGroups.get();
    if (!groups)
        return;
    for (vector<TRouteFavLink>& group : *groups) {
        TRouteFavLink* kept = group.begin();
        for (const TRouteFavLink& link : group) {
            if (link.uiTrackPointIndex < pointCount)
                *kept++ = link;
        }
        group.erase(kept, group.end());
    }

    // One group per stretch between consecutive control points.
    const uint64 wanted = controlCount > 0 ? controlCount - 1 : 0;
    bool merged = false;
    while (groups->size() > wanted && groups->size() >= 2) {
        vector<TRouteFavLink>& first = (*groups)[0];
        vector<TRouteFavLink>& second = (*groups)[1];
        if (!first.insert_range(first.end(), second.begin(), second.end())) {
            first.clear_alloc_failed();
            break;
        }
        groups->erase(groups->begin() + 1);
        merged = true;
    }
    if (merged) {
        vector<TRouteFavLink>& first = (*groups)[0];
        std::sort(first.begin(), first.end(), [](const TRouteFavLink& a, const TRouteFavLink& b) {
            return a.ullKey < b.ullKey;
        });
    }
}

} // namespace zp
