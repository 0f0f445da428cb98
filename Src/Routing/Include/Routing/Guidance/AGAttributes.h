#pragma once

// The per-link records of the abstract-geometry builder: TAGAttributes (one link as the builder
// sees it: identity, position on the route, headings at both ends, the manoeuvre descriptor that
// starts on it), TAGBLinkInfo (one link seen from a junction: its turn angles) and
// TManoeuvreDescriptor (where a manoeuvre that starts at a junction ends, its angle, the other
// links met on the way). Plain values of one description build on the route calculation thread.

#include "Routing/Guidance/AGLinkAttributes.h"

#include "Platform/STL/stl_vector.h"

namespace zp {

struct TManoeuvreDescriptor;

// Distances of the builder that depend on the transport mode (metres).
struct TAGModeDistances
{
    double closeManoeuvre; // two geometries this close may merge
    double shortFirst;     // a first segment this short is passed over by the heading rule
    double shortSecond;
    double forwardStep;

    static TAGModeDistances For(uint32 transportMode)
    {
        return transportMode == 2 ? TAGModeDistances{150.0, 25.0, 25.0, 15.0}
                                  : TAGModeDistances{15.0, 5.0, 125.0, 5.0};
    }
};

struct TAGAttributes : public TAGLinkAttributes
{
    static constexpr uint64 KInvalidId = ~uint64(0);
    static constexpr int64 KNoRouteIndex = -1;
    static constexpr uint64 KNoPoint = uint64(2147483647u) << 32 | 2147483647u;

    bool IsValid() const { return m_uuid != KInvalidId; }

    uint64 m_uuid = KInvalidId; // tile id high, link offset low
    int64 m_nRouteIndex = KNoRouteIndex;
    // Bearings in degrees (0..360, clockwise from north): leaving the start, arriving at the end.
    double m_dStartHeading = 0.0, m_dEndHeading = 0.0;
    double m_dStartHeading15 = 0.0, m_dEndHeading15 = 0.0;   // towards 15 m along
    double m_dStartHeading50 = 0.0, m_dEndHeading50 = 0.0;   // towards 50 m along
    double m_dStartHeadingExt = 0.0, m_dEndHeadingExt = 0.0; // over the extended polylines
    double m_dNextStartHeading = 0.0; // start heading of the following route link
    double m_dPrevEndHeading = 0.0;   // end heading of the preceding route link
    const TManoeuvreDescriptor* m_pManoeuvreDescriptor = nullptr; // owned by the builder's map
    uint32 m_nLength = 0;  // metres
    bool m_bReversed = false;
    uint64 m_startPoint = KNoPoint; // packed, first in travel direction
    uint64 m_endPoint = KNoPoint;
};

struct TAGBLinkInfo
{
    double m_d0 = 0.0; // turn angle, -180..180, negative left
    double m_d1 = 0.0; // turn angle over the extended headings
    double m_d2 = 0.0; // far angle
    double m_d3 = 0.0; // sort key
    TAGAttributes m_attributes;
    // Roundabout exits only.
    uint8 m_nClock[2] = {255, 255};
};

struct TManoeuvreDescriptor
{
    TAGBLinkInfo outLink; // m_attributes.m_uuid all ones while unknown; m_d2 the angle
    vector<TAGBLinkInfo> m_arms;
    bool m_bOutIsNext = true;
    uint64 m_nEntryIndex = 0;

    void Reset()
    {
        outLink = TAGBLinkInfo();
        m_arms.clear();
        m_bOutIsNext = true;
        m_nEntryIndex = 0;
    }
};

} // namespace zp
