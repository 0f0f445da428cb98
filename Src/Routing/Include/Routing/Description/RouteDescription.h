#pragma once

// CRouteDescription: the model of one calculated route, read by everything after the
// calculation (strategies, route object, serialisation, navigation, presentation): segments
// (legs) -> route elements (manoeuvres) -> route links, with the route's totals, envelope,
// departure time and terrain profile. Element 0 of every segment is its departure element and
// the last its destination element; every segment holds at least two elements and its element 1
// and last element at least one link (the builder and the deserialiser guarantee it).
//
// Threads: filled by one writer (the builder or the deserialiser on the route calculation
// thread), finished with PostProcess, then read by other threads without locks; Erase and
// AppendDescription run only on the thread that owns the route being rebuilt. Children are
// shared through zp::shared_ptr, whose counts change atomically.

#include "Routing/Description/RDSegment.h"
#include "Routing/Description/TerrainProfile.h"
#include "Routing/Module/RouteIterators.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/DateTime/Time.h"
#include "Platform/Math/Envelope.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace DBTools {
class CDBTools;
}

namespace zp {

class IRouteWaypointData;

class IRouteDescription : public zpAlloc
{
public:
    virtual ~IRouteDescription() = default;
    // At least one segment.
    virtual bool HasSegments() const = 0;
    virtual const IRDTimeDistance& GetTimeDistance() const = 0;
    virtual const StringA& GetText() const = 0;
    virtual int64 GetIdentifier() const = 0;
    virtual uint32 GetMapDataCode() const = 0;
    virtual RDSegmentList& GetSegments() = 0;
    virtual bool HasTollLink() const = 0;
    virtual const Envelope<int32>& GetEnvelope() const = 0;
    virtual uint32 GetMaxLinkPoints() const = 0;
    // The item at a valid index inside the lists, else the description's empty item.
    virtual IRDRouteElement& GetRouteElement(const IRTIndex& index) = 0;
    virtual IRDRouteLink& GetRouteLink(const IRTIndex& index) = 0;
    // Removes the start of the route up to and including the link at position.
    virtual bool Erase(const IRTIndex& position, const DBTools::CDBTools* tools) = 0;
    virtual IRDIterRL BeginRL(uint32 bound) = 0;
    virtual IRDIterRL EndRL(uint32 bound) = 0;
    virtual IRDRevIterRL RBeginRL(uint32 bound) = 0;
    virtual IRDRevIterRL REndRL(uint32 bound) = 0;
    virtual IRDIterRL AtRL(const IRTIndex& index, uint32 bound) = 0;
    virtual IRDIterRE BeginRE(uint32 bound) = 0;
    virtual IRDIterRE EndRE(uint32 bound) = 0;
    virtual IRDRevIterRE RBeginRE(uint32 bound) = 0;
    virtual IRDRevIterRE REndRE(uint32 bound) = 0;
    virtual IRDIterRE AtRE(const IRTIndex& index, uint32 bound) = 0;
    // Extended link cursors; GetLinkIterator does no range check (steps from a position outside
    // the lists are refused).
    virtual RDIterator GetLinkIterator(uint32 segment, uint32 element, uint32 link) = 0;
    virtual RDIterator GetSegmentEndIterator(uint32 segment) = 0;
    virtual RDIterator SegmentEnd(uint32 segment) = 0;
    virtual RDIterator SegmentBegin(uint32 segment) = 0;
    // Link steps between two positions, taken in order; 0 when either is the route end.
    virtual uint32 CountLinksBetween(const IRTIndex& a, const IRTIndex& b) = 0;
    // Link steps from the first link of the route to its end.
    virtual uint32 CountLinks() = 0;
    // The shape points marked by the links' marked ranges around the element at position.
    virtual bool GetMarkedShape(const IRTIndex& position, vector<const ICoordinate*>& points) = 0;
    virtual ITerrainProfile* GetTerrainProfile() const = 0;
};

class CRouteDescription : public IRouteDescription
{
public:
    static constexpr uint32 KMapDataCodeUnset = 15;

    CRouteDescription();
    ~CRouteDescription() override;
    CRouteDescription(const CRouteDescription&) = delete;
    CRouteDescription& operator=(const CRouteDescription&) = delete;

    bool HasSegments() const override { return m_segments.size() != 0; }
    const IRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const StringA& GetText() const override { return m_sText; }
    int64 GetIdentifier() const override { return m_nIdentifier; }
    uint32 GetMapDataCode() const override { return m_nMapDataCode; }
    RDSegmentList& GetSegments() override { return m_segments; }
    bool HasTollLink() const override { return m_bHasTollLink; }
    const Envelope<int32>& GetEnvelope() const override { return m_envelope; }
    uint32 GetMaxLinkPoints() const override { return m_nMaxLinkPoints; }
    IRDRouteElement& GetRouteElement(const IRTIndex& index) override;
    IRDRouteLink& GetRouteLink(const IRTIndex& index) override;
    bool Erase(const IRTIndex& position, const DBTools::CDBTools* tools) override;
    IRDIterRL BeginRL(uint32 bound) override;
    IRDIterRL EndRL(uint32 bound) override;
    IRDRevIterRL RBeginRL(uint32 bound) override;
    IRDRevIterRL REndRL(uint32 bound) override;
    IRDIterRL AtRL(const IRTIndex& index, uint32 bound) override;
    IRDIterRE BeginRE(uint32 bound) override;
    IRDIterRE EndRE(uint32 bound) override;
    IRDRevIterRE RBeginRE(uint32 bound) override;
    IRDRevIterRE REndRE(uint32 bound) override;
    IRDIterRE AtRE(const IRTIndex& index, uint32 bound) override;
    RDIterator GetLinkIterator(uint32 segment, uint32 element, uint32 link) override;
    RDIterator GetSegmentEndIterator(uint32 segment) override;
    RDIterator SegmentEnd(uint32 segment) override;
    RDIterator SegmentBegin(uint32 segment) override;
    uint32 CountLinksBetween(const IRTIndex& a, const IRTIndex& b) override;
    uint32 CountLinks() override;
    bool GetMarkedShape(const IRTIndex& position, vector<const ICoordinate*>& points) override;
    ITerrainProfile* GetTerrainProfile() const override { return m_pTerrainProfile; }

    // Recomputes every derived value (envelopes, waypoint kinds, join headings, sums, schedule
    // of public-transport routes). Never fails.
    bool PostProcess();
    // Joins other onto the end of this description: as new segments, or continuing the last
    // segment with other's first. The waypoint list then gives every segment its waypoints.
    // The caller runs PostProcess afterwards.
    bool AppendDescription(IRouteDescription& other, IRouteWaypointData& waypoints,
                           bool asNewSegments);
    // Takes ownership of a profile (the previous one is deleted).
    void SetTerrainProfile(CTerrainProfile* profile);
    CTerrainProfile* GetTerrainProfileImpl() { return m_pTerrainProfile; }

    IRDRouteLink& GetEmptyLink() { return m_emptyLink; }
    IRDRouteElement& GetEmptyElement() { return m_emptyElement; }

    // Written directly by the builder and the deserialiser.
    StringA m_sText;
    uint32 m_nMapDataCode = KMapDataCodeUnset;
    int64 m_nIdentifier = -1;
    RDSegmentList m_segments;
    bool m_bHasTollLink = false;
    Envelope<int32> m_envelope;
    CRDTimeDistance m_timeDistance;
    uint32 m_nMaxLinkPoints = 0;
    Time m_departureTime; // departure of a public-transport route; 0 for none
    CRDRouteLink m_emptyLink;
    CRDRouteElement m_emptyElement;
    CTerrainProfile* m_pTerrainProfile = nullptr; // owned
    CRDTimeDistance m_timeDistanceAux;

private:
    void ComputeEnvelopes();
    void JoinHeadings();
    bool JoinsPlain();
};

} // namespace zp
