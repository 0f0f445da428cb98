// The built-in routing parameter set: every default of the records, written in holder order.

#include "Routing/Dijkstra/DefRoutingParams.h"

#include "Platform/Utils/System.h"

namespace zp {

namespace {

using TCriterion = IRoutingParameters::TClimbCategParams::TCriterion;

// (minimum length m, minimum grade %, category), ascending by category.
constexpr TCriterion KCriteria[] = {
    {15000, 8, 0}, {20000, 3, 0}, {5000, 12, 0}, {10000, 6, 1}, {5000, 8, 1},
    {3000, 14, 1}, {10000, 3, 2}, {5000, 5, 2},  {1000, 14, 2}, {4000, 4, 3},
    {3000, 6, 3},  {2000, 8, 3},  {1000, 12, 3}, {4000, 3, 4},  {2000, 6, 4},
};

constexpr uint32 KBikeGrades = 16;
constexpr float KBikeGrade[KBikeGrades] = {-10, -8, -6.5f, -5, -3, -1.5f, 0,  1.5f,
                                           3,   5,  6.5f,  8,  10, 11.5f, 13, 15};
constexpr float KBikeSpeed[KBikeGrades] = {2.5f,  2.25f, 2.0f,  1.7f,  1.4f, 1.2f,  1.0f, 0.95f,
                                           0.85f, 0.75f, 0.65f, 0.55f, 0.5f, 0.45f, 0.4f, 0.3f};
constexpr float KBikeHill[KBikeGrades] = {1.0f,  0.5f, 0.1f, 0.05f, 0.025f, 0.0f, 0.05f, 0.1f,
                                          0.15f, 0.3f, 0.6f, 1.2f,  2.5f,   5.0f, 7.5f,  10.0f};

constexpr uint32 KWalkGrades = 20;
constexpr float KWalkGrade[KWalkGrades] = {-173, -119, -84, -58, -47, -36, -27, -18, -9, -5,
                                           0,    2,    9,   18,  27,  36,  47,  58,  84, 119};
constexpr float KWalkSpeed[KWalkGrades] = {
    0.0034f, 0.0222f, 0.0758f, 0.1877f, 0.276f,  0.4055f, 0.5556f, 0.7613f, 1.0432f, 1.2f,
    1.0f,    0.94f,   0.7352f, 0.5365f, 0.3915f, 0.2857f, 0.1944f, 0.1323f, 0.0533f, 0.0156f};

constexpr uint32 KSpeedClasses = 8;
constexpr uint32 KRollingClasses = 9;
constexpr float KRolling[KRollingClasses] = {0.003f,  0.003f,  0.0043f, 0.0043f, 0.0079f,
                                             0.0079f, 0.0117f, 0.0285f, 0.0285f};

struct TProfileDefault
{
    uint32 uiSpeed;
    float fBikeWeight;
    float arrSpeedClass[KSpeedClasses];
    uint32 uiValue6;
    float arrStreetClass[IRoutingParameters::TBikeProfileParams::KStreetClassFactors];
};

// Kinds 0 road, 1 cross, 2 city, 3 mountain.
constexpr TProfileDefault KProfiles[CDefRoutingParams::KBuiltInProfiles] = {
    {25, 18.0f, {1, 1, 0.9f, 0.6f, 0, 0, 0, 0}, 400, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
    {20, 22.0f, {1, 1, 1, 0.8f, 0.7f, 0.5f, 0, 0}, 200, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
    {19, 25.0f, {1, 1, 1, 0.8f, 0.5f, 0, 0, 0}, 60, {0.95f, 0.9f, 0.75f, 0.7f, 0.5f}},
    {16, 27.0f, {1, 1, 1, 1, 0.9f, 0.8f, 0.7f, 0}, 120, {0.7f, 0.6f, 0.5f, 0.4f, 1.6f}},
};

// Reserves first so that a failed allocation leaves the vector empty rather than half filled.
void FillVector(vector<float>& out, const float* values, uint32 count)
{
    out.clear();
    if (out.reserve(count))
        out.assign(values, values + count);
    out.clear_alloc_failed();
}

void FillClimb(IRoutingParameters::TClimbCategParams& climb, float value4)
{
    CDefRoutingParams::FillCriteria(climb.arrCriteria);
    climb.uiWindowLength = 500;
    climb.uiMinGrade = 3;
    climb.fValue4 = value4;
}

// The built-in instance; weak, so the set dies with its last user.
weak_ptr<CDefRoutingParams> s_instance;

} // namespace

void CDefRoutingParams::FillCriteria(deque<TClimbCategParams::TCriterion>& out)
{
    out.clear();
    for (const TCriterion& c : KCriteria) {
        if (!out.push_back(c)) {
            out.clear();
            break;
        }
    }
    out.clear_alloc_failed();
}

CDefRoutingParams::CDefRoutingParams()
{
    m_car.uiSpeed = 70;
    FillClimb(m_car.climbCateg, 10.0f);
    m_car.altLimits = {10800, 300000, 5400, 300, 5000, 500};
    m_car.maxDist = {0, 0};

    m_bike.fWalkFactorType22 = 0.5f;
    m_bike.fRecommendedFootwayFactor = 0.5f;
    m_bike.fWalkFactorStreetClass2 = 1.0f;
    m_bike.fOtherStreetClassFactor = 0.55f;
    FillVector(m_bike.arrGrades, KBikeGrade, KBikeGrades);
    FillVector(m_bike.arrGradeSpeedFactors, KBikeSpeed, KBikeGrades);
    FillVector(m_bike.arrGradeHillWeights, KBikeHill, KBikeGrades);
    m_bike.uiMaxBikeStreetSpeed = 55;
    FillClimb(m_bike.climbCateg, 8.0f);
    m_bike.altLimits = {3600, 50000, 2700, 120, 1000, 80};
    m_bike.maxDist = {2147483647, 40000};
    m_bike.fBikerWeight = 80.0f;
    m_bike.fDragCoefficient = 1.15f;
    m_bike.uiMaxSpeed = 15;
    m_bike.uiValue21 = 10;

    m_eBike = {2.0f, 6.0f, 0.45f, 0.98f, 0.1f};

    for (uint32 i = 0; i < KBuiltInProfiles; ++i) {
        const TProfileDefault& d = KProfiles[i];
        TBikeProfileParams p;
        p.uiSpeed = d.uiSpeed;
        p.fBikeWeight = d.fBikeWeight;
        FillVector(p.arrSpeedClassFactors, d.arrSpeedClass, KSpeedClasses);
        FillVector(p.arrRollingResistance, KRolling, KRollingClasses);
        p.uiValue6 = d.uiValue6;
        for (uint32 k = 0; k < TBikeProfileParams::KStreetClassFactors; ++k)
            p.arrStreetClassFactors[k] = d.arrStreetClass[k];
        m_profiles[i].first = i;
        m_profiles[i].second = p;
    }

    m_pedestrian.uiSpeed = 5;
    m_pedestrian.fType22SpeedFactor = 0.5f;
    m_pedestrian.fOtherSpeedFactor = 0.75f;
    FillVector(m_pedestrian.arrGrades, KWalkGrade, KWalkGrades);
    FillVector(m_pedestrian.arrGradeSpeedFactors, KWalkSpeed, KWalkGrades);
    FillClimb(m_pedestrian.climbCateg, 5.0f);
    m_pedestrian.altLimits = {1800, 15000, 1200, 120, 500, 50};
    m_pedestrian.maxDist = {2147483647, 20000};
    m_pedestrian.uiValue9 = 10;

    m_track = {20, 45, 0.5f, false, 25, 25, 2100, 20, 60, 2000, 160, 60, 30, 1, 100, 40, 50};
    m_environment = {9.80665f, 101325.0f, 287.058f, 0.55f, 20.0f};
    m_altThresholds = {25, 30, 70, 25};
}

CDefRoutingParams::~CDefRoutingParams()
{
    if (s_instance._object() == this)
        s_instance.reset();
}

shared_ptr<CDefRoutingParams> CDefRoutingParams::GetInstance()
{
    shared_ptr<CDefRoutingParams> p = s_instance.Lock();
    if (p)
        return p;
    p = make_shared<CDefRoutingParams>();
    if (p)
        s_instance = p;
    return p;
}

uint32 CDefRoutingParams::GetPenaltyForEnteringRestrictedLinks(bool shortest, uint32 links) const
{
    switch (links) {
    case 1:
        return shortest ? 20000 : 2700;
    case 2:
        return shortest ? 15000 : 1800;
    case 4:
        return shortest ? 100000 : 7200;
    default:
        ZP_ASSERT(false, "CDefRoutingParams::GetPenaltyForEnteringRestrictedLinks");
        return 4294967295u;
    }
}

uint32 CDefRoutingParams::GetNoThroughTrafficZonePenalty(bool shortest, bool entering) const
{
    if (entering)
        return shortest ? 800 : 50;
    return shortest ? 200 : 20;
}

const IRoutingParameters::TBikeProfileParams&
CDefRoutingParams::GetBikeProfileParams(uint32 profile) const
{
    for (const TBikeProfilePair& p : m_profiles) {
        if (p.first == profile)
            return p.second;
    }
    return m_profiles[KCityProfile].second;
}

} // namespace zp
