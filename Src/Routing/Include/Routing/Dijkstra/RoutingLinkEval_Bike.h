#pragma once

// The bicycle evaluators. CBikeRoutingLinkEval prices links by riding time (1/16 s) from the
// chosen profile's speed per speed class, the link's bike-street class and its slope;
// CElectricBikeRoutingLinkEval prices them by the battery energy spent (1/500 Wh) from rolling
// resistance, climbing and air drag. A link closed to bicycles is ridden at walking speed (the
// bicycle is pushed); refusing it is the search's business.

#include "Routing/Dijkstra/RoutingLinkEval.h"

namespace zp {

class CBikeRoutingLinkEval : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEvalWithElevation>
{
public:
    // Bike-street class (0-4) and footway-like flag per draw type.
    struct TBikeStreet
    {
        int32 nClass;
        uint8 ucFootwayLike;
    };
    static const TBikeStreet _BikeStreets[30];

    float GetLinkBaseSpeed(const TRutInfo& link, bool forward) override;
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetWaypointLinkTransitionCost(bool searchDirection, const TWaypointLink& entry,
                                         bool previousIsFerry, bool linkIsFerry) const override;
    uint32 GetNoThroughTrafficPenalty(bool entering) override;
    uint32 GetCostQuantum() const override { return 4800; }
    uint32 GetDistanceCost(uint32 metres) const override;
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;
    int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) override;
    float GetLinkCostSpeedF(const TRutInfo& link, bool forward) override;

protected:
    float WalkingSpeed() const { return m_pWalking ? static_cast<float>(m_pWalking->uiSpeed) : 0.0f; }
    // The profile's speed of the link's speed class (the walking speed when 0).
    float ClassSpeed(const TRutInfo& link) const;

    const IRoutingParameters::TPedestrianParams* m_pWalking = nullptr;
    const IRoutingParameters::TBikeParams* m_pBike = nullptr;
    const IRoutingParameters::TBikeProfileParams* m_pProfile = nullptr;
    vector<float> m_arrSpeedTable; // km/h per speed class
    double m_dMaxSpeed = 0.0;      // m/s, the A* estimate's speed
};

// The physical model of an electric bicycle (SI units).
struct TEBikeEnergyModel : public zpAlloc
{
    float fDragArea = 0.0f;
    float fWeight = 0.0f; // newton
    vector<float> arrRollingForces; // newton per speed class
    float fConstantPower = 0.0f;    // watt
    float fEnergyFactor = 0.0f;
    float fSeaLevelPressure = 0.0f; // pascal
    float arrTemperatures[2] = {20.0f, 20.0f}; // degrees C: [0] destination, [1] start
    float arrGasTerms[2] = {0.0f, 0.0f};
    float fCachedPressure = 0.0f;
    float fCachedAltitude = -1000.0f; // nothing cached
};

class CElectricBikeRoutingLinkEval : public CBikeRoutingLinkEval
{
public:
    float GetLinkBaseSpeed(const TRutInfo& link, bool forward) override;
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetNoThroughTrafficPenalty(bool entering) override;
    uint32 GetCostQuantum() const override;
    uint32 GetDistanceCost(uint32 metres) const override;
    uint32 ConvertCost(uint32 value, bool toCost) const override;
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;
    float GetLinkCostSpeedF(const TRutInfo& link, bool forward) override;

    const TEBikeEnergyModel* GetModel() const { return m_pModel.get(); }

private:
    // Watt-hours over lengthMetres at speedKmh; elevations may be null (no samples). Updates
    // the pressure cache.
    double Energy(uint8 drawType, int32 speedClass, uint32 lengthMetres, const float* elevations,
                  uint32 sampleCount, bool forward, float speedKmh, uint32 searchIndex);
    bool BuildModel(const IRouteWaypoint* start, const IRouteWaypoint* destination,
                    const IRoutePreferencesData& prefs);

    // What the no-through-traffic penalty needs of the link priced last (kept by value: the
    // search reuses its record).
    struct TLastLink
    {
        bool bValid = false;
        uint8 ucDrawType = 0;
        int32 nSpeedClass = -1;
        float fSpeed = 0.0f;
    };

    shared_ptr<TEBikeEnergyModel> m_pModel;
    TLastLink m_LastLink;
    uint8 m_ucLastDirection = 1;
    uint8 m_ucLastSearchIndex = 0;
    float m_fModelSpeed = 0.0f;
};

} // namespace zp
