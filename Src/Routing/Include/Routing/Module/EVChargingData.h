#pragma once

// Electric-vehicle charging data: the charging stop that the electric-vehicle strategy writes
// onto a route (CEVChargingStation, owned by the route's charging-stations link), the station
// record that the electric-vehicle helper delivers (IEVHelper::TStation), and the fixed model
// data of the strategy (slope angles and charging curves). Used on the route calculation thread
// of one request; the helper calls its callback synchronously on that thread.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

struct TRCLinkDeque;
class IRouteProgressData;

// The station identifier as the helper gives it (8 bytes, carried unchanged).
using TEVStationIdentifier = uint64;

class IEVChargingStation : public zpAlloc
{
public:
    virtual ~IEVChargingStation() = default;
    virtual const TEVStationIdentifier& GetIdentifier() const = 0;
    // State of charge on arrival, percent of the battery.
    virtual double GetArrivalCharge() const = 0;
    // State of charge when leaving (the level the search chose), percent.
    virtual double GetDepartureCharge() const = 0;
    virtual int32 GetChargingTimeS() const = 0;
    virtual int32 GetStationValue() const = 0;
};

class IEVHelper
{
public:
    // One charging point of a station (12 bytes).
    struct TConnector
    {
        int32 nType = 0;    // one bit 1, 2, 4, ... 4096 of the public connector kinds
        uint32 uiValue = 0; // the helper's own value, carried
        float fPowerKw = 0.0f;
    };

    struct TStation
    {
        TEVStationIdentifier identifier = 0;
        int32 nRouteLinkIndex = 0;   // route link nearest to the station: the stops' order key
        int32 nOffRouteDistance = 0; // metres
        double dTemperature = 0.0;   // air temperature at the station, degrees Celsius
        int32 nValue = 0;            // carried into the charging stop
        vector<TConnector> arrConnectors;
    };

    using TStationCallback = function<void, const TStation&>;

    virtual ~IEVHelper() = default;
    // Delivers each station near the route's links through callback, synchronously. 0 success,
    // -3 cancelled, other values failures (stations delivered before a failure stay delivered).
    virtual int32 GetChargingStations(const TRCLinkDeque& links, uint32 searchDistanceM,
                                      int32 secondsUntilDeparture, const TStationCallback& callback,
                                      IRouteProgressData* progress) = 0;
};

static_assert(sizeof(IEVHelper::TConnector) == 12, "a connector record is 12 bytes");

class CEVChargingStation : public IEVChargingStation
{
public:
    // Identifier and value copied from the delivered station.
    CEVChargingStation(const IEVHelper::TStation& station, double arrivalCharge,
                       double departureCharge, int32 chargingTimeS)
        : m_identifier(station.identifier), m_dArrivalCharge(arrivalCharge),
          m_dDepartureCharge(departureCharge), m_nChargingTimeS(chargingTimeS),
          m_nStationValue(station.nValue)
    {
    }

    const TEVStationIdentifier& GetIdentifier() const override { return m_identifier; }
    double GetArrivalCharge() const override { return m_dArrivalCharge; }
    double GetDepartureCharge() const override { return m_dDepartureCharge; }
    int32 GetChargingTimeS() const override { return m_nChargingTimeS; }
    int32 GetStationValue() const override { return m_nStationValue; }

private:
    TEVStationIdentifier m_identifier;
    double m_dArrivalCharge;
    double m_dDepartureCharge;
    int32 m_nChargingTimeS;
    int32 m_nStationValue;
};

// Fixed model data of the electric-vehicle strategy: angles in radians, charges in percent. A
// charging curve weighs each interval between consecutive charge breakpoints.
namespace EVChargingModel {

constexpr float kFirstSlopeAngle = 0.2617994f;  // 15 degrees
constexpr float kSecondSlopeAngle = 0.5235988f; // 30 degrees
constexpr float kDCChargeBreakpoints[6] = {0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f};
constexpr float kDCIntervalWeights[5] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
constexpr float kACChargeBreakpoints[4] = {0.0f, 10.0f, 90.0f, 100.0f};
constexpr float kACIntervalWeights[3] = {0.8f, 1.0f, 1.2f};

// Connector types up to 16 charge on the AC curve, larger ones on the DC curve.
constexpr bool UsesACCurve(int32 connectorType)
{
    return connectorType <= 16;
}

} // namespace EVChargingModel

} // namespace zp
