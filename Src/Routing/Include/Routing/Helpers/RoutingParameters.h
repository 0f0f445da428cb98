#pragma once

// IRoutingParameters: the interface through which the route calculation, the link cost
// evaluators and the path search read penalties and the per-mode parameter records. The records
// are plain data; their readers keep const references for as long as the answering object lives.
// Units: grades in percent, speeds in km/h, lengths in metres, times in seconds, masses in kg.
// Members named after their resource field number (uiValue6, fValue4, ...) are carried for
// readers outside the routing calculation. Implementations are immutable once built, so any
// thread may read them.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {

class IRoutingParameters : public zpAlloc
{
public:
    // Climb detection and categorisation of one travel mode.
    struct TClimbCategParams
    {
        // A section at least uiMinLength long whose rounded grade is at least uiMinGrade gets
        // uiCategory (0 is the hardest).
        struct TCriterion
        {
            uint32 uiMinLength = 0;
            uint32 uiMinGrade = 0;
            uint32 uiCategory = 0;
        };
        deque<TCriterion> arrCriteria;
        uint32 uiWindowLength = 0;
        uint32 uiMinGrade = 0;
        float fValue4 = 0.0f;
    };

    // Caps and margins of the alternative-route search of one travel mode.
    struct TAlternativeLimits
    {
        uint32 uiFirstWindowCap = 0;
        uint32 uiSecondWindowCap = 0;
        uint32 uiExtraCostCap = 0;
        uint32 uiRankTimeMargin = 0;
        uint32 uiRankDistanceMargin = 0;
        uint32 uiValue6 = 0;
    };

    // Percentages that size the alternative windows; one record for all modes.
    struct TAlternativeThresholds
    {
        uint32 uiFirstWindowPercent = 0;
        uint32 uiSecondWindowPercent = 0;
        uint32 uiReductionPercent = 0;
        uint32 uiExtraCostPercent = 0;
    };

    // Largest straight distance between consecutive waypoints; 0 fails every check.
    struct TMaxDistConstraint
    {
        uint32 uiMaxLegDistance = 0;    // when the request's selector is not 1
        uint32 uiMaxLegDistanceAlt = 0; // when it is 1
    };

    struct TCarParams
    {
        uint32 uiSpeed = 0;
        TClimbCategParams climbCateg;
        TAlternativeLimits altLimits;
        TMaxDistConstraint maxDist;
    };

    // Values shared by all bicycle profiles. The three grade vectors run in parallel.
    struct TBikeParams
    {
        float fWalkFactorType22 = 0.0f;
        float fRecommendedFootwayFactor = 0.0f;
        float fWalkFactorStreetClass2 = 0.0f;
        float fOtherStreetClassFactor = 0.0f;
        vector<float> arrGrades;
        vector<float> arrGradeSpeedFactors;
        vector<float> arrGradeHillWeights;
        uint32 uiMaxBikeStreetSpeed = 0;
        TClimbCategParams climbCateg;
        TAlternativeLimits altLimits;
        TMaxDistConstraint maxDist;
        float fBikerWeight = 0.0f;
        float fDragCoefficient = 0.0f;
        uint32 uiMaxSpeed = 0;
        uint32 uiValue21 = 0;
    };

    // One bicycle profile (kinds 0 road, 1 cross, 2 city, 3 mountain). A speed class outside
    // arrSpeedClassFactors rides at uiSpeed; a factor of 0 pushes the bicycle at walking speed.
    struct TBikeProfileParams
    {
        static constexpr uint32 KStreetClassFactors = 5;

        uint32 uiSpeed = 0;
        float fBikeWeight = 0.0f;
        vector<float> arrSpeedClassFactors;
        vector<float> arrRollingResistance;
        uint32 uiValue6 = 0;
        float arrStreetClassFactors[KStreetClassFactors] = {};
    };

    // Electric-bicycle energy model: energy factor (1 - r) / (fEfficiency2 * fEfficiency1).
    struct TEBikeParams
    {
        float fAuxPower = 0.0f;  // W
        float fAuxPower2 = 0.0f; // W
        float fEfficiency1 = 0.0f;
        float fEfficiency2 = 0.0f;
        float fModeReduction = 0.0f;
    };

    struct TPedestrianParams
    {
        uint32 uiSpeed = 0;
        float fType22SpeedFactor = 0.0f;
        float fOtherSpeedFactor = 0.0f;
        vector<float> arrGrades;
        vector<float> arrGradeSpeedFactors;
        TClimbCategParams climbCateg;
        TAlternativeLimits altLimits;
        TMaxDistConstraint maxDist;
        uint32 uiValue9 = 0;
    };

    struct TPTParams
    {
        TMaxDistConstraint maxDist;
    };

    // Routing over a recorded track.
    struct TTrackParams
    {
        uint32 uiSearchDistance = 0;
        uint32 uiHeadingTolerance = 0; // degrees either side
        float fMinMatchRatio = 0.0f;
        bool bValue5 = false;
        uint32 uiSampleSpacing = 0;
        uint32 uiValue4 = 0;
        uint32 uiValue8 = 0;
        uint32 uiValue9 = 0;
        uint32 uiValue10 = 0;
        uint32 uiValue11 = 0;
        uint32 uiTopSpeed = 0;
        uint32 uiMiddleSpeed = 0;
        uint32 uiLowSpeed = 0;
        uint32 uiOffTrackSpeed = 0;
        uint32 uiValue16 = 0;
        uint32 uiValue18 = 0;
        uint32 uiValue19 = 0;
    };

    // Physical constants of the electric-bicycle energy model (SI units).
    struct TEnvironmentParams
    {
        float fGravity = 0.0f;
        float fSeaLevelPressure = 0.0f;
        float fGasConstant = 0.0f;
        float fFrontalArea = 0.0f;
        float fValue5 = 0.0f;
    };

    virtual ~IRoutingParameters() = default;

    // Penalty for entering a restricted link of kind 1, 2 or 4: metres when shortest, else
    // seconds. Any other kind reports an assertion and answers 4294967295.
    virtual uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, uint32 links) const = 0;
    virtual uint32 GetNoThroughTrafficZonePenalty(bool shortest, bool entering) const = 0;
    virtual uint32 GetFerryBoardingTime() const = 0;
    virtual uint32 GetMaxCarSpeed() const = 0;
    virtual float GetSearchLimitFactor() const = 0;
    virtual const TCarParams& GetCarParams() const = 0;
    virtual const TBikeParams& GetBikeParams() const = 0;
    virtual const TEBikeParams& GetEBikeParams() const = 0;
    // Never null: an unknown kind answers a fallback profile.
    virtual const TBikeProfileParams& GetBikeProfileParams(uint32 profile) const = 0;
    virtual const TPedestrianParams& GetPedestrianParams() const = 0;
    virtual const TPTParams& GetPTParams() const = 0;
    virtual const TTrackParams& GetTrackParams() const = 0;
    virtual const TAlternativeThresholds& GetAlternativeThresholds() const = 0;
    virtual const TEnvironmentParams& GetEnvironmentParams() const = 0;
};

} // namespace zp
