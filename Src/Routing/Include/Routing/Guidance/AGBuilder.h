#pragma once

// CAGBuilder: the abstract-geometry builder of one calculated route. This part holds what turns
// a junction's manoeuvre descriptor into an intersection geometry: the turn angles of an entry
// seen from the junction's in link, the class and restriction transitions, the arm builder, the
// merge with the previous junction and the clock-conflict resolution. Runs on the route
// calculation thread; one object per description build.

#include "Routing/Guidance/AGAttributes.h"
#include "Routing/Guidance/RDAbstractGeometry.h"

namespace zp {

class CAGBuilder : public zpAlloc
{
public:
    // transportMode: 0 car, 1 lorry, 2 pedestrian, 3 bicycle.
    explicit CAGBuilder(uint32 transportMode) : m_nTransportMode(transportMode) {}

    // The turn angles d0, d1 and the far angle d2 of entry seen from in (degrees, -180..180,
    // negative left); the key d3 is left as it is.
    static void ComputeTurnAngles(const TAGAttributes& in, TAGBLinkInfo& entry);
    // Ferry-class transition from class a to b: 0 none, 1 ferry to ferry, 2 into 23, 3 out of
    // 23, 4 into 24, 5 out of 24.
    static uint32 GetClassTransition(uint32 a, uint32 b);
    // Restriction transition from bits r to bits s (TAGLinkAttributes::ERestrictions); with
    // entriesOnly every result but 5 and 7 becomes 0.
    static uint32 GetRestrictionTransition(uint16 r, uint16 s, bool entriesOnly);

    // Fills g from current's manoeuvre descriptor: arms, the route item, the analysis marks and
    // the resolved clock conflicts. close in: the junction is close to the previous one; out: its
    // arms were merged with previous's. False without a descriptor or when memory runs out.
    bool GetAGForIntersections(CRDAbstractGeometry& g, const TAGAttributes& previous,
                               const TAGAttributes& current, const TAGAttributes& next,
                               bool& close);
    // One arm item per usable entry of arms (intersection mode). False when memory runs out.
    bool BuildArms(CRDAbstractGeometry& g, const vector<TAGBLinkInfo>& arms,
                   const TAGAttributes& in, const TAGBLinkInfo& out);
    // Moves the route's end clock and the side arms' start clocks so that the route keeps a
    // sector of its own; drops arms that find no room. Always true.
    bool ResolveArmConflicts(CRDAbstractGeometry& g, bool allowEdgeShift);

private:
    uint32 m_nTransportMode;
};

} // namespace zp
