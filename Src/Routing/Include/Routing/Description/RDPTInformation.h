#pragma once

// Public-transport data of a route description: CRDPTInformationBase (per guidance: stop name,
// platform, times), CRDPTInformation (per segment: the line, its agency, times, delays, colours
// and service alerts), CRDPTAlert and CRDPTTranslation (shared through zp::shared_ptr). All texts
// are UTF-8; times are 100-ns ticks since 1601 (0 = none). Plain values, no lock.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/DateTime/Time.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class IRDPTTranslation : public zpAlloc
{
public:
    virtual ~IRDPTTranslation() = default;
    virtual const StringA& GetFirstText() const = 0;
    virtual const StringA& GetSecondText() const = 0;
};

class CRDPTTranslation : public IRDPTTranslation
{
public:
    const StringA& GetFirstText() const override { return m_sFirst; }
    const StringA& GetSecondText() const override { return m_sSecond; }
    StringA m_sFirst;
    StringA m_sSecond;
};

using RDPTTexts = vector<shared_ptr<IRDPTTranslation>>;

class IRDPTAlert : public zpAlloc
{
public:
    virtual ~IRDPTAlert() = default;
    virtual const RDPTTexts& GetFirstTexts() const = 0;
    virtual const RDPTTexts& GetSecondTexts() const = 0;
    virtual const RDPTTexts& GetThirdTexts() const = 0;
};

// Three lists, each the same text in several versions.
class CRDPTAlert : public IRDPTAlert
{
public:
    const RDPTTexts& GetFirstTexts() const override { return m_texts[0]; }
    const RDPTTexts& GetSecondTexts() const override { return m_texts[1]; }
    const RDPTTexts& GetThirdTexts() const override { return m_texts[2]; }
    RDPTTexts m_texts[3];
};

class IRDPTInformationBase : public zpAlloc
{
public:
    virtual ~IRDPTInformationBase() = default;
    virtual const StringA& GetName() const = 0;
    virtual const StringA& GetPlatformCode() const = 0;
    virtual const Time& GetArrivalTime() const = 0;
    virtual const Time& GetDepartureTime() const = 0;
    virtual bool HasWheelchairSupport() const = 0;
};

class CRDPTInformationBase : public IRDPTInformationBase
{
public:
    const StringA& GetName() const override { return m_sName; }
    const StringA& GetPlatformCode() const override { return m_sPlatformCode; }
    const Time& GetArrivalTime() const override { return m_arrivalTime; }
    const Time& GetDepartureTime() const override { return m_departureTime; }
    bool HasWheelchairSupport() const override { return m_bWheelchair; }

    StringA m_sName;
    Time m_arrivalTime;
    Time m_departureTime;
    bool m_bWheelchair = false;
    StringA m_sPlatformCode;
};

class IRDPTInformation : public IRDPTInformationBase
{
public:
    enum ETransitType : uint32 {
        ETTWalk = 0,
        ETTBus,
        ETTUnderground,
        ETTRailway,
        ETTTram,
        ETTWaterTransport,
        ETTOther,
        ETTSharedBike,
        ETTSharedScooter,
        ETTSharedCar,
        ETTUnknown,
    };
    enum ERealtimeStatus : uint32 { ERSDelay = 0, ERSOnTime = 1, ERSNotAvailable = 2 };

    virtual const StringA& GetShortName() const = 0;
    virtual const StringA& GetAgencyName() const = 0;
    virtual const StringA& GetAgencyPhone() const = 0;
    virtual const StringA& GetAgencyUrl() const = 0;
    virtual const StringA& GetAgencyFareUrl() const = 0;
    virtual const StringA& GetLineFrom() const = 0;
    virtual const StringA& GetLineTowards() const = 0;
    virtual const StringA& GetRouteUrl() const = 0;
    virtual uint16 GetArrivalDelay() const = 0;
    virtual uint16 GetDepartureDelay() const = 0;
    virtual bool HasBicycleSupport() const = 0;
    virtual bool StayOnSameTransit() const = 0;
    virtual uint32 GetTransitType() const = 0;
    virtual uint32 GetRealtimeStatus() const = 0;
    virtual uint32 GetLineId() const = 0;
    virtual void GetLineColor(uint32& argb) const = 0;
    virtual void GetLineTextColor(uint32& argb) const = 0;
    virtual const vector<shared_ptr<IRDPTAlert>>& GetAlerts() const = 0;
};

class CRDPTInformation : public IRDPTInformation
{
public:
    CRDPTInformation() { Reset(); }
    CRDPTInformation(const CRDPTInformation&) = delete;
    CRDPTInformation& operator=(const CRDPTInformation&) = delete;

    const StringA& GetName() const override { return m_sName; }
    const StringA& GetPlatformCode() const override { return m_sPlatformCode; }
    const Time& GetArrivalTime() const override { return m_arrivalTime; }
    const Time& GetDepartureTime() const override { return m_departureTime; }
    bool HasWheelchairSupport() const override { return m_bWheelchair; }
    const StringA& GetShortName() const override { return m_sShortName; }
    const StringA& GetAgencyName() const override { return m_sAgencyName; }
    const StringA& GetAgencyPhone() const override { return m_sAgencyPhone; }
    const StringA& GetAgencyUrl() const override { return m_sAgencyUrl; }
    const StringA& GetAgencyFareUrl() const override { return m_sAgencyFareUrl; }
    const StringA& GetLineFrom() const override { return m_sLineFrom; }
    const StringA& GetLineTowards() const override { return m_sLineTowards; }
    const StringA& GetRouteUrl() const override { return m_sRouteUrl; }
    uint16 GetArrivalDelay() const override { return m_usArrivalDelay; }
    uint16 GetDepartureDelay() const override { return m_usDepartureDelay; }
    bool HasBicycleSupport() const override { return m_bBicycle; }
    bool StayOnSameTransit() const override { return m_bStayOnSameTransit; }
    uint32 GetTransitType() const override { return m_nTransitType; }
    uint32 GetRealtimeStatus() const override { return m_nRealtimeStatus; }
    uint32 GetLineId() const override { return m_nLineId; }
    void GetLineColor(uint32& argb) const override { argb = m_uiLineColor; }
    void GetLineTextColor(uint32& argb) const override { argb = m_uiLineTextColor; }
    const vector<shared_ptr<IRDPTAlert>>& GetAlerts() const override { return m_alerts; }

    // Every member back to its construction value; the alerts are released.
    void Reset();

    StringA m_sName;
    StringA m_sShortName;
    StringA m_sPlatformCode;
    StringA m_sAgencyName;
    StringA m_sAgencyPhone;
    StringA m_sAgencyUrl;
    StringA m_sAgencyFareUrl;
    StringA m_sRouteUrl;
    StringA m_sLineFrom;
    StringA m_sLineTowards;
    Time m_arrivalTime;
    uint16 m_usArrivalDelay = 0; // seconds
    Time m_departureTime;
    uint16 m_usDepartureDelay = 0; // seconds
    bool m_bWheelchair = false;
    bool m_bBicycle = false;
    bool m_bStayOnSameTransit = false;
    uint32 m_nTransitType = ETTUnknown;
    uint32 m_nRealtimeStatus = ERSNotAvailable;
    uint32 m_nLineId = 0;
    uint32 m_uiLineColor = 0xFFFFFFFFu;
    uint32 m_uiLineTextColor = 0xFF000000u;
    vector<shared_ptr<IRDPTAlert>> m_alerts;
};

} // namespace zp
