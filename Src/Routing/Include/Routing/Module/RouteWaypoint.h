#pragma once

// CRouteWaypoint: one stop of a route request together with the result of matching it to a map
// link; CRDMatchInformation: a read-only record of a point placed on a route link. Waypoints are
// shared through the core's shared_ptr (make_shared<CRouteWaypoint>); they carry no lock and are
// filled on the route calculation thread before the strategies run, after which only the
// strategies and the description's post-processing (kinds) change them, on that thread.

#include "Routing/Helpers/RoutingHelpers.h"

#include "Platform/Strings/StringW.h"

namespace zp {

class IRCLink;

class IRouteWaypoint : public zpAlloc
{
public:
    // Custom flags (a set; GetCustomFlagSet tests a mask).
    enum ECustomFlags : uint32 {
        EFNormalWalk = 1,  // walking part of a public-transport solution
        EFStationWalk = 2, // walk inside a station
        // 4 has no name: on both ends of a leg, the description builder clears the leg's
        // segment flag.
        EFTrackLeg = 8,    // made at the start of a track group
        EFTrackStart = 16, // the track groups take this waypoint's place
        EFTrackEnd = 32,   // the track groups go in front of this waypoint
        EFTrackJoin = 64,  // the track is joined from this waypoint
    };

    // Kinds: 0 route start, 1 start of a later leg, 2 end of a leg that is not the last, 3 route
    // end, 4 not set (the waypoint is invalid).
    static constexpr int32 KKindNotSet = 4;

    virtual ~IRouteWaypoint() = default;

    virtual bool IsValid() const = 0;
    virtual int32 GetRouteID() const = 0;
    virtual const ICoordinate& GetPosition() const = 0;
    virtual void SetPosition(const ICoordinate& position) = 0;
    virtual const ICoordinate& GetMatchedPosition() const = 0;
    virtual void SetMatchedPosition(const ICoordinate& position) = 0;
    virtual const StringW& GetName() const = 0;
    virtual void SetName(const StringW& name) = 0;
    virtual int32 GetUserValue() const = 0;
    virtual void SetUserValue(int32 value) = 0;
    virtual bool GetCustomFlagSet(uint32 mask) const = 0;
    virtual void SetCustomFlags(uint32 mask) = 0;
    virtual void ClearCustomFlags(uint32 mask) = 0;
    virtual int64 GetPresetLinkId() const = 0;
    virtual void SetPresetLinkId(int64 linkId) = 0;
    virtual int64 GetLinkId() const = 0;
    virtual void SetLinkId(int64 linkId) = 0;
    virtual double GetLinkPosition() const = 0;
    virtual void SetLinkPosition(double position) = 0;
    virtual double GetHeading() const = 0;
    virtual void SetHeading(double heading) = 0;
    virtual int32 GetMatchValue() const = 0;
    virtual int32 GetListIndex() const = 0;
    virtual bool GetFlagA() const = 0;
    virtual bool GetFlagB() const = 0;
    virtual void SetFlagB(bool flag) = 0;
    virtual const void* GetSolutionPart() const = 0;
    virtual void SetSolutionPart(const void* part) = 0;
    virtual int32 GetKind() const = 0;
    virtual void SetKind(int32 kind) = 0;
    virtual float GetFloatValue() const = 0;
    virtual void SetFloatValue(float value) = 0;
};

class CRouteWaypoint : public IRouteWaypoint
{
public:
    // The preset link id that marks the two-waypoint many-to-many request: 2^33 - 1.
    static constexpr int64 KManyToManyPreset = 8589934591LL;

    explicit CRouteWaypoint(int32 routeId) : m_nRouteId(routeId) {}
    // Copies every field; the solution part is shared, not cloned.
    CRouteWaypoint(const CRouteWaypoint&) = default;
    CRouteWaypoint& operator=(const CRouteWaypoint&) = default;

    bool IsValid() const override { return m_nKind != KKindNotSet; }
    int32 GetRouteID() const override { return m_nRouteId; }
    const ICoordinate& GetPosition() const override { return m_position; }
    void SetPosition(const ICoordinate& position) override { m_position.Assign(position); }
    const ICoordinate& GetMatchedPosition() const override { return m_matchedPosition; }
    void SetMatchedPosition(const ICoordinate& position) override
    {
        m_matchedPosition.Assign(position);
    }
    const StringW& GetName() const override { return m_sName; }
    void SetName(const StringW& name) override { m_sName = name; }
    int32 GetUserValue() const override { return m_nUserValue; }
    void SetUserValue(int32 value) override { m_nUserValue = value; }
    bool GetCustomFlagSet(uint32 mask) const override { return (m_uiCustomFlags & mask) != 0; }
    void SetCustomFlags(uint32 mask) override { m_uiCustomFlags |= mask; }
    void ClearCustomFlags(uint32 mask) override { m_uiCustomFlags &= ~mask; }
    int64 GetPresetLinkId() const override { return m_nPresetLinkId; }
    void SetPresetLinkId(int64 linkId) override { m_nPresetLinkId = linkId; }
    int64 GetLinkId() const override { return m_nLinkId; }
    void SetLinkId(int64 linkId) override { m_nLinkId = linkId; }
    double GetLinkPosition() const override { return m_dLinkPosition; }
    void SetLinkPosition(double position) override { m_dLinkPosition = position; }
    double GetHeading() const override { return m_dHeading; }
    void SetHeading(double heading) override { m_dHeading = heading; }
    int32 GetMatchValue() const override { return m_nMatchValue; }
    int32 GetListIndex() const override { return m_nListIndex; }
    bool GetFlagA() const override { return m_bFlagA != 0; }
    bool GetFlagB() const override { return m_bFlagB != 0; }
    void SetFlagB(bool flag) override { m_bFlagB = flag ? 1 : 0; }
    const void* GetSolutionPart() const override { return m_pSolutionPart; }
    void SetSolutionPart(const void* part) override { m_pSolutionPart = part; }
    int32 GetKind() const override { return m_nKind; }
    void SetKind(int32 kind) override { m_nKind = kind; }
    float GetFloatValue() const override { return m_fFloatValue; }
    void SetFloatValue(float value) override { m_fFloatValue = value; }

    // Puts the waypoint at the end of a calculated link: link position 0.0 when the link is
    // travelled against its shape order, else 1.0; matched position and position from the
    // coordinate; link id from the link.
    void PlaceAtLinkEnd(const IRCLink& link, const ICoordinate& position);
    // Records a match in the fixed order every matcher uses; the matched position comes from
    // the integer point of the match.
    void SetMatch(int64 linkId, double linkPosition, double heading, int32 matchValue,
                  const Vec2<int32>& matchedPoint);
    // Uses the preset link instead of matching: link id = preset, matched position = position,
    // match value 0.
    void UsePresetLink();

    uint32 GetCustomFlags() const { return m_uiCustomFlags; }
    uint8 GetFlagC() const { return m_bFlagC; }
    // Written by the reader of serialised routes.
    void SetFlagA(bool flag) { m_bFlagA = flag ? 1 : 0; }
    int32 GetTrackGroup() const { return m_nTrackGroup; }

    // Written directly by the matchers, the track transition, the strategies and the
    // abstract-geometry creation (no interface accessor).
    int32 m_nMatchValue = 0;  // side of the link in its shape order: 1 or 2; 0 for a preset
    int32 m_nListIndex = -1;  // position in the matched waypoint list
    uint8 m_bFlagC = 0;       // set on the first waypoint when a left route's links lead in
    int32 m_nTrackGroup = -1; // track group the waypoint stands for; 0 where a track is joined

private:
    int32 m_nRouteId;
    CCoordinate m_position;
    CCoordinate m_matchedPosition;
    StringW m_sName;
    int32 m_nUserValue = -1;
    int64 m_nPresetLinkId = -1;
    uint32 m_uiCustomFlags = 0;
    int32 m_nKind = KKindNotSet;
    int64 m_nLinkId = -1;
    double m_dLinkPosition = 0.0;
    double m_dHeading = -1.0; // degrees; -1.0: no wished direction
    uint8 m_bFlagA = 0;
    uint8 m_bFlagB = 0;
    const void* m_pSolutionPart = nullptr; // not owned
    float m_fFloatValue = 3.4028235e38f;
};

class IRDMatchInformation : public zpAlloc
{
public:
    virtual ~IRDMatchInformation() = default;
    virtual bool IsMatched() const = 0;
    virtual const ICoordinate& GetCoordinate() const = 0;
    virtual double GetValue1() const = 0;
    virtual double GetValue2() const = 0;
    virtual double GetValue3() const = 0;
    virtual double GetValue4() const = 0;
    virtual double GetValue5() const = 0;
    virtual int32 GetIntValue() const = 0;
    virtual double GetValue6() const = 0;
};

// Filled by the route links when they place a point on themselves; read through the interface.
class CRDMatchInformation : public IRDMatchInformation
{
public:
    bool IsMatched() const override { return m_bMatched != 0; }
    const ICoordinate& GetCoordinate() const override { return m_coordinate; }
    double GetValue1() const override { return m_dValues[0]; }
    double GetValue2() const override { return m_dValues[1]; }
    double GetValue3() const override { return m_dValues[2]; }
    double GetValue4() const override { return m_dValues[3]; }
    double GetValue5() const override { return m_dValues[4]; }
    int32 GetIntValue() const override { return m_nIntValue; }
    double GetValue6() const override { return m_dValues[5]; }

    CCoordinate m_coordinate;
    double m_dValues[6] = {};
    int32 m_nIntValue = 0;
    uint32 m_uiRequestBits = 0;
    uint8 m_bMatched = 0;
};

} // namespace zp
