#pragma once

// TAGLinkAttributes: the compact attributes of one link that the items of an abstract geometry
// keep and the junction-arm analysis compares. A plain value, copied freely; filled by the
// abstract-geometry builder from the map on the route calculation thread.

#include "DBReader/LinkData.h"

#include "Platform/STL/stl_vector.h"

namespace zp {

struct TAGLinkAttributes
{
    // Restriction bits of m_nRestrictions.
    enum ERestrictions : uint16 {
        ERAvoided = 0x1,          // the route data meets the preferences' avoid mask
        ERDestinationOnly = 0x2,
        ERClosed = 0x4,           // closed to the vehicle
        ERClosedPedestrian = 0x8, // closed to the vehicle and to pedestrians
    };
    static constexpr uint32 KClassNone = 30;
    static constexpr uint8 KLanesUnknown = 255;

    uint32 m_nClass = KClassNone; // road class 0..29, 30 none
    bool m_bLeftHandTraffic = false;
    bool m_bMultiLane = false;
    bool m_bMultiply = false;     // dual carriageway
    bool m_bIntersection = false; // a link inside a junction
    bool m_bInManoeuvre = false;  // opens a manoeuvre descriptor that spans several links
    bool m_bManoeuvre = false;
    bool m_bRoundabout = false;
    bool m_bRamp = false;
    bool m_bServiceRoad = false;
    bool m_bCarpool = false;
    bool m_bOneWay = false;
    bool m_bWrongWay = false; // may not be driven in the travel direction
    bool m_bRestricted = false;
    uint16 m_nRestrictions = 0; // ERestrictions
    bool m_bDestinationOnly = false;
    bool m_bNoIntermediateCount = false;
    bool m_bNoIntermediateCountMap = false;
    bool m_bAllowed = false;
    bool m_bRoundaboutManoeuvre = false;
    uint8 m_nLanes = KLanesUnknown; // lanes in the travel direction
    // Name type (nKind) 0 is a street name, any other a road number.
    vector<DBReader::TLinkName> m_names;
};

} // namespace zp
