// The built-in routing parameter set: the defaults of every record for car, lorry (the car
// records), bicycle, e-bike and pedestrian, the profile fallback, the constant penalties and the
// shared process-wide instance.

#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Routing/Dijkstra/DefRoutingParams.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zp;
using P = IRoutingParameters;

namespace {

class DefRoutingParamsTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_p = CDefRoutingParams::GetInstance();
        ASSERT_TRUE(m_p);
    }
    void TearDown() override
    {
        m_p.reset();
        zptest::PlatformTest::TearDown();
    }
    shared_ptr<CDefRoutingParams> m_p;
};

std::vector<float> Vec(const vector<float>& v)
{
    return std::vector<float>(v.begin(), v.end());
}

void ExpectClimb(const P::TClimbCategParams& c, float value4)
{
    EXPECT_EQ(c.uiWindowLength, 500u);
    EXPECT_EQ(c.uiMinGrade, 3u);
    EXPECT_EQ(c.fValue4, value4);
    ASSERT_EQ(c.arrCriteria.size(), 15u);
    EXPECT_EQ(c.arrCriteria[0].uiMinLength, 15000u);
    EXPECT_EQ(c.arrCriteria[2].uiMinGrade, 12u);
    EXPECT_EQ(c.arrCriteria[14].uiMinLength, 2000u);
    EXPECT_EQ(c.arrCriteria[14].uiCategory, 4u);
    for (uint64 i = 1; i < c.arrCriteria.size(); ++i)
        EXPECT_LE(c.arrCriteria[i - 1].uiCategory, c.arrCriteria[i].uiCategory);
}

void ExpectLimits(const P::TAlternativeLimits& a, std::vector<uint32> want)
{
    EXPECT_EQ((std::vector<uint32>{a.uiFirstWindowCap, a.uiSecondWindowCap, a.uiExtraCostCap,
                                   a.uiRankTimeMargin, a.uiRankDistanceMargin, a.uiValue6}),
              want);
}

} // namespace

// The lorry modes read the car records, so one car check covers both.
TEST_F(DefRoutingParamsTest, CarAndLorry)
{
    const P::TCarParams& car = m_p->GetCarParams();
    EXPECT_EQ(car.uiSpeed, 70u);
    ExpectClimb(car.climbCateg, 10.0f);
    ExpectLimits(car.altLimits, {10800, 300000, 5400, 300, 5000, 500});
    EXPECT_EQ(car.maxDist.uiMaxLegDistance, 0u);
    EXPECT_EQ(car.maxDist.uiMaxLegDistanceAlt, 0u);
}

TEST_F(DefRoutingParamsTest, Bicycle)
{
    const P::TBikeParams& b = m_p->GetBikeParams();
    EXPECT_EQ((std::vector<float>{b.fWalkFactorType22, b.fRecommendedFootwayFactor,
                                  b.fWalkFactorStreetClass2, b.fOtherStreetClassFactor}),
              (std::vector<float>{0.5f, 0.5f, 1.0f, 0.55f}));
    EXPECT_EQ(Vec(b.arrGrades), (std::vector<float>{-10, -8, -6.5f, -5, -3, -1.5f, 0, 1.5f, 3, 5,
                                                    6.5f, 8, 10, 11.5f, 13, 15}));
    EXPECT_EQ(Vec(b.arrGradeSpeedFactors),
              (std::vector<float>{2.5f, 2.25f, 2, 1.7f, 1.4f, 1.2f, 1, 0.95f, 0.85f, 0.75f, 0.65f,
                                  0.55f, 0.5f, 0.45f, 0.4f, 0.3f}));
    EXPECT_EQ(Vec(b.arrGradeHillWeights),
              (std::vector<float>{1, 0.5f, 0.1f, 0.05f, 0.025f, 0, 0.05f, 0.1f, 0.15f, 0.3f, 0.6f,
                                  1.2f, 2.5f, 5, 7.5f, 10}));
    EXPECT_EQ(b.uiMaxBikeStreetSpeed, 55u);
    ExpectClimb(b.climbCateg, 8.0f);
    ExpectLimits(b.altLimits, {3600, 50000, 2700, 120, 1000, 80});
    EXPECT_EQ(b.maxDist.uiMaxLegDistance, 2147483647u);
    EXPECT_EQ(b.maxDist.uiMaxLegDistanceAlt, 40000u);
    EXPECT_EQ(b.fBikerWeight, 80.0f);
    EXPECT_EQ(b.fDragCoefficient, 1.15f);
    EXPECT_EQ(b.uiMaxSpeed, 15u);
    EXPECT_EQ(b.uiValue21, 10u);
}

TEST_F(DefRoutingParamsTest, BikeProfilesAndCityFallback)
{
    struct Case
    {
        uint32 kind;
        uint32 speed;
        float weight;
        std::vector<float> speedClass;
        uint32 value6;
        std::vector<float> streetClass;
    };
    const Case cases[] = {
        {0, 25, 18.0f, {1, 1, 0.9f, 0.6f, 0, 0, 0, 0}, 400, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {1, 20, 22.0f, {1, 1, 1, 0.8f, 0.7f, 0.5f, 0, 0}, 200, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {2, 19, 25.0f, {1, 1, 1, 0.8f, 0.5f, 0, 0, 0}, 60, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {3, 16, 27.0f, {1, 1, 1, 1, 0.9f, 0.8f, 0.7f, 0}, 120, {0.7f, 0.6f, 0.5f, 0.4f, 1.6f}},
        // Unknown kinds answer the city profile.
        {4, 19, 25.0f, {1, 1, 1, 0.8f, 0.5f, 0, 0, 0}, 60, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
        {4294967295u,
         19,
         25.0f,
         {1, 1, 1, 0.8f, 0.5f, 0, 0, 0},
         60,
         {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
    };
    const std::vector<float> rolling{0.003f,  0.003f,  0.0043f, 0.0043f, 0.0079f,
                                     0.0079f, 0.0117f, 0.0285f, 0.0285f};
    for (const Case& c : cases) {
        const P::TBikeProfileParams& p = m_p->GetBikeProfileParams(c.kind);
        EXPECT_EQ(p.uiSpeed, c.speed) << c.kind;
        EXPECT_EQ(p.fBikeWeight, c.weight) << c.kind;
        EXPECT_EQ(Vec(p.arrSpeedClassFactors), c.speedClass) << c.kind;
        EXPECT_EQ(Vec(p.arrRollingResistance), rolling) << c.kind;
        EXPECT_EQ(p.uiValue6, c.value6) << c.kind;
        EXPECT_EQ(std::vector<float>(p.arrStreetClassFactors, p.arrStreetClassFactors + 5),
                  c.streetClass)
            << c.kind;
    }
    EXPECT_EQ(&m_p->GetBikeProfileParams(7), &m_p->GetBikeProfileParams(2));
}

TEST_F(DefRoutingParamsTest, ElectricBicycle)
{
    const P::TEBikeParams& e = m_p->GetEBikeParams();
    EXPECT_EQ((std::vector<float>{e.fAuxPower, e.fAuxPower2, e.fEfficiency1, e.fEfficiency2,
                                  e.fModeReduction}),
              (std::vector<float>{2.0f, 6.0f, 0.45f, 0.98f, 0.1f}));
    const P::TEnvironmentParams& env = m_p->GetEnvironmentParams();
    EXPECT_EQ((std::vector<float>{env.fGravity, env.fSeaLevelPressure, env.fGasConstant,
                                  env.fFrontalArea, env.fValue5}),
              (std::vector<float>{9.80665f, 101325.0f, 287.058f, 0.55f, 20.0f}));
}

TEST_F(DefRoutingParamsTest, Pedestrian)
{
    const P::TPedestrianParams& w = m_p->GetPedestrianParams();
    EXPECT_EQ(w.uiSpeed, 5u);
    EXPECT_EQ(w.fType22SpeedFactor, 0.5f);
    EXPECT_EQ(w.fOtherSpeedFactor, 0.75f);
    EXPECT_EQ(Vec(w.arrGrades),
              (std::vector<float>{-173, -119, -84, -58, -47, -36, -27, -18, -9, -5,
                                  0,    2,    9,   18,  27,  36,  47,  58,  84, 119}));
    ASSERT_EQ(w.arrGradeSpeedFactors.size(), 20u);
    EXPECT_EQ(w.arrGradeSpeedFactors[0], 0.0034f);
    EXPECT_EQ(w.arrGradeSpeedFactors[9], 1.2f);
    EXPECT_EQ(w.arrGradeSpeedFactors[10], 1.0f);
    EXPECT_EQ(w.arrGradeSpeedFactors[19], 0.0156f);
    ExpectClimb(w.climbCateg, 5.0f);
    ExpectLimits(w.altLimits, {1800, 15000, 1200, 120, 500, 50});
    EXPECT_EQ(w.maxDist.uiMaxLegDistance, 2147483647u);
    EXPECT_EQ(w.maxDist.uiMaxLegDistanceAlt, 20000u);
    EXPECT_EQ(w.uiValue9, 10u);
}

TEST_F(DefRoutingParamsTest, TrackTransitAndThresholds)
{
    const P::TTrackParams& t = m_p->GetTrackParams();
    EXPECT_EQ(
        (std::vector<uint32>{t.uiSearchDistance, t.uiHeadingTolerance, t.uiSampleSpacing,
                             t.uiValue4, t.uiValue8, t.uiValue9, t.uiValue10, t.uiValue11,
                             t.uiTopSpeed, t.uiMiddleSpeed, t.uiLowSpeed, t.uiOffTrackSpeed,
                             t.uiValue16, t.uiValue18, t.uiValue19}),
        (std::vector<uint32>{20, 45, 25, 25, 2100, 20, 60, 2000, 160, 60, 30, 1, 100, 40, 50}));
    EXPECT_EQ(t.fMinMatchRatio, 0.5f);
    EXPECT_FALSE(t.bValue5);
    EXPECT_EQ(m_p->GetPTParams().maxDist.uiMaxLegDistance, 0u);
    EXPECT_EQ(m_p->GetPTParams().maxDist.uiMaxLegDistanceAlt, 0u);
    const P::TAlternativeThresholds& a = m_p->GetAlternativeThresholds();
    EXPECT_EQ((std::vector<uint32>{a.uiFirstWindowPercent, a.uiSecondWindowPercent,
                                   a.uiReductionPercent, a.uiExtraCostPercent}),
              (std::vector<uint32>{25, 30, 70, 25}));
}

TEST_F(DefRoutingParamsTest, PenaltiesAndConstants)
{
    struct Case
    {
        bool shortest;
        uint32 links;
        uint32 want;
    };
    const Case cases[] = {{true, 1, 20000}, {false, 1, 2700},  {true, 2, 15000},
                          {false, 2, 1800}, {true, 4, 100000}, {false, 4, 7200}};
    for (const Case& c : cases)
        EXPECT_EQ(m_p->GetPenaltyForEnteringRestrictedLinks(c.shortest, c.links), c.want)
            << c.links;
    zptest::ClearCapture();
    EXPECT_EQ(m_p->GetPenaltyForEnteringRestrictedLinks(true, 3), 4294967295u);
    EXPECT_EQ(zptest::LinesWith("CDefRoutingParams::GetPenaltyForEnteringRestrictedLinks").size(),
              1u);
    EXPECT_EQ(m_p->GetNoThroughTrafficZonePenalty(true, true), 800u);
    EXPECT_EQ(m_p->GetNoThroughTrafficZonePenalty(false, true), 50u);
    EXPECT_EQ(m_p->GetNoThroughTrafficZonePenalty(true, false), 200u);
    EXPECT_EQ(m_p->GetNoThroughTrafficZonePenalty(false, false), 20u);
    EXPECT_EQ(m_p->GetFerryBoardingTime(), 900u);
    EXPECT_EQ(m_p->GetMaxCarSpeed(), 120u);
    EXPECT_EQ(m_p->GetSearchLimitFactor(), 2.0f);
}

TEST_F(DefRoutingParamsTest, InstanceIsSharedAndRecreatedAfterLastRelease)
{
    shared_ptr<CDefRoutingParams> second = CDefRoutingParams::GetInstance();
    EXPECT_EQ(second.get(), m_p.get());
    second.reset();
    m_p.reset();
    m_p = CDefRoutingParams::GetInstance();
    ASSERT_TRUE(m_p);
    EXPECT_EQ(m_p->GetCarParams().uiSpeed, 70u);
}
