#pragma once

// CRDRouteLink: the travelled part of one map link in a route description: shape points in
// travel order, attributes, time and distance, the map link id. Shared by its route element
// through zp::shared_ptr; filled once (by the builder or the deserialiser), then read, except
// that the description's PostProcess rewrites its envelope and its to-element-end record.
//
// Placing a point on the link (MatchAtFraction, MatchCoordinate) writes the calling thread's
// own match-information record, read right after the call through GetMatchInformation.

#include "Routing/Description/RDRouteLinkAttributes.h"
#include "Routing/Description/RDTimeDistance.h"
#include "Routing/Module/RouteWaypoint.h"

#include "Platform/Math/Envelope.h"
#include "Platform/STL/stl_vector.h"

namespace DBTools {
class CDBTools;
}

namespace zp {

class CRCLink;
class CRDRouteLink;
class IRoutePreferencesData;

// The builder's cache of decoded draw records, as the route-link assignment reads it: Load makes
// the link (the two halves of its 64-bit id) the current record, false when it cannot be read.
// Used on the thread that builds the description.
class IRDLinkDataCache
{
public:
    virtual ~IRDLinkDataCache() = default;
    virtual bool Load(uint32 linkLow, uint32 linkHigh) = 0;
    virtual const DBReader::TLinkAllData& GetCurrent() const = 0;
};

class IRDRouteLink : public zpAlloc
{
public:
    // Request bits of the matching operations: which fields of the record to fill.
    enum EMatchRequest : uint32 {
        EMRCoordinate = 0x01,
        EMRDistanceTo = 0x02,
        EMRDistanceAlong = 0x04, // value 2, value 3 and value 6
        EMRHeading = 0x08,
        EMRHeadingBack = 0x10,
        EMRFraction = 0x20,
        EMRSegment = 0x40,
    };

    virtual ~IRDRouteLink() = default;
    virtual const CRDTimeDistance& GetTimeDistance() const = 0;
    virtual const CRDTimeDistance& GetTimeDistanceToElementEnd() const = 0;
    virtual const vector<CCoordinate*>& GetShape() const = 0;
    virtual const IRDRouteLinkAttributes& GetAttributes() const = 0;
    virtual int64 GetLinkId() const = 0;
    virtual uint32 GetExtraTimeS() const = 0;
    virtual uint8 GetPassedSideRoads() const = 0;
    virtual bool IsPlain() const = 0;
    virtual bool IsReversed() const = 0;
    virtual const Envelope<int32>& GetEnvelope() const = 0;
    // The point at fraction 0..1 of the shape's geodesic length. False when none is found.
    virtual bool MatchAtFraction(double fraction, uint32 request) const = 0;
    // The nearest point of the shape to the coordinate; the first of equally near segments
    // wins. False with fewer than two shape points. The map tools are not used.
    virtual bool MatchCoordinate(const ICoordinate& coordinate, const DBTools::CDBTools* tools,
                                 uint32 request) const = 0;
    // The calling thread's record of its last match.
    virtual const IRDMatchInformation& GetMatchInformation() const = 0;
    virtual uint32 GetLinkKind() const = 0;
    virtual void GetAuxValue1(uint32& out) const = 0;
    virtual void GetAuxValue2(uint32& out) const = 0;
    virtual bool GetUserMark() const = 0;
    virtual void SetUserMark(bool mark) = 0;
    // The marked shape-point range; -1 for none.
    virtual int32 GetMarkedStart() const = 0;
    virtual int32 GetMarkedEnd() const = 0;

    // Write access for the description's PostProcess (envelope, to-element-end record).
    virtual CRDTimeDistance& ToElementEndRecord() = 0;
    virtual Envelope<int32>& EnvelopeRecord() = 0;

    // Fills link from the map: the part of map link linkId (tile << 32 | record offset) from
    // startPercent to endPercent of its length in its own point order (start above end: travelled
    // against it), with shape points in travel order carrying altitudes from the link's
    // elevation samples, attributes from the draw and route records, and time and distance from
    // the route-calculation link when given, else from the draw type's default speed over the
    // shape's geodesic length. cache (may be null) supplies the draw record instead of a read;
    // preferences (may be null) with result details 1 ask for time and distance only (no shape,
    // no names; the envelope still covers the kept map points). False, with the link reset or
    // partly filled, for link id -1, no tools, a record that cannot be read or a point that
    // cannot be allocated. The thread that owns tools (and cache).
    static bool Assign(CRDRouteLink& link, DBTools::CDBTools* tools, IRDLinkDataCache* cache,
                       int64 linkId, double startPercent, double endPercent,
                       const CRCLink* calculationLink, const IRoutePreferencesData* preferences);
};

class CRDRouteLink : public IRDRouteLink
{
public:
    // m_nLinkKind values: 0 filled from a route-calculation link, 3 from the map alone, 4 and 5
    // made by the builder, 1 and 2 restored links carrying the aux values, 6 not filled.
    static constexpr uint32 KKindNotFilled = 6;

    CRDRouteLink() { Reset(); }
    ~CRDRouteLink() override { DeleteShape(); }
    CRDRouteLink(const CRDRouteLink&) = delete;
    CRDRouteLink& operator=(const CRDRouteLink&) = delete;

    const CRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const CRDTimeDistance& GetTimeDistanceToElementEnd() const override
    {
        return m_timeDistanceToElementEnd;
    }
    const vector<CCoordinate*>& GetShape() const override { return m_shape; }
    const IRDRouteLinkAttributes& GetAttributes() const override { return m_attributes; }
    int64 GetLinkId() const override { return m_nLinkId; }
    uint32 GetExtraTimeS() const override { return m_nExtraTimeS; }
    uint8 GetPassedSideRoads() const override { return m_nPassedSideRoads; }
    bool IsPlain() const override { return m_bPlain; }
    bool IsReversed() const override { return m_bReversed; }
    const Envelope<int32>& GetEnvelope() const override { return m_envelope; }
    bool MatchAtFraction(double fraction, uint32 request) const override;
    bool MatchCoordinate(const ICoordinate& coordinate, const DBTools::CDBTools* tools,
                         uint32 request) const override;
    const IRDMatchInformation& GetMatchInformation() const override;
    uint32 GetLinkKind() const override { return m_nLinkKind; }
    void GetAuxValue1(uint32& out) const override { out = m_nAuxValue1; }
    void GetAuxValue2(uint32& out) const override { out = m_nAuxValue2; }
    bool GetUserMark() const override { return m_bUserMark; }
    void SetUserMark(bool mark) override { m_bUserMark = mark; }
    int32 GetMarkedStart() const override { return m_nMarkedStart; }
    int32 GetMarkedEnd() const override { return m_nMarkedEnd; }
    CRDTimeDistance& ToElementEndRecord() override { return m_timeDistanceToElementEnd; }
    Envelope<int32>& EnvelopeRecord() override { return m_envelope; }

    // Every member back to its constructed value; the shape points are deleted.
    void Reset();
    // Appends a copy of the coordinate to the shape; false when it cannot be allocated.
    bool AppendShapePoint(const ICoordinate& point);
    // Room for count shape points in one block the link owns (one allocation instead of one per
    // point): the caller pushes pointers to its elements onto m_shape in order, and need not use
    // them all. Null when count is 0, when the link has its block already, or when memory ran out
    // (then the caller makes its points one by one, which m_shape owns as before).
    CCoordinate* NewShapeBlock(uint32 count);
    // The calling thread's record, for the matching operations and for tests.
    static CRDMatchInformation& ThreadMatchInformation();

    // The restriction word of a link travelled by a route-calculation link with code word
    // codeWord: the word itself unless it asks for the map's view (bits 0x7000); then, from the
    // map's route flags (kLRF_ bits) and access word, what the preferences avoid (0x1), open to
    // destination traffic only (0x2), closed (0x4, or 0x8 when closed to pedestrians too), with
    // 0x10 for the run that begins a leg and 0x20 otherwise. Without preferences: 0.
    static uint16 RestrictionWord(uint16 codeWord, uint32 routeFlags, uint32 accessWord,
                                  const IRoutePreferencesData* preferences);
    // The part of the assignment that comes from the route-calculation link: extra time, passed
    // side roads, the manoeuvre and access flags, the restriction word, the speed, and the time
    // and distance booked in the component the restriction word chooses (1 for 0x10, 2 for
    // 0x20, else 0). The link becomes kind 0, reversed as the calculation link runs.
    void ApplyCalculationLink(const CRCLink& link, uint16 restriction);
    // The part of the assignment that comes from the map link's draw record alone: the road
    // class from the draw type, the link properties from its kLDF_ flags and the route flags
    // (kLRF_TOLLWAY), and the speed limit of the travel direction (1..254 km/h; 0 and 255 set
    // none) with the record's time-dependent limits for that direction.
    // Altitude in metres at d metres from the start of a map link of length lengthM whose route
    // data carry count elevation samples stepM metres apart (single precision, linear between
    // the two samples around d; the last cell may be shorter than a step). Without samples:
    // CCoordinate::KNoAltitude; a step of 0 gives the first sample and a cell past the last
    // sample the last one.
    static double AltitudeAt(int32 d, uint32 lengthM, const float* samples, uint32 count,
                             uint32 stepM);
    void ApplyDrawData(const DBReader::TLinkAllData& draw, uint32 routeFlags, bool reversed);
    // The map's names ordered by route priority, smallest first (equal ones in the map's order):
    // 255 for a plain name (kind 0), else the route priority of the link country's own shield of
    // that kind in the process's country data, else the kind's low byte. iso3: the link's
    // country (null or empty: none).
    void ApplyNames(const DBReader::TLinkAllData& draw, const char* iso3);
    // The time and distance of a link without a route-calculation link: the draw type's default
    // speed over the geodesic length of the shape; the envelope grows by the shape.
    void ApplyDefaultSpeed(uint8 drawType);

    // Written directly by the builder, the deserialiser and PostProcess.
    CRDTimeDistance m_timeDistance;
    CRDTimeDistance m_timeDistanceToElementEnd;
    vector<CCoordinate*> m_shape; // owned
    CRDRouteLinkAttributes m_attributes;
    int64 m_nLinkId = -1;
    uint32 m_nExtraTimeS = 0;
    uint8 m_nPassedSideRoads = 0;
    bool m_bUserMark = false;
    bool m_bPlain = true;
    bool m_bReversed = false;
    int32 m_nMarkedStart = -1; // first shape point of the marked range; -1 none
    int32 m_nMarkedEnd = -1;   // last shape point of the marked range; -1 none
    Envelope<int32> m_envelope;
    uint32 m_nLinkKind = KKindNotFilled;
    uint32 m_nAuxValue1 = 0xFFFFFFFFu;
    uint32 m_nAuxValue2 = 0xFF000000u;

private:
    void DeleteShape();

    CCoordinate* m_pShapeBlock = nullptr; // from NewShapeBlock; m_shape's points in it are not
    uint32 m_nShapeBlock = 0;             // deleted one by one
    // Fills the thread's record for the point at distanceAlong on shape segment `segment`.
    void FillMatch(CRDMatchInformation& info, uint32 request, const ICoordinate& point,
                   double distanceTo, double distanceAlong, uint32 segment) const;
};

} // namespace zp
