// The loaded routing parameter store: construction values, seeding from the built-in set and the
// completion at the end of a group, on a store where only a few members were given.

#include "PlatformFixture.h"

#include "Routing/Helpers/RoutingParamStore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zp;
using P = IRoutingParameters;

namespace {

class RoutingParamStoreTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_defs = CDefRoutingParams::GetInstance();
        ASSERT_TRUE(m_defs);
        m_store = new TRoutingParamStore(m_defs);
        ASSERT_NE(m_store, nullptr);
    }
    void TearDown() override
    {
        delete m_store;
        m_defs.reset();
        zptest::PlatformTest::TearDown();
    }
    std::vector<uint32> Categories(const P::TClimbCategParams& c)
    {
        std::vector<uint32> out;
        for (const auto& k : c.arrCriteria)
            out.push_back(k.uiCategory);
        return out;
    }
    shared_ptr<CDefRoutingParams> m_defs;
    TRoutingParamStore* m_store = nullptr;
};

} // namespace

TEST_F(RoutingParamStoreTest, ConstructionValues)
{
    const TRoutingParamStore& s = *m_store;
    EXPECT_EQ(
        (std::vector<uint32>{s.uiRestrictedLinks4Shortest, s.uiRestrictedLinks4,
                             s.uiRestrictedLinks2Shortest, s.uiRestrictedLinks2,
                             s.uiRestrictedLinks1Shortest, s.uiRestrictedLinks1,
                             s.uiEnteringZoneShortest, s.uiEnteringZone, s.uiLeavingZoneShortest,
                             s.uiLeavingZone, s.uiFerryBoardingTime, s.uiMaxCarSpeed}),
        (std::vector<uint32>{50000, 1800, 30000, 1600, 25000, 1200, 700, 40, 300, 20, 300, 120}));
    EXPECT_EQ(s.fSearchLimitFactor, 2.0f);
    EXPECT_EQ(s.navigation.uiValue1, 3000u);
    EXPECT_EQ(s.navigation.uiValue14, 30000u);
    EXPECT_TRUE(s.navigation.bValue5);
    EXPECT_EQ(s.navigation.fWaypointDropDistanceThreshold, 1.3f);
    EXPECT_EQ(s.navigation.uiValue65, 5u);
    // Members that nothing writes before the resource are zero, lists empty.
    EXPECT_EQ(s.car.uiSpeed, 0u);
    EXPECT_EQ(s.bike.uiMaxBikeStreetSpeed, 0u);
    EXPECT_EQ(s.arrStreetClassFactorDefaults[4], 0.0f);
    EXPECT_EQ(s.ridesharing.uiValue2, 0u);
    EXPECT_TRUE(s.bike.arrGrades.empty());
    EXPECT_TRUE(s.car.climbCateg.arrCriteria.empty());
    EXPECT_TRUE(s.profiles.empty());
    EXPECT_TRUE(s.lengthSteps.empty());
    // Navigation members sit in resource member order: 1, 2, 3, 14, 5, 4, ...
    const auto* base = reinterpret_cast<const char*>(&s.navigation);
    EXPECT_LT(reinterpret_cast<const char*>(&s.navigation.uiValue14) - base,
              reinterpret_cast<const char*>(&s.navigation.uiValue4) - base);
}

TEST_F(RoutingParamStoreTest, SeedingCopiesOnlyTheSeededMembers)
{
    m_store->car.uiSpeed = 77;
    m_store->bike.altLimits.uiValue6 = 999;
    m_store->pedestrian.climbCateg.uiWindowLength = 123;
    m_store->Seed();
    const TRoutingParamStore& s = *m_store;
    EXPECT_EQ(s.car.uiSpeed, 77u); // not seeded
    EXPECT_EQ(s.pedestrian.climbCateg.uiWindowLength, 123u);
    EXPECT_EQ(s.bike.altLimits.uiValue6, 80u);
    EXPECT_EQ(s.car.altLimits.uiFirstWindowCap, 10800u);
    EXPECT_EQ(s.car.climbCateg.fValue4, 10.0f);
    EXPECT_EQ(s.bike.climbCateg.fValue4, 8.0f);
    EXPECT_EQ(s.pedestrian.climbCateg.fValue4, 5.0f);
    EXPECT_EQ(s.bike.fBikerWeight, 80.0f);
    EXPECT_EQ(s.bike.fDragCoefficient, 1.15f);
    EXPECT_EQ(s.bike.uiMaxSpeed, 15u);
    EXPECT_EQ(s.bike.uiValue21, 10u);
    EXPECT_EQ(s.pedestrian.uiValue9, 10u);
    EXPECT_EQ(s.track.uiTopSpeed, 160u);
    EXPECT_EQ(s.altThresholds.uiReductionPercent, 70u);
    EXPECT_EQ(s.eBike.fEfficiency2, 0.98f);
    EXPECT_EQ(s.environment.fGravity, 9.80665f);
    for (const P::TMaxDistConstraint* m :
         {&s.car.maxDist, &s.bike.maxDist, &s.pedestrian.maxDist, &s.pt.maxDist}) {
        EXPECT_EQ(m->uiMaxLegDistance, 4294967295u);
        EXPECT_EQ(m->uiMaxLegDistanceAlt, 0u);
    }
    EXPECT_TRUE(s.car.climbCateg.arrCriteria.empty()); // criteria wait for the completion
}

TEST_F(RoutingParamStoreTest, CompletionOfAnEmptyResource)
{
    m_store->Seed();
    ASSERT_TRUE(m_store->Complete({}));
    const TRoutingParamStore& s = *m_store;
    ASSERT_EQ(s.profiles.size(), 1u);
    EXPECT_EQ(s.profiles[0].first, 0u);
    EXPECT_EQ(s.profiles[0].second.uiSpeed, 19u); // the city profile
    EXPECT_EQ(s.profiles[0].second.fBikeWeight, 25.0f);
    EXPECT_EQ(s.profiles[0].second.arrRollingResistance.size(), 9u);
    EXPECT_EQ(s.bike.arrGrades.size(), 16u);
    EXPECT_EQ(s.bike.arrGradeHillWeights.size(), 16u);
    EXPECT_EQ(s.pedestrian.arrGradeSpeedFactors.size(), 20u);
    EXPECT_EQ(s.car.climbCateg.arrCriteria.size(), 15u);
    EXPECT_EQ(s.pedestrian.climbCateg.arrCriteria.size(), 15u);
    EXPECT_EQ(Categories(s.bike.climbCateg),
              (std::vector<uint32>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4}));
    ASSERT_EQ(s.lengthSteps.size(), 5u);
    EXPECT_EQ(s.lengthSteps[0].first, 1000u);
    EXPECT_EQ(s.lengthSteps[0].second, 90u);
    EXPECT_EQ(s.lengthSteps[4].first, 2147483647u);
    EXPECT_EQ(s.lengthSteps[4].second, 1800u);
}

TEST_F(RoutingParamStoreTest, CompletionKeepsGivenValuesAndFillsTheRest)
{
    TRoutingParamStore& s = *m_store;
    s.Seed();
    // A resource that gives one mountain profile without rolling resistance, value 6 or street
    // class factors 1 and 3, street-class defaults, car criteria in descending category, a
    // pedestrian grade list and two unsorted length steps.
    for (uint32 k = 0; k < 5; ++k)
        s.arrStreetClassFactorDefaults[k] = 0.1f * float(k + 1);
    ASSERT_TRUE(s.profiles.emplace_back());
    TRoutingParamStore::BeginProfile(s.profiles.back());
    s.profiles.back().first = 3;
    s.profiles.back().second.arrStreetClassFactors[0] = 0.9f;
    s.profiles.back().second.arrStreetClassFactors[2] = 0.8f;
    s.profiles.back().second.arrStreetClassFactors[4] = 0.7f;
    ASSERT_TRUE(s.car.climbCateg.arrCriteria.push_back({100, 1, 7}));
    ASSERT_TRUE(s.car.climbCateg.arrCriteria.push_back({200, 2, 5}));
    ASSERT_TRUE(s.car.climbCateg.arrCriteria.push_back({300, 3, 1}));
    ASSERT_TRUE(s.pedestrian.arrGrades.push_back(4.0f));
    ASSERT_TRUE(s.lengthSteps.emplace_back(5000u, 10u));
    ASSERT_TRUE(s.lengthSteps.emplace_back(100u, 20u));
    vector<TRoutingParamStore::TTopicPair> topics;
    TRoutingParamStore::TTopicPair t;
    t.first.Set("ride");
    t.second.uiValue4 = 1;
    ASSERT_TRUE(topics.push_back(t));
    t.second.uiValue4 = 2;
    ASSERT_TRUE(topics.push_back(t));
    t.first.Set("bus");
    t.second.uiValue4 = 3;
    ASSERT_TRUE(topics.push_back(t));

    ASSERT_TRUE(s.Complete(topics));
    ASSERT_EQ(s.profiles.size(), 1u);
    const P::TBikeProfileParams& p = s.profiles[0].second;
    EXPECT_EQ(p.arrRollingResistance.size(), 9u);
    EXPECT_EQ(p.uiValue6, 120u); // the built-in mountain profile's
    EXPECT_EQ(std::vector<float>(p.arrStreetClassFactors, p.arrStreetClassFactors + 5),
              (std::vector<float>{0.9f, 0.2f, 0.8f, 0.4f, 0.7f}));
    EXPECT_TRUE(p.arrSpeedClassFactors.empty()); // no factor: the base speed
    EXPECT_EQ(Categories(s.car.climbCateg), (std::vector<uint32>{1, 5, 7}));
    EXPECT_EQ(s.car.climbCateg.arrCriteria[0].uiMinLength, 300u);
    EXPECT_EQ(s.pedestrian.arrGrades.size(), 1u);
    EXPECT_EQ(s.pedestrian.arrGradeSpeedFactors.size(), 20u);
    ASSERT_EQ(s.lengthSteps.size(), 2u);
    EXPECT_EQ(s.lengthSteps[0].first, 100u);
    EXPECT_EQ(s.lengthSteps[1].first, 5000u);
    ASSERT_EQ(s.ridesharing.topics.size(), 2u);
    EXPECT_EQ(s.ridesharing.topics.begin()->first.Compare("bus"), 0);
    StringA ride;
    ride.Set("ride");
    EXPECT_EQ(s.ridesharing.topics.find(ride)->second.uiValue4, 1u); // the first one stays
}
