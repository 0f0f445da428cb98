#pragma once

// CRDRouteLinkAttributes: what a route description knows about the road of one route link (or
// of the road after a manoeuvre): road class, names and text, travel speed, speed limit (plain or
// by time of day and day of week), restriction word and link properties. Plain value owned by
// its link or guidance; no lock (written while the description is built, read afterwards).

#include "DBReader/LinkData.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/DateTime/Time.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

// One time-dependent speed limit. Word 0: bits 0-7 day mask (bit k = day of week k + 1, 0 =
// every day), bits 8-18 start minute, bits 19-29 end minute; then the limit in cm/s.
struct TSpeedLimitInterval
{
    uint32 uiWord = 0;
    uint16 usSpeedCmps = 0;

    uint32 GetDayMask() const { return uiWord & 0xFFu; }
    uint32 GetStart() const { return (uiWord >> 8) & 0x7FFu; }
    uint32 GetEnd() const { return (uiWord >> 19) & 0x7FFu; }
    static TSpeedLimitInterval Make(uint32 dayMask, uint32 start, uint32 end, uint16 speedCmps);
};

// The map's 8-byte input entry: km/h, direction mask (1 forward, 2 backward), day mask, unused,
// start minute, end minute.
struct TSpeedLimitInput
{
    uint8 ucSpeedKmh = 0;
    uint8 ucDirection = 0;
    uint8 ucDayMask = 0;
    uint8 ucUnused = 0;
    uint16 usStart = 0;
    uint16 usEnd = 0;
};
static_assert(sizeof(TSpeedLimitInput) == 8, "the map's speed-limit entries are 8 bytes");

class IRDRouteLinkAttributes
{
public:
    // Restriction word bits: 0x1 avoided property, 0x2 destination traffic only, 0x4 closed to
    // the mode, 0x8 closed to the mode and to pedestrians; 0x10 / 0x20 choose time-and-distance
    // component 1 / 2.
    enum ERestriction : uint16 {
        ERAvoided = 0x1,
        ERDestinationOnly = 0x2,
        ERClosed = 0x4,
        ERClosedPedestrian = 0x8,
        ERLegStart = 0x10,
        ERFurther = 0x20,
    };

    virtual ~IRDRouteLinkAttributes() = default;
    virtual uint32 GetClass() const = 0;
    virtual const vector<DBReader::TLinkName>& GetNames() const = 0;
    virtual const char* GetText() const = 0;
    virtual uint32 GetState() const = 0;
    virtual bool IsMultiply() const = 0;
    virtual bool IsMultiLane() const = 0;
    virtual bool IsRamp() const = 0;
    virtual bool IsTunnel() const = 0;
    virtual bool IsBridge() const = 0;
    virtual bool IsTollway() const = 0;
    virtual bool IsOneWay() const = 0;
    virtual bool IsRoundabout() const = 0;
    virtual bool IsManoeuvre() const = 0;
    virtual bool IsInsideManoeuvre() const = 0;
    virtual bool IsAccessRestricted() const = 0;
    virtual bool HasRestriction(uint16 mask) const = 0;
    virtual bool HasDirectionWord() const = 0;
    virtual double GetSpeed() const = 0;
    // m/s, -1.0 for none; a time of year 0 asks for the plain (fallback) limit.
    virtual double GetSpeedLimit(const Time::TSystemTime& time) const = 0;
    virtual uint32 GetMapDrawTypeFromClass() const = 0;
    virtual uint32 GetRouteDataValue() const = 0;
};

class CRDRouteLinkAttributes : public IRDRouteLinkAttributes
{
public:
    static constexpr uint32 KClassUnset = 30;
    // Flag byte 1, bit 0 first.
    enum EFlags1 : uint8 {
        EF1Multiply = 0x01,
        EF1MultiLane = 0x02,
        EF1Ramp = 0x04,
        EF1Tunnel = 0x08,
        EF1Bridge = 0x10,
        EF1Tollway = 0x20,
        EF1OneWay = 0x40,
        EF1Roundabout = 0x80,
    };
    // Flag byte 2; EF2Intervals marks the interval list as the speed-limit member.
    enum EFlags2 : uint8 {
        EF2Manoeuvre = 0x01,
        EF2InsideManoeuvre = 0x02,
        EF2AccessRestricted = 0x04,
        EF2DirectionWord = 0x08,
        EF2Intervals = 0x10,
    };

    CRDRouteLinkAttributes() { Reset(); }
    ~CRDRouteLinkAttributes() override;
    CRDRouteLinkAttributes(const CRDRouteLinkAttributes&) = delete;
    CRDRouteLinkAttributes& operator=(const CRDRouteLinkAttributes&) = delete;

    uint32 GetClass() const override { return m_nClass; }
    const vector<DBReader::TLinkName>& GetNames() const override { return m_names; }
    const char* GetText() const override { return m_sText.GetPtr(); }
    uint32 GetState() const override { return m_nState; }
    bool IsMultiply() const override { return (m_ucFlags1 & EF1Multiply) != 0; }
    bool IsMultiLane() const override { return (m_ucFlags1 & EF1MultiLane) != 0; }
    bool IsRamp() const override { return (m_ucFlags1 & EF1Ramp) != 0; }
    bool IsTunnel() const override { return (m_ucFlags1 & EF1Tunnel) != 0; }
    bool IsBridge() const override { return (m_ucFlags1 & EF1Bridge) != 0; }
    bool IsTollway() const override { return (m_ucFlags1 & EF1Tollway) != 0; }
    bool IsOneWay() const override { return (m_ucFlags1 & EF1OneWay) != 0; }
    bool IsRoundabout() const override { return (m_ucFlags1 & EF1Roundabout) != 0; }
    bool IsManoeuvre() const override { return (m_ucFlags2 & EF2Manoeuvre) != 0; }
    bool IsInsideManoeuvre() const override { return (m_ucFlags2 & EF2InsideManoeuvre) != 0; }
    bool IsAccessRestricted() const override { return (m_ucFlags2 & EF2AccessRestricted) != 0; }
    bool HasRestriction(uint16 mask) const override { return (m_usRestriction & mask) != 0; }
    bool HasDirectionWord() const override { return (m_ucFlags2 & EF2DirectionWord) != 0; }
    double GetSpeed() const override { return m_dSpeed; }
    double GetSpeedLimit(const Time::TSystemTime& time) const override;
    // Asserts and gives 5 for a class outside 0..29.
    uint32 GetMapDrawTypeFromClass() const override;
    uint32 GetRouteDataValue() const override { return m_nRouteDataValue; }

    void Reset();
    // Draw types 0..27, 100 and 101; any other keeps the class and asserts.
    void SetClassFromLegacy(uint8 drawType);
    // With no intervals: a plain limit. Otherwise a fallback entry (every day, 0..1440, speed)
    // followed by one entry per input interval in order. Speeds in m/s.
    void SetSpeedLimit(double speedMps, const TSpeedLimitInput* intervals, uint32 count);
    // Copies another object through its interface for the road after a manoeuvre: the
    // restriction word keeps only 0x2, 0x4 and 0x8, the speed limit becomes the other's plain
    // or fallback limit, the route data value is not copied.
    void AssignFrom(const IRDRouteLinkAttributes& other);

    // The interval list while one is installed, else null.
    const vector<TSpeedLimitInterval>* GetSpeedLimitIntervals() const
    {
        return (m_ucFlags2 & EF2Intervals) ? m_pIntervals : nullptr;
    }

    // Written directly by the route-link assignment and the builders.
    double m_dSpeed = 0.0;
    vector<DBReader::TLinkName> m_names;
    StringA m_sText;
    uint16 m_usRestriction = 0;
    uint32 m_nClass = KClassUnset;
    uint32 m_nState = 2;
    uint32 m_nRouteDataValue = 255;
    uint8 m_ucFlags1 = 0;
    uint8 m_ucFlags2 = 0;

private:
    void FreeIntervals();

    // Plain limit in m/s (-1.0 none), or, while EF2Intervals is set, the owned interval list.
    double m_dSpeedLimit = -1.0;
    vector<TSpeedLimitInterval>* m_pIntervals = nullptr;
};

} // namespace zp
