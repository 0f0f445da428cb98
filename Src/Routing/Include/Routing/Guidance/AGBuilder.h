#pragma once

// CAGBuilder: the abstract-geometry builder of one calculated route. It reads every link it
// needs from the map into TAGAttributes records (flags, class, names, restrictions, headings at
// both ends over the link and its extended polylines) and turns a junction's manoeuvre
// descriptor into an intersection geometry: the turn angles of an entry seen from the junction's
// in link, the class and restriction transitions, the arm builder, the merge with the previous
// junction and the clock-conflict resolution. Runs on the route calculation thread; one object
// per description build, with its own record buffers.

#include "Routing/Guidance/AGAttributes.h"
#include "Routing/Guidance/RDAbstractGeometry.h"
#include "Routing/Module/RoutePreferences.h"
#include "Routing/Module/RouteStateVector.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_set.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace DBTools {
class CDBTools;
}
namespace DBReader {
struct TLinkCdm;
struct TLinkRoutingData;
class TLinkAllDataEx;
class TLinkRoutingDataEx;
}

namespace zp {

// The attribute record of a route-calculation link as the builder reads it from the map.
class IAGLinkAttributeReader
{
public:
    virtual ~IAGLinkAttributeReader() = default;
    virtual bool GetAGLinkAttributeFromLink(TAGAttributes& out, const CRCLink& link) = 0;
};

// The conditional-restriction evaluator's answers for one link (the path search's evaluator
// made for the request).
class IAGAccessEvaluator
{
public:
    enum EDirection : uint32 { EDBoth = 0, EDFromToOnly = 1, EDToFromOnly = 2 };
    virtual ~IAGAccessEvaluator() = default;
    virtual uint32 GetDirectionRestriction(uint64 linkId, const DBReader::TLinkRoutingData& route) = 0;
    virtual bool IsAccessProhibited(uint64 linkId, const DBReader::TLinkRoutingData& route) = 0;
    virtual bool IsDestinationOnly(uint64 linkId, const DBReader::TLinkRoutingData& route) = 0;
    // Whether a conditional manoeuvre record of a link's route data applies now.
    virtual bool IsConditionalManoeuvreApplying(const DBReader::TLinkCdm& record) = 0;
};

class CAGBuilder : public IAGLinkAttributeReader, public zpAlloc
{
public:
    // Without map: only the junction part (descriptors given by the caller) works.
    // transportMode: 0 car, 1 lorry, 2 pedestrian, 3 bicycle.
    explicit CAGBuilder(uint32 transportMode);
    // Over the map tools for a calculated route. evaluator: the access answers to use (kept by
    // pointer); null makes Run create them for the preferences and the route. route and
    // preferences must outlive the builder.
    CAGBuilder(DBTools::CDBTools* tools, CBaseRoute* route, const IRoutePreferencesData& preferences,
               IAGAccessEvaluator* evaluator, const IRouteProgressData* progress = nullptr,
               IRouteWaypointData* waypoints = nullptr);
    ~CAGBuilder() override;
    CAGBuilder(const CAGBuilder&) = delete;
    CAGBuilder& operator=(const CAGBuilder&) = delete;

    // --- links from the map ---
    // Fills agaLink (m_uuid set, m_nRouteIndex and m_bReversed as known) from the map; with
    // firstPoint the travel direction is taken from it (reversed when it is not the record's
    // first point). False (logged) when a read fails.
    bool GetAGLinkAttribute(TAGAttributes& agaLink, const uint64* firstPoint = nullptr);
    // Identity and direction from the link, then GetAGLinkAttribute; a waypoint link keeps the
    // length the route uses of it.
    bool GetAGLinkAttributeFromLink(TAGAttributes& out, const CRCLink& link) override;
    // Bearing (degrees, 0..360) at one end of a link in travel direction over points (map
    // order, packed: longitude low, latitude high). percent 0: the first segment, or further in
    // when it is short (not with force); else towards the point at that percentage.
    double LinkEndHeading(const vector<uint64>& points, bool atStart, bool reversed,
                          double percent, bool force) const;
    // The descriptor collection's store: descriptors by the id of their entry link.
    bool AddManoeuvreDescriptor(uint64 linkId, const TManoeuvreDescriptor& descriptor);
    void Clear();

    uint16 GetClosedMask() const { return m_nClosedMask; }
    uint16 GetDestinationMask() const { return m_nDestinationMask; }
    uint16 GetAvoidMask() const { return m_nAvoidMask; }

    // The run: the access evaluator (the one given, else one made for the request; false,
    // logged, when none can be made), the descriptor collection, then the geometries. True only
    // when all succeed.
    bool Run();
    // Walks the route-calculation links once and attaches a geometry to every link that ends at
    // a manoeuvre, a waypoint or a class or access boundary.
    bool CreateAbstractGeometry();
    // Fork type of the map's connection from link to next: 0 none, 3, 4, or 5 (only when the
    // distance from the previous manoeuvre is known). True without either link; false (logged)
    // when link's route data does not load.
    bool GetForkType(const CRCLink* link, const CRCLink* next, bool distanceKnown, uint32& type);
    // The geometry of a waypoint link (arriving, or leaving when leaving is set); true and
    // nothing for a link without a waypoint.
    bool CreateWaypointGeometry(CRCLink& link, bool leaving);

    // --- manoeuvre descriptors ---
    static constexpr double KNoAngle = 2147483647.0;
    // The collection pass: one descriptor per junction the route passes, stored under its entry
    // link. False when a map read fails or the calculation is cancelled.
    bool CollectManoeuvreDescriptors();
    // Follows the one other branch beside the route at the end of the route link at position
    // pos; nextLinkId -1 when no route link follows.
    bool ProcessConnectedManoeuvre(double& angle, uint32& distance, uint64 pos, int64 nextLinkId,
                                   TManoeuvreDescriptor& descriptor);
    // Follows the route from the junction at the end of the link at pos for at most distance
    // metres: fills the out link and the arms; pos is left one link before the manoeuvre's end.
    bool ProcessForwardManoeuvre(double& angle, uint32& distance, uint64& pos,
                                 TManoeuvreDescriptor& descriptor);
    // The links connected at the travel end of l (l itself excluded), each read in the direction
    // that leaves the node, with the conditional manoeuvres of l's route data applied (visited:
    // the links walked so far). False when a read fails.
    bool ReadNodeConnections(const TAGAttributes& l, vector<TAGAttributes>& out,
                             const set<uint64>* visited = nullptr);
    // Marks c restricted when an applying conditional manoeuvre among records (of the route
    // data of the link before c) forbids entering c, or entering it towards a link already
    // visited.
    void ApplyConditionalManoeuvres(const DBReader::TLinkCdm* records, uint32 count,
                                    TAGAttributes& c, const set<uint64>* visited);

    // --- roundabouts ---
    // The roundabout geometries where the route enters a roundabout after the link at pos: g
    // (on the entry link, not attached here) and a second one attached to the last roundabout
    // link. insideRoundabout tells whether the place is used as a roundabout; when it is not, g
    // is reset with state 4. False when a map read fails.
    bool CreateRoundaboutGeometry(uint64 pos, CRDAbstractGeometry& g, bool& insideRoundabout);
    // Walks the roundabout from the route link at firstPos, collecting the exits; the distance
    // around it in metres (negative in left-hand traffic), 0 when the place is no usable
    // roundabout (state then 3 or 4) or a read fails.
    double GetAGRoundaboutLinksAndDistance(const TAGAttributes& entry, const TAGAttributes& exit,
                                           vector<TAGBLinkInfo>& exits, uint64 firstPos,
                                           uint32& state);
    // The exits in drawing order.
    static void SortExits(vector<TAGBLinkInfo>& exits);
    // Pairs the two carriageways of one road among the sorted exits, hides what is drawn by a
    // pair; x receives the roundabout's heading offset.
    static void PairExits(vector<TAGBLinkInfo>& exits, double& x);
    // Clock and sixteenth of every exit seen from the entry link in.
    static void ComputeExitClocks(vector<TAGBLinkInfo>& exits, const TAGAttributes& in, double x);
    // Arm items of the exits (roundabout mode); the route link's clock pair, {255, 255} without
    // one. False when memory runs out.
    bool BuildRoundaboutArms(CRDAbstractGeometry& g, const vector<TAGBLinkInfo>& exits,
                             const TAGAttributes& in, const TAGBLinkInfo& out, uint8 pair[2]);

    // --- junction geometries ---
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
    typedef vector<TManoeuvreDescriptor*> TDescriptors;

    void SetMasks(const IRoutePreferencesData& preferences);
    bool ReadRoute(uint64 linkId, const char* operation);
    // The heading at one end of a route-calculation link (percent 0, not forced); false when its
    // record does not load.
    bool NeighbourHeading(const CRCLink& link, bool atStart, double& heading);
    // The single link that continues linkId's record at one end (in its own direction), else 0.
    uint64 SingleContinuation(const DBReader::TLinkRoutingData& route, bool atEnd) const;
    // Joins neighbour's points onto polyline at its map start or end and adds its length.
    bool Extend(vector<uint64>& polyline, uint64 neighbour, bool atMapStart, double& length);
    bool IsCancelled() const { return m_pProgress && m_pProgress->IsCancelled(); }
    // The waypoint of a route-calculation link's waypoint index, else null.
    IRouteWaypoint* WaypointOf(const CRCLink& link) const;
    // The route link at pos read with its route position.
    bool ReadRouteLink(uint64 pos, TAGAttributes& out);

    uint32 m_nTransportMode;
    DBTools::CDBTools* m_pMapTools = nullptr;
    CBaseRoute* m_pRouteBase = nullptr;
    IAGAccessEvaluator* m_pEvaluator = nullptr;
    const IRoutePreferencesData* m_pPreferences = nullptr;
    shared_ptr<IAGAccessEvaluator> m_pOwnEvaluator; // made by Run when none was given
    const IRouteProgressData* m_pProgress = nullptr;
    IRouteWaypointData* m_pWaypoints = nullptr;
    DBReader::TLinkAllDataEx* m_pLinkAllData = nullptr;
    DBReader::TLinkRoutingDataEx* m_pRouteData = nullptr;
    uint16 m_nClosedMask = 0;
    uint16 m_nDestinationMask = 0;
    uint16 m_nAvoidMask = 0;
    bool m_bOptionPairFlag = false;
    map<uint64, TDescriptors> m_descriptors;
    vector<uint64> m_points;         // the link's points, map order
    vector<uint64> m_neighbourPoints;
    vector<uint64> m_startPolyline;  // extended polylines, map order of the link
    vector<uint64> m_endPolyline;
};

} // namespace zp
