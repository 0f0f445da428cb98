#pragma once

// CDefRoutingParams: the built-in default routing parameters. One process-wide instance, built on
// first request and shared by reference; it is never changed after its constructor, so any
// thread may read it. It answers where no loaded parameters are wanted and seeds the loaded
// store's missing values.

#include "Routing/Helpers/RoutingParameters.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_tree.h"

namespace zp {

class CDefRoutingParams : public IRoutingParameters
{
public:
    using TBikeProfilePair = pair<uint32, TBikeProfileParams>;
    static constexpr uint32 KBuiltInProfiles = 4;
    static constexpr uint32 KCityProfile = 2;

    CDefRoutingParams();
    // Drops the process-wide holder's weak reference when it names this instance, so the shared
    // block goes back to the memory manager with the object.
    ~CDefRoutingParams() override;

    // The live process-wide instance, or a new one registered weakly; empty only when memory runs
    // out. Main thread.
    static shared_ptr<CDefRoutingParams> GetInstance();

    uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, uint32 links) const override;
    uint32 GetNoThroughTrafficZonePenalty(bool shortest, bool entering) const override;
    uint32 GetFerryBoardingTime() const override { return 900; }
    uint32 GetMaxCarSpeed() const override { return 120; }
    float GetSearchLimitFactor() const override { return 2.0f; }
    const TCarParams& GetCarParams() const override { return m_car; }
    const TBikeParams& GetBikeParams() const override { return m_bike; }
    const TEBikeParams& GetEBikeParams() const override { return m_eBike; }
    // The first built-in profile of that kind; any other kind answers the city profile.
    const TBikeProfileParams& GetBikeProfileParams(uint32 profile) const override;
    const TPedestrianParams& GetPedestrianParams() const override { return m_pedestrian; }
    const TPTParams& GetPTParams() const override { return m_pt; }
    const TTrackParams& GetTrackParams() const override { return m_track; }
    const TAlternativeThresholds& GetAlternativeThresholds() const override
    {
        return m_altThresholds;
    }
    const TEnvironmentParams& GetEnvironmentParams() const override { return m_environment; }

    // The built-in climb criteria in table order (ascending category).
    static void FillCriteria(deque<TClimbCategParams::TCriterion>& out);

private:
    TCarParams m_car;
    TBikeParams m_bike;
    TEBikeParams m_eBike;
    TBikeProfilePair m_profiles[KBuiltInProfiles];
    TPedestrianParams m_pedestrian;
    TPTParams m_pt;
    TTrackParams m_track;
    TEnvironmentParams m_environment;
    TAlternativeThresholds m_altThresholds;
};

} // namespace zp
