#pragma once

// The two middle levels of a route description. CRDSegment: one leg between two waypoints with
// its route elements in travel order (element 0 the departure element, the last the destination
// element). CRDRouteElement: one manoeuvre with its guidance and the route links leading to it,
// and the time-and-distance records navigation reads for the rest of the leg and of the route.
// Shared through zp::shared_ptr by their parent; filled by the builder or the deserialiser,
// derived values written by the description's PostProcess, then read (no lock).

#include "Routing/Description/RDGuidance.h"
#include "Routing/Description/RDPTInformation.h"
#include "Routing/Description/RDRouteLink.h"
#include "Routing/Description/RDTimeDistance.h"
#include "Routing/Module/RouteWaypoint.h"

#include "Platform/Math/Envelope.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

using RDLinkList = deque<shared_ptr<IRDRouteLink>>;

class IRDRouteElement : public zpAlloc
{
public:
    enum EElementType : uint32 { EETRoute = 0, EETRange = 4, EETUnset = 5 };

    virtual ~IRDRouteElement() = default;
    virtual bool HasGuidanceDirection() const = 0;
    virtual const Envelope<int32>& GetEnvelope() const = 0;
    virtual RDLinkList& GetLinks() = 0;
    virtual const RDLinkList& GetLinks() const = 0;
    virtual CRDGuidance& GetGuidance() = 0;
    virtual const CRDGuidance& GetGuidance() const = 0;
    virtual const CRDTimeDistance& GetTimeDistance() const = 0;
    // From the start of the element to the end of its leg, the element included; with
    // afterElement, from the end of the element (derived once and kept until invalidated).
    virtual const CRDTimeDistance& GetToSegmentEnd(bool afterElement) = 0;
    // The same to the end of the route.
    virtual const CRDTimeDistance& GetToRouteEnd(bool afterElement) = 0;
    virtual uint32 GetElementType() const = 0;

    // Write access for the description's PostProcess: the element's own record, its records to
    // the end of the leg and of the route (the after-element caches are dropped with
    // InvalidateCaches) and its envelope.
    virtual CRDTimeDistance& TimeDistanceRecord() = 0;
    virtual CRDTimeDistance& ToSegmentEndRecord() = 0;
    virtual CRDTimeDistance& ToRouteEndRecord() = 0;
    virtual Envelope<int32>& EnvelopeRecord() = 0;
    virtual void InvalidateCaches() = 0;
};

using RDElementList = deque<shared_ptr<IRDRouteElement>>;

class CRDRouteElement : public IRDRouteElement
{
public:
    CRDRouteElement() = default;
    CRDRouteElement(const CRDRouteElement&) = delete;
    CRDRouteElement& operator=(const CRDRouteElement&) = delete;

    bool HasGuidanceDirection() const override { return m_guidance.HasGuidanceDirection(); }
    const Envelope<int32>& GetEnvelope() const override { return m_envelope; }
    RDLinkList& GetLinks() override { return m_links; }
    const RDLinkList& GetLinks() const override { return m_links; }
    CRDGuidance& GetGuidance() override { return m_guidance; }
    const CRDGuidance& GetGuidance() const override { return m_guidance; }
    const CRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const CRDTimeDistance& GetToSegmentEnd(bool afterElement) override;
    const CRDTimeDistance& GetToRouteEnd(bool afterElement) override;
    uint32 GetElementType() const override { return m_nElementType; }
    CRDTimeDistance& TimeDistanceRecord() override { return m_timeDistance; }
    CRDTimeDistance& ToSegmentEndRecord() override { return m_toSegmentEnd; }
    CRDTimeDistance& ToRouteEndRecord() override { return m_toRouteEnd; }
    Envelope<int32>& EnvelopeRecord() override { return m_envelope; }
    // Drops both after-element caches; PostProcess calls it when it rewrites the records, so a
    // cache never keeps the values of an earlier state of the route.
    void InvalidateCaches() override;

    CRDGuidance m_guidance;
    RDLinkList m_links;
    Envelope<int32> m_envelope;
    CRDTimeDistance m_timeDistance;
    CRDTimeDistance m_toSegmentEnd;
    CRDTimeDistance m_afterToSegmentEnd;
    CRDTimeDistance m_toRouteEnd;
    CRDTimeDistance m_afterToRouteEnd;
    uint32 m_nElementType = EETUnset;
};

class IRDSegment : public zpAlloc
{
public:
    // m_nKind: 0 from map links, 1 public-transport line, 2 custom geometry, 4 range, 5 unset.
    enum ESegmentKind : uint32 {
        ESKMap = 0,
        ESKPublicTransport = 1,
        ESKCustom = 2,
        ESKRange = 4,
        ESKUnset = 5,
    };

    virtual ~IRDSegment() = default;
    virtual CRDTimeDistance& GetTimeDistance() = 0;
    virtual shared_ptr<IRouteWaypoint>& GetDeparture() = 0;
    virtual shared_ptr<IRouteWaypoint>& GetDestination() = 0;
    virtual RDElementList& GetElements() = 0;
    virtual const RDElementList& GetElements() const = 0;
    virtual bool HasTollLink() const = 0;
    virtual bool GetSegmentFlag() const = 0;
    virtual CRDPTInformation& GetPTInformation() = 0;
    virtual uint32 GetKind() const = 0;
    virtual Envelope<int32>& GetEnvelope() = 0;
};

using RDSegmentList = deque<shared_ptr<IRDSegment>>;

class CRDSegment : public IRDSegment
{
public:
    CRDSegment() = default;
    CRDSegment(const CRDSegment&) = delete;
    CRDSegment& operator=(const CRDSegment&) = delete;

    CRDTimeDistance& GetTimeDistance() override { return m_timeDistance; }
    shared_ptr<IRouteWaypoint>& GetDeparture() override { return m_departure; }
    shared_ptr<IRouteWaypoint>& GetDestination() override { return m_destination; }
    RDElementList& GetElements() override { return m_elements; }
    const RDElementList& GetElements() const override { return m_elements; }
    bool HasTollLink() const override { return m_bHasTollLink; }
    bool GetSegmentFlag() const override { return m_bSegmentFlag; }
    CRDPTInformation& GetPTInformation() override { return m_ptInformation; }
    uint32 GetKind() const override { return m_nKind; }
    Envelope<int32>& GetEnvelope() override { return m_envelope; }

    CRDTimeDistance m_timeDistance;
    CRDTimeDistance m_timeDistanceB;
    CRDTimeDistance m_timeDistanceC;
    shared_ptr<IRouteWaypoint> m_departure;
    shared_ptr<IRouteWaypoint> m_destination;
    RDElementList m_elements;
    bool m_bHasTollLink = false;
    bool m_bSegmentFlag = true;
    uint32 m_nKind = ESKUnset;
    CRDPTInformation m_ptInformation;
    Envelope<int32> m_envelope;
};

} // namespace zp
