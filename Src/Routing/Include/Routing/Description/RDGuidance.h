#pragma once

// CRDGuidanceDirection: one of the 26 guidance-direction codes of a manoeuvre, with its legacy
// code (the id of its instruction text in the translated-strings resource), turn side and short
// name. CRDGuidance: what is told at a route element's manoeuvre: place, heading, direction, the
// road after it, signposts, the abstract geometry of the junction and public-transport data. Owned by the route element; filled by the
// builder, then read (no lock).

#include "Routing/Description/RDPTInformation.h"
#include "Routing/Description/RDRouteLinkAttributes.h"
#include "Routing/Description/RDSigns.h"
#include "Routing/Guidance/RDAbstractGeometry.h"
#include "Routing/Helpers/RoutingHelpers.h"

#include "Platform/Strings/StringW.h"

namespace zp {

// Text of a translated string by id (the translated-strings resource in the engine, a table in
// tests); null when the id has no text.
class IRDTranslatedTexts
{
public:
    virtual ~IRDTranslatedTexts() = default;
    virtual const wchar16* GetText(uint32 id) const = 0;
};

class IRDGuidanceDirection : public zpAlloc
{
public:
    enum ETurnSide : uint32 { ETSLeft = 0, ETSRight = 1, ETSNone = 2 };

    virtual ~IRDGuidanceDirection() = default;
    virtual uint32 GetDirection() const = 0;
    // Asserts for a code outside 0..25 and gives the empty text's id.
    virtual uint32 GetDirectionLegacy() const = 0;
    virtual uint32 GetTurnSide() const = 0;
    virtual uint32 GetSecondaryCode() const = 0;
    virtual uint32 GetExitNumber() const = 0;
    virtual bool IsDeparture() const = 0;
    virtual bool IsDestination() const = 0;
    virtual bool IsWaypoint() const = 0;
};

class CRDGuidanceDirection : public IRDGuidanceDirection
{
public:
    // 0..25 as the builder chooses them; 22/23 departure (23: the leg starts at an
    // intermediate waypoint), 24/25 destination (24: the leg ends at one).
    enum EDirection : uint32 {
        EDUTurnLeft = 0,
        EDLeftLeft,
        EDSharpLeft,
        EDLeft,
        EDLeftRight,
        EDHalfLeft,
        EDBearLeft,
        EDStraight,
        EDBearRight,
        EDHalfRight,
        EDRight,
        EDRightLeft,
        EDSharpRight,
        EDRightRight,
        EDUTurnRight,
        EDRoundaboutExit,
        EDRoundaboutLeaveLeft,
        EDRoundaboutLeaveRight,
        EDKeepLeft,
        EDKeepRight,
        EDFerry,
        EDCarTrain,
        EDDeparture,
        EDDepartureWaypoint,
        EDDestinationWaypoint,
        EDDestination,
        EDNone,
    };
    static constexpr uint32 KNoTextId = 0xEBAFF84Bu;

    uint32 GetDirection() const override { return m_nDirection; }
    uint32 GetDirectionLegacy() const override;
    uint32 GetTurnSide() const override;
    uint32 GetSecondaryCode() const override { return m_nSecondaryCode; }
    uint32 GetExitNumber() const override { return m_nExitNumber; }
    bool IsDeparture() const override { return m_nDirection == 22 || m_nDirection == 23; }
    bool IsDestination() const override { return m_nDirection == 24 || m_nDirection == 25; }
    bool IsWaypoint() const override { return IsDeparture() || IsDestination(); }

    // For codes 0..25 the short-name text is looked up; for every code the first character of
    // out is then upper-cased and trailing full stops removed (an unknown code leaves out's
    // earlier text to be so treated). An empty result asserts.
    void GetShortName(StringW& out, const IRDTranslatedTexts& texts) const;
    // Id of the short-name text of a code 0..25; KNoTextId otherwise.
    static uint32 GetShortNameId(uint32 code);

    uint32 m_nDirection = EDNone;
    uint32 m_nSecondaryCode = 19;
    uint32 m_nExitNumber = 0;
};

class IRDGuidance : public zpAlloc
{
public:
    virtual ~IRDGuidance() = default;
    virtual bool HasGuidanceDirection() const = 0;
    virtual const ICoordinate& GetPosition() const = 0;
    virtual double GetHeading() const = 0;
    virtual const IRDGuidanceDirection& GetGuidanceDirection() const = 0;
    virtual const IRDRouteLinkAttributes& GetAttributesAfter() const = 0;
    virtual uint32 GetValue() const = 0;
    virtual bool HasSigns() const = 0;
    virtual const IRDSigns& GetSigns() const = 0;
    // Without a source both side flags of the abstract geometry become false. Otherwise *source
    // goes into the flag of the geometry's basic direction (right: the right flag, left: the
    // left flag), else by the direction code (19 right, 18 left; any other changes nothing).
    virtual const IRDAbstractGeometry& SetSideFlags(const bool* source) = 0;
    virtual const IRDPTInformationBase& GetPTInformation() const = 0;
};

class CRDGuidance : public IRDGuidance
{
public:
    // Heading value for "not known".
    static constexpr double KHeadingUnknown = 1000.0;

    CRDGuidance() = default;
    CRDGuidance(const CRDGuidance&) = delete;
    CRDGuidance& operator=(const CRDGuidance&) = delete;

    bool HasGuidanceDirection() const override { return m_direction.m_nDirection != 26; }
    const ICoordinate& GetPosition() const override { return m_position; }
    double GetHeading() const override { return m_dHeading; }
    const IRDGuidanceDirection& GetGuidanceDirection() const override { return m_direction; }
    const IRDRouteLinkAttributes& GetAttributesAfter() const override { return m_attributesAfter; }
    uint32 GetValue() const override { return m_nValue; }
    bool HasSigns() const override { return m_signs.GetSignList().size() != 0; }
    const IRDSigns& GetSigns() const override { return m_signs; }
    const IRDAbstractGeometry& SetSideFlags(const bool* source) override;
    const IRDPTInformationBase& GetPTInformation() const override { return m_ptInformation; }

    // Written directly by the builder, the deserialiser and PostProcess.
    CCoordinate m_position;
    double m_dHeading = 0.0; // degrees of the arriving link; KHeadingUnknown when not known
    CRDGuidanceDirection m_direction;
    uint32 m_nValue = 3;
    CRDRouteLinkAttributes m_attributesAfter;
    CRDSigns m_signs;
    // The junction as the builder saw it, moved in from the route-calculation link.
    CRDAbstractGeometry m_abstractGeometry;
    CRDPTInformationBase m_ptInformation;
};

} // namespace zp
