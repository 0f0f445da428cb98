// Construction, seeding and completion of the loaded routing parameter store.

#include "Routing/Helpers/RoutingParamStore.h"

#include <utility>

namespace zp {

namespace {

using P = IRoutingParameters;

// Heap sort over any indexable container: no memory, and equal keys may change order, which
// gives the same results for criteria (equal category) and length steps (equal limit).
template <class C, class Key> void HeapSort(C& c, Key key)
{
    const uint64 n = c.size();
    auto siftDown = [&](uint64 root, uint64 end) {
        while (2 * root + 1 < end) {
            uint64 child = 2 * root + 1;
            if (child + 1 < end && key(c[child]) < key(c[child + 1]))
                ++child;
            if (!(key(c[root]) < key(c[child])))
                return;
            std::swap(c[root], c[child]);
            root = child;
        }
    };
    for (uint64 i = n / 2; i > 0; --i)
        siftDown(i - 1, n);
    for (uint64 end = n; end > 1; --end) {
        std::swap(c[0], c[end - 1]);
        siftDown(0, end - 1);
    }
}

void SortCriteria(P::TClimbCategParams& climb)
{
    HeapSort(climb.arrCriteria,
             [](const P::TClimbCategParams::TCriterion& c) { return c.uiCategory; });
}

// Copies a built-in list into an empty one; a failed copy leaves it empty.
template <class C> void FillIfEmpty(C& target, const C& source)
{
    if (!target.empty())
        return;
    target = source;
    if (target.alloc_failed()) {
        target.clear();
        target.clear_alloc_failed();
    }
}

void SeedClimbAndLimits(P::TClimbCategParams& climb, P::TAlternativeLimits& limits,
                        const P::TClimbCategParams& defClimb,
                        const P::TAlternativeLimits& defLimits)
{
    limits = defLimits;
    climb.fValue4 = defClimb.fValue4;
}

constexpr P::TMaxDistConstraint KNoDistanceLimit = {4294967295u, 0};

const TRoutingParamStore::TLengthStep KLengthSteps[] = {
    {1000, 90}, {10000, 150}, {50000, 300}, {130000, 900}, {2147483647u, 1800}};

} // namespace

TRoutingParamStore::TRoutingParamStore(shared_ptr<CDefRoutingParams> defs)
    : defaults(std::move(defs))
{
}

void TRoutingParamStore::Seed()
{
    car.maxDist = KNoDistanceLimit;
    bike.maxDist = KNoDistanceLimit;
    pedestrian.maxDist = KNoDistanceLimit;
    pt.maxDist = KNoDistanceLimit;
    if (!defaults)
        return;
    const CDefRoutingParams& d = *defaults;
    track = d.GetTrackParams();
    altThresholds = d.GetAlternativeThresholds();
    eBike = d.GetEBikeParams();
    environment = d.GetEnvironmentParams();
    SeedClimbAndLimits(car.climbCateg, car.altLimits, d.GetCarParams().climbCateg,
                       d.GetCarParams().altLimits);
    const P::TBikeParams& b = d.GetBikeParams();
    SeedClimbAndLimits(bike.climbCateg, bike.altLimits, b.climbCateg, b.altLimits);
    bike.fBikerWeight = b.fBikerWeight;
    bike.fDragCoefficient = b.fDragCoefficient;
    bike.uiMaxSpeed = b.uiMaxSpeed;
    bike.uiValue21 = b.uiValue21;
    const P::TPedestrianParams& w = d.GetPedestrianParams();
    SeedClimbAndLimits(pedestrian.climbCateg, pedestrian.altLimits, w.climbCateg, w.altLimits);
    pedestrian.uiValue9 = w.uiValue9;
}

void TRoutingParamStore::BeginProfile(TBikeProfilePair& profile)
{
    profile.second.uiValue6 = 0;
    for (float& f : profile.second.arrStreetClassFactors)
        f = KUnsetStreetClassFactor;
}

bool TRoutingParamStore::Complete(const vector<TTopicPair>& topics)
{
    if (defaults) {
        const CDefRoutingParams& d = *defaults;
        const P::TBikeParams& b = d.GetBikeParams();
        FillIfEmpty(bike.arrGrades, b.arrGrades);
        FillIfEmpty(bike.arrGradeSpeedFactors, b.arrGradeSpeedFactors);
        FillIfEmpty(bike.arrGradeHillWeights, b.arrGradeHillWeights);
        FillIfEmpty(bike.climbCateg.arrCriteria, b.climbCateg.arrCriteria);

        if (profiles.empty()) {
            if (!profiles.emplace_back(0u, d.GetBikeProfileParams(4294967295u)))
                profiles.clear_alloc_failed();
        } else {
            for (TBikeProfilePair& p : profiles) {
                const P::TBikeProfileParams& def = d.GetBikeProfileParams(p.first);
                FillIfEmpty(p.second.arrRollingResistance, def.arrRollingResistance);
                if (p.second.uiValue6 == 0)
                    p.second.uiValue6 = def.uiValue6;
                for (uint32 k = 0; k < P::TBikeProfileParams::KStreetClassFactors; ++k) {
                    if (p.second.arrStreetClassFactors[k] == KUnsetStreetClassFactor)
                        p.second.arrStreetClassFactors[k] = arrStreetClassFactorDefaults[k];
                }
            }
        }

        FillIfEmpty(car.climbCateg.arrCriteria, d.GetCarParams().climbCateg.arrCriteria);
        const P::TPedestrianParams& w = d.GetPedestrianParams();
        FillIfEmpty(pedestrian.climbCateg.arrCriteria, w.climbCateg.arrCriteria);
        FillIfEmpty(pedestrian.arrGrades, w.arrGrades);
        FillIfEmpty(pedestrian.arrGradeSpeedFactors, w.arrGradeSpeedFactors);
    }

    SortCriteria(car.climbCateg);
    SortCriteria(bike.climbCateg);
    SortCriteria(pedestrian.climbCateg);

    if (lengthSteps.empty()) {
        if (!lengthSteps.assign(KLengthSteps, KLengthSteps + 5)) {
            lengthSteps.clear();
            lengthSteps.clear_alloc_failed();
        }
    }
    HeapSort(lengthSteps, [](const TLengthStep& s) { return s.first; });

    for (const TTopicPair& t : topics) {
        if (ridesharing.topics.insert(t.first, t.second).first.is_null()) {
            ridesharing.topics.clear_alloc_failed();
            return false;
        }
    }
    return true;
}

} // namespace zp
